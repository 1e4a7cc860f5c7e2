import QtQuick
import Clavern 1.0 as C

// Stands in for the score view until it is built: a sheet over the page.
Item {
    Rectangle {
        anchors { fill: parent; leftMargin: 40; rightMargin: 40; topMargin: 80; bottomMargin: 250 }
        radius: 6
        color: "#F2FBF8F0"
        Text {
            anchors.centerIn: parent
            text: C.Translate.Text("ScoreLoadingText") || ""
            color: "#555555"
            font.pixelSize: 22
        }
    }
}
