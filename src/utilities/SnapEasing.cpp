/*
 * Snap finds the grid points on either side of the value and takes the nearer one; within width of
 * that point it eases the value with the exponential curves, and it returns any other value
 * unchanged.
 */
#include "utilities/SnapEasing.h"

#include "utilities/MathHelpers.h"

#include <cmath>
#include <limits>
#include <stdexcept>

namespace Clavern {

namespace {
// Each curve is pinned at the end it would only approach: ExpoIn(0) is 0 and ExpoOut(1) is 1.
double ExpoInCurve(double t) { return t == 0.0 ? t : std::pow(2.0, 10.0 * (t - 1.0)); }
double ExpoOutCurve(double t) { return t == 1.0 ? t : 1.0 - std::pow(2.0, -10.0 * t); }
} // namespace

const std::function<double(double)> SnapEasing::ExpoIn = ExpoInCurve;
const std::function<double(double)> SnapEasing::ExpoOut = ExpoOutCurve;

double SnapEasing::ExpoInOut(double t) {
    if (t == 0.0 || t == 1.0) return t;
    // Example: t 0.25 gives 0.5 · 2^-5 = 0.015625.
    if (t < 0.5) return 0.5 * std::pow(2.0, 20.0 * t - 10.0);
    return -0.5 * std::pow(2.0, -20.0 * t + 10.0) + 1.0;
}

double SnapEasing::Snap(double value, int step, double width) {
    if (step == 0) throw std::domain_error("Snap: step is 0");
    const double cell = std::trunc(value / step);
    // k and k + 1 times step must be 32-bit integers.
    const double limit = double(std::numeric_limits<int>::max());
    // The products are checked as doubles before the conversion, since k * step or (k + 1) * step
    // outside int would overflow.
    if (!std::isfinite(cell) || std::fabs((cell + 1.0) * step) > limit || std::fabs(cell * step) > limit)
        throw std::domain_error("Snap: value is outside the integer grid");
    const int k = int(cell);
    const int lower = k * step;
    const int upper = (k + 1) * step;
    const double dLower = MathHelpers::Distance(value, double(lower));
    const double dUpper = MathHelpers::Distance(value, double(upper));
    if (dUpper < dLower) {
        // Example: value 9.5, step 10, width 1 gives dUpper 0.5 and t 0.5; ExpoOut gives 0.96875,
        // so the result is 9.96875. A value exactly on the point comes back unchanged.
        if (dUpper <= 0.0 || dUpper > width) return value;
        const double t = (value - (upper - width)) / width;
        return (upper - width) + ExpoOut(t) * width;
    }
    if (dLower <= 0.0 || dLower > width) return value;
    const double t = (value - lower) / width;
    // Example: 10.3 with step 10 and width 1 gives t 0.3; ExpoIn gives 2^-7, so the result is
    // about 10.0078.
    return lower + ExpoIn(t) * width;
}

float SnapEasing::AggregateOrNaN(const void*, const std::vector<float>* values) {
    if (!values) throw std::invalid_argument("values: is null");
    if (values->empty()) return std::numeric_limits<float>::quiet_NaN();
    double sum = 0.0;
    // The sum is kept in double, so adding many floats loses less precision.
    for (float v : *values) sum += v;
    return float(sum / double(values->size()));
}

} // namespace Clavern
