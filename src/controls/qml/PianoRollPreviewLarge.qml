import QtQuick

// The large song-list cell: title and first text, a roll of 400 notes.
//
//   ListView { delegate: PianoRollPreviewLarge { song: model.song } }
PianoRollPreviewCell {
    noteBudget: 400
    firstLineFor: function(s) { return s.Title + " - " + s.Text1 }
    secondLineOpacity: 0.9
}
