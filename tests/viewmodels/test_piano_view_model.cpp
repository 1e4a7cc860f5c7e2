/*
 * Drives PianoViewModel through the fixture's fakes and checks three kinds of outcome: the ordered
 * PropertyChanged names a setter or command announces, the calls recorded by the scene, song
 * player, score practice, song list, alert and dialog fakes, and the messages sent through the
 * message centre. Table-driven tests call Reset for each case so no fake, setting or view model
 * state carries into the next. Awaitable methods are run to completion with WaitFor, except the
 * practice toggle, whose task is held while the test waits for the clock to have a waiter and then
 * advances it by PracticeLoadDelay. SongWithFile writes song files into the temporary folder, and
 * OneNoteSong supplies a small MIDI file for the tests that read notes.
 */
#include "ViewModelFakes.h"
#include "music/MidiBytes.h"

#include <QSignalSpy>
#include <QTest>
#include <QUrl>
#include <QUuid>
#include <QThread>

#include <cmath>
#include <limits>

using namespace ClavernTest;
using Calls = std::vector<std::string>;
using Names = std::vector<QString>;

namespace {

QByteArray OneNoteSong() {
    // Middle C for one quarter note at 120 bpm.
    const ByteVec body{0x00, 0x90, 60, 100, 0x83, 0x60, 0x80, 60, 0, 0x00, 0xFF, 0x2F, 0x00};
    const ByteVec bytes = Smf(0, 480, {body});
    // Copies the byte vector into a QByteArray, the type the player, the file writes and the
    // comparisons use.
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
}

// Keeps the Value of every KnobValueMessage sent through the given message centre, in order.
struct KnobMessages {
    std::vector<double> values;
    Subscription sub;
    explicit KnobMessages(MessageCenter& m) {
        sub = m.Register<KnobValueMessage>([this](const KnobValueMessage& k) { values.push_back(k.Value); });
    }
};

} // namespace

using PianoViewModelTest = ViewModelFixture;

TEST_F(PianoViewModelTest, NewInstanceHasItsInitialStateAndNeedsEveryService) {
    EXPECT_EQ(vm->SpeedPercent(), 100);
    EXPECT_EQ(vm->KnobAngle(), 0);
    EXPECT_EQ(vm->KnobStep(), 0);
    EXPECT_EQ(vm->CameraView(), 0);
    EXPECT_TRUE(vm->ShowPracticeHint());
    // 88 levels, one per key, all zero before any wave source is given.
    EXPECT_EQ(vm->KeyLevels(), QList<float>(88, 0.0f));
    EXPECT_EQ(vm->CurrentSong(), nullptr);
    EXPECT_EQ(vm->SliderMaximum(), 10.0);
    EXPECT_EQ(vm->SliderValue(), 0.0);
    EXPECT_EQ(vm->SpeedText(), "100%");
    // Both texts come from the fake player's fixed position and duration, not from a song.
    EXPECT_EQ(vm->PositionText(), "01:15");
    EXPECT_EQ(vm->DurationText(), "00:59");

    // Each of the three null services is refused with invalid_argument.
    EXPECT_THROW(PianoViewModel(nullptr, player, devices, messages, clock), std::invalid_argument);
    EXPECT_THROW(PianoViewModel(scene, nullptr, devices, messages, clock), std::invalid_argument);
    EXPECT_THROW(PianoViewModel(scene, player, nullptr, messages, clock), std::invalid_argument);
}

TEST_F(PianoViewModelTest, FormatTimeGivesMinutesAndSecondsOfTheMinute) {
    const struct {
        long long ms;
        const char* text;
    } cases[] = {{0, "00:00"}, {75500, "01:15"}, {59900, "00:59"}, {60000, "01:00"}, {3600000 + 5000, "60:05"},
                 {-75500, "-01:-15"}};
    // Minutes are never folded into hours: 3,605,000 ms is 3605 s, shown as 60:05. Seconds are
    // truncated, so 59,900 ms is 00:59, and for -75,500 ms minutes and seconds each keep the minus
    // sign, giving -01:-15.
    for (const auto& c : cases)
        EXPECT_EQ(PianoViewModel::FormatTime(std::chrono::milliseconds(c.ms)), c.text) << c.ms;
}

TEST_F(PianoViewModelTest, PracticeModeSetterAnnouncesInItsOrderAndLatchesTheHint) {
    Announcements heard(*vm);
    // ExtraButtonImageChanged is checked through a Qt signal spy because that name is not among
    // the PropertyChanged names listed below.
    QSignalSpy extraImage(vm.get(), &PianoViewModel::ExtraButtonImageChanged);

    vm->SetIsPracticeMode(true);
    EXPECT_EQ(heard.Take(),
              (Names{"IsPracticeMode", "PlayButtonImage", "PanelDImage", "PanelEImage", "PracticeImageA",
                     "AccentColor", "PanelBImage", "PanelCImage", "SliderMaximum", "PracticeImageB",
                     "PracticeImageC", "ShowPracticeHint"}));
    EXPECT_EQ(extraImage.count(), 1) << "QML sees the fourth image change too";
    // Panel D's command can't run while practice mode is on.
    EXPECT_FALSE(vm->TogglePanelDCommand()->canExecute());
    EXPECT_EQ(vm->AccentColor(), "#FF9800");
    // 40 and 3 are the fake score practice's item count and current index.
    EXPECT_EQ(vm->SliderMaximum(), 40.0);
    EXPECT_EQ(vm->SliderValue(), 3.0);
    EXPECT_TRUE(scene->Calls().empty()) << "entering practice mode leaves the scene option alone";

    // Leaving: the hint stays off for good.
    vm->SetIsPracticeMode(false);
    // Leaving practice mode turns the hint off without announcing it; the scene gets its marks
    // cleared, its keys released and ViewOption(0).
    EXPECT_FALSE(vm->ShowPracticeHint());
    EXPECT_EQ(heard.Count("ShowPracticeHint"), 0);
    EXPECT_EQ(scene->Calls(), (Calls{"ClearAllMarks", "ReleaseAllKeys", "ViewOption(0)"}))
        << "the expected keys come up";

    // Unchanged false: nothing announced, the scene option is still switched off.
    heard.Take();
    scene->ClearCalls();
    // Setting false again announces nothing but still sends ViewOption(0), so the scene option is
    // switched off whatever the previous mode was.
    vm->SetIsPracticeMode(false);
    EXPECT_TRUE(heard.Take().empty());
    EXPECT_EQ(scene->Calls(), Calls{"ViewOption(0)"});
}

