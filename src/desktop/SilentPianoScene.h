#pragma once
// The piano scene used while no 3D scene is registered: it takes every call
// and does nothing, so the view models and the page run without one.

#include "models/IPianoScene.h"

namespace Clavern::Desktop {

class SilentPianoScene final : public IPianoScene {
public:
    void Start() override {}
    void SetView(int, int) override {}
    void KeyDown(int, int) override {}
    void PressKey(int) override {}
    void KeyUp(int) override {}
    void SetKeyMark(int, int) override {}
    void ClearKeyMark(int) override {}
    void ReleaseAllKeys() override {}
    void ClearAllMarks() override {}
    void SetSustain(std::uint8_t) override {}
    void SetSostenuto(std::uint8_t) override {}
    void SetSoft(std::uint8_t) override {}
    void SustainDown(bool) override {}
    void LockView(bool) override {}
    void ViewOption(int) override {}
    void ViewCommand() override {}
    void StartSong() override {}
    void ApplySceneStyle0() override {}
    void ApplySceneStyle1() override {}
    void ApplySceneStyle2() override {}
};

} // namespace Clavern::Desktop
