import QtQuick
import QtQuick.Controls.Basic
import Clavern 1.0 as C

// The score view: the score page in a web view, with a title bar, a page
// navigator, two action buttons, the note names being played, a loading
// overlay and a thin bottom line, all bound to the score practice model.
//
// Root properties:
//   practice  the ScorePracticeViewModel; taken from the context property
//             "scorePracticeViewModel" unless set.
//   piano     the PianoViewModel (its IsPracticeMode is cleared after a
//             failed load); taken from the context property "viewModel".
//   pageHost  the QmlScorePageHost the web view serves; taken from
//             practice.PageHost unless set. Without one no web view is made
//             (tests of the bars over a fake model).
//   alerts    an object with showAlert(title, message, dismiss, done) for the
//             "could not load" alert; without one the view shows its own.
// The main page decides size, place, visibility and animations; the view is
// transparent where the score area does not reach.
Item {
    id: view
    objectName: "ScorePracticeView"
    property QtObject practice: typeof scorePracticeViewModel !== "undefined" ? scorePracticeViewModel : null
    property QtObject piano: typeof viewModel !== "undefined" ? viewModel : null
    property QtObject pageHost: practice && practice.PageHost !== undefined ? practice.PageHost : null
    property QtObject alerts: null

    readonly property real upperRowHeight: Math.round(height * 0.62)
    function tr(key) { return C.Translate.Text(key) || "" }
    function has(name) { return practice !== null && practice[name] !== undefined }
    function run(command) { if (command && command.canExecute(null)) command.execute(null) }

    Rectangle {
        id: scoreArea
        objectName: "ScoreArea"
        anchors { left: parent.left; right: parent.right; top: parent.top }
        // The score covers the upper row only when its code asks for one row.
        height: view.practice && view.practice.SettingsFlag10Code === 1 ? view.upperRowHeight : view.height
        color: "#EEEEEE"

        Loader {
            id: web
            objectName: "ScoreWebViewLoader"
            anchors.fill: parent
            active: view.pageHost !== null
            source: "ScoreWebView.qml"
            onLoaded: item.host = Qt.binding(() => view.pageHost)
        }

        Rectangle {
            objectName: "ScoreTopBar"
            anchors { left: parent.left; right: parent.right; top: parent.top; rightMargin: 20 }
            height: 60
            color: Qt.rgba(0xEE / 255, 0xEE / 255, 0xEE / 255, 172 / 255)
            visible: view.practice ? view.practice.IsScoreReady === true : false
        }

        Item {
            id: navigator
            objectName: "PageNavigator"
            anchors { right: parent.right; rightMargin: 420; top: parent.top; topMargin: 4 }
            height: 60
            width: pages.implicitWidth + 8
            visible: view.practice ? view.practice.IsPaged === true : false
            Rectangle {
                anchors { fill: parent; topMargin: 13; bottomMargin: 13 }
                radius: 6
                color: Qt.rgba(0, 0, 0, 21 / 255)
            }
        Row {
            id: pages
            anchors.centerIn: parent
            height: parent.height
            component PageButton: Button {
                id: pageButton
                property QtObject command
                anchors.verticalCenter: parent.verticalCenter
                width: 40; height: 34
                enabled: command ? command.canExecute(null) : false
                onClicked: view.run(command)
                font.pixelSize: 22
                font.bold: true
                background: Item {}
                contentItem: Text {
                    text: pageButton.text; font: pageButton.font
                    color: pageButton.enabled ? (pageButton.down ? "#000000" : "#333333") : "#AAAAAA"
                    horizontalAlignment: Text.AlignHCenter; verticalAlignment: Text.AlignVCenter
                }
            }
            PageButton {
                objectName: "PreviousPageButton"
                text: "\u2039"
                command: (view.practice && view.practice.PreviousPageCommand) || null
            }
            Text {
                objectName: "PageLabel"
                anchors.verticalCenter: parent.verticalCenter
                text: view.practice ? ("Page " + view.practice.CurrentPage + " / " + view.practice.PageCount) : ""
                font.pixelSize: 17
                color: "#333333"
            }
            PageButton {
                objectName: "NextPageButton"
                text: "\u203A"
                command: (view.practice && view.practice.NextPageCommand) || null
            }
        }
        }

        Text {
            objectName: "ScoreTitle"
            anchors { left: parent.left; leftMargin: 80; right: parent.right; rightMargin: 560; top: parent.top }
            height: 60
            verticalAlignment: Text.AlignVCenter
            elide: Text.ElideRight
            textFormat: Text.RichText
            color: "#333333"
            text: {
                if (!view.practice) return ""
                const title = view.practice.Title || ""
                const detail = view.practice.Subtitle || ""
                return "<span style='font-size:22px'>" + title + "</span>"
                        + (detail ? "<span style='font-size:15px; color:#666666'>&nbsp;&nbsp;·&nbsp;&nbsp;" + detail + "</span>" : "")
            }
        }

        component ActionButton: Button {
            id: action
            property QtObject command
            property string glyph
            width: 44; height: 44
            padding: 7
            opacity: 0.9
            onClicked: view.run(command)
            background: Rectangle { radius: 22; color: action.down ? "#CCCCCC" : "#DDDDDD"; border.color: "#BBBBBB" }
            contentItem: Text {
                text: action.glyph; color: "#333333"; font.pixelSize: 18
                horizontalAlignment: Text.AlignHCenter; verticalAlignment: Text.AlignVCenter
            }
        }
        ActionButton {
            objectName: "ScoreActionButtonA"
            anchors { right: parent.right; bottom: parent.bottom; rightMargin: 3; bottomMargin: 56 }
            glyph: "\u25B6"
            command: (view.practice && view.practice.ScoreActionA) || null
        }
        ActionButton {
            objectName: "ScoreActionButtonB"
            anchors { right: parent.right; bottom: parent.bottom; rightMargin: 3; bottomMargin: 10 }
            glyph: "\u21BA"
            command: (view.practice && view.practice.ScoreActionB) || null
        }

        // The note names being played, upper and lower staff.
        Rectangle {
            id: status
            objectName: "NoteNamesPanel"
            anchors { horizontalCenter: parent.horizontalCenter; bottom: parent.bottom }
            anchors.bottomMargin: view.practice && view.practice.SettingsFlag10 === false ? 95 : 25
            visible: view.practice !== null && view.practice.SettingsFlag13 === true
                     && view.practice.IsScoreActive === true && view.practice.IsPlayerPlaying !== true
            width: names.implicitWidth + 20
            height: names.implicitHeight + 8
            radius: 4
            color: Qt.rgba(0x77 / 255, 0x77 / 255, 0x77 / 255, 170 / 255)
            Row {
                id: names
                anchors.centerIn: parent
                spacing: 5
                Image {
                    objectName: "UpperClef"
                    source: "qrc:/clavern/images/clef_g.svg"
                    sourceSize: Qt.size(13, 26)
                    anchors.verticalCenter: parent.verticalCenter
                }
                Text {
                    objectName: "UpperNoteNames"
                    anchors.verticalCenter: parent.verticalCenter
                    text: view.practice ? (view.practice.UpperNoteNames || "") : ""
                    color: "white"; font.pixelSize: 17
                }
                Rectangle { width: 1; height: 22; color: Qt.rgba(1, 1, 1, 119 / 255); anchors.verticalCenter: parent.verticalCenter }
                Image {
                    objectName: "LowerClef"
                    source: "qrc:/clavern/images/clef_f.svg"
                    sourceSize: Qt.size(13, 26)
                    anchors.verticalCenter: parent.verticalCenter
                }
                Text {
                    objectName: "LowerNoteNames"
                    anchors.verticalCenter: parent.verticalCenter
                    text: view.practice ? (view.practice.LowerNoteNames || "") : ""
                    color: "white"; font.pixelSize: 17
                }
            }
        }

        Rectangle {
            objectName: "ScoreLoadingOverlay"
            anchors.fill: parent
            visible: view.practice ? view.practice.IsLoading === true : false
            color: Qt.rgba(0xDD / 255, 0xDD / 255, 0xDD / 255, 240 / 255)
            MouseArea { anchors.fill: parent }
            Row {
                anchors { horizontalCenter: parent.horizontalCenter; verticalCenter: parent.verticalCenter; verticalCenterOffset: -20 }
                spacing: 10
                BusyIndicator { running: parent.visible; width: 36; height: 36 }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    textFormat: Text.RichText
                    text: view.tr("ScoreLoadingText") + "<span style='font-size:15px; color:#555555'>&nbsp;&nbsp;·&nbsp;&nbsp;"
                          + view.tr("ScoreLoadingHint") + "</span>"
                    font.pixelSize: 20
                    color: "#333333"
                }
            }
            Button {
                objectName: "ScoreCancelButton"
                anchors { horizontalCenter: parent.horizontalCenter; verticalCenter: parent.verticalCenter; verticalCenterOffset: 50 }
                text: view.tr("Cancel")
                onClicked: view.run(view.practice ? view.practice.Stop : null)
            }
        }

        Rectangle {
            anchors { left: parent.left; right: parent.right; bottom: parent.bottom; margins: -1 }
            height: 2
            opacity: 0.5
            color: "#444444"
        }
    }

    // What the model raises on its own threads, brought to this thread.
    C.ScoreViewEvents {
        id: events
        model: view.practice
        onScriptReady: (script) => { if (web.item) web.item.runScript(script) }
        onLoadFailed: {
            const done = function () {
                if (view.practice) {
                    view.practice.IsScoreReady = false
                    view.practice.IsScoreActive = false
                }
                if (view.piano) view.piano.IsPracticeMode = false
            }
            if (view.alerts) {
                view.alerts.showAlert(view.tr("ScoreAlertTitle"), view.tr("ScoreAlertMessage"), view.tr("ScoreAlertDismiss"), done)
            } else {
                alert.done = done
                alert.visible = true
            }
        }
    }

    // The view's own "could not load" alert, used when no alert service is given.
    Rectangle {
        id: alert
        objectName: "ScoreLoadAlert"
        property var done: null
        anchors.fill: parent
        visible: false
        color: "#88000000"
        MouseArea { anchors.fill: parent }
        Rectangle {
            anchors.centerIn: parent
            width: 360; height: column.implicitHeight + 40
            radius: 10
            color: "#F5F5F5"
            Column {
                id: column
                anchors { left: parent.left; right: parent.right; top: parent.top; margins: 20 }
                spacing: 12
                Text { text: view.tr("ScoreAlertTitle"); font.pixelSize: 19; font.bold: true; color: "#222222" }
                Text { width: parent.width; wrapMode: Text.WordWrap; text: view.tr("ScoreAlertMessage"); font.pixelSize: 15; color: "#444444" }
                Button {
                    objectName: "ScoreLoadAlertDismiss"
                    anchors.right: parent.right
                    text: view.tr("ScoreAlertDismiss")
                    onClicked: {
                        alert.visible = false
                        const done = alert.done
                        alert.done = null
                        if (done) done()
                    }
                }
            }
        }
    }
}
