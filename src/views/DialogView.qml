import QtQuick
import Clavern 1.0 as C

// Stands in for the import dialog until it is built: the file name, three
// editable texts and the two buttons of the dialog model.
Rectangle {
    id: dialog
    property var model: null
    color: "#F0202329"
    radius: 14
    border.color: "#44FFFFFF"
    implicitHeight: column.implicitHeight + 40
    MouseArea { anchors.fill: parent }
    Column {
        id: column
        anchors { left: parent.left; right: parent.right; top: parent.top; margins: 20 }
        spacing: 10
        Text { text: C.Translate.Text("ImportSong") || ""; color: "#EEEEEE"; font.pixelSize: 20; font.weight: Font.DemiBold }
        Text { text: dialog.model ? dialog.model.FileName : ""; color: "#99EEEEEE"; font.pixelSize: 14; elide: Text.ElideMiddle; width: parent.width }
        Repeater {
            model: ["Title", "BookKey", "BookTitle"]
            Rectangle {
                width: parent.width
                height: 36
                radius: 6
                color: "#1AFFFFFF"
                border.color: field.activeFocus ? "#2196F3" : "#33FFFFFF"
                TextInput {
                    id: field
                    objectName: "DialogField" + modelData
                    anchors { fill: parent; leftMargin: 10; rightMargin: 10 }
                    verticalAlignment: TextInput.AlignVCenter
                    color: "#EEEEEE"
                    font.pixelSize: 15
                    clip: true
                    selectByMouse: true
                    text: dialog.model ? dialog.model[modelData] : ""
                    onTextEdited: if (dialog.model) dialog.model[modelData] = text
                }
            }
        }
        Row {
            anchors.right: parent.right
            spacing: 10
            Repeater {
                // Cancel, then the confirming button.
                model: [1, 0]
                Rectangle {
                    objectName: modelData === 0 ? "DialogAccept" : "DialogCancel"
                    width: 110; height: 38; radius: 8
                    color: modelData === 0 ? (area.pressed ? "#1976D2" : "#2196F3") : (area.pressed ? "#33FFFFFF" : "#1AFFFFFF")
                    Text {
                        anchors.centerIn: parent
                        text: dialog.model ? dialog.model.Choices[modelData] : ""
                        color: "#FFFFFF"
                        font.pixelSize: 15
                    }
                    MouseArea {
                        id: area
                        anchors.fill: parent
                        onClicked: if (dialog.model)
                            (modelData === 0 ? dialog.model.PrimaryCommand : dialog.model.SecondaryCommand).execute()
                    }
                }
            }
        }
    }
}