TEST_F(PianoViewModelTest, PanelActionsSetTheirFlagsInTheirOrder) {
    // Flags printed as A B C D E side transport songView.
    auto flags = [&] {
        std::string s;
        for (bool f : {vm->IsPanelAOpen(), vm->IsPanelBOpen(), vm->IsPanelCOpen(), vm->IsPanelDOpen(),
                       vm->IsPanelEOpen(), vm->IsSidePanelVisible(), vm->IsTransportBarVisible(),
                       vm->IsSongViewVisible()})
            s += f ? '1' : '0';
        return s;
    };
    // Each case runs on a fresh fixture: Reset, then its before step, then the command.
    // Announcements are listened to only from the command onward, so the before step's names are
    // not counted.
    const struct {
        const char* name;
        std::function<void()> before;
        // Pointer to the accessor that returns the command; it is called on the current vm after
        // each Reset.
        Command* (PianoViewModel::*command)() const;
        const char* after;
        Names announced;
    } cases[] = {
        {"A opens, closes nothing else open", {}, &PianoViewModel::TogglePanelACommand, "10000000",
         {"IsPanelAOpen", "IsSidePanelVisible"}},
        {"B opens and hides the transport bar", [&] { vm->SetIsTransportBarVisible(true); },
         &PianoViewModel::TogglePanelBCommand, "01000000",
         {"IsSidePanelVisible", "IsTransportBarVisible", "IsPanelBOpen", "PanelBImage"}},
        {"C closes an open D and its side panel", [&] { vm->TogglePanelDCommand()->execute(); },
         &PianoViewModel::TogglePanelCCommand, "00100000",
         {"IsPanelDOpen", "PanelDImage", "IsSidePanelVisible", "IsTransportBarVisible", "IsPanelCOpen",
          "PanelCImage"}},
        {"D brings the side panel", {}, &PianoViewModel::TogglePanelDCommand, "00010100",
         {"IsPanelDOpen", "PanelDImage", "IsSidePanelVisible", "IsTransportBarVisible"}},
        {"E closes D, keeps the side panel, leaves A open", [&] {
             // A is set directly and D opened through its command; E then closes D but keeps A and
             // the side panel, giving 10001100.
             vm->SetIsPanelAOpen(true);
             vm->TogglePanelDCommand()->execute();
         },
         &PianoViewModel::TogglePanelECommand, "10001100",
         {"IsPanelDOpen", "PanelDImage", "IsPanelEOpen", "PanelEImage", "IsSidePanelVisible",
          "IsTransportBarVisible"}},
        {"A closes B to E", [&] { vm->TogglePanelECommand()->execute(); },
         &PianoViewModel::TogglePanelACommand, "10000000",
         {"IsPanelAOpen", "IsPanelEOpen", "PanelEImage", "IsSidePanelVisible"}},
        {"side view closes every panel and shows the transport bar", [&] {
             vm->SetIsPanelAOpen(true);
             vm->TogglePanelCCommand()->execute();
         },
         &PianoViewModel::ToggleSideViewCommand, "00000010",
         {"IsSideViewOpen", "IsSidePanelVisible", "IsPanelAOpen", "IsPanelCOpen", "PanelCImage",
          "IsTransportBarVisible"}},
        {"close side panel", [&] { vm->TogglePanelECommand()->execute(); },
         &PianoViewModel::CloseSidePanelCommand, "00000000",
         {"IsPanelEOpen", "PanelEImage", "IsSidePanelVisible"}},
    };
    for (const auto& c : cases) {
        Reset();
        if (c.before) c.before();
        Announcements heard(*vm);
        EXPECT_TRUE((vm.get()->*c.command)()->execute());
        EXPECT_EQ(flags(), c.after) << c.name;
        EXPECT_EQ(heard.Take(), c.announced) << c.name;
    }
}

TEST_F(PianoViewModelTest, SongViewIsShownOnlyWithASongAndNoPanel) {
    auto song = std::make_shared<SongFileItem>();
    song->SetTitle("Quiet");
    // A current song is needed for the song view; with panel B open it stays hidden, and closing B
    // brings it back.
    vm->SetCurrentSong(song);
    vm->SetIsSongViewVisible(false);
    vm->TogglePanelBCommand()->execute();
    EXPECT_FALSE(vm->IsSongViewVisible());
    vm->TogglePanelBCommand()->execute();
    EXPECT_TRUE(vm->IsSongViewVisible());
}

