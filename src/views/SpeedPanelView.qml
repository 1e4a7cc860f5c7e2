import QtQuick
import Clavern 1.0 as C

// Stands in for the speed panel until it is built.
PanelFrame {
    heading: ""
    Text {
        anchors.centerIn: parent
        text: viewModel ? viewModel.SpeedText : ""
        color: "#EEEEEE"
        font.pixelSize: 18
    }
}
