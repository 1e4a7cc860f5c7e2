import QtQuick
import QtQuick.Layouts
import Clavern

// A song-list cell: the song's title and first text over a piano roll of its
// opening notes, its second text below. PianoRollPreviewLarge and
// PianoRollPreviewSmall set the budget and the first line.
Item {
    id: cell

    property QtObject song: null
    // Kept for the lists' markup; the drawing does not read them.
    property color previewColor: "white"
    property bool previewFlag: false

    property int noteBudget: 400
    // The first line for a song (the song's texts announce no changes, so
    // the lines are set when the song is, not bound).
    property var firstLineFor: function(s) { return "" }
    property int firstLineMaximumLines: 3
    property real secondLineOpacity: 1.0

    readonly property color textColor: "#EEEEEE"
    implicitHeight: 110

    function refreshTexts() {
        firstLabel.text = song ? firstLineFor(song) : ""
        secondLabel.text = song ? song.Text2 : ""
    }
    onSongChanged: refreshTexts()
    Component.onCompleted: refreshTexts()

    GridLayout {
        anchors.fill: parent
        anchors.margins: 6
        rows: 3
        columns: 3
        rowSpacing: 0
        columnSpacing: 0

        Text {
            id: firstLabel
            objectName: "firstLine"
            Layout.row: 0
            Layout.column: 0
            Layout.columnSpan: 3
            Layout.fillWidth: true
            Layout.preferredHeight: 22
            color: cell.textColor
            maximumLineCount: cell.firstLineMaximumLines
            elide: Text.ElideRight
            wrapMode: Text.Wrap
            font.pixelSize: 15
            verticalAlignment: Text.AlignVCenter
        }
        PianoRollView {
            objectName: "roll"
            Layout.row: 1
            Layout.column: 0
            Layout.columnSpan: 3
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.rightMargin: 10
            // Between the two lines, never over them.
            Layout.topMargin: 2
            Layout.bottomMargin: 2
            clip: true
            song: cell.song
            noteBudget: cell.noteBudget
        }
        Text {
            id: secondLabel
            objectName: "secondLine"
            Layout.row: 2
            Layout.column: 0
            Layout.columnSpan: 3
            Layout.fillWidth: true
            Layout.preferredHeight: 20
            color: cell.textColor
            opacity: cell.secondLineOpacity
            elide: Text.ElideRight
            font.pixelSize: 13
            verticalAlignment: Text.AlignVCenter
        }
    }
}
