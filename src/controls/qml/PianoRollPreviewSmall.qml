import QtQuick

// The small song-list cell: the first text alone, a roll of 300 notes.
PianoRollPreviewCell {
    noteBudget: 300
    firstLineFor: function(s) { return s.Text1 }
    firstLineMaximumLines: 1
}
