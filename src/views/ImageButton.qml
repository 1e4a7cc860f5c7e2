import QtQuick
import QtQuick as QQ

// An image button: a picture fitted inside, a command run on a tap (with an
// optional parameter). A disabled button rests dimmed; the page's entrance
// animation moves the button's own opacity, and the two multiply.
Item {
    id: button
    property url source
    property var command: null
    property var parameter: undefined
    property real padding: 3
    property real restOpacity: enabled ? 1.0 : 0.3
    property color background: "transparent"
    property real radius: 0
    property color borderColor: "transparent"
    property real borderWidth: 0
    property real tx: 0
    property real ty: 0
    transform: QQ.Translate { x: button.tx; y: button.ty }
    signal clicked()

    Rectangle {
        anchors.fill: parent
        radius: button.radius
        color: area.pressed ? Qt.rgba(1, 1, 1, 0.18) : button.background
        border.color: button.borderColor
        border.width: button.borderWidth
    }
    Image {
        id: picture
        anchors.fill: parent
        anchors.margins: button.padding
        source: button.source
        fillMode: Image.PreserveAspectFit
        sourceSize.width: width * 2
        sourceSize.height: height * 2
        smooth: true
        opacity: button.restOpacity
        scale: area.pressed ? 0.9 : 1.0
        Behavior on scale { NumberAnimation { duration: 60 } }
    }
    MouseArea {
        id: area
        anchors.fill: parent
        enabled: button.enabled
        cursorShape: Qt.PointingHandCursor
        onClicked: {
            button.clicked()
            if (button.command && button.command.canExecute(button.parameter))
                button.command.execute(button.parameter)
        }
    }
}
