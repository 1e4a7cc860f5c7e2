import QtQuick

// The application's single page, laid transparently over the 3D scene.
// Input that no element of the page takes falls through to the scene.
Item {
    id: page
    objectName: "mainPage"

    Rectangle {
        id: banner
        objectName: "banner"
        anchors.left: parent.left
        anchors.top: parent.top
        anchors.margins: 16
        width: 220
        height: 56
        radius: 8
        color: "#2196F3"
        opacity: 0.9

        Text {
            anchors.centerIn: parent
            text: "Clavern"
            color: "#FFFFFF"
            font.pixelSize: 24
        }
    }
}
