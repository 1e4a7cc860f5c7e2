import QtQuick

// An alert: a title, a message and one button that dismisses it; Return and
// Escape dismiss it too while it has the focus.
Item {
    id: alert
    property string title
    property string message
    property string dismissText
    signal dismissed()
    Keys.onReturnPressed: alert.dismissed()
    Keys.onEnterPressed: alert.dismissed()
    Keys.onEscapePressed: alert.dismissed()
    Rectangle { anchors.fill: parent; color: "#66000000" }
    MouseArea { anchors.fill: parent }
    Rectangle {
        anchors.centerIn: parent
        width: 360
        height: body.implicitHeight + 32
        radius: 14
        color: "#F5232428"
        border.color: "#44FFFFFF"
        Column {
            id: body
            anchors { left: parent.left; right: parent.right; top: parent.top; margins: 16 }
            spacing: 10
            Text { width: parent.width; text: alert.title; color: "#FFFFFF"; font.pixelSize: 18; font.weight: Font.DemiBold; horizontalAlignment: Text.AlignHCenter; wrapMode: Text.Wrap }
            Text { width: parent.width; text: alert.message; color: "#CCEEEEEE"; font.pixelSize: 15; horizontalAlignment: Text.AlignHCenter; wrapMode: Text.Wrap }
            Rectangle {
                objectName: "AlertButton"
                width: parent.width
                height: 40
                radius: 8
                color: area.pressed ? "#1976D2" : "#2196F3"
                Text { anchors.centerIn: parent; text: alert.dismissText; color: "#FFFFFF"; font.pixelSize: 16 }
                MouseArea { id: area; anchors.fill: parent; onClicked: alert.dismissed() }
            }
        }
    }
}
