#pragma once

#include "models/MidiEvent.h"

#include <cstdint>

namespace Clavern {

// One message of a song, with the time at which it is due.
struct TimedMidiMessage {
    std::int32_t DeltaTime = 0; // delta ticks as read from the file; kept, not used
    MidiEvent Event;
    std::uint8_t Group = 0;     // index of the message's track, clamped to a byte
    std::int32_t TimeMs = 0;    // milliseconds from the start of the song

    TimedMidiMessage() = default;
    TimedMidiMessage(std::int32_t deltaTime, MidiEvent event, std::uint8_t group, std::int32_t timeMs)
        : DeltaTime(deltaTime), Event(std::move(event)), Group(group), TimeMs(timeMs) {}
};

} // namespace Clavern
