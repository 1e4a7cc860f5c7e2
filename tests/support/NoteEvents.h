#pragma once
// Notes for tests, written as start, key, length and group.

#include "models/NoteEvent.h"

#include <cstdint>

namespace Clavern::Testing {

inline NoteEvent Note(int startMs, int note, int durationMs, int group = 0) {
    NoteEvent n;
    n.StartMs = startMs;
    n.Note = std::uint8_t(note);
    n.DurationMs = std::int16_t(durationMs);
    n.Group = std::uint8_t(group);
    return n;
}

} // namespace Clavern::Testing