TEST_F(PianoViewModelTest, SpeedIsHeldBetween10And200AndReachesThePlayerInCharge) {
    const struct {
        double in;
        double stored;
    } cases[] = {{50, 50},      {10, 10},   {200, 200},  {9.99, 10},
                 {0, 10},       {-20, 10},  {250, 200},  {std::numeric_limits<double>::infinity(), 200},
                 {-std::numeric_limits<double>::infinity(), 10}, {std::nan(""), 100}};
    // Out-of-range inputs are clamped to 10..200, the infinities included, and NaN falls back to
    // 100. The player always gets the stored percentage divided by 100: 9.99 is stored as 10 and
    // sent as 0.1.
    for (const auto& c : cases) {
        player->speeds.clear();
        vm->SetSpeedPercent(c.in);
        EXPECT_EQ(vm->SpeedPercent(), c.stored) << c.in;
        ASSERT_EQ(player->speeds.size(), 1u) << c.in;
        EXPECT_GT(player->speeds.back(), 0.0) << c.in;
        EXPECT_DOUBLE_EQ(player->speeds.back(), c.stored / 100) << c.in;
    }

    // Always announced, even unchanged, with its three further names.
    Announcements heard(*vm);
    vm->SetSpeedPercent(50);
    vm->SetSpeedPercent(50);
    EXPECT_EQ(heard.Take(), (Names{"SpeedPercent", "SpeedText", "SpeedStatus", "SpeedFactor", "SpeedPercent",
                                   "SpeedText", "SpeedStatus", "SpeedFactor"}));
    vm->SetSpeedPercent(87.9);
    // 87.9 is shown as 87%: the text drops the fraction rather than rounding.
    EXPECT_EQ(vm->SpeedText(), "87%");

    // With a score shown the score player takes it and the song player is left alone.
    practice->scoreActive = true;
    practice->player = std::make_shared<FakeScorePlayer>();
    player->speeds.clear();
    vm->SetSpeedPercent(50);
    // -1 is clamped to 10 before it reaches the score player, hence 0.1.
    vm->SetSpeedPercent(-1);
    EXPECT_EQ(practice->player->speeds, (std::vector<double>{0.5, 0.1}));
    EXPECT_TRUE(player->speeds.empty());
    practice->player.reset();
    // With the score still active but no score player, the value is stored and neither player is
    // told.
    vm->SetSpeedPercent(70);
    EXPECT_EQ(vm->SpeedPercent(), 70);
    EXPECT_TRUE(player->speeds.empty());

    // The speed option announces its own name and the first further name.
    heard.Take();
    vm->ToggleSpeedOption();
    vm->SetIsSpeedOptionOn(true);
    EXPECT_EQ(heard.Take(), (Names{"IsSpeedOptionOn", "SpeedStatus"}));
}

TEST_F(PianoViewModelTest, KnobStepsAndAnglesSendTheCameraOffset) {
    KnobMessages sent(messages);
    // The angles match (step - 1) / 7 * 230 - 115, so step 1 is -115 and step 8 is 115, and the
    // offsets sent match angle * 50 / 115, so -115 and 115 send -50 and 50.
    vm->SetKnobStep(1);
    EXPECT_EQ(vm->KnobAngle(), -115.0);
    vm->SetKnobStep(8);
    EXPECT_EQ(vm->KnobAngle(), 115.0);
    vm->SetKnobStep(8);
    EXPECT_EQ(sent.values, (std::vector<double>{-50.0, 50.0})) << "an unchanged step sends nothing";

    // Worked out in single precision, as the knob shows it.
    vm->SetKnobStep(4);
    // Step 4: 3/7 * 230 - 115, about -16.43, computed in float so the comparison is exact. Step 0
    // lies below the scale: -1/7 * 230 - 115, about -147.857.
    EXPECT_EQ(vm->KnobAngle(), double(3.0f / 7.0f * 230.0f + -115.0f));
    vm->SetKnobStep(0);
    EXPECT_NEAR(vm->KnobAngle(), -147.857, 1e-3);

    sent.values.clear();
    // 57.5 * 50 / 115 = 25; setting the same angle again sends nothing.
    vm->SetKnobAngle(57.5);
    vm->SetKnobAngle(57.5);
    EXPECT_EQ(sent.values, std::vector<double>{25.0});

    // The command takes an integer step.
    vm->SetKnobStepCommand()->execute(1);
    EXPECT_EQ(vm->KnobStep(), 1);
}

TEST_F(PianoViewModelTest, CameraViewsMoveTheSceneAndBadParametersAreIgnored) {
    // expected is indexed by the view value: views 1 to 5 and 0 each send one SetView to the scene
    // with the listed number and 400.
    const int expected[] = {0, 8, 7, 6, 11, 13};
    for (int value : {1, 2, 3, 4, 5, 0}) {
        scene->ClearCalls();
        vm->SetCameraView(value);
        EXPECT_EQ(scene->Calls(), Calls{"SetView(" + std::to_string(expected[value]) + ",400)"}) << value;
    }
    // Values outside 0..5 are still stored and announced, but the scene is not moved.
    for (int value : {6, -1}) {
        scene->ClearCalls();
        Announcements heard(*vm);
        vm->SetCameraView(value);
        EXPECT_EQ(vm->CameraView(), value);
        EXPECT_EQ(heard.Take(), Names{"CameraView"});
        EXPECT_TRUE(scene->Calls().empty()) << value;
    }

    const struct {
        QVariant parameter;
        int view;
    } commands[] = {{QString("3"), 3},  {QString(" 4 "), 4}, {QString("abc"), 4},  {QString(""), 4},
                    {QVariant(), 4},    {2.5, 4},            {QString("2.5"), 4}, {5, 5}};
    // Only integers are taken: text is trimmed and parsed, so " 4 " gives 4, while non-numeric
    // text, an empty or null value, and 2.5 as a number or as text leave the view at its previous
    // value; none of them throws.
    for (const auto& c : commands) {
        EXPECT_NO_THROW(vm->SetCameraViewCommand()->execute(c.parameter)) << c.parameter.toString().toStdString();
        EXPECT_EQ(vm->CameraView(), c.view) << c.parameter.toString().toStdString();
    }
}

