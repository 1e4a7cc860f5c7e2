// The start's order, the settings that act while the application runs, the
// review decision, and background entry (song and score), with fake services.

#include "app/LocalizedStrings.h"
#include "app/ServiceRegistry.h"
#include "desktop/AppDelegate.h"
#include "desktop/SettingsHandler.h"
#include "models/AppSettings.h"
#include "models/IMidiDeviceService.h"
#include "models/IMidiOutput.h"
#include "models/IMidiSongPlayer.h"
#include "desktop/StartupFakes.h"
#include "music/RecordingOutput.h"
#include "practice/FakeEvaluator.h"
#include "support/QuietDeviceService.h"
#include "support/RecordingPianoScene.h"
#include "models/SongFileItem.h"
#include "music/KeyboardMidiRecorder.h"
#include "utilities/FactoryRegistry.h"
#include "viewmodels/PlatformServices.h"

#include <QCoreApplication>
#include <QFile>
#include <QTest>

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace Clavern;
using namespace Clavern::Desktop;

using namespace StartupFakes;

namespace {

// The stored settings are seeded with reverb 2, the input and output device names, and flag 08;
// the start log shows these reaching the services, with flag 08 arriving as output mode true.
class Startup : public ::testing::Test {
protected:
    void SetUp() override {
        settings = std::make_shared<AppSettings>(dir.filePath(QStringLiteral("settings.conf")));
        settings->SetReverbLevel(2);
        settings->SetSettingsText1(QStringLiteral("Keys In"));
        settings->SetSettingsText2(QStringLiteral("Synth Out"));
        settings->SetSettingsFlag08(true);
    }
    QTemporaryDir dir;
    std::shared_ptr<AppSettings> settings;
    // The fakes append each call they receive here, in order, so tests compare whole call
    // sequences.
    Log log;
};

} // namespace

TEST_F(Startup, ServicesComeUpInOrderFromTheStoredSettings) {
    TestDelegate delegate(log, settings, true);
    delegate.FinishedLaunching();
    // Order shown: sound output before the window, reverb set then applied, both device names and
    // the output mode before devices.Start, and the scene last.
    EXPECT_EQ(log, (Log{"sound output built", "window", "output.SetReverbLevel(2)", "output.ApplyReverb",
                        "devices.SetInputDeviceName(Keys In)", "devices.SetOutputDeviceName(Synth Out)",
                        "devices.SetOutputMode(true)", "devices.Start", "scene.Start"}));
}

TEST_F(Startup, WithoutAPianoSceneTheStartGoesOn) {
    // The third argument false builds no piano scene, so the log ends at devices.Start instead of
    // scene.Start.
    TestDelegate delegate(log, settings, false);
    delegate.FinishedLaunching();
    EXPECT_EQ(log.back(), "devices.Start");
}

TEST_F(Startup, SettingsActOnTheRunningServices) {
    TestDelegate delegate(log, settings, true);
    delegate.FinishedLaunching();
    // Changing a device name restarts the devices (Start follows), while output mode and reverb
    // act without a restart, and flag 01 reaches no service. The last case repeats reverb 3,
    // already set by the first case, so an unchanged value produces no calls.
    struct Case {
        std::function<void()> change;
        Log calls;
    } cases[] = {
        {[&] { settings->SetReverbLevel(3); }, {"output.SetReverbLevel(3)", "output.ApplyReverb"}},
        {[&] { settings->SetSettingsFlag08(false); }, {"devices.SetOutputMode(false)"}},
        {[&] { settings->SetSettingsText1(QStringLiteral("Other In")); },
         {"devices.SetInputDeviceName(Other In)", "devices.Start"}},
        {[&] { settings->SetSettingsText2(QStringLiteral("Other Out")); },
         {"devices.SetOutputDeviceName(Other Out)", "devices.Start"}},
        {[&] { settings->SetSettingsFlag01(false); }, {}},
        {[&] { settings->SetReverbLevel(3); }, {}},  // unchanged: not announced
    };
    // The log is cleared per case, so each expectation holds only that change's calls, and the
    // index names the failing one.
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        log.clear();
        cases[i].change();
        EXPECT_EQ(log, cases[i].calls) << "case " << i;
    }
}

TEST(ReviewDecision, FirstLaunchStampsAndTwoDaysLaterAReviewIsDue) {
    QTemporaryDir dir;
    AppSettings settings(dir.filePath(QStringLiteral("s.conf")));
    const QDateTime now(QDate(2026, 3, 1), QTime(12, 0), Qt::UTC);
    // With no stamp stored, the first call is not due and records `now` as the stamp.
    EXPECT_FALSE(ReviewDue(settings, now));
    EXPECT_EQ(settings.SettingsStamp(), now);
    struct Case {
        QDateTime stamp;
        bool due;
    } cases[] = {
        {now.addDays(-2), true},
        {now.addDays(-2).addMSecs(1), false},
        {now.addDays(-400), true},
        {QDateTime(QDate(1, 1, 1), QTime(0, 0), Qt::UTC), true},  // far past: no overflow
        {now.addDays(1), false},                                  // clock set back
    };
    // Cases share one settings object, and each overwrites the stamp before asking.
    for (const Case& c : cases) {
        settings.SetSettingsStamp(c.stamp);
        EXPECT_EQ(ReviewDue(settings, now), c.due) << c.stamp.toString(Qt::ISODate).toStdString();
    }
}

