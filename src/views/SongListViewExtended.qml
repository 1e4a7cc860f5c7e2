import QtQuick
import Clavern 1.0 as C

// The songs of the opened book, under a heading with the book's title and
// the number of its songs. A click raises songChosen() with chosenSong set;
// it does not change the library's selected song (the library panel hands
// the chosen song on).
//
// What the page (through the library panel) sets:
//   songListViewModel  the SongListViewModel; its SelectedBook is shown
//   pianoViewModel     the PianoViewModel; a selection loads the song's notes
Item {
    id: view
    property QtObject songListViewModel: null
    property QtObject pianoViewModel: null
    readonly property alias chosenSong: songs.chosenSong
    readonly property alias extendedTitleText: book.titleText
    readonly property string extendedDetailText: book.songs.length === 1
        ? (C.Translate.Text("BookSongCountOne") || "1")
        : book.songs.length > 0 ? (C.Translate.Text("BookSongCount") || "%1").arg(book.songs.length) : ""
    readonly property alias list: songs.list
    signal songChosen()
    // Raised at every opening of a book, also of the same one again.
    signal bookOpened()

    function choose(song) { songs.choose(song) }
    function playSong(song) { songs.playSong(song) }

    C.OpenedBook {
        id: book
        songListViewModel: view.songListViewModel
        onOpened: view.bookOpened()
    }

    Rectangle {
        id: heading
        objectName: "ExtendedHeading"
        anchors { left: parent.left; right: parent.right; top: parent.top }
        height: 40
        color: Qt.rgba(0, 0, 0, 0.18)
        Row {
            anchors { left: parent.left; right: parent.right; verticalCenter: parent.verticalCenter; leftMargin: 16; rightMargin: 16 }
            spacing: 0
            Text {
                objectName: "ExtendedTitle"
                text: view.extendedTitleText
                color: "#FFFFFF"
                font.pixelSize: 17
                font.weight: Font.DemiBold
                elide: Text.ElideRight
                width: Math.min(implicitWidth, parent.width - separator.width - detail.implicitWidth)
                anchors.baseline: detail.baseline
            }
            Text { id: separator; text: "  \u00B7  "; color: "#88FFFFFF"; font.pixelSize: 15; anchors.baseline: detail.baseline }
            Text {
                id: detail
                objectName: "ExtendedDetail"
                text: view.extendedDetailText
                color: "#BBFFFFFF"
                font.pixelSize: 14
            }
        }
    }

    SongListView {
        id: songs
        objectName: "ExtendedSongsList"
        anchors { left: parent.left; right: parent.right; top: heading.bottom; bottom: parent.bottom }
        songListViewModel: view.songListViewModel
        pianoViewModel: view.pianoViewModel
        items: book.songs
        bindsSelection: false
        onSongChosen: view.songChosen()
    }
}
