#pragma once

#include "models/MidiEvent.h"

#include <cstdint>

namespace Clavern {

// One message of a song, with the time at which it is due.
struct TimedMidiMessage {
    // No unique address: the fields below fill the padding at the end of the
    // event, which makes a message 32 bytes instead of 40.
    [[no_unique_address]] MidiEvent Event;
    std::int32_t DeltaTime = 0; // delta ticks as read from the file; kept, not used
    std::int32_t TimeMs = 0;    // milliseconds from the start of the song
    std::uint8_t Group = 0;     // index of the message's track, clamped to a byte

    TimedMidiMessage() = default;
    TimedMidiMessage(std::int32_t deltaTime, MidiEvent event, std::uint8_t group, std::int32_t timeMs)
        : Event(std::move(event)), DeltaTime(deltaTime), TimeMs(timeMs), Group(group) {}
};
static_assert(sizeof(TimedMidiMessage) <= 32, "a song holds millions of messages");

} // namespace Clavern
