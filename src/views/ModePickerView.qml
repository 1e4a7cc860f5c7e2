import QtQuick
import Clavern 1.0

// Stands in for the mode picker until it is built: the camera views.
PanelFrame {
    heading: Translate.Text("ViewModeCaption0") || ""
    Column {
        spacing: 10
        Repeater {
            model: 6
            Text { text: Translate.Text("ViewModeCaption" + index) || ""; color: "#CCEEEEEE"; font.pixelSize: 16 }
        }
    }
}
