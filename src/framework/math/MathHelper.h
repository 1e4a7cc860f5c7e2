#pragma once
// Scalar helpers and constants of the scene's math. Angles are given in
// degrees by the scene and converted with pi / 180; the conversion runs in
// double precision and rounds once to float.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>

namespace Clavern::Scene {

namespace MathHelper {
inline constexpr double PiD = 3.14159265358979323846;
inline constexpr float Pi = float(PiD);
inline constexpr float TwoPi = float(PiD * 2);
inline constexpr float PiOver2 = float(PiD / 2);
inline constexpr float PiOver4 = float(PiD / 4);

inline float ToRadians(double degrees) { return float(degrees * (PiD / 180.0)); }
inline float ToDegrees(double radians) { return float(radians * (180.0 / PiD)); }
inline float Clamp(float value, float min, float max) { return value < min ? min : (value > max ? max : value); }
inline float Lerp(float a, float b, float amount) { return a + (b - a) * amount; }

// Bit hash of a float (0 and -0 hash alike, as they compare equal).
inline std::size_t HashFloat(float f) {
    if (f == 0.0f) f = 0.0f;
    std::uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    return std::hash<std::uint32_t>{}(bits);
}
inline std::size_t HashCombine(std::size_t seed, std::size_t h) {
    return seed ^ (h + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2));
}
} // namespace MathHelper

// Results of the containment tests of the bounding volumes.
enum class ContainmentType : int { Disjoint = 0, Contains = 1, Intersects = 2 };
// Where a volume lies relative to a plane (front = on the normal's side).
enum class PlaneIntersectionType : int { Front = 0, Back = 1, Intersecting = 2 };

} // namespace Clavern::Scene
