/*
 * Implements the helpers that are not inline: a Hermite curve evaluated in double, truncation to a
 * multiple with guards for the inputs where % is undefined, and a black-key test by the key's
 * place within its octave.
 */
#include "utilities/MathHelpers.h"

#include <array>
#include <limits>
#include <stdexcept>
#include <string>

namespace Clavern {

namespace {
// Remainders modulo 12 of the black keys, counted from A.
constexpr std::array<int, 5> blackKeys{1, 4, 6, 9, 11};
} // namespace

float MathHelpers::Hermite(float value1, float tangent1, float value2, float tangent2, float amount) {
    const double v1 = value1, v2 = value2, t1 = tangent1, t2 = tangent2, s = amount;
    // The endpoints are returned as given, so rounding never moves the result away from them.
    if (amount == 0.0f) return value1;
    if (amount == 1.0f) return value2;
    const double s2 = s * s, s3 = s2 * s;
    const double result = (2 * v1 - 2 * v2 + t2 + t1) * s3 + (3 * v2 - 3 * v1 - 2 * t1 - t2) * s2 +
                          t1 * s + v1;
    return float(result);
}

std::int64_t MathHelpers::TruncateToMultiple(std::int64_t value, std::int32_t step) {
    if (step == 0) throw std::domain_error("TruncateToMultiple: division by zero");
    if (step == -1 && value == std::numeric_limits<std::int64_t>::min())
        throw std::overflow_error("TruncateToMultiple: the remainder overflows");
    // Example: -17 with step 5 gives -17 - (-2) = -15; 17 with step -5 gives 17 - 2 = 15.
    return value - value % step;
}

bool MathHelpers::IsBlackKey(std::int32_t key) {
    if (key < 0 || key > 87)
        throw std::out_of_range("key: index " + std::to_string(key) + " is outside 0..87");
    // Example: key 1 gives 1, which is black; key 39 gives 3, which is white.
    const int rem = key % 12;
    for (int b : blackKeys)
        if (b == rem) return true;
    return false;
}

} // namespace Clavern
