import QtQuick
import QtQuick.Controls.Basic
import Clavern 1.0 as C

// The speed panel: a vertical slider from 10 to 200 percent (the bottom is
// slowest) between its caption and the current value.
//
// Root properties:
//   piano  the PianoViewModel (SpeedPercent, SpeedText); taken from the
//          context property "viewModel" unless set.
// The main page gives it 70 x 260 and decides visibility and animations.
Item {
    id: speed
    objectName: "SpeedPanelView"
    property QtObject piano: typeof viewModel !== "undefined" ? viewModel : null

    Rectangle {
        anchors.fill: parent
        color: Qt.rgba(0x44 / 255, 0x44 / 255, 0x44 / 255, 0.8)
        radius: 4
        MouseArea { anchors.fill: parent; acceptedButtons: Qt.AllButtons; onWheel: (w) => w.accepted = true }

        Slider {
            id: slider
            objectName: "SpeedSlider"
            anchors { horizontalCenter: parent.horizontalCenter; top: caption.bottom; bottom: valueLabel.top; margins: 6 }
            width: 30
            orientation: Qt.Vertical
            to: 200
            from: 10
            value: speed.piano ? speed.piano.SpeedPercent : 100
            onMoved: if (speed.piano) speed.piano.SpeedPercent = slider.value
            background: Rectangle {
                x: slider.leftPadding + slider.availableWidth / 2 - width / 2
                y: slider.topPadding
                width: 4; height: slider.availableHeight
                radius: 2
                color: Qt.rgba(1, 1, 1, 0.25)
                Rectangle {
                    anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
                    height: (1 - slider.visualPosition) * parent.height
                    radius: 2
                    color: "#2196F3"
                }
            }
            handle: Rectangle {
                x: slider.leftPadding + slider.availableWidth / 2 - width / 2
                y: slider.topPadding + slider.visualPosition * (slider.availableHeight - height)
                width: 20; height: 20; radius: 10
                color: slider.pressed ? "#DDDDDD" : "white"
            }
        }
        Text {
            id: caption
            anchors { top: parent.top; horizontalCenter: parent.horizontalCenter; margins: 10 }
            width: parent.width - 8
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            text: C.Translate.Text("SpeedCaption") || ""
            color: "white"
            font.pixelSize: 13
        }
        Text {
            id: valueLabel
            objectName: "SpeedValue"
            anchors { bottom: parent.bottom; horizontalCenter: parent.horizontalCenter; margins: 10 }
            text: speed.piano ? speed.piano.SpeedText : ""
            color: "#EEEEEE"
            font.pixelSize: 15
        }
    }
}
