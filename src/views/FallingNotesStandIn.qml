import QtQuick

// Stands in for the falling-notes keyboard until it is built: it keeps the
// time the page's keyboard clock gives it.
Item {
    property var song: null
    property real currentTime: 0
}
