import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Clavern 1.0 as C

// The MIDI devices the device service sees: inputs and outputs, the chosen
// one of each marked; a tap chooses a device, Refresh asks the service again.
// The lists follow devices plugged in or out while the panel is open.
//
// Root properties:
//   settings  the SettingsViewModel (its DeviceNamesA/B, SettingsText1/2).
Item {
    id: devices
    property QtObject settings: null
    function tr(key) { return C.Translate.Text(key) || "" }

    component DeviceList: ColumnLayout {
        id: list
        property string title
        property string listName
        property string settingName
        readonly property var names: devices.settings ? (devices.settings[listName] || []) : []
        readonly property string chosen: devices.settings ? (devices.settings[settingName] || "") : ""
        Layout.fillWidth: true
        spacing: 4
        Text { text: list.title; color: "#CCEEEEEE"; font.pixelSize: 14; font.capitalization: Font.AllUppercase; font.letterSpacing: 1 }
        Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: Qt.rgba(1, 1, 1, 17 / 255) }
        Text {
            visible: list.names.length === 0
            text: devices.tr("MidiDevicePanelNone")
            color: "#99EEEEEE"
            font.pixelSize: 15
            font.italic: true
            Layout.topMargin: 6
        }
        Repeater {
            model: list.names
            delegate: ItemDelegate {
                id: row
                required property string modelData
                readonly property bool isChosen: modelData === list.chosen
                objectName: list.settingName + "Device_" + modelData
                Layout.fillWidth: true
                implicitHeight: 40
                onClicked: if (devices.settings && modelData !== "") devices.settings[list.settingName] = modelData
                background: Rectangle {
                    radius: 5
                    color: Qt.rgba(1, 1, 1, row.isChosen ? 60 / 255 : (row.down ? 40 / 255 : 17 / 255))
                }
                contentItem: RowLayout {
                    spacing: 10
                    Text {
                        text: row.isChosen ? "\u25CF" : "\u25CB"
                        color: row.isChosen ? "#2196F3" : "#99EEEEEE"
                        font.pixelSize: 14
                    }
                    Text {
                        Layout.fillWidth: true
                        text: row.modelData
                        color: "white"
                        font.pixelSize: 16
                        elide: Text.ElideRight
                    }
                }
            }
        }
    }

    Flickable {
        anchors.fill: parent
        contentHeight: content.implicitHeight
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        ColumnLayout {
            id: content
            width: parent.width
            spacing: 18
            DeviceList {
                objectName: "InputDevices"
                title: devices.tr("MidiDevicePanelInputs")
                listName: "DeviceNamesA"
                settingName: "SettingsText1"
            }
            DeviceList {
                objectName: "OutputDevices"
                title: devices.tr("MidiDevicePanelOutputs")
                listName: "DeviceNamesB"
                settingName: "SettingsText2"
            }
            Button {
                id: refresh
                objectName: "MidiDeviceRefresh"
                Layout.alignment: Qt.AlignHCenter
                leftPadding: 18; rightPadding: 18
                implicitHeight: 36
                text: devices.tr("MidiDevicePanelRefresh")
                font.pixelSize: 15
                onClicked: if (devices.settings) devices.settings.RefreshDeviceNames()
                background: Rectangle { radius: 6; color: Qt.rgba(1, 1, 1, refresh.down ? 60 / 255 : 34 / 255) }
                contentItem: Text {
                    text: refresh.text; font: refresh.font; color: "white"
                    horizontalAlignment: Text.AlignHCenter; verticalAlignment: Text.AlignVCenter
                }
            }
        }
    }
}