TEST_F(Startup, BackgroundPausesAPlayingSongAndLaterActivationsResetTheView) {
    TestDelegate delegate(log, settings, true);
    delegate.FinishedLaunching();
    log.clear();
    delegate.OnActivated();
    // Activation before any trip to the background does nothing.
    EXPECT_TRUE(log.empty());  // never in the background yet

    // Nothing is playing, so entering the background logs nothing; only the second call, with
    // playing set, pauses.
    delegate.DidEnterBackground();  // nothing playing
    delegate.player->playing = true;
    delegate.DidEnterBackground();
    EXPECT_EQ(log, (Log{"player.Pause"}));
    log.clear();
    delegate.OnActivated();
    // The background flag is not cleared by activation, so every later activation resets the view
    // again.
    delegate.OnActivated();  // the flag stays: every later activation resets
    EXPECT_EQ(log, (Log{"scene.SetView(0,400)", "scene.SetView(0,400)"}));
}

// A score in practice over a page that answers at once: one note, its player
// running on a manual clock, so it plays until stopped.
TEST_F(Startup, BackgroundStopsAPlayingScoreAndLeavesTheSongAlone) {
    TestDelegate delegate(log, settings, true);
    auto clock = std::make_shared<ManualClock>();
    auto output = std::make_shared<ClavernTest::RecordingOutput>();
    auto evaluator = std::make_shared<Testing::FakeEvaluator>();
    // Scripts are answered by their contents: the score-document request gets a one-note score,
    // the measure-count request gets one measure, and any other script gets "n".
    evaluator->answer = [](const QString& script) {
        if (script.contains(QStringLiteral("\"scoreDocument\"")))
            return QVariant(QStringLiteral(
                R"(v{"Measures":[{"Index":0}],"Items":[{"Notes":[{"Pitch":{"Number":48},"Staff":1,)"
                R"("Duration":{"Numerator":1,"Denominator":4,"Value":0.25},"Offset":{"Value":0}}],)"
                R"("MeasureIndex":0,"Index":0}]})"));
        if (script.contains(QStringLiteral("\"measureCount\""))) return QVariant(QStringLiteral("v1"));
        return QVariant(QStringLiteral("n"));
    };
    auto practice = std::make_shared<ScorePracticeViewModel>(
        std::make_shared<Testing::RecordingPianoScene>(), output, std::make_shared<Testing::QuietDeviceService>(),
        std::make_shared<KeyboardMidiRecorder>(), settings, clock);
    practice->SetScriptEvaluator(evaluator);
    practice->SetIsScoreReady(true);
    // The practice view model must be attached before FinishedLaunching for the delegate to use
    // it.
    delegate.scorePractice = practice;
    delegate.FinishedLaunching();

    const QString path = dir.filePath(QStringLiteral("score.musicxml"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("<score-partwise/>");
    file.close();
    auto song = std::make_shared<SongFileItem>();
    song->SetIsImported(true);
    song->SetScoreFileName(path);
    WaitFor(practice->LoadScoreAsync(song, 1));
    ASSERT_TRUE(practice->IsScoreActive());
    auto player = practice->Player();
    // The score reaches the player asynchronously, so the test polls for up to ten seconds.
    ASSERT_TRUE(QTest::qWaitFor([&] { return player->Score() != nullptr; }, 10000));

    // The score shown but not playing: the playing song pauses.
    delegate.player->playing = true;
    log.clear();
    delegate.DidEnterBackground();
    // The score is active but idle, so the playing song is what gets paused.
    EXPECT_EQ(log, (Log{"player.Pause"}));

    // The score playing: it stops, and the song is not touched.
    log.clear();
    auto run = player->PlayAsync(1);
    // Waiting for the first output entry makes sure the score is really sounding before
    // backgrounding; the manual clock never advances, so it would play on until stopped.
    ASSERT_TRUE(output->WaitForEntries(1));
    ASSERT_TRUE(player->IsPlaying());
    delegate.DidEnterBackground();
    // Stopping may complete after DidEnterBackground returns, hence the wait.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !player->IsPlaying(); }, 10000));
    EXPECT_TRUE(log.empty()) << "the song player is left alone";
    EXPECT_TRUE(delegate.WasInBackground());
}

TEST(ImportAlert, GoesToTheAlertServiceOnTheGuiThread) {
    ServiceRegistry::Initialize();
    auto alerts = std::dynamic_pointer_cast<AlertService>(ServiceLocator::Resolve<IAlertService>());
    ASSERT_NE(alerts, nullptr);
    QStringList shown;
    QObject::connect(alerts.get(), &AlertService::AlertRequested, alerts.get(),
                     [&](const QString& t, const QString& m, const QString& d) { shown << t << m << d; });
    AppDelegate::ShowAlert();
    EXPECT_TRUE(shown.isEmpty());  // posted, not shown from inside the import
    QCoreApplication::processEvents();
    EXPECT_EQ(shown, (QStringList{LocalizedStrings::Get(QStringLiteral("ImportAlertTitle")),
                                  LocalizedStrings::Get(QStringLiteral("ImportAlertMessage")),
                                  LocalizedStrings::Get(QStringLiteral("ImportAlertDismiss"))}));
    // A non-empty title keeps the equality above from passing on empty strings.
    EXPECT_FALSE(shown.value(0).isEmpty());
    // No answer is given to the alert, so it stays pending.
    EXPECT_EQ(alerts->Pending(), 1);
    // The test drops its own reference before the registry is reset.
    alerts.reset();
    // The service's end ends the wait (no frame is left behind).
    ServiceRegistry::Reset();
}
