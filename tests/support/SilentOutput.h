#pragma once
// A sound output that takes every call and plays nothing; fakes that watch a
// few calls derive from it and override those.

#include "models/IMidiOutput.h"

namespace Clavern::Testing {

class SilentOutput : public IMidiOutput {
public:
    void NoteOn(std::uint8_t, std::uint8_t, std::uint8_t) override {}
    void NoteOff(std::uint8_t, std::uint8_t) override {}
    void ControlChange(std::uint8_t, std::uint8_t, std::uint8_t) override {}
    void Sustain(std::uint8_t) override {}
    void Sostenuto(std::uint8_t) override {}
    void Soft(std::uint8_t) override {}
    void SustainOn(bool) override {}
    void SostenutoOn(bool) override {}
    void SoftOn(bool) override {}
    void AllSoundOff() override {}
    void ResetAllControllers() override {}
    int ReverbLevel() const override { return 0; }
    void SetReverbLevel(int) override {}
    void ApplyReverb() override {}
};

} // namespace Clavern::Testing
