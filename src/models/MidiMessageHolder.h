#pragma once

#include "models/TimedMidiMessage.h"

#include <cstdint>

namespace Clavern {

// Carries one message as the MIDI file player delivers it.
class MidiMessageHolder {
public:
    MidiMessageHolder(std::int32_t deltaTime, MidiEvent event, std::uint8_t group)
        : deltaTime_(deltaTime), event_(std::move(event)), group_(group) {}
    std::int32_t DeltaTime() const { return deltaTime_; }
    const MidiEvent& Event() const { return event_; }
    std::uint8_t Group() const { return group_; }

private:
    std::int32_t deltaTime_;
    MidiEvent event_;
    std::uint8_t group_;
};

} // namespace Clavern
