// The bridge to the score page with a fake evaluator: the script texts, how
// answers become results, the signal path back and the thread hand-over.

#include "FakeEvaluator.h"

#include "practice/QmlScorePageHost.h"
#include "practice/ScoreScriptBridge.h"
#include "practice/ScoreSignals.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>
#include <QThread>
#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <thread>

using namespace Clavern;
using namespace Clavern::Testing;

namespace {

// Every test gets a bridge whose scripts go to its own fake evaluator, which records each script
// text.
struct BridgeFixture : ::testing::Test {
    BridgeFixture() { bridge.SetScriptEvaluator(fake); }
    std::shared_ptr<FakeEvaluator> fake = std::make_shared<FakeEvaluator>();
    ScoreScriptBridge bridge;

    // Gives every script the same tagged answer: "v" for a value, "n" for null and "e" for a page
    // error, as ScriptResult reads them.
    void AnswerAlways(const char* tagged) {
        const QString text = QString::fromUtf8(tagged);
        fake->answer = [text](const QString&) { return QVariant(text); };
    }
};

} // namespace

// Each case runs one bridge operation and expects exactly one script with this text, including
// number formatting such as 1e-07, quote escaping in appendText and only the index in callScore.
TEST_F(BridgeFixture, EachOperationSendsItsOwnScriptOnce) {
    struct Case {
        std::function<void()> run;
        const char* script;
    } cases[] = {
        {[&] { WaitFor(bridge.CursorToItemScript(-7)); }, R"(clavern.call("cursorToItem", -7))"},
        {[&] { WaitFor(bridge.RenderMeasuresScript(101, 201)); }, R"(clavern.call("renderMeasures", 101, 201))"},
        {[&] { WaitFor(bridge.SettingsFlag09Script(true)); }, R"(clavern.call("followCursor", true))"},
        {[&] { WaitFor(bridge.SettingsFlag09Script(false)); }, R"(clavern.call("followCursor", false))"},
        {[&] { WaitFor(bridge.ScaleScript(0.8, false)); }, R"(clavern.call("scale", 0.8, false))"},
        {[&] { WaitFor(bridge.ScaleScript(1e-7, true)); }, R"(clavern.call("scale", 1e-07, true))"},
        {[&] { WaitFor(bridge.MeasureCountScript()); }, R"(clavern.call("measureCount"))"},
        {[&] { WaitFor(bridge.GetCursorNotesScript()); }, R"(clavern.call("cursorNotes"))"},
        {[&] { WaitFor(bridge.CursorNextScript()); }, R"(clavern.call("cursorNext"))"},
        {[&] { WaitFor(bridge.CursorPreviousScript()); }, R"(clavern.call("cursorPrevious"))"},
        {[&] { WaitFor(bridge.CursorMovedScript()); }, R"(clavern.call("cursorMoved"))"},
        {[&] { WaitFor(bridge.SettingsFlag11OnScript()); }, R"(clavern.call("showCursor"))"},
        {[&] { WaitFor(bridge.SettingsFlag11OffScript()); }, R"(clavern.call("hideCursor"))"},
        {[&] { WaitFor(bridge.ChordIncompleteScript()); }, R"(clavern.call("chordIncomplete"))"},
        {[&] { WaitFor(bridge.ChordCompleteScript()); }, R"(clavern.call("chordComplete"))"},
        {[&] { WaitFor(bridge.ActionAScript()); }, R"(clavern.call("zoomIn"))"},
        {[&] { WaitFor(bridge.ActionBScript()); }, R"(clavern.call("zoomOut"))"},
        {[&] { WaitFor(bridge.BeginScoreTextScript()); }, R"(clavern.call("beginText"))"},
        {[&] { WaitFor(bridge.AppendScoreTextScript(QStringLiteral("a\"b"))); }, R"(clavern.call("appendText", "a\"b"))"},
        {[&] { WaitFor(bridge.EndScoreTextScript()); }, R"(clavern.call("endText"))"},
        {[&] { WaitFor(bridge.ScoreDocumentScript()); }, R"(clavern.call("scoreDocument"))"},
        {[&] { WaitFor(bridge.CallScoreScript(2, 3)); }, R"(clavern.call("callScore", 2))"},
    };
    // The record is cleared before each case, so a second script or a missing one fails the
    // comparison.
    for (const Case& c : cases) {
        fake->scripts.clear();
        c.run();
        EXPECT_EQ(fake->scripts, QStringList{QString::fromUtf8(c.script)}) << c.script;
    }
    // The score view's position script is the same call.
    EXPECT_EQ(ScoreScriptTexts::Position(-12), QStringLiteral(R"(clavern.call("callScore", -12))"));
}

