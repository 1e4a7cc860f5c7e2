// The score practice model: loading a score through the page, the player it
// makes, paging, how Stop, a newer load and the time limit end a load, the
// settings it follows, its commands and the page's signals.

#include "music/RecordingOutput.h"
#include "support/PumpUntil.h"
#include "practice/FakeEvaluator.h"
#include "support/NullRecorder.h"
#include "support/QuietDeviceService.h"
#include "support/RecordingPianoScene.h"

#include "models/AppSettings.h"
#include "models/IKeyboardRecorder.h"
#include "practice/ScoreFiles.h"
#include "practice/ScorePracticeViewModel.h"
#include "utilities/MessageCenter.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThreadPool>
#include <gtest/gtest.h>

#include <functional>

using namespace Clavern;
using Clavern::Testing::PumpUntil;
using namespace Clavern::Testing;
using ClavernTest::RecordingOutput;

namespace {

// One measure with one quarter note.
const QString OneNoteScore = QStringLiteral(
    R"(v{"Title":"T","Measures":[{"Index":0}],"Items":[{"Notes":[{"Pitch":{"Number":48},)"
    R"("Duration":{"Numerator":1,"Denominator":4,"Value":0.25},"Staff":1,"Offset":{"Value":0}}],)"
    R"("MeasureIndex":0,"Index":0}]})");

// A load started and watched without blocking the test.
struct RunningLoad {
    // Set by Watch only after the load's task has ended, whether it succeeded or threw, so tests
    // poll it with PumpUntil before they read error.
    bool done = false;
    // Holds the exception the load ended with and stays null on success; tests rethrow it to check
    // that a cancelled load threw ScoreFiles::LoadCancelled.
    std::exception_ptr error;
    // Owns the Watch coroutine, so the load keeps running while the test pumps events and ends
    // with this struct.
    Task<> task;
};

// Awaits the load, catches any exception into load->error and sets done last, so a test that sees
// done can rely on error being final. The RunningLoad must outlive the task; Start keeps both in
// one unique_ptr for that reason.
Task<> Watch(Task<> task, RunningLoad* load) {
    try {
        co_await std::move(task);
    } catch (...) {
        load->error = std::current_exception();
    }
    load->done = true;
}

// Each test gets its own temporary directory, a settings file inside it, recording scene and
// output, a manual clock and a fake evaluator, all wired into a fresh model by SetUp.
class ScorePracticeTest : public ::testing::Test {
public:
    QTemporaryDir dir;
    std::shared_ptr<RecordingPianoScene> scene = std::make_shared<RecordingPianoScene>();
    std::shared_ptr<RecordingOutput> output = std::make_shared<RecordingOutput>();
    std::shared_ptr<QuietDeviceService> device = std::make_shared<QuietDeviceService>();
    // The settings file lives in the per-test directory, so each test starts from the store's
    // defaults; the later tests rely on those defaults being on.
    std::shared_ptr<AppSettings> settings = std::make_shared<AppSettings>(dir.filePath(QStringLiteral("s.conf")));
    // Waits on this clock finish only when a test calls Advance, which makes both the load time
    // limit and cursor note lengths deterministic.
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    std::shared_ptr<FakeEvaluator> evaluator = std::make_shared<FakeEvaluator>();
    std::unique_ptr<ScorePracticeViewModel> model;
    // The page's answer to any script calling "scoreDocument"; a test can swap it for "n" or
    // broken JSON before it starts a load.
    QString documentAnswer = OneNoteScore;
    // The answer to "measureCount"; "v250" gives 250 measures, which PageCountFor turns into 3
    // pages.
    QString measureAnswer = QStringLiteral("v250");
    // When false, the page loader never signals Ready, so a load stays waiting until Stop, a newer
    // load or the time limit ends it.
    bool pageAnswersReady = true;
    // Counts every page load, including those that never answer, so a test can check that a ready
    // page is not loaded again.
    int pageLoads = 0;

