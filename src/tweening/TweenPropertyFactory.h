#pragma once
// The ready-made interpolations of the value types the scene animates.

#include "tweening/KeyframeTrack.h"

namespace Clavern::Tweening {

struct TweenPropertyFactory {
    // a + (b - a) * t without clamping t.
    static float LerpFloat(const float& a, const float& b, float t) { return a + (b - a) * t; }

    static inline const LerpFunction<float> FloatLerp = &LerpFloat;
};

} // namespace Clavern::Tweening
