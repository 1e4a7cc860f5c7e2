import QtQuick
import Clavern 1.0 as C

// Stands in for the mode picker until it is built: the camera views.
PanelFrame {
    heading: C.Translate.Text("ViewModeCaption0") || ""
    Column {
        spacing: 10
        Repeater {
            model: 6
            Text { text: C.Translate.Text("ViewModeCaption" + index) || ""; color: "#CCEEEEEE"; font.pixelSize: 16 }
        }
    }
}
