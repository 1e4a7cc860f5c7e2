// The score page in a QML WebEngineView, wired to QmlScorePageHost as its
// header shows: scripts answer through the view, signals reach the bridge
// and other navigations are refused.

#include "PageHarness.h"

#include "practice/QmlScorePageHost.h"

#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QtWebEngineQuick/QtWebEngineQuick>
#include <gtest/gtest.h>

using namespace Clavern;
using namespace Clavern::Testing;

namespace {

// Before the application exists.
const bool quickWebEngine = [] {
    // The call sits in the initializer of a namespace-scope constant so that it runs during static
    // initialization, before main constructs the QGuiApplication; the bool only exists to host the
    // call.
    QtWebEngineQuick::initialize();
    return true;
}();

// The view reaches the host only through the "host" context property: each scriptRequested is run
// in the page and its answer goes back under the same id through completeScript, loadRequested
// sets the view's url, every navigation is rejected when acceptNavigation returns false, and a
// dying renderer is reported through rendererTerminated.
const char* viewQml = R"(
import QtQuick
import QtWebEngine
WebEngineView {
    id: web
    width: 1000; height: 700
    Connections {
        target: host
        function onScriptRequested(id, script) {
            web.runJavaScript(script, function (answer) { host.completeScript(id, answer) })
        }
        function onLoadRequested(url) { web.url = url }
    }
    onNavigationRequested: function (request) {
        if (!host.acceptNavigation(request.url, request.isMainFrame)) request.reject()
    }
    onRenderProcessTerminated: host.rendererTerminated()
}
)";

} // namespace

TEST(QmlScorePageHost, ThePageWorksInAQmlWebView) {
    QmlScorePageHost host;
    ScoreScriptBridge bridge;
    bridge.SetScriptEvaluator(host.Evaluator());
    // The bridge learns of the page's navigations through this handler, and SignalReceived is
    // raised from the bridge; without it received stays empty and the ready wait times out.
    host.SetNavigatingHandler([&](ScoreNavigatingArgs& args) { bridge.OnScoreNavigating(args); });
    std::vector<ScoreSignal> received;
    auto sub = bridge.SignalReceived.Subscribe([&](ScoreSignal s) { received.push_back(s); });
    QList<QUrl> refused;
    QObject::connect(&host, &QmlScorePageHost::navigationRefused, [&](const QUrl& url) { refused << url; });

    QQmlEngine engine;
    // The property has to be set before create() so that the Connections target and the navigation
    // handler resolve host when the view is built.
    engine.rootContext()->setContextProperty(QStringLiteral("host"), &host);
    QQmlComponent component(&engine);
    component.setData(viewQml, QUrl());
    std::unique_ptr<QObject> view(component.create());
    ASSERT_TRUE(view) << component.errorString().toStdString();

    // This only asks the host for the page; the view loads it through onLoadRequested, so the
    // component has to exist by now.
    host.LoadScorePage();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !received.empty(); }, 30000)) << "no ready signal";
    EXPECT_EQ(received.front(), ScoreSignal::Ready);

    QBuffer buffer;
    buffer.setData(PageFixture("piano_chords.musicxml"));
    buffer.open(QIODevice::ReadOnly);
    // The score content travels as bridge scripts, which exercises the scriptRequested and
    // completeScript round trip; the second signal confirms that the page drew it.
    WaitFor(ScoreFiles::LoadScoreContentAsync(bridge, &buffer));
    ASSERT_TRUE(QTest::qWaitFor([&] { return received.size() >= 2; }, 30000));
    EXPECT_EQ(received[1], ScoreSignal::ScoreShown);
    EXPECT_EQ(WaitFor(bridge.MeasureCountScript()), 2);
    // Item 50 lies far past this two-measure fixture, so the page answers with an error, and that
    // error must reach the awaiting task as a ScriptError.
    EXPECT_THROW(WaitFor(bridge.CursorToItemScript(50)), ScriptError); // the page's error comes through

    // The script moves location itself, and the trailing 'n' gives the evaluation a plain value to
    // return.
    WaitFor(host.Evaluator()->EvaluateAsync(QStringLiteral("location.href = 'https://example.com/away'; 'n'")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !refused.isEmpty(); }, 20000));
    // Once acceptNavigation refuses, the view keeps the page URL and the score still answers with
    // its 2 measures.
    EXPECT_EQ(view->property("url").toUrl(), QmlScorePageHost::PageUrl());
    EXPECT_EQ(WaitFor(bridge.MeasureCountScript()), 2);
}
