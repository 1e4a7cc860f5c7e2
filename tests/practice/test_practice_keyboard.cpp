// The MIDI keyboard in practice: what sounds, shows and is recorded, and the
// check that moves the score cursor when the expected chord is held.

#include "music/RecordingOutput.h"
#include "practice/FakeEvaluator.h"
#include "support/NullRecorder.h"
#include "support/RecordingPianoScene.h"

#include "practice/PracticeKeyboard.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

#include <mutex>

using namespace Clavern;
using namespace Clavern::Testing;
using ClavernTest::RecordingOutput;

namespace {

// Keeps the events it is given to record.
class RecordingRecorder : public NullRecorder {
public:
    // Every event passed to Record, kept in arrival order.
    std::vector<MidiEvent> recorded;
    void Record(const MidiEvent& event) override { recorded.push_back(event); }
};

// The collaborators are shared with the keyboard, so the test sees what it did. keyboard is
// declared last, so members are built in declaration order and it is constructed after them.
class PracticeKeyboardTest : public ::testing::Test {
protected:
    std::shared_ptr<RecordingPianoScene> scene = std::make_shared<RecordingPianoScene>();
    std::shared_ptr<RecordingOutput> output = std::make_shared<RecordingOutput>();
    std::shared_ptr<RecordingRecorder> recorder = std::make_shared<RecordingRecorder>();
    std::shared_ptr<FakeEvaluator> evaluator = std::make_shared<FakeEvaluator>();
    std::shared_ptr<ScoreScriptBridge> bridge = std::make_shared<ScoreScriptBridge>();
    PracticeKeyboard keyboard{scene, output, recorder, bridge};

    // Both cursor queries answer pitch 60, which is key 51. The starting chord is set directly
    // rather than read from the page.
    void SetUp() override {
        bridge->SetScriptEvaluator(evaluator);
        // The first chord (keys 39, 43, 46), then the next one (key 51).
        evaluator->answer = [](const QString& script) {
            if (script.contains(QStringLiteral("\"cursorNext\"")))
                return QVariant(QStringLiteral("v") + CursorNotesXml({60}));
            if (script.contains(QStringLiteral("\"cursorNotes\"")))
                return QVariant(QStringLiteral("v") + CursorNotesXml({60}));
            return QVariant(QStringLiteral("n"));
        };
        keyboard.SetExpectedKeys(std::vector<int>{39, 43, 46});
    }

