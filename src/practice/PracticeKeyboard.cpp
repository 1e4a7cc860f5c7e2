/*
 * Turns MIDI messages into practice steps: OnMidiMessage records and sounds each message on the
 * calling thread, then posts the key or pedal change through Dispatcher, and a posted step runs
 * only while alive_ still exists. On the strand, KeyPressed and KeyReleased update the scene and
 * pressed_, and RequestCheck keeps at most one RunChecksAsync going, which repeats while recheck_
 * is set. A check compares pressed_ with expected_, tells the page whether the chord is complete
 * and, when it is, moves the cursor and reads expected_ again from the page.
 */
#include "practice/PracticeKeyboard.h"

#include "utilities/Dispatcher.h"
#include "utilities/Log.h"

#include <algorithm>
#include <exception>

namespace Clavern {

namespace {
constexpr int FirstMidiNote = 21;
constexpr int KeyCount = 88;
bool IsKey(int key) { return key >= 0 && key < KeyCount; }
} // namespace

PracticeKeyboard::PracticeKeyboard(std::shared_ptr<IPianoScene> scene, std::shared_ptr<IMidiOutput> output,
                                   std::shared_ptr<IKeyboardRecorder> recorder,
                                   std::shared_ptr<ScoreScriptBridge> bridge)
    : scene_(std::move(scene)), output_(std::move(output)), recorder_(std::move(recorder)),
      bridge_(std::move(bridge)) {}

// Dropping the token makes every posted step, and every suspended check that locks its weak copy,
// stop instead of touching this object.
PracticeKeyboard::~PracticeKeyboard() { alive_.reset(); }

void PracticeKeyboard::OnMidiMessage(const MidiEvent& event) {
    if (recorder_) recorder_->Record(event);
    const std::uint8_t status = event.StatusByte();
    const std::uint8_t data1 = event.Msb();
    const std::uint8_t data2 = event.Lsb();
    // Data bytes above 127 are not MIDI: nothing of such a message is sent on.
    if (data1 > 127 || data2 > 127) return;
    // Example: middle C, MIDI note 60, gives key 39; notes below 21 or above 108 give keys outside
    // 0..87, which sound here but are ignored by KeyPressed and KeyReleased.
    const int key = data1 - FirstMidiNote;
    std::weak_ptr<bool> alive = alive_;
    const auto onStrand = [this, alive](auto fn) {
        Dispatcher::Post([this, alive, fn] {
            if (alive.lock()) fn();
        });
    };
    switch (status) {
    // Only status 0x90 and 0x80 exactly, so only channel 1; a note-on with velocity 0 is a
    // note-off in MIDI and falls through.
    case 0x90:
        if (data2 > 0) {
            output_->NoteOn(data1, data2, 0);
            onStrand([this, key] { KeyPressed(key); });
            return;
        }
        [[fallthrough]];
    case 0x80:
        output_->NoteOff(data1, 0);
        onStrand([this, key] { KeyReleased(key); });
        return;
    case 0xB0:
        // Controllers 64, 66 and 67 are the sustain, sostenuto and soft pedals; every other
        // controller is dropped.
        switch (data1) {
        case 64:
            output_->Sustain(data2);
            onStrand([this, data2] { scene_->SetSustain(data2); });
            return;
        case 66:
            output_->Sostenuto(data2);
            onStrand([this, data2] { scene_->SetSostenuto(data2); });
            return;
        case 67:
            output_->Soft(data2);
            onStrand([this, data2] { scene_->SetSoft(data2); });
            return;
        default:
            return;
        }
    default:
        return;
    }
}

void PracticeKeyboard::KeyPressed(int key) {
    if (!IsKey(key)) return;
    scene_->PressKey(key);
    pressed_.push_back(key);
    RequestCheck();
}

void PracticeKeyboard::KeyReleased(int key) {
    if (!IsKey(key)) return;
    scene_->ReleaseKey(key);
    if (auto it = std::find(pressed_.begin(), pressed_.end(), key); it != pressed_.end()) pressed_.erase(it);
    RequestCheck();
}

void PracticeKeyboard::RequestCheck() {
    // A running check takes the request up when its current pass ends, so the keys of a chord
    // arriving together lead to passes one after another, never overlapping ones.
    if (checking_) {
        recheck_ = true;
        return;
    }
    FireAndForget(RunChecksAsync(), "practice check");
}

Task<> PracticeKeyboard::RunChecksAsync() {
    checking_ = true;
    std::weak_ptr<bool> alive = alive_;
    do {
        recheck_ = false;
        try {
            co_await CheckPracticeStepAsync();
        } catch (const std::exception& e) {
            qCWarning(lcScore) << "A practice check failed:" << e.what();
        }
        // Once the keyboard is gone, checking_ belongs to a destroyed object and is left alone.
        if (!alive.lock()) co_return;
    } while (recheck_);
    checking_ = false;
}

Task<> PracticeKeyboard::CheckPracticeStepAsync() {
    std::weak_ptr<bool> alive = alive_;
    // Nothing expected (not read yet, or no cursor note on the keyboard) means there is nothing to
    // check.
    if (!expected_ || expected_->empty()) co_return;
    // Every expected key must be held and extra held keys do not matter: expected {39, 43} with
    // held {39, 43, 50} completes the chord.
    for (int key : *expected_) {
        if (std::find(pressed_.begin(), pressed_.end(), key) == pressed_.end()) {
            co_await bridge_->ChordIncompleteScript();
            co_return;
        }
    }
    co_await bridge_->ChordCompleteScript();
    if (!alive.lock()) co_return;
    CursorMoveRequested.Raise();
    // A null answer leaves expected_ as it was, and the names raised below are then empty.
    const QString notes = co_await bridge_->CursorNextScript();
    if (!alive.lock()) co_return;
    if (!notes.isNull()) {
        co_await bridge_->CursorMovedScript();
        if (!alive.lock()) co_return;
        co_await RefreshExpectedKeysAsync();
        if (!alive.lock()) co_return;
    }
    if (auto names = CursorNotes::TryParseScoreNotes(notes, nameStyle_, "practice check"))
        NoteNamesChanged.Raise(*names);
}

Task<> PracticeKeyboard::RefreshExpectedKeysAsync() {
    std::weak_ptr<bool> alive = alive_;
    scene_->ClearMarks();
    scene_->ClearKeys();
    const QString notes = co_await bridge_->GetCursorNotesScript();
    if (!alive.lock() || notes.isNull()) co_return;
    auto records = CursorNotes::TryReadCursorKeys(notes, "expected keys");
    if (!records) co_return;
    std::vector<int> keys;
    for (const PracticeNoteRecord& record : *records) {
        if (!IsKey(record.Key)) continue;
        keys.push_back(record.Key);
        scene_->KeyDown(record.Key, record.Staff);
    }
    expected_ = std::move(keys);
}

} // namespace Clavern