TEST_F(BridgeFixture, AnswersBecomeResults) {
    AnswerAlways("v41");
    // One answer, "v41", reads as the number 41 for measureCount and as the text "41" for
    // cursorNext.
    EXPECT_EQ(WaitFor(bridge.MeasureCountScript()), 41);
    EXPECT_EQ(WaitFor(bridge.CursorNextScript()), QStringLiteral("41"));
    AnswerAlways("vtwelve");
    // A value that is not an integer counts as 0 measures, while NumberScript rejects it.
    EXPECT_EQ(WaitFor(bridge.MeasureCountScript()), 0); // no integer: 0, so one page
    EXPECT_THROW(WaitFor(bridge.NumberScript()), ScriptError);
    AnswerAlways("n");
    EXPECT_EQ(WaitFor(bridge.MeasureCountScript()), 0);
    // A null answer gives a null string, which means the cursor is at the end of the score.
    EXPECT_TRUE(WaitFor(bridge.CursorNextScript()).isNull()); // the end of the score
    EXPECT_THROW(WaitFor(bridge.NumberScript()), ScriptError);
    AnswerAlways("v");
    const QString empty = WaitFor(bridge.ScoreDocumentScript());
    // "v" alone is an empty value, not a null one; the two stay distinguishable.
    EXPECT_TRUE(empty.isEmpty() && !empty.isNull());
    AnswerAlways("v1.25");
    EXPECT_DOUBLE_EQ(WaitFor(bridge.NumberScript()), 1.25);
}

TEST_F(BridgeFixture, PageErrorsAndMissingEvaluatorsFaultTheTask) {
    AnswerAlways("eitem 9 is outside the score's 4 items");
    try {
        WaitFor(bridge.CursorToItemScript(9));
        FAIL() << "no error";
    } catch (const ScriptError& e) {
        // The page's error text follows the prefix "score page: " in the exception message.
        EXPECT_STREQ(e.what(), "score page: item 9 is outside the score's 4 items");
    }
    EXPECT_THROW(WaitFor(bridge.RenderMeasuresScript(1, 101)), ScriptError);
    // A page error fails the task even when its non-integer values would have counted as 0.
    EXPECT_THROW(WaitFor(bridge.MeasureCountScript()), ScriptError); // an error is no 0
    fake->answer = [](const QString&) { return QVariant(); };         // what a syntax error gives
    EXPECT_THROW(WaitFor(bridge.CursorMovedScript()), ScriptError);

    // Not a finite number: no script at all.
    fake->scripts.clear();
    // NaN fails the task before any script text is built, so nothing reaches the evaluator.
    EXPECT_THROW(WaitFor(bridge.ScaleScript(std::nan(""), false)), ScriptError);
    EXPECT_TRUE(fake->scripts.isEmpty());

    bridge.SetScriptEvaluator(nullptr);
    EXPECT_THROW(WaitFor(bridge.CursorNextScript()), ScriptError);
    // With no evaluator, CallScoreScript throws at the call itself, while other operations fail
    // only when awaited.
    EXPECT_THROW(bridge.CallScoreScript(0, 1), ScriptError); // at once, not through the task
}

TEST_F(BridgeFixture, CallScoreScriptChecksTheIndexBeforeSendingAnything) {
    // The index must lie in [0, count): -1 and 5 of 5 are out of range, and 0 of 0 has no valid
    // index at all.
    for (const auto& [index, count] : {std::pair{-1, 5}, {5, 5}, {0, 0}}) {
        EXPECT_THROW(bridge.CallScoreScript(index, count), std::out_of_range) << index << " of " << count;
    }
    EXPECT_TRUE(fake->scripts.isEmpty());
}

TEST_F(BridgeFixture, EvaluationsRunSideBySide) {
    fake->hold = true;
    // Each answer is the last three characters of its own script, so a result that went to the
    // wrong task would show it.
    fake->answer = [](const QString& script) { return QVariant(QStringLiteral("v") + script.right(3)); };
    auto first = bridge.CursorNextScript();
    auto second = bridge.CursorPreviousScript();
    // Both scripts are held before either answers, so evaluations do not wait on one another.
    ASSERT_EQ(fake->held.size(), 2u); // both sent before either answered
    fake->Release();
    fake->Release();
    // Answers released in order still reach the tasks that sent them: cursorPrevious ends in s")
    // and cursorNext in t").
    EXPECT_EQ(WaitFor(std::move(second)), QStringLiteral("s\")"));
    EXPECT_EQ(WaitFor(std::move(first)), QStringLiteral("t\")"));
}

