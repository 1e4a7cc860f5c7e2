import QtQuick
import Clavern 1.0 as C

// Stands in for the song library panel until it is built. IsActive follows
// the view model's library flag both ways.
PanelFrame {
    id: library
    property bool isActive: false
    heading: C.Translate.Text("SongListTitle") || ""
    radius: 0
    headerOffset: 64
    visible: isActive
    Text {
        text: C.Translate.Text("Songs") || ""
        color: "#99EEEEEE"
        font.pixelSize: 16
    }
}
