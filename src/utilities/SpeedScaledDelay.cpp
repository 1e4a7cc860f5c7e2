/*
 * Divides each requested wait by the speed, checks the result before it becomes an int, and blocks
 * on the injected clock.
 */
#include "utilities/SpeedScaledDelay.h"

#include <chrono>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace Clavern {

SpeedScaledDelay::SpeedScaledDelay(std::shared_ptr<IClock> clock) : clock_(std::move(clock)) {
    if (!clock_) throw std::invalid_argument("SpeedScaledDelay: clock is null");
}

int SpeedScaledDelay::ScaledMilliseconds(int ms) const {
    // Example: 100 ms at speed 3 gives 33.33, truncated to 33; at speed 0 the factor is infinite
    // and the check throws.
    const double scaled = double(ms) * (1.0 / speed_);
    // Converting a non-finite or out-of-range double to int is undefined.
    if (!std::isfinite(scaled) || scaled < 0.0 ||
        scaled >= double(std::numeric_limits<int>::max()) + 1.0)
        throw std::out_of_range("SpeedScaledDelay: the wait of " + std::to_string(ms) +
                                " ms at speed " + std::to_string(speed_) + " is not a valid duration");
    return int(scaled);
}

void SpeedScaledDelay::Wait(int ms) {
    const int scaled = ScaledMilliseconds(ms);
    // A wait that scales below one millisecond, such as 1 ms at speed 4, returns without touching
    // the clock.
    if (scaled == 0) return;
    WaitToken token;
    clock_->WaitFor(std::chrono::milliseconds(scaled), token);
}

} // namespace Clavern