TEST(ScriptResult, TaggedAnswers) {
    struct Case {
        QVariant answer;
        ScriptResult expected;
    } cases[] = {
        {QStringLiteral("v<notes/>"), ScriptResult::Value(QStringLiteral("<notes/>"))},
        {QStringLiteral("v"), ScriptResult::Value(QStringLiteral(""))},
        {QStringLiteral("n"), ScriptResult::Null()},
        {QStringLiteral("eboom"), ScriptResult::Error(QStringLiteral("boom"))},
    };
    for (const Case& c : cases) EXPECT_EQ(ScriptResult::FromPage(c.answer), c.expected) << c.answer.toString().toStdString();
    // Whatever did not come through the wrapper is an error.
    for (const QVariant& untagged : {QVariant(), QVariant(QStringLiteral("")), QVariant(QStringLiteral("x1")),
                                     QVariant(QStringLiteral("nx")), QVariant(42), QVariant(true)}) {
        EXPECT_EQ(ScriptResult::FromPage(untagged).kind, ScriptResult::Kind::Error) << untagged.toString().toStdString();
    }
}

// Only addresses on the signal host whose path ends in a known lowercase name are signals; those
// navigations are cancelled and raise one signal, and all others pass unchanged.
TEST(ScoreSignals, NavigationsAreSortedIntoSignals) {
    ScoreScriptBridge bridge;
    std::vector<ScoreSignal> raised;
    auto sub = bridge.SignalReceived.Subscribe([&](ScoreSignal s) { raised.push_back(s); });
    struct Case {
        const char* url;
        std::optional<ScoreSignal> signal;
    } cases[] = {
        {"https://signal.clavern.invalid/score/ready", ScoreSignal::Ready},
        {"https://signal.clavern.invalid/score/shown", ScoreSignal::ScoreShown},
        {"https://signal.clavern.invalid/score/cleared", ScoreSignal::ScoreCleared},
        {"https://SIGNAL.clavern.invalid/x/score/shown", ScoreSignal::ScoreShown}, // host case does not matter
        {"https://signal.clavern.invalid/score/Shown", std::nullopt},              // the text does
        {"https://example.com/score/ready", std::nullopt},
        {"https://example.com/?next=https://signal.clavern.invalid/score/ready", std::nullopt},
        {"qrc:/clavern/practice/score.html", std::nullopt},
    };
    for (const Case& c : cases) {
        raised.clear();
        ScoreNavigatingArgs args{QUrl(QString::fromUtf8(c.url)), false};
        bridge.OnScoreNavigating(args);
        EXPECT_EQ(args.Cancel, c.signal.has_value()) << c.url;
        EXPECT_EQ(raised, c.signal ? std::vector<ScoreSignal>{*c.signal} : std::vector<ScoreSignal>{}) << c.url;
    }
    // AddressOf and Classify agree for each of the three signals.
    for (ScoreSignal s : {ScoreSignal::Ready, ScoreSignal::ScoreShown, ScoreSignal::ScoreCleared})
        EXPECT_EQ(ScoreSignals::Classify(ScoreSignals::AddressOf(s)), s);
}

// A main-frame load passes only after ExpectPageLoad names that exact URL, and only once;
// navigations in sub-frames, marked by false, are always allowed.
TEST(NavigationGuard, OnlyThePagesOwnLoadGoesThrough) {
    NavigationGuard guard;
    const QUrl page(QStringLiteral("qrc:/clavern/practice/score.html"));
    EXPECT_FALSE(guard.Allows(page, true)); // not asked for
    guard.ExpectPageLoad(page);
    EXPECT_FALSE(guard.Allows(QUrl(QStringLiteral("https://example.com/")), true));
    EXPECT_TRUE(guard.Allows(page, true));
    EXPECT_FALSE(guard.Allows(page, true)); // a reload by the page itself
    EXPECT_TRUE(guard.Allows(QUrl(QStringLiteral("https://example.com/")), false)); // frames are left alone
}

// A call from another thread (the MIDI input thread) runs the script on the
// GUI thread, and its caller continues there.
TEST(CallbackScriptEvaluator, CallsFromOtherThreadsRunAndCompleteOnTheGuiThread) {
    // Answers at once with "v" followed by the script and records the thread that Start ran on.
    struct ThreadRecorder : CallbackScriptEvaluator {
        std::atomic<QThread*> startedOn{nullptr};
        void Start(const QString& script, Done done) override {
            startedOn = QThread::currentThread();
            done(QVariant(QStringLiteral("v") + script));
        }
    } evaluator;
    std::atomic<QThread*> resumedOn{nullptr};
    std::atomic<bool> finished{false};
    QString answer;
    auto call = [&]() -> Task<> {
        auto evaluation = evaluator.EvaluateAsync(QStringLiteral("ping"));
        const ScriptResult result = co_await std::move(evaluation);
        answer = result.text;
        resumedOn = QThread::currentThread();
        finished = true;
    };
    std::optional<Task<>> task;
    // The coroutine starts on a separate thread that is joined right away; the rest of its work is
    // left to the GUI thread's event loop.
    std::thread midi([&] { task.emplace(call()); });
    midi.join();
    // qWaitFor processes GUI thread events while it waits, which is where the evaluation and the
    // resumption must run.
    ASSERT_TRUE(QTest::qWaitFor([&] { return finished.load(); }, 5000));
    EXPECT_EQ(evaluator.startedOn.load(), qApp->thread());
    EXPECT_EQ(resumedOn.load(), qApp->thread());
    EXPECT_EQ(answer, QStringLiteral("ping"));
}

