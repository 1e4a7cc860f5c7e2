#pragma once

#include <array>
#include <cstdint>

namespace Clavern {

// One note of a song.
struct NoteEvent {
    std::int32_t StartMs = 0;
    std::uint8_t Note = 0;
    std::uint8_t Velocity = 0;
    std::uint8_t Channel = 0;
    std::int16_t DurationMs = 0;
    std::uint8_t Group = 0;
    std::array<std::int32_t, 4> Reserved{};

    // 88-key index: A0 (note 21) is 0.
    int KeyIndex() const { return int(Note) - 21; }
    // Throws std::out_of_range when the note is not on the 88-key keyboard.
    bool IsBlackKey() const;

    // Clamps a duration in milliseconds to the 16-bit field (no wrap-around).
    static std::int16_t ClampDuration(std::int64_t ms) {
        if (ms > 32767) return 32767;
        if (ms < 0) return 0;
        return std::int16_t(ms);
    }

    friend bool operator==(const NoteEvent&, const NoteEvent&) = default;
};

} // namespace Clavern
