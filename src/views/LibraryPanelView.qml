import QtQuick
import QtQuick.Controls.Basic
import Clavern 1.0 as C

// The song library: a side panel at the page's left edge with three tabs at
// the bottom (the favourite songs, the books to browse, the recent songs), a
// heading with the title of what is in view and an import button.
//
// What the page sets:
//   isActive           open (true) or closed; bound to the piano view
//                      model's library flag, IsPanelAOpen
//   songListViewModel  the SongListViewModel (defaults to the application's)
//   pianoViewModel     the PianoViewModel (defaults to the application's)
// The page creates it hidden; the panel shows itself when it opens and hides
// itself when it has closed. A song chosen in an opened book closes the panel
// through pianoViewModel.IsPanelAOpen (isActive when there is no view model).
//
// Opening, closing and switching panels are sequences of short animations.
// The newest request wins: starting one stops what an older one still had to
// do, so an older sequence never hides what a newer one shows.
Item {
    id: library
    objectName: "LibraryPanel"
    property bool isActive: false
    property QtObject songListViewModel: defaults.sharedSongList()
    property QtObject pianoViewModel: defaults.sharedPiano()
    // 0 the song list, 1 the browse area, 2 the recent songs.
    property int selectedTab: 0
    property string title: C.Translate.Text("SongListTitle") || ""
    // Which of the browse area's two panels was shown last.
    property bool extendedListShown: false
    readonly property QtObject shownPanel: switcher.target
    // Milliseconds of the sequences.
    readonly property int fadeInMs: 80
    readonly property int closeDelayMs: 200
    readonly property int slideOutMs: 80
    readonly property int fadeOutMs: 100
    readonly property int switchMs: 80
    // Raised when an opening, a closing or a switch has ended.
    signal sequenceEnded(string name)

    visible: false
    width: 400

    C.SongListLogic { id: defaults }
    implicitWidth: 400

    // Opens or closes through the piano view model's flag when there is one,
    // so the page's binding of isActive to it stays in place.
    function setActive(on) {
        if (pianoViewModel && pianoViewModel.IsPanelAOpen !== undefined) pianoViewModel.IsPanelAOpen = on
        else isActive = on
    }
    function toggleActive() { setActive(!isActive) }

    onIsActiveChanged: isActive ? showPanel() : hidePanel()

    // ---- opening and closing

    function showPanel() {
        hideAnimation.stop()
        showAnimation.stop()
        panelRoot.opacity = 0
        library.visible = true
        showAnimation.start()
    }

    function hidePanel() {
        showAnimation.stop()
        hideAnimation.stop()
        hideAnimation.start()
    }

    ParallelAnimation {
        id: showAnimation
        NumberAnimation { target: panelRoot; property: "opacity"; to: 1; duration: library.fadeInMs }
        NumberAnimation { target: shift; property: "x"; to: 0; duration: library.fadeInMs }
        onFinished: library.sequenceEnded("show")
    }

    SequentialAnimation {
        id: hideAnimation
        PauseAnimation { duration: library.closeDelayMs }
        ParallelAnimation {
            // The width is read when the slide starts, after the pause.
            NumberAnimation { target: shift; property: "x"; to: -contentGrid.width; duration: library.slideOutMs }
            NumberAnimation { target: panelRoot; property: "opacity"; to: 0; duration: library.fadeOutMs }
        }
        onFinished: {
            library.visible = false
            library.sequenceEnded("hide")
        }
    }

    // ---- the panel switch

    function showSongList() { switchTo(songListPanel, "SongListTitle", false) }
    function showBrowser() { switchTo(browsePanel, "BrowseTitle", false) }
    function showExtendedList() { switchTo(extendedListPanel, "BrowseTitle", true) }
    function showAltList() { switchTo(altListPanel, "AltListTitle", false) }

    function switchTo(panel, titleKey, backVisible) {
        switcher.stop()
        title = C.Translate.Text(titleKey) || ""
        backButton.visible = backVisible
        panel.opacity = 0
        panel.visible = true
        switcher.target = panel
        switcher.start()
    }

    ParallelAnimation {
        id: switcher
        property Item target: songListPanel
        readonly property var songPanels: [browsePanel, songListPanel, altListPanel, extendedListPanel]
        NumberAnimation { target: browsePanel; property: "opacity"; to: switcher.target === browsePanel ? 1 : 0; duration: library.switchMs }
        NumberAnimation { target: songListPanel; property: "opacity"; to: switcher.target === songListPanel ? 1 : 0; duration: library.switchMs }
        NumberAnimation { target: altListPanel; property: "opacity"; to: switcher.target === altListPanel ? 1 : 0; duration: library.switchMs }
        NumberAnimation { target: extendedListPanel; property: "opacity"; to: switcher.target === extendedListPanel ? 1 : 0; duration: library.switchMs }
        onFinished: {
            for (const panel of songPanels)
                if (panel !== target) panel.visible = false
            if (target === browsePanel) library.extendedListShown = false
            else if (target === extendedListPanel) library.extendedListShown = true
            library.sequenceEnded("switch")
        }
    }

    // ---- handlers

    function onSongsTabClicked() { selectedTab = 0; showSongList() }
    function onBrowseTabClicked() { selectedTab = 1; extendedListShown ? showExtendedList() : showBrowser() }
    function onAltTabClicked() { selectedTab = 2; showAltList() }
    function onBackClicked() { showBrowser() }

    function onSongPicked() {
        const song = extendedListPanel.chosenSong
        setActive(false)
        extendedListPanel.playSong(song)
    }


    // ---- the element tree

    Item {
        id: panelRoot
        objectName: "PanelRoot"
        width: parent.width
        height: parent.height
        transform: Translate { id: shift; objectName: "PanelShift" }

        Rectangle {
            objectName: "PanelBackground"
            anchors.fill: parent
            color: Qt.rgba(0x11 / 255, 0x11 / 255, 0x11 / 255, 0.80)
        }
        Rectangle {
            anchors.fill: parent
            gradient: Gradient {
                orientation: Gradient.Horizontal
                GradientStop { position: 0.0; color: Qt.rgba(0, 0, 0, 0.35) }
                GradientStop { position: 1.0; color: Qt.rgba(0, 0, 0, 0.2) }
            }
        }
        Rectangle {
            anchors { top: parent.top; bottom: parent.bottom; right: parent.right }
            width: 1
            color: Qt.rgba(1, 1, 1, 0.10)
        }

        Item {
            id: contentGrid
            objectName: "ContentGrid"
            anchors.fill: parent
            clip: true

            Item { id: topRow; anchors { left: parent.left; right: parent.right; top: parent.top } height: 64 }

            Item {
                id: headerRow
                anchors { left: parent.left; right: parent.right; top: topRow.bottom }
                height: 52
                Row {
                    anchors { left: parent.left; verticalCenter: parent.verticalCenter; leftMargin: 10 }
                    spacing: 2
                    AbstractButton {
                        id: backButton
                        objectName: "BackButton"
                        visible: false
                        width: 34; height: 34
                        anchors.verticalCenter: parent.verticalCenter
                        background: Rectangle { radius: 17; color: backButton.pressed ? Qt.rgba(1, 1, 1, 0.2) : (backButton.hovered ? Qt.rgba(1, 1, 1, 0.1) : "transparent") }
                        contentItem: Image { source: "qrc:/clavern/images/panel_close.svg"; sourceSize: Qt.size(24, 24); fillMode: Image.PreserveAspectFit; anchors.centerIn: parent }
                        onClicked: library.onBackClicked()
                    }
                    Text {
                        objectName: "Heading"
                        anchors.verticalCenter: parent.verticalCenter
                        leftPadding: backButton.visible ? 2 : 8
                        text: library.title
                        color: "#FFFFFF"
                        font.pixelSize: 22
                        font.weight: Font.DemiBold
                        width: headerRow.width - importButton.width - 60
                        elide: Text.ElideRight
                    }
                }
                AbstractButton {
                    id: importButton
                    objectName: "ImportButton"
                    anchors { right: parent.right; rightMargin: 10; verticalCenter: parent.verticalCenter }
                    height: 34
                    width: importRow.implicitWidth + 24
                    enabled: library.songListViewModel !== null && library.songListViewModel.ImportSongCommand !== null
                    background: Rectangle {
                        radius: 17
                        color: importButton.pressed ? Qt.rgba(1, 1, 1, 0.24) : (importButton.hovered ? Qt.rgba(1, 1, 1, 0.16) : Qt.rgba(1, 1, 1, 0.08))
                        border.color: Qt.rgba(1, 1, 1, 0.18)
                    }
                    contentItem: Item {
                        Row {
                            id: importRow
                            anchors.centerIn: parent
                            spacing: 6
                            Image { source: "qrc:/clavern/images/library_import.svg"; sourceSize: Qt.size(18, 18); anchors.verticalCenter: parent.verticalCenter }
                            Text { text: C.Translate.Text("LibraryImportCaption") || ""; color: "#FFFFFF"; font.pixelSize: 14; anchors.verticalCenter: parent.verticalCenter }
                        }
                    }
                    onClicked: {
                        const command = library.songListViewModel ? library.songListViewModel.ImportSongCommand : null
                        if (command && command.canExecute()) command.execute()
                    }
                }
            }

            Item {
                id: panels
                anchors { left: parent.left; right: parent.right; top: headerRow.bottom; bottom: tabRow.top }
                SongBrowserView {
                    id: browsePanel
                    objectName: "BrowsePanel"
                    anchors.fill: parent
                    visible: false
                    songListViewModel: library.songListViewModel
                }
                SongListViewExtended {
                    id: extendedListPanel
                    objectName: "ExtendedListPanel"
                    anchors.fill: parent
                    visible: false
                    songListViewModel: library.songListViewModel
                    pianoViewModel: library.pianoViewModel
                    onSongChosen: library.onSongPicked()
                    // Every opening of a book brings its list into view.
                    onBookOpened: library.showExtendedList()
                }
                SongListView {
                    id: songListPanel
                    objectName: "SongListPanel"
                    anchors.fill: parent
                    songListViewModel: library.songListViewModel
                    pianoViewModel: library.pianoViewModel
                    emptyText: C.Translate.Text("FavoritesEmptyText") || ""
                }
                SongListViewAlt {
                    id: altListPanel
                    objectName: "AltListPanel"
                    anchors.fill: parent
                    visible: false
                    songListViewModel: library.songListViewModel
                    pianoViewModel: library.pianoViewModel
                }
            }

            Rectangle {
                id: tabRow
                anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
                height: 66
                color: Qt.rgba(0, 0, 0, 0.267)
                Rectangle { anchors { left: parent.left; right: parent.right; top: parent.top } height: 1; color: Qt.rgba(1, 1, 1, 0.08) }
                Row {
                    anchors.centerIn: parent
                    spacing: 6
                    Repeater {
                        model: [
                            { name: "SongsTab", caption: "Songs", icon: "tab_songs" },
                            { name: "BrowseTab", caption: "BrowseTabCaption", icon: "tab_browse" },
                            { name: "AltListTab", caption: "AltListTabCaption", icon: "tab_recent" }
                        ]
                        AbstractButton {
                            id: tab
                            required property var modelData
                            required property int index
                            objectName: modelData.name
                            readonly property bool highlighted: library.selectedTab === index
                            width: 110
                            height: 54
                            background: Rectangle {
                                radius: 10
                                color: tab.highlighted ? Qt.rgba(1, 1, 1, 0.15) : (tab.hovered ? Qt.rgba(1, 1, 1, 0.06) : "transparent")
                            }
                            contentItem: Column {
                                spacing: 3
                                topPadding: 6
                                Image {
                                    anchors.horizontalCenter: parent.horizontalCenter
                                    source: "qrc:/clavern/images/" + tab.modelData.icon + ".svg"
                                    sourceSize: Qt.size(22, 22)
                                    opacity: tab.highlighted ? 1 : 0.65
                                }
                                Text {
                                    anchors.horizontalCenter: parent.horizontalCenter
                                    text: C.Translate.Text(tab.modelData.caption) || ""
                                    color: tab.highlighted ? "#FFFFFF" : "#AAFFFFFF"
                                    font.pixelSize: 12
                                    font.weight: tab.highlighted ? Font.DemiBold : Font.Normal
                                }
                            }
                            onClicked: [library.onSongsTabClicked, library.onBrowseTabClicked, library.onAltTabClicked][index]()
                        }
                    }
                }
            }
        }
    }
}