    void SetUp() override {
        model = std::make_unique<ScorePracticeViewModel>(scene, output, device, std::make_shared<NullRecorder>(),
                                                         settings, clock);
        model->SetScriptEvaluator(evaluator);
        // Picks the answer by the quoted function name inside the script; any script not named
        // here gets "n", a null result.
        evaluator->answer = [this](const QString& script) {
            if (script.contains(QStringLiteral("\"scoreDocument\""))) return QVariant(documentAnswer);
            if (script.contains(QStringLiteral("\"measureCount\""))) return QVariant(measureAnswer);
            return QVariant(QStringLiteral("n"));
        };
        // Counts the load and, when answers are ready, answers at once by passing the Ready
        // signal's address to OnScoreNavigating, so a load sees the page ready before it waits.
        model->SetPageLoader([this] {
            ++pageLoads;
            if (!pageAnswersReady) return;
            ScoreNavigatingArgs args{ScoreSignals::AddressOf(ScoreSignal::Ready)};
            model->OnScoreNavigating(args);
        });
    }

    // Builds an imported song titled Minuet. With a score, it writes a minimal score file into the
    // temporary directory and points the song at it; without one, the score file name is left
    // unset, which the failed-load test uses.
    std::shared_ptr<SongFileItem> Song(bool withScore = true) {
        auto song = std::make_shared<SongFileItem>();
        song->SetTitle(QStringLiteral("Minuet"));
        song->SetIsImported(true);
        if (withScore) {
            const QString path = dir.filePath(QStringLiteral("minuet.musicxml"));
            QFile file(path);
            EXPECT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("<score-partwise/>");
            song->SetScoreFileName(path);
        }
        return song;
    }

    // Starts a load without waiting for it; the caller polls the returned RunningLoad for done and
    // error.
    std::unique_ptr<RunningLoad> Start(std::shared_ptr<SongFileItem> song) {
        auto load = std::make_unique<RunningLoad>();
        load->task = Watch(model->LoadScoreAsync(std::move(song), 1), load.get());
        return load;
    }

    // Each script run, as its function's quoted name and its arguments.
    std::string PageCalls() const {
        // Each script is cut to the text after "call(", has its closing parenthesis dropped and
        // its spaces removed, so clavern.call("followCursor", true) becomes "followCursor",true
        // and the calls are joined with "|".
        QStringList calls;
        for (const QString& script : evaluator->scripts)
            calls << script.section(QStringLiteral("call("), 1).chopped(1).remove(QLatin1Char(' '));
        return calls.join(u'|').toStdString();
    }

