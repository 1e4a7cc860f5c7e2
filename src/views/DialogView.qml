import QtQuick
import QtQuick.Controls.Basic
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
            TextField {
                objectName: "DialogField" + modelData
                width: parent.width
                text: dialog.model ? dialog.model[modelData] : ""
                onTextEdited: if (dialog.model) dialog.model[modelData] = text
            }
        }
        Row {
            anchors.right: parent.right
            spacing: 10
            Button {
                objectName: "DialogCancel"
                text: dialog.model ? dialog.model.Choices[1] : ""
                onClicked: if (dialog.model) dialog.model.SecondaryCommand.execute()
            }
            Button {
                objectName: "DialogAccept"
                text: dialog.model ? dialog.model.Choices[0] : ""
                onClicked: if (dialog.model) dialog.model.PrimaryCommand.execute()
            }
        }
    }
}
