import QtQuick

// A message the user must acknowledge, over everything else in the window:
// a title, a text and one button that closes it. While it shows, the window
// behind takes no input.
//
//   AlertOverlay { id: alert }   ...   alert.show("Title", "Text", "OK")
Item {
    id: overlay
    visible: false

    property string title: ""
    property string message: ""
    property string dismissText: "OK"

    function show(t, m, d) {
        title = t
        message = m
        dismissText = d
        visible = true
    }
    function dismiss() { visible = false }

    Rectangle {
        anchors.fill: parent
        color: Qt.rgba(0, 0, 0, 0.5)
        MouseArea { anchors.fill: parent; acceptedButtons: Qt.AllButtons; onWheel: function(w) { w.accepted = true } }
    }
    Rectangle {
        id: panel
        anchors.centerIn: parent
        width: Math.min(420, overlay.width - 40)
        height: column.implicitHeight + 40
        radius: 12
        color: "#2b2b2b"
        border.color: "#555555"
        Column {
            id: column
            anchors.fill: parent
            anchors.margins: 20
            spacing: 14
            Text {
                objectName: "alertTitle"
                width: parent.width
                text: overlay.title
                color: "#EEEEEE"
                font.pixelSize: 19
                font.bold: true
                wrapMode: Text.Wrap
            }
            Text {
                objectName: "alertMessage"
                width: parent.width
                text: overlay.message
                color: "#EEEEEE"
                font.pixelSize: 15
                wrapMode: Text.Wrap
            }
            Rectangle {
                objectName: "alertDismiss"
                anchors.right: parent.right
                width: Math.max(90, label.implicitWidth + 32)
                height: 36
                radius: 8
                color: dismissArea.pressed ? "#1976D2" : "#2196F3"
                Text { id: label; anchors.centerIn: parent; text: overlay.dismissText; color: "white"; font.pixelSize: 15 }
                MouseArea { id: dismissArea; anchors.fill: parent; onClicked: overlay.dismiss() }
            }
        }
    }
    Keys.onReturnPressed: dismiss()
    Keys.onEscapePressed: dismiss()
}