TEST_F(PianoViewModelTest, PlayPauseInSongAndPracticeMode) {
    std::vector<bool> toggles;
    auto sub = messages.Register<SceneToggleMessage>([&](const SceneToggleMessage& m) { toggles.push_back(m.Value); });
    // Panel C is opened first so that starting playback can be seen closing it.
    vm->TogglePanelCCommand()->execute();
    scene->ClearCalls();
    Announcements heard(*vm);

    vm->PlayPauseCommand()->execute();
    EXPECT_TRUE(vm->IsPlaying());
    EXPECT_FALSE(vm->IsPanelCOpen());
    EXPECT_EQ(heard.Take(), (Names{"IsSidePanelVisible", "IsPlaying", "PlayButtonImage", "IsPanelCOpen",
                                   "PanelCImage", "IsTransportBarVisible"}));
    EXPECT_EQ(scene->Calls(), Calls{"LockView(true)"});
    // Playing switches the button to the pause image and locks the scene view.
    EXPECT_EQ(vm->PlayButtonImage(), "qrc:/clavern/images/pause.svg");

    scene->ClearCalls();
    vm->PlayPauseCommand()->execute();
    // Pausing returns the scene to view 0 and unlocks it; each change of play state also sends a
    // SceneToggleMessage, true on play and false on pause.
    EXPECT_EQ(scene->Calls(), (Calls{"SetView(0,400)", "LockView(false)"}));
    EXPECT_EQ(toggles, (std::vector<bool>{true, false}));

    // Practice mode flips the score practice's flag instead.
    vm->SetIsPracticeMode(true);
    scene->ClearCalls();
    heard.Take();
    // In practice mode the button sets the score practice's flag10 instead; IsPlaying stays false
    // while the button image still switches to pause.
    vm->PlayPauseCommand()->execute();
    EXPECT_TRUE(practice->flag10);
    EXPECT_FALSE(vm->IsPlaying());
    EXPECT_EQ(heard.Take(), (Names{"IsSidePanelVisible", "PlayButtonImage"}));
    EXPECT_EQ(scene->Calls(), Calls{"LockView(true)"});
    EXPECT_EQ(vm->PlayButtonImage(), "qrc:/clavern/images/pause.svg");
}

TEST_F(PianoViewModelTest, ResetViewLeavesPracticeMode) {
    vm->SetIsPracticeMode(true);
    scene->ClearCalls();
    vm->ResetViewCommand()->execute();
    EXPECT_FALSE(vm->IsPracticeMode());
    // The first three calls are the practice-mode exit seen in the setter test; the reset then
    // switches the option off again, unlocks the view and returns it to view 0.
    EXPECT_EQ(scene->Calls(), (Calls{"ClearAllMarks", "ReleaseAllKeys", "ViewOption(0)", "ViewOption(0)",
                                     "LockView(false)", "SetView(0,400)"}))
        << "the expected keys come up with the practice mode";
}

// ---- song selection

TEST_F(PianoViewModelTest, SelectingASongTakesOneOfItsPaths) {
    struct Case {
        const char* name;
        bool practiceMode;
        bool hasScore;
        bool midiFile;
        bool accept;
        bool throwOnLoad;
        // expected
        bool practiceAfter;
        int transport; // -1: left as it was
        int songView;
        bool alert;
        bool scoreLoaded;
    };
    const Case cases[] = {
        {"song mode, player takes it", false, false, true, true, false, false, 1, 1, false, false},
        {"song mode, player refuses", false, false, true, false, false, false, 0, 0, true, false},
        {"song mode, player throws", false, false, true, true, true, false, 0, 0, true, false},
        {"no MIDI file: nothing loaded", false, true, false, true, false, false, -1, -1, false, false},
        {"practice mode, song without score leaves it", true, false, true, true, false, false, 1, 1, false, false},
        {"practice mode, song with score stays", true, true, true, true, false, true, 0, 1, false, true},
    };
    // Each case builds a fresh fixture, shows the transport bar and hides the song view, so the
    // expectations can tell changed values from untouched ones; -1 means the value from before the
    // selection is kept.
    for (const Case& c : cases) {
        Reset();
        player->accept = c.accept;
        player->throwOnLoad = c.throwOnLoad;
        vm->SetIsPracticeMode(c.practiceMode);
        vm->SetIsTransportBarVisible(true);
        vm->SetIsSongViewVisible(false);
        const bool transportBefore = vm->IsTransportBarVisible();
        const bool songViewBefore = vm->IsSongViewVisible();
        // Without a MIDI file the song is a bare item, which takes the path where nothing is
        // loaded.
        auto song = c.midiFile ? SongWithFile("Etude", "MThd-bytes") : std::make_shared<SongFileItem>();
        song->SetTitle("Etude");
        if (c.hasScore) song->SetScoreFileName("etude.musicxml");
        std::vector<bool> loading;
        auto sub = vm->PropertyChanged.Subscribe([&](const QString& n) {
            if (n == "IsLoading") loading.push_back(vm->IsLoading());
        });

        WaitFor(vm->SelectSongAsync(song));

        EXPECT_EQ(vm->IsPracticeMode(), c.practiceAfter) << c.name;
        EXPECT_EQ(vm->IsTransportBarVisible(), c.transport < 0 ? transportBefore : c.transport == 1) << c.name;
        EXPECT_EQ(vm->IsSongViewVisible(), c.songView < 0 ? songViewBefore : c.songView == 1) << c.name;
        EXPECT_EQ(alerts->shown.size(), c.alert ? 1u : 0u) << c.name;
        if (c.alert) {
            EXPECT_EQ(alerts->shown[0], "ScoreAlertTitle|ScoreAlertMessage|ScoreAlertDismiss");
        }
        // Only practice mode with a score loads the score, on page 1, and the player then loads
        // nothing.
        EXPECT_EQ(practice->calls, c.scoreLoaded ? Calls{"LoadScoreAsync(Etude,1)"} : Calls{}) << c.name;
        // The player keeps bytes only when a MIDI file exists, no score was loaded and the load
        // did not throw; a refusing player still received them.
        EXPECT_EQ(player->loaded.size(), (c.midiFile && !c.scoreLoaded && !c.throwOnLoad) ? 1u : 0u) << c.name;
        // Every path stops the player once, and IsLoading goes true then false even when loading
        // fails.
        EXPECT_EQ(player->stops, 1) << c.name;
        EXPECT_FALSE(vm->IsLoading()) << c.name;
        EXPECT_EQ(loading, (std::vector<bool>{true, false})) << c.name;
        EXPECT_EQ(vm->HasScore(), c.hasScore) << c.name;
        EXPECT_EQ(vm->Title(), "Etude") << c.name;
        sub.Reset();
    }
}

