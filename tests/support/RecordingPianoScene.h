/*
 * Appends every IPianoScene call as text to a single list guarded by a mutex, so calls from
 * another thread and reads from the test thread do not race. A test reads a copy with Calls and
 * starts afresh with ClearCalls. Entries spell out the call with its integer arguments in decimal,
 * such as KeyDown(53,1) for key 53 in group 1.
 */
#pragma once
// A piano scene that writes down every call, for tests of its callers.

#include "models/IPianoScene.h"

#include <mutex>
#include <string>
#include <vector>

namespace Clavern::Testing {

class RecordingPianoScene : public IPianoScene {
public:
    // Returns a copy taken under the lock, so the caller can search it while other threads keep
    // adding.
    std::vector<std::string> Calls() const {
        std::lock_guard lock(mutex_);
        return calls_;
    }
    void ClearCalls() {
        std::lock_guard lock(mutex_);
        calls_.clear();
    }

    void Start() override { Add("Start"); }
    void SetView(int view, int ms) override { Add("SetView(" + N(view) + "," + N(ms) + ")"); }
    void KeyDown(int key, int group) override { Add("KeyDown(" + N(key) + "," + N(group) + ")"); }
    void PressKey(int key) override { Add("PressKey(" + N(key) + ")"); }
    void KeyUp(int key) override { Add("KeyUp(" + N(key) + ")"); }
    void SetKeyMark(int key, int mark) override { Add("SetKeyMark(" + N(key) + "," + N(mark) + ")"); }
    void ClearKeyMark(int key) override { Add("ClearKeyMark(" + N(key) + ")"); }
    void ReleaseAllKeys() override { Add("ReleaseAllKeys"); }
    void ClearAllMarks() override { Add("ClearAllMarks"); }
    // Byte values pass through N's int parameter, so they print as numbers, 64 as "64", rather
    // than as characters.
    void SetSustain(std::uint8_t v) override { Add("SetSustain(" + N(v) + ")"); }
    void SetSostenuto(std::uint8_t v) override { Add("SetSostenuto(" + N(v) + ")"); }
    void SetSoft(std::uint8_t v) override { Add("SetSoft(" + N(v) + ")"); }
    // Booleans print as true or false.
    void SustainDown(bool pressed) override { Add(std::string("SustainDown(") + (pressed ? "true" : "false") + ")"); }
    void LockView(bool locked) override { Add(std::string("LockView(") + (locked ? "true" : "false") + ")"); }
    void ViewOption(int value) override { Add("ViewOption(" + N(value) + ")"); }
    void ViewCommand() override { Add("ViewCommand"); }
    void StartSong() override { Add("StartSong"); }
    void ApplySceneStyle0() override { Add("ApplySceneStyle0"); }
    void ApplySceneStyle1() override { Add("ApplySceneStyle1"); }
    void ApplySceneStyle2() override { Add("ApplySceneStyle2"); }

private:
    static std::string N(int v) { return std::to_string(v); }
    void Add(std::string call) {
        std::lock_guard lock(mutex_);
        calls_.push_back(std::move(call));
    }
    // Mutable so that the const Calls can lock it.
    mutable std::mutex mutex_;
    std::vector<std::string> calls_;
};

} // namespace Clavern::Testing