    // Counts scripts that contain the name in double quotes, as the bridge writes it in each call.
    int ScriptsNamed(const char* name) const {
        return int(evaluator->scripts.filter(QStringLiteral("\"%1\"").arg(QLatin1String(name))).size());
    }
};

TEST_F(ScorePracticeTest, LoadsAScoreThroughThePageAndMakesItsPlayer) {
    QSignalSpy loaded(model.get(), &ScorePracticeViewModel::ScoreLoaded);
    QSignalSpy position(model.get(), &ScorePracticeViewModel::PositionChanged);
    // WaitFor blocks until the load ends; the page loader answers Ready at once, so the load goes
    // straight on to its scripts.
    WaitFor(model->LoadScoreAsync(Song(), 1));

    EXPECT_EQ(pageLoads, 1);
    EXPECT_TRUE(model->IsScoreReady());
    EXPECT_FALSE(model->IsLoading());
    EXPECT_TRUE(model->IsScoreActive());
    EXPECT_EQ(model->Title(), QStringLiteral("Minuet"));
    ASSERT_NE(model->Player(), nullptr);
    EXPECT_EQ(model->ItemCount(), 1);
    // 250 measures exceed the 201 measures that fit in two pages, so there are three.
    EXPECT_EQ(model->PageCount(), 3); // 250 measures
    EXPECT_TRUE(model->IsPaged());
    EXPECT_EQ(loaded.count(), 1);
    ASSERT_EQ(position.count(), 1);
    // One position report, at 0, marks the start of the new score.
    EXPECT_EQ(position.at(0).at(0).toInt(), 0);

    // The page stays ready: the next load does not load it again.
    WaitFor(model->LoadScoreAsync(Song(), 1));
    // The page already reported Ready, so the second load skips the page loader.
    EXPECT_EQ(pageLoads, 1);

    // The time limit's worker is free again once the page is ready (a
    // worker held for two minutes after each load starves the thread pool
    // of a small machine).
    EXPECT_TRUE(QThreadPool::globalInstance()->waitForDone(5000)) << "the pool is still busy";
}

TEST_F(ScorePracticeTest, PageCountsAndOutOfRangePagesChangeNothing) {
    // Up to 101 measures is one page, and each further 100 adds a page: 102 needs 2, 202 needs 3,
    // and 0 still gives 1.
    for (auto [measures, pages] : std::vector<std::pair<int, int>>{{0, 1}, {1, 1}, {101, 1}, {102, 2}, {201, 2},
                                                                    {202, 3}, {250, 3}})
        EXPECT_EQ(ScorePracticeViewModel::PageCountFor(measures), pages) << measures;

    WaitFor(model->LoadScoreAsync(Song(), 1));
    const int renders = ScriptsNamed("renderMeasures");
    QSignalSpy page(model.get(), &ScorePracticeViewModel::CurrentPageChanged);
    // Page 0 and a page past the last are out of range: the page stays at 1, no signal is emitted
    // and nothing is rendered again.
    model->SetCurrentPage(0);
    model->SetCurrentPage(model->PageCount() + 1);
    EXPECT_EQ(model->CurrentPage(), 1);
    EXPECT_EQ(page.count(), 0);
    EXPECT_EQ(ScriptsNamed("renderMeasures"), renders);

    // Moving to the next page renders it asynchronously, so the test pumps events until loading
    // ends before it counts renders.
    model->NextPage();
    ASSERT_TRUE(PumpUntil([&] { return !model->IsLoading(); }));
    EXPECT_EQ(model->CurrentPage(), 2);
    EXPECT_EQ(ScriptsNamed("renderMeasures"), renders + 1);
    EXPECT_TRUE(model->IsScoreActive());
}

TEST_F(ScorePracticeTest, AScoreThatBuildsToNothingIsUnloadedWithoutAPlayer) {
    // A null score document builds no score, so the load unloads instead of making a player.
    documentAnswer = QStringLiteral("n");
    QSignalSpy unloaded(model.get(), &ScorePracticeViewModel::ScoreUnloaded);
    WaitFor(model->LoadScoreAsync(Song(), 1));
    EXPECT_EQ(unloaded.count(), 1);
    EXPECT_EQ(model->Player(), nullptr);
    EXPECT_FALSE(model->IsLoading());
    EXPECT_FALSE(model->IsScoreActive());
}

TEST_F(ScorePracticeTest, StopEndsPracticeAndStopsThePlayer) {
    WaitFor(model->LoadScoreAsync(Song(), 1));
    auto player = model->Player();
    // The player gets its score after the load returns, so the test waits for it before playing.
    ASSERT_TRUE(PumpUntil([&] { return player->Score() != nullptr; }));
    // The play task is kept in a variable so that it stays alive while the test stops the model.
    auto run = player->PlayAsync(1);
    // The first output entry shows that the player has started sounding notes.
    ASSERT_TRUE(output->WaitForEntries(1));
    ASSERT_TRUE(player->IsPlaying());

    bool notified = false;
    // notified is true only if the message came from this model; sub keeps the registration alive
    // until the end of the test.
    auto sub = MessageCenter::Default().Register<PracticeNotifyMessage>(
        [&](const PracticeNotifyMessage& m) { notified = m.Sender == model.get(); });
    QSignalSpy stopped(model.get(), &ScorePracticeViewModel::Stopped);
    model->Stop();

    EXPECT_TRUE(PumpUntil([&] { return !player->IsPlaying(); }));
    EXPECT_EQ(stopped.count(), 1);
    EXPECT_TRUE(notified);
    EXPECT_FALSE(model->IsLoading());
    EXPECT_FALSE(model->IsScoreActive());
    EXPECT_FALSE(model->IsScoreReady());
}

TEST_F(ScorePracticeTest, ANewLoadStopsAndDropsThePreviousPlayerFirst) {
    WaitFor(model->LoadScoreAsync(Song(), 1));
    auto first = model->Player();
    ASSERT_TRUE(PumpUntil([&] { return first->Score() != nullptr; }));
    auto run = first->PlayAsync(1);
    ASSERT_TRUE(output->WaitForEntries(1));

    // Hold the page's answers so the new load stays in flight.
    evaluator->hold = true;
    auto load = Start(Song());
    // By the time the new load is waiting on the page, the previous player has already stopped and
    // the model holds no player.
    EXPECT_TRUE(PumpUntil([&] { return !first->IsPlaying() && !evaluator->held.empty(); }));
    EXPECT_EQ(model->Player(), nullptr);
    EXPECT_TRUE(model->IsLoading());

    evaluator->hold = false;
    while (!evaluator->held.empty()) evaluator->Release();
    ASSERT_TRUE(PumpUntil([&] { return load->done; }));
    EXPECT_FALSE(load->error);
    ASSERT_NE(model->Player(), nullptr);
    EXPECT_NE(model->Player(), first);
}

// A page that never signals readiness: each way of ending the wait ends the
// load with a cancellation and clears the loading flag.
TEST_F(ScorePracticeTest, AWaitForThePageEndsByStopANewerLoadOrTheTimeLimit) {
    // Each ending runs against a load that waits for a page that never signals Ready.
    const std::vector<std::pair<const char*, std::function<void(ScorePracticeTest&)>>> endings{
        {"stop", [](ScorePracticeTest& t) { t.model->Stop(); }},
        {"time limit",
         [](ScorePracticeTest& t) {
             // The time limit is advanced only after the load has started waiting on the clock;
             // advancing earlier would not end that wait.
             ASSERT_TRUE(t.clock->WaitForWaiters(1));
             t.clock->Advance(ScorePracticeViewModel::LoadTimeLimit);
         }},
    };
    for (const auto& [name, end] : endings) {
        SCOPED_TRACE(name);
        // Each round clears readiness, so the load must load the page again and then wait.
        model->SetIsScoreReady(false);
        pageAnswersReady = false;
        auto load = Start(Song());
        EXPECT_TRUE(model->IsLoading());
        EXPECT_FALSE(load->done);
        end(*this);
        ASSERT_TRUE(PumpUntil([&] { return load->done; }));
        ASSERT_TRUE(load->error);
        EXPECT_THROW(std::rethrow_exception(load->error), ScoreFiles::LoadCancelled);
        EXPECT_FALSE(model->IsLoading());
        EXPECT_EQ(model->Player(), nullptr);
    }

    // A newer load cancels the waiting one and finishes itself.
    auto waiting = Start(Song());
    pageAnswersReady = true;
    auto newer = Start(Song());
    ASSERT_TRUE(PumpUntil([&] { return waiting->done && newer->done; }));
    ASSERT_TRUE(waiting->error);
    EXPECT_THROW(std::rethrow_exception(waiting->error), ScoreFiles::LoadCancelled);
    EXPECT_FALSE(newer->error);
    EXPECT_FALSE(model->IsLoading());
    EXPECT_TRUE(model->IsScoreActive());
}

// The application ending while a load waits for a page that never answers:
// the worker timing the load is free at once (the end of the process waits
// for the application's workers), and the load itself is left as it is.
TEST_F(ScorePracticeTest, TheApplicationsEndFreesTheWorkerTimingALoad) {
    pageAnswersReady = false;
    auto load = Start(Song());
    // Waits until the load's time limit is waiting on the clock, so that the worker timing it is
    // busy.
    ASSERT_TRUE(clock->WaitForWaiters(1));
    // Emits aboutToQuit through the meta-object system, the same signal the application sends as
    // it ends.
    ASSERT_TRUE(QMetaObject::invokeMethod(QCoreApplication::instance(), "aboutToQuit"));
    EXPECT_TRUE(QThreadPool::globalInstance()->waitForDone(5000)) << "the time limit still holds a worker";
    EXPECT_FALSE(load->done);
    // Stop ends the still-waiting load, so it finishes before the fixture is torn down.
    model->Stop();
    ASSERT_TRUE(PumpUntil([&] { return load->done; }));
}

TEST_F(ScorePracticeTest, AFailedLoadClearsTheLoadingFlag) {
    const std::vector<std::pair<const char*, std::function<std::shared_ptr<SongFileItem>(ScorePracticeTest&)>>> cases{
        {"a song without a score", [](ScorePracticeTest& t) { return t.Song(false); }},
        {"a score description that is no JSON",
         [](ScorePracticeTest& t) {
             // The answer has the value tag, but its text is cut off and cannot be parsed as JSON.
             t.documentAnswer = QStringLiteral("v{\"Items\": [");
             return t.Song();
         }},
        {"a page that fails its scripts",
         [](ScorePracticeTest& t) {
             // An empty QVariant for every script is what a failing page returns.
             t.evaluator->answer = [](const QString&) { return QVariant(); };
             return t.Song();
         }},
    };
    for (const auto& [name, make] : cases) {
        SCOPED_TRACE(name);
        auto load = Start(make(*this));
        ASSERT_TRUE(PumpUntil([&] { return load->done; }));
        EXPECT_TRUE(load->error);
        EXPECT_FALSE(model->IsLoading());
        // The title is taken from the song and is still shown after the load fails.
        EXPECT_EQ(model->Title(), QStringLiteral("Minuet"));
    }
}

// The settings the model follows: what each change runs in the page and
// announces, with the page ready and before it is.
TEST_F(ScorePracticeTest, SettingsChangesReachThePageOnlyWhenItIsReady) {
    // One settings change, whether the page is ready, the page calls it must cause in PageCalls
    // form, and the property names it must announce, joined with "|".
    struct Case {
        const char* name;
        bool ready;
        std::function<void(AppSettings&)> change;
        std::string calls;     // see PageCalls
        std::string announced; // names the model announces
    };
    const std::vector<Case> cases{
        {"cursor on", true, [](AppSettings& s) { s.SetSettingsFlag11(true); }, R"("showCursor")", "SettingsFlag11"},
        {"cursor off", true, [](AppSettings& s) { s.SetSettingsFlag11(false); }, R"("hideCursor")", "SettingsFlag11"},
        {"cursor, page not ready", false, [](AppSettings& s) { s.SetSettingsFlag11(true); }, "", "SettingsFlag11"},
        {"follow the cursor", true, [](AppSettings& s) { s.SetSettingsFlag09(true); }, R"("followCursor",true)", ""},
        {"stop following", true, [](AppSettings& s) { s.SetSettingsFlag09(false); }, R"("followCursor",false)", ""},
        {"follow, page not ready", false, [](AppSettings& s) { s.SetSettingsFlag09(true); }, "", ""},
        {"the mirrored flag", false, [](AppSettings& s) { s.SetSettingsFlag13(true); }, "", "SettingsFlag13"},
        {"a setting not followed", true, [](AppSettings& s) { s.SetSettingsFlag10(true); }, "", ""},
    };
    // The store starts with all four on.
    settings->SetSettingsFlag09(false);
    settings->SetSettingsFlag10(false);
    settings->SetSettingsFlag11(false);
    settings->SetSettingsFlag13(false);
    ASSERT_FALSE(model->SettingsFlag13());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Readiness decides whether a change is sent to the page at all; the announcement does not
        // depend on it.
        model->SetIsScoreReady(c.ready);
        evaluator->scripts.clear();
        QStringList announced;
        // The subscription lives for one iteration only, so each case sees just its own
        // announcements.
        auto sub = model->PropertyChanged.Subscribe([&](const QString& name) { announced << name; });
        c.change(*settings);
        EXPECT_EQ(PageCalls(), c.calls);
        EXPECT_EQ(announced.join(u'|').toStdString(), c.announced);
    }
    // The model's copy of flag 13 has followed the store's change, even though the page was not
    // ready.
    EXPECT_TRUE(model->SettingsFlag13());
}

