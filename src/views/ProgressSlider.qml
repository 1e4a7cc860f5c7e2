import QtQuick

// A thin progress track with a round thumb, 0..100. Dragging or tapping it
// raises moved(value) with the place chosen; `value` itself stays bound to
// what the owner gives it, and the thumb follows the finger while pressed.
Item {
    id: slider
    property real value: 0
    property color fill: "#2196F3"
    signal moved(real value)
    implicitHeight: 28
    property real dragValue: 0
    readonly property real shownValue: area.pressed ? dragValue : value
    readonly property real position: Math.max(0, Math.min(1, shownValue / 100))

    Rectangle {
        id: track
        anchors { left: parent.left; right: parent.right; verticalCenter: parent.verticalCenter; leftMargin: 9; rightMargin: 9 }
        height: 4
        radius: 2
        color: "#44FFFFFF"
        Rectangle { width: slider.position * parent.width; height: parent.height; radius: 2; color: slider.fill }
    }
    Image {
        x: track.x + slider.position * track.width - width / 2
        anchors.verticalCenter: parent.verticalCenter
        width: 18; height: 18
        source: "qrc:/clavern/images/progress_thumb.svg"
        sourceSize: Qt.size(36, 36)
        scale: area.pressed ? 1.2 : 1.0
    }
    MouseArea {
        id: area
        anchors.fill: parent
        function set(mouseX) {
            slider.dragValue = Math.max(0, Math.min(100, (mouseX - track.x) / track.width * 100))
            slider.moved(slider.dragValue)
        }
        onPressed: (mouse) => set(mouse.x)
        onPositionChanged: (mouse) => { if (pressed) set(mouse.x) }
    }
}
