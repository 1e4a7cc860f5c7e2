import QtQuick

// The highlight behind the selected row of a song list: white at 20 % opacity.
//
//   ListView { highlight: SelectedRowHighlight {} }
Rectangle {
    color: Qt.rgba(1, 1, 1, 0.2)
}
