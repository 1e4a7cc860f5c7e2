// The transport bar's view model over a fake song player and the real score
// practice (its page answered by a fake evaluator, its player in virtual
// time): each button in song mode and in score mode, the slider, the
// count-in and stopwatch, and the guards of score mode without a player.

#include "music/RecordingOutput.h"
#include "support/PumpUntil.h"
#include "practice/FakeEvaluator.h"
#include "support/NullRecorder.h"
#include "viewmodels/ViewModelFakes.h"

#include "models/IKeyboardRecorder.h"
#include "practice/ScorePlayer.h"
#include "practice/ScorePracticeViewModel.h"
#include "practice/ScoreSignals.h"
#include "viewmodels/transport/TransportViewModel.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QThread>
#include <QThreadPool>
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>

using namespace Clavern;
using Clavern::Testing::PumpUntil;
using namespace Clavern::Testing;
using namespace ClavernTest;
using namespace std::chrono_literals;

namespace {

class CountingClick : public IClickSound {
public:
    std::atomic<int> clicks{0};
    void PlayClick() override { ++clicks; }
};

// Four measures of one quarter note each (pitches 48, 50, 52, 53).
QString FourQuarters() {
    QString items;
    QString measures;
    const int pitches[] = {48, 50, 52, 53};
    for (int i = 0; i < 4; ++i) {
        if (i) {
            items += u',';
            measures += u',';
        }
        measures += QStringLiteral(R"({"Index":%1})").arg(i);
        items += QStringLiteral(R"({"Notes":[{"Pitch":{"Number":%1},"Duration":{"Numerator":1,"Denominator":4,)"
                                R"("Value":0.25},"Staff":1,"Offset":{"Value":0}}],"MeasureIndex":%2,"Index":%2})")
                     .arg(pitches[i])
                     .arg(i);
    }
    return QStringLiteral(R"(v{"Title":"T","Measures":[%1],"Items":[%2]})").arg(measures, items);
}

// The cursor's notes as the page gives them: middle C, a quarter, staff 1.
const QString CursorNotesText = QStringLiteral(
    "v<notes><note><pitch><step>0</step><accidental>2</accidental><number>48</number><octave>4</octave></pitch>"
    "<rest>false</rest><staff>1</staff><length><numerator>1</numerator><denominator>4</denominator></length>"
    "<start><value>0</value></start></note></notes>");

class TransportTest : public ViewModelFixture {
protected:
    std::shared_ptr<RecordingOutput> output = std::make_shared<RecordingOutput>();
    std::shared_ptr<FakeEvaluator> evaluator = std::make_shared<FakeEvaluator>();
    std::shared_ptr<CountingClick> click = std::make_shared<CountingClick>();
    std::shared_ptr<ScorePracticeViewModel> practiceModel;
    std::unique_ptr<TransportViewModel> transport;

    void SetUp() override {
        ViewModelFixture::SetUp();
        player->announce = true;
        player->output = output;
        practiceModel = std::make_shared<ScorePracticeViewModel>(scene, output, devices,
                                                                 std::make_shared<NullRecorder>(), settings, clock);
        practiceModel->SetScriptEvaluator(evaluator);
        evaluator->answer = [](const QString& script) {
            if (script.contains(QStringLiteral("\"scoreDocument\""))) return QVariant(FourQuarters());
            if (script.contains(QStringLiteral("\"measureCount\""))) return QVariant(QStringLiteral("v4"));
            if (script.contains(QStringLiteral("\"cursorNext\"")) || script.contains(QStringLiteral("\"cursorPrevious\"")))
                return QVariant(CursorNotesText);
            return QVariant(QStringLiteral("n"));
        };
        practiceModel->SetPageLoader([this] {
            ScoreNavigatingArgs args{ScoreSignals::AddressOf(ScoreSignal::Ready)};
            practiceModel->OnScoreNavigating(args);
        });
        transport = std::make_unique<TransportViewModel>(practiceModel, vm, player, click, clock,
                                                         TransportTiming{5ms, 5ms, 50ms});
        scene->ClearCalls();
    }
    void TearDown() override {
        // Work on the thread pool waiting on the virtual clock (a cursor's
        // notes sounding) ends first, also a wait that has yet to begin.
        QElapsedTimer timer;
        timer.start();
        do {
            QCoreApplication::processEvents();
            clock->Advance(std::chrono::hours(1));
        } while (!QThreadPool::globalInstance()->waitForDone(10) && timer.elapsed() < 5000);
        transport.reset();
        practiceModel.reset();
        ViewModelFixture::TearDown();
    }

