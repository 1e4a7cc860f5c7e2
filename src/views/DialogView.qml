import QtQuick
import QtQuick.Controls.Basic
import Clavern 1.0 as C

// The import dialog: the picked file's name, the proposed title, book key and
// book title (editable), and the Import and Cancel buttons.
//
// What the page sets:
//   model    the BindableListItem of the request (FileName, Title, BookKey,
//            BookTitle, PrimaryCommand, SecondaryCommand, Choices)
//   visible  shows and hides it; the dialog never hides itself
// The dialog answers once per item: after a press, both buttons are disabled
// until the page hands it a new item.
Item {
    id: dialog
    objectName: "DialogView"
    property QtObject model: null
    readonly property bool answered: answeredModel !== null && answeredModel === model
    property QtObject answeredModel: null
    implicitHeight: Math.min(frame.implicitHeight, parent ? parent.height - 40 : frame.implicitHeight)

    // Runs the item's command of the pressed button, unless this item has
    // been answered already.
    function answer(primary) {
        if (!model || answered) return false
        answeredModel = model
        const command = primary ? model.PrimaryCommand : model.SecondaryCommand
        if (command) command.execute()
        return true
    }

    MouseArea { anchors.fill: parent }

    ScrollView {
        anchors.fill: parent
        contentWidth: availableWidth
        clip: true
        Rectangle {
            id: frame
            width: dialog.width
            implicitHeight: column.implicitHeight
            height: implicitHeight
            radius: 12
            color: Qt.rgba(0x33 / 255, 0x33 / 255, 0x33 / 255, 0.92)
            border.color: Qt.rgba(1, 1, 1, 0.14)
            Column {
                id: column
                width: parent.width
                Item {
                    width: parent.width
                    height: heading.implicitHeight + 24
                    Text {
                        id: heading
                        objectName: "DialogHeading"
                        anchors { left: parent.left; verticalCenter: parent.verticalCenter; leftMargin: 16 }
                        text: C.Translate.Text("ImportDialogHeading") || ""
                        color: "#FFFFFF"
                        font.pixelSize: 18
                        font.weight: Font.DemiBold
                    }
                    Rectangle { anchors { left: parent.left; right: parent.right; bottom: parent.bottom } height: 1; color: Qt.rgba(1, 1, 1, 0.10) }
                }
                Text {
                    objectName: "DialogMessage"
                    x: 16
                    width: parent.width - 32
                    topPadding: 12
                    text: dialog.model ? dialog.model.FileName : ""
                    color: "#4DA3FF"
                    font.pixelSize: 14
                    elide: Text.ElideMiddle
                }
                Column {
                    x: 16
                    width: parent.width - 32
                    topPadding: 10
                    spacing: 8
                    Repeater {
                        model: [
                            { name: "Title", caption: "Title" },
                            { name: "BookKey", caption: "Subtitle" },
                            { name: "BookTitle", caption: "Comment" }
                        ]
                        TextField {
                            required property var modelData
                            objectName: "DialogField" + modelData.name
                            width: parent.width
                            placeholderText: modelData.caption
                            placeholderTextColor: "#80FFFFFF"
                            color: "#FFFFFF"
                            font.pixelSize: 15
                            inputMethodHints: modelData.name === "BookTitle" ? Qt.ImhNone : Qt.ImhNoPredictiveText
                            enabled: !dialog.answered
                            text: dialog.model ? dialog.model[modelData.name] : ""
                            onTextEdited: if (dialog.model) dialog.model[modelData.name] = text
                            // A text filled in shows from its start; an edit keeps the cursor where it is.
                            onTextChanged: if (!activeFocus) cursorPosition = 0
                            background: Rectangle {
                                radius: 6
                                color: Qt.rgba(0, 0, 0, 0.3)
                                border.color: parent.activeFocus ? "#2196F3" : Qt.rgba(1, 1, 1, 0.16)
                            }
                        }
                    }
                }
                Row {
                    anchors.right: parent.right
                    rightPadding: 16
                    topPadding: 16
                    bottomPadding: 14
                    spacing: 10
                    Button {
                        objectName: "DialogAccept"
                        text: "Import"
                        enabled: dialog.model !== null && !dialog.answered
                        onClicked: dialog.answer(true)
                        palette.buttonText: "#FFFFFF"
                        background: Rectangle { implicitWidth: 96; implicitHeight: 36; radius: 8; color: parent.down ? "#1976D2" : "#2196F3"; opacity: parent.enabled ? 1 : 0.4 }
                    }
                    Button {
                        objectName: "DialogCancel"
                        text: "Cancel"
                        enabled: dialog.model !== null && !dialog.answered
                        onClicked: dialog.answer(false)
                        palette.buttonText: "#FFFFFF"
                        background: Rectangle { implicitWidth: 96; implicitHeight: 36; radius: 8; color: parent.down ? Qt.rgba(1, 1, 1, 0.24) : Qt.rgba(1, 1, 1, 0.12); opacity: parent.enabled ? 1 : 0.4 }
                    }
                }
            }
        }
    }
}