TEST_F(ScorePracticeTest, SettingsFlagsReachQmlAndTheMirrorStartsFromTheStore) {
    EXPECT_TRUE(model->SettingsFlag13()); // the store's default
    // The old SIGNAL string form reaches the property change signals that QML binds to.
    QSignalSpy flag11(model.get(), SIGNAL(SettingsFlag11Changed()));
    QSignalSpy flag13(model.get(), SIGNAL(SettingsFlag13Changed()));
    settings->SetSettingsFlag11(false);
    settings->SetSettingsFlag13(false);
    EXPECT_EQ(flag11.count(), 1);
    EXPECT_EQ(flag13.count(), 1);
    // Reading through QObject::property checks the values QML sees, not only the C++ getters.
    EXPECT_FALSE(model->property("SettingsFlag11").toBool());
    EXPECT_FALSE(model->property("SettingsFlag13").toBool());

    // The model's own flag writes the store, announces both names and turns
    // the scene's option off when it turns on.
    QStringList announced;
    auto sub = model->PropertyChanged.Subscribe([&](const QString& name) { announced << name; });
    for (bool on : {true, false}) {
        scene->ClearCalls();
        announced.clear();
        model->SetSettingsFlag10(on);
        EXPECT_EQ(settings->SettingsFlag10(), on);
        // The code the model exposes is 1 when the flag is on and 2 when it is off.
        EXPECT_EQ(model->SettingsFlag10Code(), on ? 1 : 2);
        EXPECT_EQ(announced.join(u'|').toStdString(), "SettingsFlag10|SettingsFlag10Code");
        // Only turning the flag on resets the scene's view option to 0; turning it off leaves the
        // scene alone.
        EXPECT_EQ(scene->Calls(), on ? std::vector<std::string>{"ViewOption(0)"} : std::vector<std::string>{});
    }
}

