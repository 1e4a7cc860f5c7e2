import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Clavern 1.0 as C

// The mode picker: an on/off option and one button per camera view. A tap
// asks the piano view model for that view; no button marks the current one.
//
// Root properties:
//   piano  the PianoViewModel (AutoViewEnabled, SetCameraViewCommand); taken
//          from the context property "viewModel" unless set.
// The main page decides size, place, visibility and animations; the panel is
// as tall as its content up to the height it is given, and scrolls beyond.
Item {
    id: picker
    objectName: "ModePickerView"
    property QtObject piano: typeof viewModel !== "undefined" ? viewModel : null
    function tr(key) { return C.Translate.Text(key) || "" }

    Rectangle {
        id: frame
        anchors { left: parent.left; right: parent.right; top: parent.top }
        height: Math.min(picker.height - 10, stack.implicitHeight + 16)
        color: Qt.rgba(0x44 / 255, 0x44 / 255, 0x44 / 255, 0.8)
        radius: 4
        clip: true
        MouseArea { anchors.fill: parent; acceptedButtons: Qt.AllButtons; onWheel: (w) => w.accepted = true }

        Flickable {
            anchors { fill: parent; margins: 8 }
            contentHeight: stack.implicitHeight
            boundsBehavior: Flickable.StopAtBounds
            flickableDirection: Flickable.VerticalFlick
            ColumnLayout {
                id: stack
                width: parent.width
                spacing: 4
                CheckBox {
                    id: option
                    objectName: "ModePickerOption"
                    Layout.fillWidth: true
                    Layout.margins: 2
                    Layout.bottomMargin: 4
                    text: picker.tr("ModePickerOptionCaption")
                    font.pixelSize: 14
                    checked: picker.piano ? picker.piano.AutoViewEnabled === true : true
                    onToggled: if (picker.piano) picker.piano.AutoViewEnabled = checked
                    indicator: Rectangle {
                        x: option.leftPadding
                        y: option.topPadding + (option.availableHeight - height) / 2
                        implicitWidth: 20; implicitHeight: 20
                        radius: 4
                        color: option.checked ? "#2196F3" : "transparent"
                        border.color: option.checked ? "#2196F3" : "white"
                        border.width: 1.5
                        Text {
                            anchors.centerIn: parent; visible: option.checked; text: "\u2713"
                            color: "white"; font.pixelSize: 14; font.bold: true
                        }
                    }
                    contentItem: Text {
                        leftPadding: option.indicator.width + 8
                        text: option.text; font: option.font; color: "white"
                        wrapMode: Text.WordWrap; verticalAlignment: Text.AlignVCenter
                    }
                }
                Repeater {
                    model: 6
                    Button {
                        id: mode
                        required property int index
                        objectName: "ViewModeButton" + index
                        Layout.fillWidth: true
                        implicitHeight: 40
                        padding: 0
                        text: picker.tr("ViewModeCaption" + index)
                        font.pixelSize: 17
                        onClicked: {
                            const command = picker.piano ? picker.piano.SetCameraViewCommand : null
                            if (command && command.canExecute(index)) command.execute(index)
                        }
                        background: Rectangle { radius: 3; color: Qt.rgba(1, 1, 1, mode.down ? 70 / 255 : 34 / 255) }
                        contentItem: Text {
                            text: mode.text; font: mode.font; color: "#EEEEEE"
                            horizontalAlignment: Text.AlignHCenter; verticalAlignment: Text.AlignVCenter
                        }
                    }
                }
            }
        }
    }
}
