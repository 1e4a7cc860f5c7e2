#pragma once
// Pulls a value towards the nearest point of an integer grid: within `width`
// of a grid point the value is eased exponentially towards it.

#include <functional>
#include <vector>

namespace Clavern {

class SnapEasing {
public:
    static const std::function<double(double)> ExpoIn;
    static const std::function<double(double)> ExpoOut;

    // Throws std::domain_error for step 0 and for a value whose grid cell
    // is not a 32-bit integer (NaN, infinite or too large).
    static double Snap(double value, int step, double width);

    static double ExpoInOut(double t);

    // The mean of the values, NaN for none. Throws std::invalid_argument for
    // a null collection; the first argument is ignored.
    static float AggregateOrNaN(const void* ignored, const std::vector<float>* values);
};

} // namespace Clavern
