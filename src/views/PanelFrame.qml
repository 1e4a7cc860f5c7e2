import QtQuick
import Clavern 1.0 as C

// The translucent card the content panels are drawn on.
Rectangle {
    id: frame
    property string heading
    // Room left free at the top for the page's own buttons above the panel.
    property real headerOffset: 0
    default property alias content: body.data
    color: "#CC15171C"
    radius: 12
    border.color: "#33FFFFFF"
    border.width: 1
    clip: true
    // Taps on a panel stay on the panel.
    MouseArea { anchors.fill: parent; acceptedButtons: Qt.AllButtons; onWheel: (w) => w.accepted = true }
    Text {
        id: title
        text: frame.heading
        color: "#EEEEEE"
        font.pixelSize: 20
        font.weight: Font.DemiBold
        anchors { left: parent.left; top: parent.top; margins: 18; topMargin: 18 + frame.headerOffset }
    }
    Item {
        id: body
        anchors { left: parent.left; right: parent.right; top: title.bottom; bottom: parent.bottom; margins: 18 }
    }
}
