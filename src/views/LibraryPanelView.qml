import QtQuick
import Clavern 1.0

// Stands in for the song library panel until it is built. IsActive follows
// the view model's library flag both ways.
PanelFrame {
    id: library
    property bool IsActive: false
    heading: Translate.Text("SongListTitle") || ""
    radius: 0
    visible: IsActive
    Text {
        text: Translate.Text("Songs") || ""
        color: "#99EEEEEE"
        font.pixelSize: 16
    }
}