    static MidiEvent Note(int status, int note, int velocity) {
        return MidiEvent(std::uint8_t(status), std::uint8_t(note), std::uint8_t(velocity));
    }
    // Pumps the event loop a fixed 200 times so queued continuations of the asynchronous checks
    // run.
    void Settle() {
        for (int i = 0; i < 200; ++i) QCoreApplication::processEvents();
    }
    // Counts the scripts that contain the function name in double quotes.
    int Count(const char* function) const {
        return static_cast<int>(
            evaluator->scripts.filter(QStringLiteral("\"%1\"").arg(QLatin1String(function))).size());
    }
};

// Notes 67, 62 and 64 are keys 46, 41 and 43 (note - 21), so key 39 is still missing and each
// press reports chordIncomplete. Note 60 supplies 39, which moves the cursor and loads key 51 from
// the cursorNext answer.
TEST_F(PracticeKeyboardTest, AHeldChordMovesTheCursorOnce) {
    int moves = 0;
    auto sub = keyboard.CursorMoveRequested.Subscribe([&] { ++moves; });
    // Extra keys and any order; the last key of the chord completes it.
    for (int note : {67, 62, 64}) keyboard.OnMidiMessage(Note(0x90, note, 80));
    Settle();
    EXPECT_EQ(Count("chordIncomplete"), 3);
    EXPECT_EQ(Count("chordComplete"), 0);
    keyboard.OnMidiMessage(Note(0x90, 60, 80));
    Settle();
    EXPECT_EQ(moves, 1);
    EXPECT_EQ(Count("chordComplete"), 1);
    EXPECT_EQ(Count("cursorNext"), 1);
    EXPECT_EQ(Count("cursorMoved"), 1);
    EXPECT_EQ(keyboard.ExpectedKeys(), std::vector<int>{51});
    // A release checks against the new cursor: still the chord is not held.
    keyboard.OnMidiMessage(Note(0x80, 60, 0));
    Settle();
    EXPECT_EQ(moves, 1);
    // Pressed keys keep their press order, and the released 39 is removed.
    EXPECT_EQ(keyboard.PressedKeys(), (std::vector<int>{46, 41, 43}));
}

// With hold set, answers queue up. Notes 60, 64 and 67 complete the chord while the first check
// waits, yet the cursor moves only once and no check is left running.
TEST_F(PracticeKeyboardTest, AChordArrivingDuringASlowCheckMovesTheCursorOnce) {
    // The page answers late: every key of the chord arrives while the first
    // check waits, and two more presses of the completing key follow.
    evaluator->hold = true;
    int moves = 0;
    auto sub = keyboard.CursorMoveRequested.Subscribe([&] { ++moves; });
    for (int note : {60, 64, 67, 67}) keyboard.OnMidiMessage(Note(0x90, note, 80));
    Settle();
    // Releasing one answer can start another script whose answer joins the queue, so the loop runs
    // until it is empty.
    while (!evaluator->held.empty()) {
        evaluator->Release();
        Settle();
    }
    EXPECT_EQ(moves, 1);
    EXPECT_EQ(Count("cursorNext"), 1);
    EXPECT_FALSE(keyboard.IsChecking());
}

// Channel-1 note-on sounds, and notes from 21 to 108 also press key note - 21. Velocity 0
// releases. Channel 2 is only recorded. Controllers 64, 66 and 67 reach both the output and the
// scene, while 65 is dropped. A data byte above 127 sends nothing.
TEST_F(PracticeKeyboardTest, RoutesMessagesByStatus) {
    struct Case {
        const char* name;
        MidiEvent event;
        std::vector<std::string> output;
        std::vector<std::string> scene;
        std::vector<int> pressed;
    };
    std::vector<Case> cases{
        {"note-on", Note(0x90, 60, 90), {"on 60 90 0"}, {"PressKey(39)"}, {39}},
        {"velocity 0 releases", Note(0x90, 60, 0), {"off 60 0"}, {"ClearKeyMark(39)", "KeyUp(39)"}, {}},
        {"channel 2 only recorded", Note(0x91, 60, 90), {}, {}, {}},
        {"sustain", Note(0xB0, 64, 127), {"sustain 127"}, {"SetSustain(127)"}, {}},
        {"sostenuto", Note(0xB0, 66, 10), {"sostenuto 10"}, {"SetSostenuto(10)"}, {}},
        {"soft", Note(0xB0, 67, 5), {"soft 5"}, {"SetSoft(5)"}, {}},
        {"controller 65 ignored", Note(0xB0, 65, 127), {}, {}, {}},
        // Off the keyboard: sounds, but neither shown nor checked.
        {"below A0", Note(0x90, 20, 90), {"on 20 90 0"}, {}, {}},
        {"above C8", Note(0x90, 109, 90), {"on 109 90 0"}, {}, {}},
        {"release of a key not held", Note(0x80, 70, 0), {"off 70 0"}, {"ClearKeyMark(49)", "KeyUp(49)"}, {}},
        // Not MIDI: nothing sent.
        {"data byte above 127", Note(0x90, 200, 90), {}, {}, {}},
    };
    std::size_t recorded = 0;
    for (const auto& c : cases) {
        // Each case starts with no expected keys and empty logs, but the recorder is never
        // cleared, hence the running count.
        keyboard.SetExpectedKeys(std::nullopt);
        output->ClearLog();
        scene->ClearCalls();
        keyboard.OnMidiMessage(c.event);
        Settle();
        EXPECT_EQ(recorder->recorded.size(), ++recorded) << c.name << ": every message is recorded";
        EXPECT_EQ(output->Log(), c.output) << c.name;
        EXPECT_EQ(scene->Calls(), c.scene) << c.name;
        EXPECT_EQ(keyboard.PressedKeys(), c.pressed) << c.name;
    }
}

// Pitches 8, 48 and 97 give keys -1, 39 and 88; only 39 lies on the keyboard. The scene is cleared
// before the new key is shown on staff 1.
TEST_F(PracticeKeyboardTest, ExpectedKeysFromThePageLeaveOutKeysOffTheKeyboard) {
    evaluator->answer = [](const QString&) { return QVariant(QStringLiteral("v") + CursorNotesXml({8, 48, 97})); };
    WaitFor(keyboard.RefreshExpectedKeysAsync());
    EXPECT_EQ(keyboard.ExpectedKeys(), std::vector<int>{39});
    EXPECT_EQ(scene->Calls(), (std::vector<std::string>{"ClearAllMarks", "ReleaseAllKeys", "KeyDown(39,1)"}));
    // No answer keeps the keys.
    evaluator->answer = [](const QString&) { return QVariant(QStringLiteral("n")); };
    WaitFor(keyboard.RefreshExpectedKeysAsync());
    EXPECT_EQ(keyboard.ExpectedKeys(), std::vector<int>{39});
}

} // namespace
