import QtQuick
import QtWebEngine

// The score page in a web view, served by a QmlScorePageHost (host): it runs
// the scripts the host asks for, answers them, and lets the host decide on
// every navigation (the page's signals are navigations the host refuses).
// The host says when to load the page (LoadScorePage).
WebEngineView {
    id: web
    objectName: "ScoreWebView"
    property QtObject host: null
    backgroundColor: "#EEEEEE"

    // A script whose answer is not needed.
    function runScript(script) { web.runJavaScript(script) }

    Connections {
        target: web.host
        function onScriptRequested(id, script) {
            web.runJavaScript(script, function (answer) { if (web.host) web.host.completeScript(id, answer) })
        }
        function onLoadRequested(url) { web.url = url }
    }
    onNavigationRequested: function (request) {
        if (web.host && !web.host.acceptNavigation(request.url, request.isMainFrame))
            request.reject()
    }
    onRenderProcessTerminated: if (web.host) web.host.rendererTerminated()
}
