#include "tweening/TweenPropertyFactory.h"

#include <climits>
#include <cstdint>

namespace Clavern::Tweening {

namespace {

int LerpComponent(int a, int b, float t) {
    // The difference wraps like 32-bit integer arithmetic instead of overflowing.
    const auto d = static_cast<std::int32_t>(static_cast<std::uint32_t>(b) - static_cast<std::uint32_t>(a));
    const float r = static_cast<float>(a) + static_cast<float>(d) * t;
    // Truncates toward zero; far extrapolation saturates instead of leaving
    // the integer range.
    if (!(r > -2147483648.0f)) return r != r ? 0 : INT32_MIN;
    if (r >= 2147483648.0f) return INT32_MAX;
    return static_cast<int>(r);
}

} // namespace

Rectangle TweenPropertyFactory::LerpRectangle(const Rectangle& a, const Rectangle& b, float t) {
    return {LerpComponent(a.X, b.X, t), LerpComponent(a.Y, b.Y, t), LerpComponent(a.Width, b.Width, t),
            LerpComponent(a.Height, b.Height, t)};
}

} // namespace Clavern::Tweening
