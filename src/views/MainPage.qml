import QtQuick
import QtQuick as QQ
import QtQuick.Dialogs as QD
import Clavern 1.0 as C

// The application's single page, laid transparently over the 3D scene. Its
// code-behind (MainPage.cpp) drives the named elements; the view model
// (viewModel) and the transport (transport) come from the page's context.
// Only elements with handlers take input; the rest falls through to the
// scene below.
Item {
    id: page
    objectName: "MainPage"
    property QtObject codeBehind: null
    readonly property real topBarHeight: 64
    readonly property color lightText: "#EEEEEE"
    readonly property color accent: "#2196F3"
    readonly property bool hasSong: viewModel && viewModel.CurrentSong !== null

    function image(name) { return "qrc:/clavern/images/" + name + ".svg" }

    // ---- full-page overlays

    Item {
        id: introOverlay
        objectName: "IntroOverlay"
        anchors.fill: parent
        property real tx: 0
        property real ty: 0
        transform: QQ.Translate { x: introOverlay.tx; y: introOverlay.ty }
        readonly property real barHeight: Math.round(height * 0.14)
        Rectangle { anchors { left: parent.left; right: parent.right; top: parent.top } height: introOverlay.barHeight; color: "#111111" }
        Rectangle { anchors { left: parent.left; right: parent.right; bottom: parent.bottom } height: introOverlay.barHeight; color: "#111111" }
        Text {
            anchors { horizontalCenter: parent.horizontalCenter; bottom: parent.bottom; bottomMargin: introOverlay.barHeight * 0.3 }
            text: C.Translate.Text("AppTitle") || "Clavern"
            color: "#DDEEEEEE"
            font.pixelSize: 28
            font.letterSpacing: 8
            font.weight: Font.Light
        }
    }

    Rectangle {
        id: statusArea
        objectName: "StatusArea"
        anchors.fill: parent
        color: "#AA000000"
        visible: false
        Text {
            objectName: "StatusLabel"
            anchors.centerIn: parent
            text: "3"
            color: page.lightText
            font.pixelSize: 120
            font.weight: Font.Light
        }
    }

    // ---- the current song's card at the top right

    Item {
        id: sideArea
        x: page.width - width - 20
        y: page.topBarHeight + 10
        width: sidePanel.width
        height: 74

        Rectangle {
            id: sidePanel
            objectName: "SidePanel"
            property real tx: 0
            property real ty: 0
            transform: QQ.Translate { x: sidePanel.tx; y: sidePanel.ty }
            anchors.verticalCenter: parent.verticalCenter
            anchors.right: parent.right
            visible: false
            // Clear of the dial in the middle of the row.
            readonly property real widest: page.width / 2 - 165 - 40
            width: Math.min(widest, Math.max(sideLabel2.implicitWidth, 120) + 32 + 100)
            // Rich text does not elide: the title and the details are cut to
            // the room beside the side image before they are marked up.
            readonly property real labelRoom: Math.max(0, widest - 132 - 4)
            function escaped(text) {
                return text.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;")
            }
            TextMetrics {
                id: titleFit
                font.pixelSize: 20
                font.bold: true
                text: viewModel ? (viewModel.Title || "") : ""
                elide: Text.ElideRight
                elideWidth: sidePanel.labelRoom
            }
            TextMetrics { id: separatorFit; font.pixelSize: 15; text: "\u00A0\u00A0\u00B7\u00A0\u00A0" }
            TextMetrics {
                id: detailsFit
                font.pixelSize: 15
                text: viewModel ? (viewModel.SongDetails || "") : ""
                elide: Text.ElideRight
                elideWidth: sidePanel.labelRoom - titleFit.advanceWidth - separatorFit.advanceWidth
            }
            // The details only where a few letters of them fit.
            readonly property bool detailsShown: detailsFit.text.length > 0 && detailsFit.elideWidth > 40
            height: sideLabel2.implicitHeight + 12 + 16
            radius: 12
            color: "#33000000"
            Text {
                id: sideLabel1
                objectName: "SideInfoLabel1"
                property real tx: 0
                property real ty: 0
                transform: QQ.Translate { x: sideLabel1.tx; y: sideLabel1.ty }
                anchors { right: parent.right; rightMargin: 100 + 12; verticalCenter: parent.verticalCenter }
                width: Math.min(implicitWidth, sidePanel.width - 132)
                elide: Text.ElideRight
                color: "#FF9800"
                opacity: 0.7
                textFormat: Text.RichText
                text: sideLabel2.text
                font.pixelSize: 20
            }
            Text {
                id: sideLabel2
                objectName: "SideInfoLabel2"
                property real tx: 0
                property real ty: 0
                transform: QQ.Translate { x: sideLabel2.tx; y: sideLabel2.ty }
                anchors { right: parent.right; rightMargin: 100 + 12; verticalCenter: parent.verticalCenter }
                width: Math.min(implicitWidth, sidePanel.width - 132)
                elide: Text.ElideRight
                color: page.lightText
                textFormat: Text.RichText
                font.pixelSize: 20
                text: "<b>" + sidePanel.escaped(titleFit.elidedText) + "</b>"
                      + (sidePanel.detailsShown ? "<span style='font-size:15px; color:#BBBBBB'>&nbsp;&nbsp;·&nbsp;&nbsp;"
                         + sidePanel.escaped(detailsFit.elidedText) + "</span>" : "")
            }
        }

        Item {
            id: sideActions
            objectName: "SideActionsGrid"
            anchors { right: parent.right; rightMargin: 12; top: parent.top }
            width: 74
            height: 74
            // The open settings panel takes the right side.
            visible: viewModel ? viewModel.IsSideImageVisible === true && !settingsPanel.visible : false
            Rectangle { anchors.centerIn: parent; width: 74; height: 74; radius: 37; color: "#15FFFFFF"; border.color: "#33FFFFFF" }
            Rectangle {
                anchors.centerIn: parent
                width: 70; height: 70; radius: 35
                color: "transparent"
                Image {
                    anchors.fill: parent
                    source: viewModel && viewModel.SideImage ? viewModel.SideImage : page.image("side_default")
                    sourceSize: Qt.size(140, 140)
                    fillMode: Image.PreserveAspectCrop
                }
            }
            MouseArea {
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: if (viewModel) viewModel.SideImageCommand.execute()
            }
        }
    }

    // ---- full-page layers

    ScorePracticeView {
        id: scorePanel
        objectName: "ScorePanel"
        anchors.fill: parent
        visible: false
        // Its "could not load" alert is the page's alert.
        alerts: page.codeBehind
        property real tx: 0
        property real ty: 0
        transform: QQ.Translate { x: scorePanel.tx; y: scorePanel.ty }
    }

    Rectangle {
        objectName: "DimLayer"
        anchors.fill: parent
        color: "#55000000"
        visible: viewModel ? viewModel.IsDimmed : false
        MouseArea { anchors.fill: parent; onClicked: viewModel.DismissCommand.execute() }
    }

    C.FallingNotesView {
        id: fallingNotes
        objectName: "FallingNotes"
        anchors.fill: parent
        visible: false
        song: viewModel ? viewModel.CurrentSong : null
    }

    // ---- the two corner buttons at the bottom right
    // Both give way to the settings panel while it is on the page: it lies
    // over their corner and lets the page show through.

    ImageButton {
        objectName: "MenuButton1"
        anchors { right: parent.right; bottom: parent.bottom; rightMargin: 88; bottomMargin: 22 }
        width: 40; height: 40
        enabled: false
        visible: !settingsPanel.visible
        source: viewModel ? viewModel.PracticeImageB : ""
        command: viewModel ? viewModel.ShareCommand : null
        parameter: this
    }

    ImageButton {
        objectName: "SongMarkButton"
        anchors { right: parent.right; bottom: parent.bottom; margins: 22 }
        width: 40; height: 40
        padding: 5
        opacity: 0.8
        // In practice mode the mark shows while the score plays along; until
        // the score practice exists that is never.
        visible: page.hasSong && !(viewModel.IsPracticeMode) && !settingsPanel.visible
        source: viewModel && viewModel.IsFavorite ? page.image("song_marked") : page.image("song_mark")
        command: viewModel ? viewModel.ToggleFavoriteCommand : null
    }

    Rectangle {
        objectName: "BannerGrid"
        anchors { left: parent.left; right: parent.right; top: parent.top }
        height: page.topBarHeight
        color: "#BB0000"
        visible: transport ? transport.IsClockRunning : false
        Text {
            anchors { left: parent.left; leftMargin: 20; verticalCenter: parent.verticalCenter }
            text: C.Translate.Text("BannerText") || ""
            color: page.lightText
            font.pixelSize: 18
        }
    }

    // ---- panels

    SettingsView {
        id: settingsPanel
        objectName: "SettingsPanel"
        anchors { right: parent.right; top: parent.top; topMargin: page.topBarHeight; bottom: parent.bottom }
        width: 420
        visible: false
        property real tx: 0
        property real ty: 0
        transform: QQ.Translate { x: settingsPanel.tx; y: settingsPanel.ty }
    }

    ModePickerView {
        id: modePicker
        objectName: "ModePicker"
        anchors { right: parent.right; rightMargin: 123; top: parent.top; topMargin: page.topBarHeight }
        width: 222
        // As tall as the page leaves room for; final only once the page is
        // laid out.
        height: Math.min(330, Math.max(0, page.height - page.topBarHeight - 160))
        visible: false
        property real tx: 0
        property real ty: 0
        transform: QQ.Translate { x: modePicker.tx; y: modePicker.ty }
    }

    SpeedPanelView {
        id: speedPanel
        objectName: "SpeedPanel"
        anchors { right: parent.right; rightMargin: 140; top: parent.top; topMargin: page.topBarHeight }
        width: 70; height: 260
        visible: false
        property real tx: 0
        property real ty: 0
        transform: QQ.Translate { x: speedPanel.tx; y: speedPanel.ty }
    }

    // ---- the menu at the top right

    Item {
        id: menuBar
        objectName: "MenuBar"
        anchors { right: parent.right; rightMargin: 20; top: parent.top; topMargin: 3 }
        height: page.topBarHeight - 3
        width: menuRow.implicitWidth
        Rectangle {
            // A soft shadow behind the menu until the first song is played.
            anchors { fill: parent; margins: -6 }
            radius: 16
            color: "#22000000"
            visible: viewModel ? viewModel.ShowPracticeHint : false
        }
        Row {
            id: menuRow
            anchors.verticalCenter: parent.verticalCenter
            ImageButton {
                objectName: "MenuButton2"
                anchors.verticalCenter: parent.verticalCenter
                width: 50 + 15; height: 55
                padding: 12
                source: viewModel ? viewModel.PracticeImageC : ""
                command: viewModel ? viewModel.TogglePanelACommand : null
            }
            ImageButton {
                objectName: "MenuButton3"
                anchors.verticalCenter: parent.verticalCenter
                width: 50 + 15; height: 55
                visible: false
                command: viewModel ? viewModel.ToggleSideViewCommand : null
            }
            ImageButton {
                objectName: "MenuButton4"
                anchors.verticalCenter: parent.verticalCenter
                width: 54 + 20; height: 54
                padding: 13
                enabled: viewModel ? !viewModel.IsPracticeMode : true
                source: viewModel ? viewModel.PanelDImage : ""
                command: viewModel ? viewModel.TogglePanelDCommand : null
            }
            ImageButton {
                objectName: "MenuButton5"
                anchors.verticalCenter: parent.verticalCenter
                width: 50 + 20; height: 50
                padding: 13
                enabled: viewModel ? viewModel.HasScore : false
                source: viewModel ? viewModel.PracticeImageA : ""
                command: viewModel ? viewModel.PracticeCommand : null
            }
            ImageButton {
                objectName: "MenuButton6"
                anchors.verticalCenter: parent.verticalCenter
                width: 50 + 20; height: 50
                padding: 13.5
                source: viewModel ? viewModel.PanelEImage : ""
                command: viewModel ? viewModel.TogglePanelECommand : null
            }
            ImageButton {
                objectName: "MenuButton7"
                anchors.verticalCenter: parent.verticalCenter
                width: 50 + 20; height: 50
                padding: 15
                source: viewModel ? viewModel.PanelBImage : ""
                command: viewModel ? viewModel.TogglePanelBCommand : null
            }
            ImageButton {
                objectName: "MenuButton8"
                anchors.verticalCenter: parent.verticalCenter
                width: 50 + 20; height: 50
                padding: 13
                source: viewModel ? viewModel.PanelCImage : ""
                command: viewModel ? viewModel.TogglePanelCCommand : null
            }
        }
    }

    // ---- step panel: the dial, its eight step dots and the knob

    Item {
        id: stepPanel
        objectName: "StepPanel"
        anchors { horizontalCenter: parent.horizontalCenter; top: parent.top; topMargin: page.topBarHeight + 8 }
        width: 330
        height: 56
        visible: viewModel ? viewModel.IsPlaying : false

        Row {
            anchors.fill: parent
            Repeater {
                model: 8
                Item {
                    objectName: "StepDot" + (index + 1)
                    width: index === 7 ? 50 : 40
                    height: stepPanel.height
                    MouseArea {
                        anchors.fill: parent
                        onClicked: viewModel.SetKnobStepCommand.execute(index + 1)
                    }
                }
            }
        }
        Image {
            anchors.verticalCenter: parent.verticalCenter
            width: 330
            height: 56
            source: page.image("dial")
            sourceSize: Qt.size(660, 112)
        }
        Rectangle {
            id: knob
            objectName: "Knob"
            property real tx: viewModel ? viewModel.KnobAngle : 0
            property real ty: 0
            transform: QQ.Translate { x: knob.tx; y: knob.ty }
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.top: parent.top
            anchors.bottom: parent.bottom
            width: 100
            radius: 8
            color: knobArea.pressed ? "#55FFFFFF" : "#33FFFFFF"
            border.color: page.lightText
            border.width: 1
            Rectangle { anchors.centerIn: parent; width: 3; height: parent.height - 18; radius: 1.5; color: page.lightText; opacity: 0.8 }
            MouseArea {
                id: knobArea
                anchors.fill: parent
                cursorShape: Qt.SizeHorCursor
                property real startX: 0
                function total(mouse) { return mapToItem(page, mouse.x, mouse.y).x - startX }
                onPressed: (mouse) => { startX = mapToItem(page, mouse.x, mouse.y).x; if (page.codeBehind) page.codeBehind.OnKnobPanUpdated(0, 0) }
                onPositionChanged: (mouse) => { if (page.codeBehind) page.codeBehind.OnKnobPanUpdated(1, total(mouse)) }
                onReleased: (mouse) => { if (page.codeBehind) page.codeBehind.OnKnobPanUpdated(2, total(mouse)) }
                onCanceled: if (page.codeBehind) page.codeBehind.OnKnobPanUpdated(3, 0)
            }
        }
    }

    // ---- library panel, corner button, transport bar, dialog

    LibraryPanelView {
        id: libraryPanel
        objectName: "LibraryPanel"
        anchors { left: parent.left; top: parent.top; bottom: parent.bottom }
        width: 400
        isActive: viewModel ? viewModel.IsPanelAOpen : false
        onIsActiveChanged: if (viewModel && viewModel.IsPanelAOpen !== isActive) viewModel.IsPanelAOpen = isActive
    }

    ImageButton {
        objectName: "CornerButton"
        anchors { left: parent.left; top: parent.top }
        width: 60; height: 60
        padding: 18
        source: viewModel && viewModel.CornerImage ? viewModel.CornerImage : page.image("corner")
        command: viewModel ? viewModel.CornerCommand : null
    }

    Rectangle {
        id: transportBar
        objectName: "TransportBar"
        readonly property bool compact: viewModel ? viewModel.IsSideViewOpen : false
        property real tx: 0
        property real ty: 0
        transform: QQ.Translate { x: transportBar.tx; y: transportBar.ty }
        x: compact ? 70 : (page.width - width) / 2
        y: compact ? (page.topBarHeight - height) / 2 : page.height - height - 25
        width: compact ? 420 : 450
        height: compact ? 40 : 48
        radius: 10
        color: "#55000000"
        clip: true
        MouseArea { anchors.fill: parent }

        Row {
            id: transportRow
            anchors { left: parent.left; top: parent.top; bottom: parent.bottom; leftMargin: 6 }
            spacing: 1
            ImageButton {
                objectName: "TransportButton1"
                anchors.verticalCenter: parent.verticalCenter
                width: 30; height: 30
                radius: 15
                visible: false
                borderColor: "#FF5252"
                borderWidth: transport && transport.IsClockRunning ? 1 : 0
                source: page.image("count_in")
                command: transport ? transport.CountInCommand : null
            }
            ImageButton {
                objectName: "TransportButton2"
                anchors.verticalCenter: parent.verticalCenter
                width: 40; height: 40
                padding: 9
                source: page.image("previous")
                command: transport ? transport.PreviousCommand : null
            }
            ImageButton {
                objectName: "TransportButton3"
                anchors.verticalCenter: parent.verticalCenter
                width: 44; height: 44
                padding: 8
                source: transport && transport.IsPlaying ? page.image("pause") : page.image("play")
                command: transport ? transport.PlayPauseCommand : null
            }
            ImageButton {
                objectName: "TransportButton4"
                anchors.verticalCenter: parent.verticalCenter
                width: 40; height: 40
                padding: 9
                source: page.image("next")
                command: transport ? transport.NextCommand : null
            }
        }
        ProgressSlider {
            id: progress
            objectName: "ProgressSlider"
            anchors { left: transportRow.right; right: stopButton.left; verticalCenter: parent.verticalCenter; leftMargin: 10; rightMargin: 10 }
            value: transport ? transport.Progress : 0
            fill: viewModel ? viewModel.AccentColor : page.accent
            onMoved: (place) => { if (transport) transport.Progress = place }
        }
        ImageButton {
            id: stopButton
            anchors { right: parent.right; rightMargin: 8; verticalCenter: parent.verticalCenter }
            width: 40; height: 40
            padding: 10
            source: page.image("stop")
            command: transport ? transport.StopCommand : null
        }
    }

    DialogView {
        objectName: "MessageDialog"
        anchors.centerIn: parent
        width: 400
        height: implicitHeight
        visible: false
    }

    // The import's file dialog: the song library's picker asks for it with
    // the file type filters and gets back the chosen file, or a cancel.
    QD.FileDialog {
        id: songFileDialog
        objectName: "SongFileDialog"
        parentWindow: page.Window.window
        title: C.Translate.Text("ImportSong") || ""
        onAccepted: if (typeof filePicker !== "undefined" && filePicker) filePicker.accept(selectedFile)
        onRejected: if (typeof filePicker !== "undefined" && filePicker) filePicker.reject()
    }
    Connections {
        target: typeof filePicker !== "undefined" ? filePicker : null
        function onOpenRequested(filters) {
            songFileDialog.nameFilters = filters
            songFileDialog.open()
        }
    }

    AlertView {
        objectName: "AlertView"
        anchors.fill: parent
        visible: false
        onDismissed: if (page.codeBehind) page.codeBehind.DismissAlert()
    }
}