    void LoadScore() {
        auto song = std::make_shared<SongFileItem>();
        song->SetTitle(QStringLiteral("Quarters"));
        song->SetIsImported(true);
        const QString path = dir.filePath(QStringLiteral("quarters.musicxml"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("<score-partwise/>");
        file.close();
        song->SetScoreFileName(path);
        bool done = false;
        auto watch = [](Task<> load, bool* flag) -> Task<> {
            co_await std::move(load);
            *flag = true;
        };
        auto running = watch(practiceModel->LoadScoreAsync(song, 1), &done);
        ASSERT_TRUE(PumpUntil([&] { return done; }));
        ASSERT_TRUE(transport->IsScoreActive());
        ASSERT_TRUE(practiceModel->Player());
        scene->ClearCalls();
        evaluator->scripts.clear();
    }

    // The item indexes the cursor was sent to.
    std::vector<int> CursorCalls() const {
        std::vector<int> items;
        static const QRegularExpression call(QStringLiteral("\"callScore\"\\D*(\\d+)"));
        for (const QString& script : evaluator->scripts)
            if (auto m = call.match(script); m.hasMatch()) items.push_back(m.captured(1).toInt());
        return items;
    }

    void Press(Command* command) { ASSERT_TRUE(command->execute()); }
};

// A fresh transport follows the idle song player; the progress is the share
// of the song played, 0 and never NaN without a length, and the slider seeks
// unless it only writes back what it read.
TEST_F(TransportTest, SongModeFollowsTheSongPlayerAndTheSliderSeeks) {
    player->position = 30000ms;
    player->duration = 60000ms;
    EXPECT_FALSE(transport->IsScoreActive());
    EXPECT_FALSE(transport->IsPlaying());
    EXPECT_EQ(transport->Position(), 30000ms);
    EXPECT_EQ(transport->Duration(), 60000ms);
    EXPECT_EQ(transport->PositionText(), QStringLiteral("0:30"));
    EXPECT_DOUBLE_EQ(transport->Progress(), 50.0);

    struct Case {
        double value;
        std::vector<IMidiSongPlayer::Milliseconds> seeks;
    } cases[] = {
        {25.0, {15000ms}},
        {50.0, {}},       // the slider's own write-back
        {50.005, {}},     // within the tolerance
        {100.0, {60000ms}},
        {250.0, {60000ms}}, // held to the end
        {-5.0, {0ms}},
        {std::nan(""), {}},
    };
    for (const Case& c : cases) {
        player->seeks.clear();
        transport->SetProgress(c.value);
        EXPECT_EQ(player->seeks, c.seeks) << c.value;
    }

    player->position = 0ms;
    player->duration = 0ms;
    EXPECT_EQ(transport->Progress(), 0.0);
    transport->SetProgress(40.0);
    EXPECT_TRUE(player->seeks.empty()) << "nothing to seek in a song without a length";
    EXPECT_EQ(TransportViewModel::FormatTime(3725000ms), QStringLiteral("62:05"));
}

// Play/pause in song mode: sound reset, keys and marks cleared, the home
// tour from the song's start, then the pause with the view reset. The
// player's announcement from its worker reaches the page on the GUI thread.
TEST_F(TransportTest, PlayPauseInSongModeStartsAndPausesTheSong) {
    vm->SetAutoViewEnabled(true);
    vm->SetIsTransportBarVisible(true);
    player->position = 0ms;
    QThread* announcedOn = nullptr;
    int announcements = 0;
    QObject::connect(transport.get(), &TransportViewModel::PlayingChanged, transport.get(), [&] {
        announcedOn = QThread::currentThread();
        ++announcements;
    });
    Announcements names(*transport);

    Press(transport->PlayPauseCommand());
    EXPECT_EQ(player->plays, 1);
    EXPECT_EQ(scene->Calls(), (std::vector<std::string>{"ClearAllMarks", "ReleaseAllKeys", "StartSong"}));
    EXPECT_EQ(output->Log(), (std::vector<std::string>{"reset controllers", "all sound off"}));
    ASSERT_TRUE(PumpUntil([&] { return announcements == 1; }));
    EXPECT_EQ(announcedOn, QThread::currentThread());
    EXPECT_TRUE(transport->IsPlaying());
    EXPECT_GE(names.Count(QStringLiteral("IsPlaying")), 1);
    EXPECT_TRUE(transport->IsPlaybackTickerRunning());
    EXPECT_TRUE(transport->IsHidePending());

    // Ten seconds (here 50 ms) after the press the bar goes, as it plays.
    ASSERT_TRUE(PumpUntil([&] { return !transport->IsHidePending(); }));
    EXPECT_FALSE(vm->IsTransportBarVisible());

    scene->ClearCalls();
    player->position = 5000ms;
    Press(transport->PlayPauseCommand());
    EXPECT_EQ(player->pauses, 1);
    EXPECT_EQ(scene->Calls(), (std::vector<std::string>{"SetView(0,400)"}));
    ASSERT_TRUE(PumpUntil([&] { return announcements == 2; }));
    EXPECT_FALSE(transport->IsPlaying());
    // The ticker stops itself at its first tick with nothing playing, and a
    // later hide finds nothing playing and leaves the bar.
    ASSERT_TRUE(PumpUntil([&] { return !transport->IsPlaybackTickerRunning(); }));
    vm->SetIsTransportBarVisible(true);
    ASSERT_TRUE(PumpUntil([&] { return !transport->IsHidePending(); }));
    EXPECT_TRUE(vm->IsTransportBarVisible());

    // Resuming mid-song starts no tour.
    scene->ClearCalls();
    Press(transport->PlayPauseCommand());
    EXPECT_EQ(scene->Calls(), (std::vector<std::string>{"ClearAllMarks", "ReleaseAllKeys"}));
}

// Stop resets sound, keys, marks and sustain; the view goes home unless the
// page is in practice mode; previous and next pause the song.
TEST_F(TransportTest, StopPreviousAndNextInSongMode) {
    for (const bool practice : {false, true}) {
        SCOPED_TRACE(practice ? "practice mode" : "play mode");
        vm->SetIsPracticeMode(practice);
        scene->ClearCalls();
        output->ClearLog();
        Press(transport->StopCommand());
        std::vector<std::string> expected{"ClearAllMarks", "ReleaseAllKeys", "SetSustain(0)"};
        if (!practice) expected.push_back("SetView(0,400)");
        EXPECT_EQ(scene->Calls(), expected);
        EXPECT_EQ(output->Log(), (std::vector<std::string>{"reset controllers", "all sound off"}));
    }
    EXPECT_EQ(player->stops, 2);
    Press(transport->PreviousCommand());
    Press(transport->NextCommand());
    EXPECT_EQ(player->pauses, 2);
    EXPECT_TRUE(evaluator->scripts.isEmpty()) << "the score page is left alone in song mode";
}

// Three clicks a beat apart, then the stopwatch runs and takes over the
// position; a second press during the count-in starts nothing, a press while
// the stopwatch runs stops it, and a stop during the count-in ends it.
TEST_F(TransportTest, CountInClicksThreeTimesThenRunsTheStopwatch) {
    QSignalSpy started(transport.get(), &TransportViewModel::CountInStarted);
    Press(transport->CountInCommand());
    EXPECT_EQ(started.count(), 1);
    EXPECT_EQ(click->clicks, 1) << "the first click sounds at once";
    EXPECT_FALSE(transport->IsClockRunning()) << "not during the count-in";
    Press(transport->CountInCommand());
    EXPECT_EQ(started.count(), 1);

    ASSERT_TRUE(PumpUntil([&] { return transport->IsClockRunning(); }));
    EXPECT_EQ(click->clicks, 3);
    EXPECT_EQ(transport->Position(), 0ms);
    clock->Advance(1000ms);
    EXPECT_EQ(transport->PositionText(), QStringLiteral("0:01"));
    EXPECT_TRUE(transport->IsClockTickerRunning());

    // Pressed again: the stop runs, the position is the song's again.
    Press(transport->CountInCommand());
    EXPECT_FALSE(transport->IsClockRunning());
    EXPECT_EQ(player->stops, 1);
    EXPECT_EQ(transport->Position(), player->position);
    ASSERT_TRUE(PumpUntil([&] { return !transport->IsClockTickerRunning(); }));

    // Stopped during its count-in, a count-in clicks no more and starts no
    // clock; the next one counts in afresh.
    click->clicks = 0;
    Press(transport->CountInCommand());
    Press(transport->StopCommand());
    EXPECT_FALSE(transport->IsCountingIn());
    Press(transport->CountInCommand());
    ASSERT_TRUE(PumpUntil([&] { return transport->IsClockRunning(); }));
    ASSERT_TRUE(PumpUntil([&] { return !transport->IsCountingIn(); }));
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(click->clicks, 4);
    EXPECT_EQ(started.count(), 3);
}

// In score mode the buttons drive the score player on the practice's page:
// play returns before the page has played, the position and length are the
// score's, pause holds it, and stop ends both players.
TEST_F(TransportTest, ScoreModeDrivesTheScorePlayer) {
    LoadScore();
    auto score = practiceModel->Player();
    EXPECT_EQ(transport->Duration(), 2666ms); // four quarters at 90 bpm
    EXPECT_EQ(transport->Progress(), 0.0);

    Press(transport->PlayPauseCommand());
    EXPECT_EQ(player->plays, 0) << "the song player is left alone";
    ASSERT_TRUE(PumpUntil([&] { return transport->IsPlaying(); }));
    EXPECT_TRUE(score->IsPlaying());
    ASSERT_TRUE(clock->WaitForDeadline(clock->Now() + 666ms)) << "the first quarter sounds";
    clock->Advance(100ms);
    EXPECT_EQ(transport->Position(), 100ms);

    Press(transport->PlayPauseCommand());
    ASSERT_TRUE(PumpUntil([&] { return !transport->IsPlaying(); }));
    EXPECT_EQ(transport->Position(), 0ms) << "paused in the first quarter";

    Press(transport->PlayPauseCommand());
    ASSERT_TRUE(PumpUntil([&] { return transport->IsPlaying(); }));
    Press(transport->StopCommand());
    ASSERT_TRUE(PumpUntil([&] { return !score->IsPlaying(); }));
    EXPECT_EQ(player->stops, 1);
    EXPECT_EQ(score->CurrentIndex(), 0);
}

// The slider in score mode moves the cursor to the item at that share of the
// page's items, the last item at 100; the previous and next buttons step the
// cursor, refresh the expected keys, show and sound the notes found there.
TEST_F(TransportTest, ScoreModeSliderAndCursorSteps) {
    LoadScore();
    auto score = practiceModel->Player();
    // A page counts its items when it starts playing.
    Press(transport->PlayPauseCommand());
    ASSERT_TRUE(PumpUntil([&] { return score->PageItemCount() == 4; }));
    Press(transport->PlayPauseCommand());
    ASSERT_TRUE(PumpUntil([&] { return !transport->IsPlaying(); }));
    ASSERT_EQ(transport->Progress(), 0.0);
    struct Case {
        double value;
        std::vector<int> items;
    } cases[] = {{50, {2}}, {74.9, {2}}, {100, {3}}, {10, {0}}, {0, {}} /* the slider's write-back */};
    for (const Case& c : cases) {
        evaluator->scripts.clear();
        transport->SetProgress(c.value);
        QCoreApplication::processEvents();
        EXPECT_EQ(CursorCalls(), c.items) << c.value;
    }

    // Each step sounds the cursor's note once (its practice marks aside).
    const auto sounded = [&] {
        const auto log = output->Log();
        return std::count(log.begin(), log.end(), "on 60 64 0");
    };
    const auto before = sounded();
    evaluator->scripts.clear();
    Press(transport->NextCommand());
    ASSERT_TRUE(PumpUntil([&] { return sounded() == before + 1; }));
    EXPECT_FALSE(practiceModel->LowerNoteNames().isEmpty());
    ASSERT_GE(evaluator->scripts.size(), 2);
    EXPECT_TRUE(evaluator->scripts[0].contains(QStringLiteral("\"cursorNext\"")));
    EXPECT_TRUE(evaluator->scripts[1].contains(QStringLiteral("\"cursorMoved\"")));
    evaluator->scripts.clear();
    Press(transport->PreviousCommand());
    ASSERT_TRUE(PumpUntil([&] { return sounded() == before + 2; }));
    EXPECT_TRUE(evaluator->scripts[0].contains(QStringLiteral("\"cursorPrevious\"")));
}

// Score mode without a score player (a score shown whose player is gone):
// nothing plays, the progress is 0 and the buttons and slider do no harm.
TEST_F(TransportTest, ScoreModeWithoutAPlayerIsSafe) {
    practiceModel->SetIsScoreActive(true);
    ASSERT_FALSE(practiceModel->Player());
    EXPECT_TRUE(transport->IsScoreActive());
    EXPECT_FALSE(transport->IsPlaying());
    EXPECT_EQ(transport->Progress(), 0.0);
    EXPECT_EQ(transport->Position(), 0ms);
    EXPECT_EQ(transport->Duration(), 0ms);
    transport->SetProgress(60);
    Press(transport->PlayPauseCommand());
    Press(transport->StopCommand());
    QCoreApplication::processEvents();
    EXPECT_TRUE(CursorCalls().empty());
    EXPECT_EQ(player->plays, 0);
    EXPECT_FALSE(transport->IsPlaying());
}

TEST_F(TransportTest, RefusesMissingServices) {
    EXPECT_THROW(TransportViewModel(nullptr, vm, player, click, clock), std::invalid_argument);
    EXPECT_THROW(TransportViewModel(practiceModel, nullptr, player, click, clock), std::invalid_argument);
    EXPECT_THROW(TransportViewModel(practiceModel, vm, nullptr, click, clock), std::invalid_argument);
    TransportViewModel silent(practiceModel, vm, player, nullptr, clock, TransportTiming{5ms, 1ms, 50ms});
    Press(silent.CountInCommand());
    EXPECT_TRUE(PumpUntil([&] { return silent.IsClockRunning(); })) << "a count-in without a click still counts";
}

} // namespace