TEST_F(PianoViewModelTest, SelectionResetsSpeedAndStopsTheScorePlayer) {
    practice->player = std::make_shared<FakeScorePlayer>();
    vm->SetSpeedPercent(50);
    auto book = std::make_shared<SongBook>(SongBook{"classics", "Classics", ""});
    auto song = SongWithFile("Minuet", "bytes");
    song->SetOwner(book);
    WaitFor(vm->SelectSongAsync(song));
    // Selecting resets the speed to 100, which reaches the song player as 1.0, and stops the score
    // player once.
    EXPECT_EQ(vm->SpeedPercent(), 100);
    EXPECT_EQ(player->speed, 1.0);
    EXPECT_EQ(practice->player->stops, 1);
    EXPECT_EQ(vm->Subtitle(), "classics") << "without a text the book's key is the subtitle";
    EXPECT_EQ(vm->Book(), book);
}

TEST_F(PianoViewModelTest, SongSelectedMessagePreparesTheStage) {
    practice->scoreActive = true;
    vm->SetIsPlaying(true);
    vm->SetIsPanelAOpen(true);
    scene->ClearCalls();
    auto song = SongWithFile("Waltz", "bytes");
    song->SetText1("Chopin");
    song->SetScoreFileName("waltz.mxl");

    // Sending the message, rather than calling a setter, runs the whole preparation: playback
    // stops, the active score is switched off, panel A closes and the transport bar shows.
    messages.Send(SongSelectedMessage{songList.get(), song});

    EXPECT_EQ(vm->CurrentSong(), song);
    EXPECT_FALSE(vm->IsPlaying());
    EXPECT_FALSE(practice->scoreActive);
    EXPECT_FALSE(vm->IsPanelAOpen());
    EXPECT_TRUE(vm->IsTransportBarVisible());
    EXPECT_EQ(vm->Subtitle(), "Chopin");
    EXPECT_TRUE(vm->HasScore());
    EXPECT_TRUE(vm->PracticeCommand()->canExecute());
    const Calls calls = scene->Calls();
    ASSERT_GE(calls.size(), 3u);
    EXPECT_EQ(Calls(calls.begin(), calls.begin() + 3), (Calls{"ClearAllMarks", "ReleaseAllKeys", "SustainDown(false)"}));
    // The remembered value is the song's Id, the lower-case title.
    EXPECT_EQ(settings->SettingsText3(), "waltz") << "the last song is remembered";

    // A message without a song does nothing at all.
    scene->ClearCalls();
    Announcements heard(*vm);
    EXPECT_NO_THROW(messages.Send(SongSelectedMessage{songList.get(), nullptr}));
    EXPECT_TRUE(heard.Take().empty());
    EXPECT_TRUE(scene->Calls().empty());
    EXPECT_EQ(vm->CurrentSong(), song);
}

TEST_F(PianoViewModelTest, CurrentSongSetterAnnouncesSavesAndCentresTheKnob) {
    KnobMessages sent(messages);
    // The knob is moved off centre first, so centring it shows up as a KnobValueMessage of 0.
    vm->SetKnobAngle(30);
    sent.values.clear();
    auto song = SongWithFile("Prelude", "bytes");
    Announcements heard(*vm);
    vm->SetCurrentSong(song);
    const Names names = heard.Take();
    ASSERT_GE(names.size(), 3u);
    EXPECT_EQ(Names(names.begin(), names.begin() + 3), (Names{"CurrentSong", "IsFavorite", "IsCurrentSongFlagged"}));
    EXPECT_EQ(names.back(), "KnobAngle");
    EXPECT_EQ(sent.values, std::vector<double>{0.0});
    // Setting a current song also hands its file to the player once.
    EXPECT_EQ(player->loaded.size(), 1u);

    vm->SetCurrentSong(song);
    EXPECT_TRUE(heard.Take().empty()) << "the same song again changes nothing";
    // Clearing the song empties the remembered id in the settings and loads nothing.
    vm->SetCurrentSong(nullptr);
    EXPECT_EQ(settings->SettingsText3(), QString());
    EXPECT_EQ(player->loaded.size(), 1u);
}

