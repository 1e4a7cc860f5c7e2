#pragma once
// A spelled note: natural letter (as a pitch class), accidental code and
// octave (middle C is octave 1). Also a plain record of the score model.

#include <cstdint>
#include <optional>

namespace Clavern {

struct NoteSpelling {
    std::optional<std::int32_t> Accidental; // 0 = sharp, 2 = none
    std::optional<std::int32_t> Step;       // pitch class of the written natural
    std::optional<std::int32_t> Octave;
    std::optional<std::int32_t> ExtraNumber;
    std::optional<double> ExtraValue;

    friend bool operator==(const NoteSpelling&, const NoteSpelling&) = default;
};

} // namespace Clavern
