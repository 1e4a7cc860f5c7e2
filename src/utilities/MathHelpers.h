#pragma once
// Small numeric helpers: interpolation, remapping, clamping, a cubic Hermite
// curve and the key-index arithmetic of the 88-key keyboard (0 = A0).

#include <cstdint>

namespace Clavern {

class MathHelpers {
public:
    static float Lerp(float a, float b, float t) { return a + (b - a) * t; }
    static double Lerp(double a, double b, double t) { return a + (b - a) * t; }

    static double Remap(double v, double inMin, double inMax, double outMin, double outMax) {
        return (v - inMin) / (inMax - inMin) * (outMax - outMin) + outMin;
    }
    static float Remap(float v, float inMin, float inMax, float outMin, float outMax) {
        return (v - inMin) / (inMax - inMin) * (outMax - outMin) + outMin;
    }

    static float SmoothStep(float a, float b, float t) {
        return Hermite(a, 0.0f, b, 0.0f, Clamp(t, 0.0f, 1.0f));
    }
    // Cubic Hermite curve; exact at amount 0 and 1.
    static float Hermite(float value1, float tangent1, float value2, float tangent2, float amount);

    // Limits to max first, then to min, so min wins when min > max.
    static float Clamp(float value, float min, float max) {
        float v = value > max ? max : value;
        return min > v ? min : v;
    }
    static double Clamp(double value, double min, double max) {
        double v = value > max ? max : value;
        return min > v ? min : v;
    }

    static float Distance(float a, float b) { return a > b ? a - b : b - a; }
    static double Distance(double a, double b) { return a > b ? a - b : b - a; }

    // value - (value rem step); the remainder keeps the sign of value, so a
    // negative value moves towards zero. Throws std::domain_error for step 0
    // and std::overflow_error for INT64_MIN with step -1.
    static std::int64_t TruncateToMultiple(std::int64_t value, std::int32_t step);

    static std::int32_t Octave(std::uint32_t n) { return std::int32_t(n / 12u); }

    // Throws std::out_of_range for a key outside 0..87.
    static bool IsBlackKey(std::int32_t key);
};

} // namespace Clavern
