#pragma once
// The MIDI keyboard in practice: every message is recorded and sounds at
// once on the MIDI thread; the keys then go to one serial strand on the GUI
// thread, which shows them on the scene, keeps the held keys and checks them
// against the keys the score cursor expects, one check at a time, so a chord
// moves the cursor once. Only channel 1 takes part; keys off the keyboard
// (below A0, above C8) still sound and are recorded but are neither shown nor
// checked.

#include "models/IKeyboardRecorder.h"
#include "models/IMidiOutput.h"
#include "models/IPianoScene.h"
#include "models/MidiEvent.h"
#include "practice/CursorNotes.h"
#include "practice/ScoreScriptBridge.h"
#include "utilities/Async.h"
#include "utilities/Event.h"

#include <memory>
#include <optional>
#include <vector>

namespace Clavern {

class PracticeKeyboard {
public:
    PracticeKeyboard(std::shared_ptr<IPianoScene> scene, std::shared_ptr<IMidiOutput> output,
                     std::shared_ptr<IKeyboardRecorder> recorder, std::shared_ptr<ScoreScriptBridge> bridge);
    ~PracticeKeyboard();
    PracticeKeyboard(const PracticeKeyboard&) = delete;
    PracticeKeyboard& operator=(const PracticeKeyboard&) = delete;

    // From the MIDI thread (or any thread).
    void OnMidiMessage(const MidiEvent& event);

    // GUI thread only from here on.
    const std::vector<int>& PressedKeys() const { return pressed_; }
    const std::optional<std::vector<int>>& ExpectedKeys() const { return expected_; }
    void SetExpectedKeys(std::optional<std::vector<int>> keys) { expected_ = std::move(keys); }
    void SetNameStyle(int style) { nameStyle_ = style; }

    // A key event on the strand: scene, held keys, then a check.
    void KeyPressed(int key);
    void KeyReleased(int key);
    // Starts a check, or asks the running one to check again when it ends.
    void RequestCheck();
    bool IsChecking() const { return checking_; }

    // Reads the cursor's keys from the page and shows them on the scene.
    Task<> RefreshExpectedKeysAsync();

    // The note names at the cursor after it moved on (empty at the end).
    Event<const ScoreNoteNames&> NoteNamesChanged;
    // Raised just before the page is asked to move its cursor on.
    Event<> CursorMoveRequested;

private:
    Task<> RunChecksAsync();
    Task<> CheckPracticeStepAsync();

    std::shared_ptr<IPianoScene> scene_;
    std::shared_ptr<IMidiOutput> output_;
    std::shared_ptr<IKeyboardRecorder> recorder_;
    std::shared_ptr<ScoreScriptBridge> bridge_;
    std::vector<int> pressed_;
    std::optional<std::vector<int>> expected_;
    int nameStyle_ = 0;
    bool checking_ = false;
    bool recheck_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace Clavern