TEST_F(PianoViewModelTest, SongsFromImportRecordsOpenFromTheImportFolder) {
    // An import record names its file relative to the import folder and is
    // not marked as imported by whoever made the song.
    QDir().mkpath(SongFileItem::ImportFolder());
    const QString path = QDir(SongFileItem::ImportFolder()).filePath("record-song.mid");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(OneNoteSong());
    f.close();
    auto fromRecord = [] {
        auto song = std::make_shared<SongFileItem>();
        song->SetId("rec-1");
        song->SetTitle("From a record");
        song->SetFileName("record-song.mid");
        return song;
    };

    songList->library = {fromRecord()};
    settings->SetSettingsText3("rec-1");
    // Restoring looks the stored id up in the song list's library, marks the song as imported and
    // gives the player the file's bytes.
    vm->RestoreLastSong();
    ASSERT_NE(vm->CurrentSong(), nullptr);
    EXPECT_TRUE(vm->CurrentSong()->IsImported());
    EXPECT_EQ(player->loaded, std::vector<QByteArray>{OneNoteSong()});
    EXPECT_TRUE(alerts->shown.empty());

    auto other = fromRecord();
    // A second item made from the same record loads its notes from the same relative path.
    WaitFor(vm->LoadSongDataAsync(other));
    ASSERT_NE(other->Notes(), nullptr);
    EXPECT_EQ(other->Notes()->size(), 1u);
    // Removed by hand because the file lies in the import folder, not in the fixture's temporary
    // folder.
    QFile::remove(path);
}

TEST_F(PianoViewModelTest, RestoreLastSongFindsTheStoredSongWithoutSavingIt) {
    auto song = SongWithFile("Nocturne", "bytes");
    songList->library = {song};
    int saves = 0;
    auto sub = settings->SettingChanged().Subscribe([&](const QString& n) { saves += n == "SettingsText3"; });

    // Neither an empty nor an unknown id finds a song, and the current song stays unset.
    for (const QString& stored : {QString(""), QString("gone")}) {
        settings->SetSettingsText3(stored);
        saves = 0;
        vm->RestoreLastSong();
        EXPECT_EQ(vm->CurrentSong(), nullptr) << stored.toStdString();
    }
    settings->SetSettingsText3("nocturne");
    saves = 0;
    vm->RestoreLastSong();
    EXPECT_EQ(vm->CurrentSong(), song);
    // No SettingChanged for SettingsText3 is raised while restoring, so the stored id is left as
    // it was found.
    EXPECT_EQ(saves, 0);
    EXPECT_EQ(player->loaded.size(), 1u) << "the restored song is still selected";
}

// ---- notes

TEST_F(PianoViewModelTest, LoadSongDataFillsNotesOnceOnTheGuiThread) {
    auto song = SongWithFile("Scale", OneNoteSong());
    // Records the thread on which the Notes change is announced, to compare it with the test's own
    // thread.
    QThread* announcedOn = nullptr;
    auto sub = song->PropertyChanged.Subscribe([&](const QString& n) {
        if (n == "Notes") announcedOn = QThread::currentThread();
    });
    WaitFor(vm->LoadSongDataAsync(song));
    ASSERT_NE(song->Notes(), nullptr);
    ASSERT_EQ(song->Notes()->size(), 1u);
    // The one note is 60, the middle C written by OneNoteSong.
    EXPECT_EQ(song->Notes()->front().Note, 60);
    EXPECT_EQ(announcedOn, QThread::currentThread());

    // Notes already there: nothing is loaded again.
    const NoteList before = song->Notes();
    // With the file gone, a second load can keep the same notes only by skipping the read when
    // notes are already there.
    QFile::remove(dir.filePath("Scale.mid"));
    WaitFor(vm->LoadSongDataAsync(song));
    EXPECT_EQ(song->Notes(), before);
    EXPECT_NO_THROW(WaitFor(vm->LoadSongDataAsync(nullptr)));
}

TEST_F(PianoViewModelTest, LoadSongDataLeavesNoNotesForBadFiles) {
    auto missing = std::make_shared<SongFileItem>();
    missing->SetIsImported(true);
    missing->SetFileName(dir.filePath("missing.mid"));
    const struct {
        const char* name;
        SongPtr song;
    } cases[] = {{"not MIDI", SongWithFile("Broken", "this is no MIDI file")},
                 {"truncated", SongWithFile("Short", OneNoteSong().left(20))},
                 {"missing", missing},
                 {"built-in song that does not exist", std::make_shared<SongFileItem>()}};
    for (const auto& c : cases) {
        // Items without a MIDI file name get nowhere.mid, so each case has a name to resolve; none
        // throws and each song is left without notes.
        if (c.song->MidiFileName().isEmpty()) c.song->SetMidiFileName("nowhere.mid");
        EXPECT_NO_THROW(WaitFor(vm->LoadSongDataAsync(c.song))) << c.name;
        EXPECT_EQ(c.song->Notes(), nullptr) << c.name;
    }
}

// ---- opening files

TEST_F(PianoViewModelTest, OpenFileMakesTheFileTheCurrentSong) {
    const struct {
        QString path;
        QString title;
        QString file;
        bool score;
    } cases[] = {
        {"/music/My Song.mid", "My Song.mid", "/music/My Song.mid", false},
        {"file:///music/My%20Song.MID", "My Song.MID", "/music/My Song.MID", false},
        {"/music/My%20Song.mid", "My%20Song.mid", "/music/My%20Song.mid", false},
        {"/music/Sonata.musicxml", "Sonata.musicxml", "/music/Sonata.musicxml", true},
        {"/music/Fugue.MXL", "Fugue.MXL", "/music/Fugue.MXL", true},
        {"/music/Lied.xml", "Lied.xml", "/music/Lied.xml", true},
    };
    // Each path runs on a fresh fixture with panel A open. A file URL is decoded, so %20 becomes a
    // space, while a plain path keeps %20 as written; endings match whatever their case, and
    // .musicxml, .mxl and .xml count as scores.
    for (const auto& c : cases) {
        Reset();
        vm->SetIsPanelAOpen(true);
        EXPECT_TRUE(vm->OpenFile(c.path));
        const QString what = c.path;
        EXPECT_EQ(vm->Title(), c.title) << what.toStdString();
        EXPECT_EQ(vm->Subtitle(), "");
        EXPECT_EQ(practice->title, c.title);
        EXPECT_EQ(practice->subtitle, "");
        EXPECT_FALSE(vm->IsPanelAOpen());
        EXPECT_EQ(vm->IsPracticeMode(), c.score) << what.toStdString();
        EXPECT_EQ(vm->HasScore(), c.score);
        ASSERT_NE(vm->CurrentSong(), nullptr);
        const SongFileItem& song = *vm->CurrentSong();
        EXPECT_TRUE(song.IsImported());
        EXPECT_EQ(song.FileName(), c.file);
        EXPECT_EQ(song.Title(), c.title);
        // The new song gets a UUID as its Id, which is also stored as the last song.
        EXPECT_FALSE(QUuid::fromString(song.Id()).isNull());
        EXPECT_EQ(settings->SettingsText3(), song.Id());
        if (c.score) {
            EXPECT_FALSE(vm->IsTransportBarVisible());
            // Score files switch to practice mode, hide the transport bar and load the score on
            // page 1.
            EXPECT_EQ(practice->calls, Calls{"LoadScoreAsync(" + c.title.toStdString() + ",1)"});
        } else {
            // The file does not exist: the song player cannot take it.
            EXPECT_EQ(alerts->shown.size(), 1u);
        }
    }
}

