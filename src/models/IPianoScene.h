#pragma once
// The 3D piano scene's command interface. Every member may be called from any
// thread (GUI, song player worker, MIDI input); keys are indexes 0..87.
//
// The pedal value (SetSustain with a byte 0..127) and the pedal switch
// (SustainDown, or SetSustain with a bool) are told apart by the argument's
// exact type: no implicit conversion turns one into the other. A bool passed
// to SetSostenuto or SetSoft does not compile.

#include <concepts>
#include <cstdint>

namespace Clavern {

class IPianoScene {
public:
    virtual ~IPianoScene() = default;

    virtual void Start() = 0;
    // Moves the camera to the numbered view (0..15) over durationMs.
    virtual void SetView(int view, int durationMs) = 0;
    virtual void KeyDown(int key, int group) = 0;
    // A key held on a MIDI keyboard (pressed without a group).
    virtual void PressKey(int key) = 0;
    virtual void KeyUp(int key) = 0;
    virtual void SetKeyMark(int key, int mark) = 0;
    virtual void ClearKeyMark(int key) = 0;
    virtual void ReleaseAllKeys() = 0;
    virtual void ClearAllMarks() = 0;
    virtual void SetSustain(std::uint8_t value) = 0;
    virtual void SetSostenuto(std::uint8_t value) = 0;
    virtual void SetSoft(std::uint8_t value) = 0;
    virtual void SustainDown(bool pressed) = 0;
    virtual void LockView(bool locked) = 0;
    virtual void ViewOption(int value) = 0;
    virtual void ViewCommand() = 0;

    // The camera sequence for a song that starts from its beginning.
    virtual void StartSong() = 0;
    virtual void ApplySceneStyle0() = 0;
    virtual void ApplySceneStyle1() = 0;
    virtual void ApplySceneStyle2() = 0;

    // SetSustain with a real bool is the pedal switch (SustainDown); only a
    // bool selects it, so a byte value never turns into a switch or back.
    template <typename T>
        requires std::same_as<T, bool>
    void SetSustain(T pressed) {
        SustainDown(pressed);
    }
    template <typename T>
        requires std::same_as<T, bool>
    void SetSostenuto(T) = delete;
    template <typename T>
        requires std::same_as<T, bool>
    void SetSoft(T) = delete;

    // Names used by the view models and the score practice, mapped onto the
    // members above.
    void SetSceneOption(bool on) {
        if (!on) ViewOption(0);
    }
    void SetPlaybackActive(bool active) { LockView(active); }
    void PrepareForPractice() { ViewCommand(); }
    void ClearMarks() { ClearAllMarks(); }
    void ClearKeys() { ReleaseAllKeys(); }
    void MarkKey(int key, int staff) { SetKeyMark(key, staff); }
    void ReleaseKey(int key) {
        ClearKeyMark(key);
        KeyUp(key);
    }
    void SetSustainPedal(std::uint8_t value) { SetSustain(value); }
    void SetSostenutoPedal(std::uint8_t value) { SetSostenuto(value); }
    void SetSoftPedal(std::uint8_t value) { SetSoft(value); }
};

} // namespace Clavern