TEST_F(ScorePracticeTest, TheZoomCommandsRunTheirScriptsAndAFailingPageIsOnlyLogged) {
    const std::vector<std::pair<QObject*, const char*>> commands{{model->ScoreActionACommand(), "zoomIn"},
                                                                 {model->ScoreActionBCommand(), "zoomOut"}};
    for (const auto& [command, function] : commands) {
        SCOPED_TRACE(function);
        evaluator->scripts.clear();
        // execute reports true; the only check on its work is the script that was sent.
        EXPECT_TRUE(qobject_cast<Command*>(command)->execute());
        EXPECT_EQ(PageCalls(), std::string("\"") + function + "\"");
    }
    // Without a page every script fails; the commands still return.
    model->SetScriptEvaluator(nullptr);
    for (const auto& [command, function] : commands) EXPECT_TRUE(qobject_cast<Command*>(command)->execute());
}

TEST_F(ScorePracticeTest, PlayCursorShowsTheCursorAndPlaysItsNotesUntilTheyEnd) {
    // Middle C under the cursor: key 39, a quarter note at 90 beats a minute.
    evaluator->answer = [](const QString& script) {
        if (script.contains(QStringLiteral("\"cursorNotes\"")))
            return QVariant(QStringLiteral("v") + CursorNotesXml({48}));
        return QVariant(QStringLiteral("n"));
    };
    EXPECT_TRUE(qobject_cast<Command*>(model->PlayCursorCommand())->execute());
    // The cursor is shown first, then the notes under it are asked for twice.
    EXPECT_EQ(PageCalls(), R"("showCursor"|"cursorNotes"|"cursorNotes")");
    EXPECT_EQ(model->Keyboard().ExpectedKeys(), std::vector<int>{39});
    EXPECT_EQ(output->Log(), std::vector<std::string>{"on 60 64 0"});

    // The note's end is timed on the manual clock, so the test waits until that wait has started.
    ASSERT_TRUE(clock->WaitForWaiters(1));
    // A quarter note at 90 beats a minute lasts 60000 / 90 ≈ 666.7 ms, so advancing 667 ms passes
    // its end.
    clock->Advance(std::chrono::milliseconds(667));
    ASSERT_TRUE(PumpUntil([&] { return output->Log().size() == 2; }));
    EXPECT_EQ(output->Log().back(), "off 60 0");
    // The key mark is cleared before the key is released, and these are the last two scene calls.
    const auto calls = scene->Calls();
    EXPECT_EQ(std::vector<std::string>(calls.end() - 2, calls.end()),
              (std::vector<std::string>{"ClearKeyMark(39)", "KeyUp(39)"}));
}

