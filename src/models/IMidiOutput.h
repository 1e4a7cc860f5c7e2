#pragma once
// The sound output: notes, controllers, pedals and reverb. Called from the
// GUI thread, the song player's worker and the MIDI input thread at once.

#include <cstdint>

namespace Clavern {

class IMidiOutput {
public:
    virtual ~IMidiOutput() = default;

    virtual void NoteOn(std::uint8_t note, std::uint8_t velocity, std::uint8_t channel) = 0;
    virtual void NoteOff(std::uint8_t note, std::uint8_t channel) = 0;
    virtual void ControlChange(std::uint8_t controller, std::uint8_t value, std::uint8_t channel) = 0;

    // Controller 64, 66 or 67 with this value, on channel 0.
    virtual void Sustain(std::uint8_t value) = 0;
    virtual void Sostenuto(std::uint8_t value) = 0;
    virtual void Soft(std::uint8_t value) = 0;
    // Press or release a pedal.
    virtual void SustainOn(bool on) = 0;
    virtual void SostenutoOn(bool on) = 0;
    virtual void SoftOn(bool on) = 0;

    virtual void AllSoundOff() = 0;
    virtual void ResetAllControllers() = 0;

    // Reverb preset index 0..3.
    virtual int ReverbLevel() const = 0;
    virtual void SetReverbLevel(int level) = 0;
    virtual void ApplyReverb() = 0;
};

} // namespace Clavern
