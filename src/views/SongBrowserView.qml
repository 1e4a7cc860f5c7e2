import QtQuick
import QtQuick.Controls.Basic
import Clavern 1.0 as C

// The library's books in two groups, the catalog's and the imported ones,
// each under a header. A click on a book runs OpenBookCommand with the book,
// which opens it in the extended list.
//
// What the page (through the library panel) sets:
//   songListViewModel  the SongListViewModel (AllBooks, CatalogBooks, OpenBookCommand)
Item {
    id: view
    property QtObject songListViewModel: null
    readonly property var books: songListViewModel ? songListViewModel.AllBooks : null
    // The first rows of AllBooks are the catalog's books; the rest are made
    // up from imported songs.
    readonly property int catalogCount: songListViewModel && songListViewModel.CatalogBooks
                                        ? songListViewModel.CatalogBooks.count : 0
    readonly property alias list: browserList
    signal songChosen()

    // Opens a book as a click on its row does.
    function open(book) {
        const command = songListViewModel ? songListViewModel.OpenBookCommand : null
        if (command && command.canExecute(book)) command.execute(book)
        songChosen()
    }

    ListView {
        id: browserList
        objectName: "BrowserList"
        anchors.fill: parent
        anchors.margins: 6
        clip: true
        model: view.books
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar { policy: ScrollBar.AlwaysOn; visible: browserList.contentHeight > browserList.height }
        delegate: Column {
            id: row
            width: ListView.view.width
            readonly property bool startsGroup: index === 0 || index === view.catalogCount
            readonly property bool imported: index >= view.catalogCount
            readonly property var book: model.Book
            readonly property string bookTitle: model.Title
            readonly property int songCount: model.Songs ? model.Songs.length : 0

            Rectangle {
                objectName: "GroupHeader"
                visible: row.startsGroup
                width: parent.width
                height: visible ? 30 : 0
                color: Qt.rgba(0, 0, 0, 0.2)
                Text {
                    anchors { left: parent.left; verticalCenter: parent.verticalCenter; leftMargin: 10 }
                    text: (row.imported ? C.Translate.Text("BrowseImportedGroup") : C.Translate.Text("BrowseCatalogGroup")) || ""
                    color: "#DDDDDD"
                    font.pixelSize: 13
                    font.weight: Font.DemiBold
                    font.capitalization: Font.AllUppercase
                    font.letterSpacing: 1.2
                }
            }
            Item {
                objectName: "BookRow"
                width: parent.width
                height: 55
                Rectangle {
                    anchors.fill: parent
                    anchors.topMargin: 2
                    anchors.bottomMargin: 2
                    radius: 8
                    color: tap.pressed ? Qt.rgba(1, 1, 1, 0.16) : (hover.hovered ? Qt.rgba(1, 1, 1, 0.08) : "transparent")
                }
                Image {
                    id: bookIcon
                    anchors { left: parent.left; leftMargin: 12; verticalCenter: parent.verticalCenter }
                    source: "qrc:/clavern/images/tab_browse.svg"
                    sourceSize: Qt.size(22, 22)
                    opacity: 0.7
                }
                Text {
                    anchors { left: bookIcon.right; leftMargin: 12; right: countLabel.left; rightMargin: 8; verticalCenter: parent.verticalCenter }
                    text: row.bookTitle
                    color: "#FFFFFF"
                    font.pixelSize: 16
                    elide: Text.ElideRight
                }
                Text {
                    id: countLabel
                    anchors { right: parent.right; rightMargin: 14; verticalCenter: parent.verticalCenter }
                    text: row.songCount
                    color: "#99FFFFFF"
                    font.pixelSize: 14
                }
                HoverHandler { id: hover }
                TapHandler { id: tap; onTapped: view.open(row.book) }
            }
        }
    }
}