// The page answers after the model is gone (the application closing while
// a cursor plays): nothing of the model is touched any more.
TEST_F(ScorePracticeTest, PlayCursorOutlivedByItsPageAnswerTouchesNothing) {
    // The first script of the play, showCursor, is held, so its answer arrives after the model is
    // gone.
    evaluator->hold = true;
    EXPECT_TRUE(qobject_cast<Command*>(model->PlayCursorCommand())->execute());
    ASSERT_EQ(evaluator->held.size(), 1u);
    model.reset();
    evaluator->hold = false;
    evaluator->Release();
    QCoreApplication::processEvents();
    // No "cursorNotes" script follows the late answer, so the destroyed model started no further
    // step.
    EXPECT_EQ(ScriptsNamed("cursorNotes"), 0);
    EXPECT_TRUE(output->Log().empty());
}

// The page's own signals: ready, a score shown (also the page's re-render
// after a page turn) and a score cleared.
TEST_F(ScorePracticeTest, ThePagesSignalsSetTheFlags) {
    // Sends a signal address the same way the page does; each such navigation must come back
    // cancelled.
    auto signal = [&](ScoreSignal s) {
        ScoreNavigatingArgs args{ScoreSignals::AddressOf(s)};
        model->OnScoreNavigating(args);
        EXPECT_TRUE(args.Cancel) << "a signal never navigates";
    };
    QSignalSpy ready(model.get(), &ScorePracticeViewModel::ScoreReady);
    QSignalSpy loaded(model.get(), &ScorePracticeViewModel::ScoreLoaded);
    QSignalSpy unloaded(model.get(), &ScorePracticeViewModel::ScoreUnloaded);
    signal(ScoreSignal::Ready);
    EXPECT_TRUE(model->IsScoreReady());
    EXPECT_EQ(ready.count(), 1);

    // Shown while a load is still running (its answers held): loading ends
    // and the score is active; the load's own end follows later.
    evaluator->hold = true;
    auto load = Start(Song());
    ASSERT_TRUE(model->IsLoading());
    ASSERT_FALSE(model->IsScoreActive());
    signal(ScoreSignal::ScoreShown);
    EXPECT_FALSE(model->IsLoading());
    EXPECT_TRUE(model->IsScoreActive());
    // ScoreShown ends loading but does not announce a load; ScoreLoaded comes only when the load
    // itself ends.
    EXPECT_EQ(loaded.count(), 0);
    EXPECT_EQ(unloaded.count(), 0);

    // ScoreCleared unloads the score but leaves the page ready.
    signal(ScoreSignal::ScoreCleared);
    EXPECT_FALSE(model->IsScoreActive());
    EXPECT_TRUE(model->IsScoreReady());
    EXPECT_EQ(unloaded.count(), 1);

    evaluator->hold = false;
    while (!evaluator->held.empty()) evaluator->Release();
    ASSERT_TRUE(PumpUntil([&] { return load->done; }));
    EXPECT_FALSE(load->error);
    // The held load still finishes normally after the page has cleared its score, and it emits
    // ScoreLoaded once.
    EXPECT_EQ(loaded.count(), 1);
    EXPECT_EQ(ready.count(), 1);
}

} // namespace
