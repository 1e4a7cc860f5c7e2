#pragma once
// One region of an SFZ instrument definition: the sample that plays a key
// range, with its root key, volume, tuning and loop points.

#include <QString>

#include <cstddef>
#include <cstdint>

namespace Clavern {

struct SfzRegion {
    std::int32_t PitchKeyCenter = 0;
    std::int32_t LoKey = 0; // 0 counts as unset
    std::int32_t HiKey = 0; // 0 counts as unset
    QString Sample;         // as written after the equals sign
    float Volume = 0.0f;    // decibels
    std::int32_t Tune = 0;  // cents
    std::int32_t LoopStart = 0;
    std::int32_t LoopEnd = 0;

    friend bool operator==(const SfzRegion& a, const SfzRegion& b) {
        return a.PitchKeyCenter == b.PitchKeyCenter && a.LoKey == b.LoKey && a.HiKey == b.HiKey &&
               a.Sample == b.Sample && a.Sample.isNull() == b.Sample.isNull() &&
               a.Volume == b.Volume && a.Tune == b.Tune && a.LoopStart == b.LoopStart &&
               a.LoopEnd == b.LoopEnd;
    }

    // Hash of the sample name followed by the decimal fields.
    std::size_t Hash() const;
    // "<sample> (keys <lo> to <hi>)"
    QString ToString() const;
};

} // namespace Clavern

template <>
struct std::hash<Clavern::SfzRegion> {
    std::size_t operator()(const Clavern::SfzRegion& r) const noexcept { return r.Hash(); }
};
