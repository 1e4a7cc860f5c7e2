import QtQuick

// The large song-list cell: title and first text, a roll of 400 notes.
//
//   ListView { delegate: PianoRollPreviewLarge { song: model.song } }
PianoRollPreviewCell {
    noteBudget: 400
    // The composer after a dash, when there is one.
    firstLineFor: function(s) { return s.Text1 ? s.Title + " - " + s.Text1 : s.Title }
    secondLineOpacity: 0.9
}