TEST_F(PianoViewModelTest, OpenFileWithAnUnknownEndingChangesNothing) {
    for (const QString& path : {QString("/music/notes.txt"), QString(), QString("/music/mid")}) {
        Announcements heard(*vm);
        // OpenFile reports true even for an unknown ending, the empty path included; the name mid
        // without a dot is not taken as an ending.
        EXPECT_TRUE(vm->OpenFile(path));
        EXPECT_TRUE(heard.Take().empty()) << path.toStdString();
        EXPECT_EQ(vm->CurrentSong(), nullptr);
    }
    EXPECT_FALSE(PianoViewModel::HasKnownExtension(QString()));
    EXPECT_TRUE(PianoViewModel::HasKnownExtension("a.MusicXML"));
    EXPECT_FALSE(PianoViewModel::IsScoreFile("a.mid"));
}

// ---- practice toggle

TEST_F(PianoViewModelTest, PracticeToggleEntersLoadsTheScoreAndLeaves) {
    auto song = SongWithFile("Study", "bytes");
    song->SetScoreFileName("study.musicxml");
    vm->SetCurrentSong(song);
    player->playing = true;
    player->stops = 0;
    vm->TogglePanelDCommand()->execute();
    scene->ClearCalls();

    // The task is held, not awaited: the mode switch, the hidden transport bar, the closed panel D
    // and the stop of the playing player all happen before its first wait.
    auto task = vm->TogglePracticeAsync();
    EXPECT_TRUE(vm->IsPracticeMode());
    EXPECT_FALSE(vm->IsTransportBarVisible());
    EXPECT_FALSE(vm->IsPanelDOpen());
    EXPECT_EQ(player->stops, 1);
    ASSERT_TRUE(clock->WaitForWaiters(1)) << "the load waits for the player to go quiet";
    EXPECT_TRUE(practice->calls.empty());
    // Advancing the clock by exactly PracticeLoadDelay releases the waiting load, which then loads
    // the score, runs script 0 and refreshes the expected keys.
    clock->Advance(PianoViewModel::PracticeLoadDelay);
    WaitFor(std::move(task));

    EXPECT_EQ(practice->calls, (Calls{"LoadScoreAsync(Study,1)", "CallScoreScript(0)", "RefreshExpectedKeysAsync"}));
    EXPECT_EQ(scene->Calls(), (Calls{"LockView(true)", "ViewCommand", "SetView(12,400)", "ReleaseAllKeys"}))
        << "the scene option is switched on, which the scene takes as no call";
    EXPECT_FALSE(vm->IsLoading());

    // Second press: back to song mode.
    scene->ClearCalls();
    WaitFor(vm->TogglePracticeAsync());
    EXPECT_FALSE(vm->IsPracticeMode());
    EXPECT_TRUE(vm->IsTransportBarVisible());
    EXPECT_EQ(scene->Calls(), (Calls{"ClearAllMarks", "ReleaseAllKeys", "ViewOption(0)", "ViewOption(0)",
                                     "LockView(false)", "SetView(0,400)"}))
        << "the expected keys come up with the practice mode";
}

TEST_F(PianoViewModelTest, PracticeToggleWithAScoreShownLoadsNothing) {
    practice->scoreActive = true;
    player->playing = true;
    // With a score already shown there is nothing to load: no stop, no delay registered on the
    // clock, only a refresh of the expected keys.
    WaitFor(vm->TogglePracticeAsync());
    EXPECT_TRUE(vm->IsPracticeMode());
    EXPECT_EQ(player->stops, 0);
    EXPECT_EQ(clock->Waiters(), 0u);
    EXPECT_EQ(practice->calls, Calls{"RefreshExpectedKeysAsync"}) << "the expected keys go down again";
}

