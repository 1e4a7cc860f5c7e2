import QtQuick
import QtQuick.Controls.Basic
import Clavern 1.0 as C

// A song list of the library: one piano-roll preview row per song.
//
// What the page (through the library panel) sets:
//   songListViewModel  the SongListViewModel; its FavoriteSongs are shown
//   pianoViewModel     the PianoViewModel; a selection loads the song's notes
// Optional, for the twins: items (the list model shown) and bindsSelection
// (whether a choice becomes the library's SelectedSong). Every row is the
// large preview cell, which names the song and its composer.
//
// A click selects the row (the library's SelectedSong follows) and then taps
// it: chosenSong holds the song and songChosen() is raised. A row that is not
// a song does nothing.
Item {
    id: view
    property QtObject songListViewModel: null
    property QtObject pianoViewModel: null
    property var items: songListViewModel ? songListViewModel.FavoriteSongs : null
    property bool bindsSelection: true
    readonly property QtObject selectedSong: bindsSelection && songListViewModel ? songListViewModel.SelectedSong : null
    readonly property alias chosenSong: logic.chosenSong
    readonly property alias list: songsList
    property alias emptyText: emptyLabel.text
    signal songChosen()

    // Selects then taps the row of a song, as a click on it does.
    function choose(song) {
        logic.itemSelected(song)
        if (bindsSelection) logic.select(songListViewModel, song)
        logic.itemTapped(song)
    }

    // Makes a song the library's selected song and the piano's current song.
    function playSong(song) { logic.playSong(songListViewModel, pianoViewModel, song) }

    C.SongListLogic {
        id: logic
        pianoViewModel: view.pianoViewModel
        onSongChosen: view.songChosen()
    }

    ListView {
        id: songsList
        objectName: "SongsList"
        anchors.fill: parent
        anchors.margins: 6
        clip: true
        spacing: 4
        model: view.items
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }
        delegate: Item {
            id: row
            // The row's song: a role of the library's lists, or the item itself
            // in a plain list.
            readonly property QtObject song: model.Song !== undefined ? model.Song : modelData
            width: ListView.view.width
            height: 124
            readonly property bool isSelected: view.selectedSong !== null && view.selectedSong === song
            Rectangle {
                anchors.fill: parent
                radius: 8
                color: row.isSelected ? Qt.rgba(1, 1, 1, 0.18) : (hover.hovered ? Qt.rgba(1, 1, 1, 0.08) : Qt.rgba(1, 1, 1, 0.03))
                border.color: row.isSelected ? Qt.rgba(0.13, 0.59, 0.95, 0.9) : "transparent"
                border.width: 1
            }
            C.PianoRollPreviewLarge {
                anchors.fill: parent
                anchors.margins: 6
                song: row.song
            }
            // Rows load their song's notes as they come into view, so every
            // preview draws its roll, not only the selected song's.
            Component.onCompleted: logic.itemSelected(row.song)
            HoverHandler { id: hover }
            TapHandler { onTapped: view.choose(row.song) }
        }
    }


    Text {
        id: emptyLabel
        objectName: "EmptyLabel"
        anchors.centerIn: parent
        width: parent.width - 48
        visible: songsList.count === 0 && text.length > 0
        color: "#99EEEEEE"
        font.pixelSize: 15
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
    }
}
