import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Clavern 1.0 as C

// The settings panel: one scrolling column of setting groups over a dark
// translucent background, and over the column the MIDI device panel.
//
// Root properties:
//   settings  the SettingsViewModel every control binds to; taken from the
//             context property "settingsViewModel" unless set.
// The main page decides the panel's size, place, visibility and animations.
Item {
    id: panel
    objectName: "SettingsView"
    property QtObject settings: typeof settingsViewModel !== "undefined" ? settingsViewModel : null

    readonly property real headerHeight: 12
    function tr(key) { return C.Translate.Text(key) || "" }

    // ---- building blocks

    component Heading: Text {
        property real topMargin: 15
        Layout.topMargin: topMargin
        color: "white"
        font.pixelSize: 17
        font.weight: Font.DemiBold
    }
    component Separator: Rectangle {
        Layout.fillWidth: true
        Layout.rightMargin: -20
        Layout.bottomMargin: 5
        implicitHeight: 1
        color: Qt.rgba(1, 1, 1, 17 / 255)
    }
    // A box with a caption beside it, bound two-way to one boolean of the
    // view model.
    component FlagBox: CheckBox {
        id: box
        property string name
        objectName: name + "Box"
        Layout.fillWidth: true
        padding: 5
        checked: panel.settings ? panel.settings[name] === true : false
        onToggled: if (panel.settings) panel.settings[name] = checked
        font.pixelSize: 17
        indicator: Rectangle {
            x: box.leftPadding
            y: box.topPadding + (box.availableHeight - height) / 2
            implicitWidth: 22; implicitHeight: 22
            radius: 4
            color: box.checked ? "#2196F3" : "transparent"
            border.color: box.checked ? "#2196F3" : "white"
            border.width: 1.5
            Text {
                anchors.centerIn: parent
                visible: box.checked
                text: "\u2713"
                color: "white"
                font.pixelSize: 16
                font.bold: true
            }
        }
        contentItem: Text {
            leftPadding: box.indicator.width + 10
            text: box.text
            color: "white"
            font: box.font
            wrapMode: Text.WordWrap
            verticalAlignment: Text.AlignVCenter
        }
    }
    // A row of option buttons over one whole-number setting; the button
    // whose value equals the setting is highlighted.
    component OptionRow: RowLayout {
        id: row
        property string name
        property QtObject command
        property var options: []   // [{ value, text }]
        property real textSize: 15
        Layout.alignment: Qt.AlignRight
        spacing: 6
        Repeater {
            model: row.options
            Button {
                id: option
                required property var modelData
                readonly property bool selected: panel.settings !== null && panel.settings[row.name] === modelData.value
                objectName: row.name + "Option" + modelData.value
                implicitWidth: 78
                implicitHeight: 34
                text: modelData.text
                font.pixelSize: row.textSize
                onClicked: if (row.command) row.command.execute(modelData.value)
                background: Rectangle {
                    radius: 5
                    color: Qt.rgba(1, 1, 1, option.selected ? 85 / 255 : (option.down ? 60 / 255 : 34 / 255))
                    border.color: Qt.rgba(1, 1, 1, option.selected ? 0.4 : 0)
                    border.width: 1
                }
                contentItem: Text {
                    text: option.text
                    font: option.font
                    color: option.selected ? "white" : "#EEEEEE"
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }
            }
        }
    }
    // A device picker: lists the names, shows the stored name as chosen and
    // writes a name back only when the user picks one, so a list that
    // reloads (or lacks the stored device) never changes the stored name.
    component DevicePicker: ColumnLayout {
        id: picker
        property string title
        property string listName     // DeviceNamesA or DeviceNamesB
        property string settingName  // SettingsText1 or SettingsText2
        readonly property var names: panel.settings ? (panel.settings[listName] || []) : []
        readonly property string stored: panel.settings ? (panel.settings[settingName] || "") : ""
        readonly property alias combo: combo
        Layout.fillWidth: true
        Layout.topMargin: 4
        spacing: 4
        Text { text: picker.title; color: "#CCEEEEEE"; font.pixelSize: 14 }
        ComboBox {
            id: combo
            objectName: picker.settingName + "Picker"
            Layout.fillWidth: true
            implicitHeight: 34
            model: picker.names
            currentIndex: picker.names.indexOf(picker.stored)
            displayText: currentIndex >= 0 ? currentText
                       : picker.stored !== "" ? panel.tr("MidiDeviceMissing").arg(picker.stored) : ""
            onActivated: (index) => {
                if (panel.settings && index >= 0 && index < picker.names.length && picker.names[index] !== "")
                    panel.settings[picker.settingName] = picker.names[index]
            }
            font.pixelSize: 15
            background: Rectangle { radius: 5; color: Qt.rgba(1, 1, 1, combo.pressed ? 60 / 255 : 34 / 255) }
            contentItem: Text {
                leftPadding: 10
                rightPadding: combo.indicator.width + 6
                text: combo.displayText
                font: combo.font
                color: combo.currentIndex >= 0 ? "white" : "#99EEEEEE"
                verticalAlignment: Text.AlignVCenter
                elide: Text.ElideRight
            }
        }
    }

    // ---- frame

    Rectangle { anchors.fill: parent; color: Qt.rgba(0, 0, 0, 68 / 255) }
    Rectangle {
        objectName: "PanelBackground"
        anchors.fill: parent
        color: Qt.rgba(17 / 255, 17 / 255, 17 / 255, 85 / 255)
        C.AttachedEffectProperty.blurAlpha: 1.0
    }
    Rectangle {
        id: header
        anchors { left: parent.left; right: parent.right; top: parent.top }
        height: panel.headerHeight
        color: Qt.rgba(0, 0, 0, 5 / 255)
    }
    // Taps and wheel turns on the panel stay on the panel.
    MouseArea { anchors.fill: parent; acceptedButtons: Qt.AllButtons; onWheel: (w) => w.accepted = true }

    Flickable {
        id: scroller
        objectName: "SettingsScroller"
        anchors { left: parent.left; right: parent.right; top: header.bottom; bottom: parent.bottom }
        visible: !(panel.settings && panel.settings.IsMidiDevicePanelOpen)
        contentWidth: width
        contentHeight: column.implicitHeight + 20
        flickableDirection: Flickable.VerticalFlick
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        ScrollBar.vertical: ScrollBar { policy: ScrollBar.AlwaysOn; width: 6 }

        ColumnLayout {
            id: column
            x: 20
            width: scroller.width - 40
            spacing: 6

            Heading { text: panel.tr("SettingsGroup1Heading") }
            Separator {}
            FlagBox { name: "SettingsFlag01"; text: panel.tr("SettingsFlag01Caption") }
            FlagBox { name: "SettingsFlag02"; text: panel.tr("SettingsFlag02Caption") }
            FlagBox { name: "SettingsFlag04"; text: panel.tr("SettingsFlag04Caption") }
            FlagBox { name: "SettingsFlag07"; text: panel.tr("SettingsFlag07Caption") }

            Heading { text: panel.tr("SettingsGroup2Heading"); topMargin: 5 }
            Separator {}
            FlagBox { name: "SettingsFlag09"; text: panel.tr("SettingsFlag09Caption") }
            FlagBox { name: "SettingsFlag11"; text: panel.tr("SettingsFlag11Caption") }
            FlagBox { name: "SettingsFlag13"; text: panel.tr("SettingsFlag13Caption") }

            Heading { text: panel.tr("SettingsGroup3Heading") }
            Separator {}
            OptionRow {
                objectName: "ReverbOptions"
                name: "ReverbLevel"
                command: panel.settings ? panel.settings.SelectReverbLevelCommand : null
                options: [{ value: 0, text: "Off" }, { value: 1, text: "Room" },
                          { value: 2, text: "Hall" }, { value: 3, text: "Church" }]
            }

            // Present and bound, never shown.
            Heading { text: panel.tr("SettingsNumber2"); visible: false }
            Separator { visible: false }
            OptionRow {
                objectName: "SettingsNumber2Options"
                visible: false
                name: "SettingsNumber2"
                textSize: 13
                command: panel.settings ? panel.settings.SelectSettingsNumber2Command : null
                options: [{ value: 2, text: "Both" }, { value: 0, text: "Upper" }, { value: 1, text: "Lower" }]
            }
            FlagBox { name: "SettingsExtraFlag"; text: panel.tr("SettingsExtraFlag"); visible: false }

            Heading { text: panel.tr("SettingsGroup5Heading") }
            Separator {}
            DevicePicker {
                objectName: "InputPicker"
                title: panel.tr("SettingsMidiInputTitle")
                listName: "DeviceNamesA"
                settingName: "SettingsText1"
            }
            DevicePicker {
                objectName: "OutputPicker"
                title: panel.tr("SettingsMidiOutputTitle")
                listName: "DeviceNamesB"
                settingName: "SettingsText2"
            }
            FlagBox { name: "SettingsFlag08"; text: panel.tr("SettingsFlag08Caption") }

            Button {
                id: showDevices
                objectName: "ShowMidiDevicePanelButton"
                Layout.alignment: Qt.AlignHCenter
                Layout.topMargin: 8
                leftPadding: 16; rightPadding: 16
                implicitHeight: 38
                text: panel.tr("ShowMidiDevicePanelCaption")
                font.pixelSize: 16
                onClicked: if (panel.settings) panel.settings.ShowMidiDevicePanelCommand.execute(devicePanel)
                background: Rectangle { radius: 6; color: Qt.rgba(1, 1, 1, showDevices.down ? 60 / 255 : 34 / 255) }
                contentItem: Text {
                    text: showDevices.text; font: showDevices.font; color: "white"
                    horizontalAlignment: Text.AlignHCenter; verticalAlignment: Text.AlignVCenter
                }
            }

            // The last two groups, shown while SettingsExtraSectionVisible.
            readonly property bool extras: panel.settings ? panel.settings.SettingsExtraSectionVisible === true : false
            Heading { text: "Diagnostics"; topMargin: 5; visible: column.extras }
            Separator { visible: column.extras }
            FlagBox { name: "SettingsFlag14"; text: "Show frame time and memory"; visible: column.extras }
            Heading { text: "Scene"; visible: column.extras }
            Separator { visible: column.extras }
            ListView {
                id: choices
                objectName: "SceneStyleChoices"
                Layout.fillWidth: true
                Layout.preferredHeight: 120
                visible: column.extras
                interactive: false
                model: [0, 1, 2]
                currentIndex: panel.settings && panel.settings.SceneStyle !== null && panel.settings.SceneStyle !== undefined
                              ? [0, 1, 2].indexOf(panel.settings.SceneStyle) : -1
                delegate: ItemDelegate {
                    required property int modelData
                    required property int index
                    width: choices.width
                    height: 40
                    highlighted: ListView.isCurrentItem
                    text: String(modelData)
                    onClicked: if (panel.settings) panel.settings.SceneStyle = modelData
                    palette.text: "white"
                    palette.highlightedText: "white"
                }
            }
            GridLayout {
                objectName: "ExtraSliders"
                Layout.fillWidth: true
                Layout.margins: 10
                Layout.topMargin: 20
                visible: column.extras
                columns: 3
                Text { text: "Tilt"; color: "white" }
                Slider { Layout.fillWidth: true; from: -1; to: 1; value: extraValues.value1; onMoved: extraValues.value1 = value }
                Text { text: String(extraValues.value1); color: "white"; Layout.preferredWidth: 60 }
                Text { text: "Turn"; color: "white" }
                Slider { Layout.fillWidth: true; from: -1; to: 1; value: extraValues.value2; onMoved: extraValues.value2 = value }
                Text { text: String(extraValues.value2); color: "white"; Layout.preferredWidth: 60 }
                Text { text: "Zoom"; color: "white" }
                Slider { Layout.fillWidth: true; from: -1; to: 1; value: extraValues.value3; onMoved: extraValues.value3 = value }
                Text { text: String(extraValues.value3); color: "white"; Layout.preferredWidth: 60 }
            }
            CheckBox {
                visible: column.extras
                text: "Lock the camera"
                checked: extraValues.flag
                onToggled: extraValues.flag = checked
            }
        }
    }

    // The three extra numbers and switch of the last group.
    C.BindableQuadProperties { id: extraValues; objectName: "ExtraValues" }

    // ---- the MIDI device panel over the column

    Item {
        id: overlay
        objectName: "MidiDevicePanelOverlay"
        anchors { left: parent.left; right: parent.right; top: header.bottom; bottom: parent.bottom }
        visible: false
        opacity: 0

        NumberAnimation { id: fadeIn; target: overlay; property: "opacity"; from: 0; to: 1; duration: 80 }

        Item {
            id: titleBar
            anchors { left: parent.left; right: parent.right; top: parent.top }
            height: 58
            Button {
                id: closeButton
                objectName: "MidiDevicePanelClose"
                anchors { left: parent.left; verticalCenter: parent.verticalCenter }
                width: 58; height: 58
                onClicked: if (panel.settings) panel.settings.SettingsNotifyMessage.execute(null)
                background: Item {}
                contentItem: Text {
                    text: "\u2715"; color: closeButton.down ? "#AAAAAA" : "white"; font.pixelSize: 18
                    horizontalAlignment: Text.AlignHCenter; verticalAlignment: Text.AlignVCenter
                }
            }
            Text {
                anchors { left: parent.left; leftMargin: 51; verticalCenter: parent.verticalCenter; verticalCenterOffset: 1 }
                text: panel.tr("MidiDevicePanelTitle")
                color: "white"
                font.pixelSize: 20
                font.weight: Font.DemiBold
            }
        }

        MidiDevicePanel {
            id: devicePanel
            objectName: "MidiDevicePanelHost"
            anchors { left: parent.left; right: parent.right; top: titleBar.bottom; bottom: parent.bottom; margins: 20; topMargin: 0 }
            settings: panel.settings
        }
    }

    Connections {
        target: panel.settings
        ignoreUnknownSignals: true
        function onMidiDevicePanelShown(host) {
            fadeIn.stop()
            overlay.opacity = 0
            overlay.visible = true
            fadeIn.start()
        }
        function onSettingsNotified() { overlay.visible = false }
    }
}