TEST(QmlScorePageHost, ScriptsGoThroughTheViewAndAreAnsweredOnce) {
    auto host = std::make_unique<QmlScorePageHost>();
    QList<std::pair<int, QString>> requested;
    // Each script is requested through the view with an id, and the answer is returned with
    // completeScript under that id.
    QObject::connect(host.get(), &QmlScorePageHost::scriptRequested,
                     [&](int id, const QString& script) { requested.append({id, script}); });
    ScoreScriptBridge bridge;
    bridge.SetScriptEvaluator(host->Evaluator());
    auto count = bridge.MeasureCountScript();
    auto next = bridge.CursorNextScript();
    ASSERT_EQ(requested.size(), 2);
    EXPECT_EQ(requested[0].second, QStringLiteral(R"(clavern.call("measureCount"))"));
    host->completeScript(requested[0].first, QStringLiteral("v3"));
    // An id that has already been answered is ignored, so the count stays 3.
    host->completeScript(requested[0].first, QStringLiteral("v4")); // a second answer is dropped
    EXPECT_EQ(WaitFor(std::move(count)), 3);
    // Destroying the host fails the script still waiting on it, and later scripts fail without
    // being sent.
    host.reset(); // the view goes away with a script still waiting
    EXPECT_THROW(WaitFor(std::move(next)), ScriptError);
    EXPECT_THROW(WaitFor(bridge.CursorNextScript()), ScriptError); // and later ones fail at once
}

TEST(QmlScorePageHost, AnEndedRendererFailsItsScriptsAndClearsTheScore) {
    QmlScorePageHost host;
    ScoreScriptBridge bridge;
    bridge.SetScriptEvaluator(host.Evaluator());
    host.SetNavigatingHandler([&](ScoreNavigatingArgs& args) { bridge.OnScoreNavigating(args); });
    std::vector<ScoreSignal> received;
    auto sub = bridge.SignalReceived.Subscribe([&](ScoreSignal s) { received.push_back(s); });
    int requests = 0;
    QObject::connect(&host, &QmlScorePageHost::scriptRequested, [&] { ++requests; });
    auto waiting = bridge.CursorNextScript();
    // An ended renderer fails the waiting script and raises ScoreCleared through the navigating
    // handler.
    host.rendererTerminated();
    EXPECT_THROW(WaitFor(std::move(waiting)), ScriptError);
    EXPECT_EQ(received, std::vector<ScoreSignal>{ScoreSignal::ScoreCleared});
    EXPECT_THROW(WaitFor(bridge.CursorNextScript()), ScriptError);
    // Only the first script was requested; after the renderer ended, no further script reached the
    // view.
    EXPECT_EQ(requests, 1); // the dead view was not asked again
    // Loading the page again brings the view back, and the next script is requested from it.
    host.LoadScorePage();
    auto after = bridge.CursorNextScript();
    EXPECT_EQ(requests, 2);
}

TEST(QmlScorePageHost, NavigationsAfterThePagesLoadAreRefused) {
    QmlScorePageHost host;
    ScoreScriptBridge bridge;
    host.SetNavigatingHandler([&](ScoreNavigatingArgs& args) { bridge.OnScoreNavigating(args); });
    QList<QUrl> loads, refused;
    QObject::connect(&host, &QmlScorePageHost::loadRequested, [&](const QUrl& url) { loads << url; });
    QObject::connect(&host, &QmlScorePageHost::navigationRefused, [&](const QUrl& url) { refused << url; });
    int ready = 0;
    auto sub = bridge.SignalReceived.Subscribe([&](ScoreSignal s) { ready += s == ScoreSignal::Ready; });
    host.LoadScorePage();
    ASSERT_EQ(loads, QList<QUrl>{QmlScorePageHost::PageUrl()});
    // The page's own address passes; a signal address is handled, raising Ready, but the
    // navigation is refused.
    EXPECT_TRUE(host.acceptNavigation(QmlScorePageHost::PageUrl(), true));
    EXPECT_FALSE(host.acceptNavigation(ScoreSignals::AddressOf(ScoreSignal::Ready), true));
    EXPECT_EQ(ready, 1);
    EXPECT_FALSE(host.acceptNavigation(QUrl(QStringLiteral("https://example.com/")), true));
    // Only the foreign address is reported as refused; the signal address is not.
    EXPECT_EQ(refused, QList<QUrl>{QUrl(QStringLiteral("https://example.com/"))}); // signals are not counted
}
