import QtQuick
import Clavern 1.0 as C

// The library's second song list: the recently played songs, newest first.
//
// What the page (through the library panel) sets:
//   songListViewModel  the SongListViewModel; its RecentSongs are shown
//   pianoViewModel     the PianoViewModel; a selection loads the song's notes
SongListView {
    objectName: "SongListViewAlt"
    items: songListViewModel ? songListViewModel.RecentSongs : null
    emptyText: C.Translate.Text("RecentEmptyText") || ""
}