TEST_F(PianoViewModelTest, FailedScoreLoadAlertsAndReturnsToSongMode) {
    practice->failLoad = true;
    // scoreReady is set beforehand so the test can see the failure clear it along with
    // scoreActive.
    practice->scoreReady = true;
    std::vector<bool> loading;
    auto sub = vm->PropertyChanged.Subscribe([&](const QString& n) {
        if (n == "IsLoading") loading.push_back(vm->IsLoading());
    });
    auto task = vm->TogglePracticeAsync();
    ASSERT_TRUE(clock->WaitForWaiters(1));
    clock->Advance(PianoViewModel::PracticeLoadDelay);
    WaitFor(std::move(task));
    EXPECT_FALSE(vm->IsPracticeMode());
    EXPECT_FALSE(practice->scoreActive);
    EXPECT_FALSE(practice->scoreReady);
    EXPECT_EQ(alerts->shown, std::vector<QString>{"PracticeAlertTitle|PracticeAlertMessage|PracticeAlertDismiss"});
    EXPECT_EQ(loading, (std::vector<bool>{true, false}));

    // Through the command: the failure never reaches the caller.
    alerts->shown.clear();
    vm->SetHasScore(true);
    // Through the command the failure is handled inside the view model, so the test waits on the
    // Qt event loop, for up to 5000 ms, for the alert to appear.
    EXPECT_NO_THROW(vm->PracticeCommand()->execute());
    ASSERT_TRUE(clock->WaitForWaiters(1));
    clock->Advance(PianoViewModel::PracticeLoadDelay);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !alerts->shown.empty(); }, 5000));
    EXPECT_FALSE(vm->IsLoading());
}

// ---- favourites, share

TEST_F(PianoViewModelTest, FavouriteToggleAddsAndRemovesTheCurrentSong) {
    EXPECT_NO_THROW(WaitFor(vm->ToggleFavoriteAsync()));
    EXPECT_TRUE(songList->calls.empty()) << "without a song nothing happens";

    auto song = SongWithFile("Air", "bytes");
    vm->SetCurrentSong(song);
    EXPECT_FALSE(vm->IsFavorite());
    Announcements heard(*vm);
    // Each toggle announces IsFavorite once; the song list gets Add(air) then Remove(air), air
    // being the lower-case title.
    vm->ToggleFavoriteCommand()->execute();
    EXPECT_TRUE(vm->IsFavorite());
    vm->ToggleFavoriteCommand()->execute();
    EXPECT_FALSE(vm->IsFavorite());
    EXPECT_EQ(songList->calls, (Calls{"Add(air)", "Remove(air)"}));
    EXPECT_EQ(heard.Count("IsFavorite"), 2);

    // An empty identifier is never a favourite, even beside another empty one.
    auto nameless = std::make_shared<SongFileItem>();
    songList->favorites = {nameless};
    auto other = SongWithFile("Other", "bytes");
    other->SetId("");
    vm->SetCurrentSong(other);
    EXPECT_FALSE(vm->IsFavorite());
}

TEST_F(PianoViewModelTest, ShareSavesACopyOfTheSongFileWhereTheUserChooses) {
    auto song = SongWithFile("Gigue", OneNoteSong());
    vm->SetCurrentSong(song);
    const QString target = dir.filePath("copy.mid");

    // An empty answer counts as a cancel and nothing is written; the suggested name is the song
    // file's name, Gigue.mid.
    dialog->answer = "";
    WaitFor(vm->ShareAsync());
    EXPECT_EQ(dialog->suggested, std::vector<QString>{"Gigue.mid"});
    EXPECT_FALSE(QFile::exists(target)) << "cancelled";

    dialog->answer = target;
    vm->ShareCommand()->execute(QVariant());
    QFile copy(target);
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    // The copy holds the song file's bytes unchanged.
    EXPECT_EQ(copy.readAll(), OneNoteSong());

    // A target that cannot be written is logged, not thrown.
    dialog->answer = dir.filePath("no/such/folder/copy.mid");
    EXPECT_NO_THROW(WaitFor(vm->ShareAsync()));
}

TEST_F(PianoViewModelTest, ImagesFollowModeAndPanelAndExist) {
    EXPECT_EQ(vm->PanelBImage(), "qrc:/clavern/images/panel_b.svg");
    vm->SetIsPracticeMode(true);
    EXPECT_EQ(vm->PanelBImage(), "qrc:/clavern/images/panel_b_practice.svg");
    vm->SetIsPanelBOpen(true);
    EXPECT_EQ(vm->PanelBImage(), "qrc:/clavern/images/panel_b_active.svg");
    // Every image URL, in both modes and with everything off or on, must name an existing
    // resource.
    for (bool practiceMode : {false, true}) {
        vm->SetIsPracticeMode(practiceMode);
        for (bool active : {false, true}) {
            vm->SetIsExtraButtonActive(active);
            vm->SetIsPanelCOpen(active);
            vm->SetIsPanelDOpen(active);
            vm->SetIsPanelEOpen(active);
            vm->SetIsPlaying(active);
            // QUrl keeps qrc:/clavern/images/x.svg as written and mid(3) drops qrc, leaving
            // :/clavern/images/x.svg, the resource path QFile reads.
            for (const QString& url : {vm->PracticeImageA(), vm->PracticeImageB(), vm->PracticeImageC(),
                                       vm->PlayButtonImage(), vm->PanelCImage(), vm->PanelDImage(),
                                       vm->PanelEImage(), vm->ExtraButtonImage()})
                EXPECT_TRUE(QFile::exists(QUrl(url).toString().mid(3))) << url.toStdString();
        }
    }
}

TEST_F(PianoViewModelTest, KeyWaveStaysWithinZeroAndOne) {
    // A null source leaves all 88 levels at zero.
    vm->FillKeyWave(nullptr);
    EXPECT_EQ(vm->KeyLevels(), QList<float>(88, 0.0f));
    WaveSource loud{6.0f};
    // Even with a source value of 6.0 every level stays within 0..1, while at least one is above
    // zero.
    vm->OnWaveSource(nullptr, &loud);
    const QList<float> levels = vm->KeyLevels();
    ASSERT_EQ(levels.size(), 88);
    EXPECT_TRUE(std::all_of(levels.begin(), levels.end(), [](float v) { return v >= 0 && v <= 1; }));
    EXPECT_TRUE(std::any_of(levels.begin(), levels.end(), [](float v) { return v > 0; }));
}
