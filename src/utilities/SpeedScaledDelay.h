#pragma once
// A blocking wait whose length is divided by a playback speed.

#include "utilities/Clock.h"

#include <memory>

namespace Clavern {

class SpeedScaledDelay {
public:
    // The clock is injectable so tests can run in virtual time.
    explicit SpeedScaledDelay(std::shared_ptr<IClock> clock = SystemClock::Shared());

    double Speed() const { return speed_; }
    void SetSpeed(double speed) { speed_ = speed; }

    // The scaled length in milliseconds: ms / Speed, truncated towards zero.
    // Throws std::out_of_range when it is negative or not a finite 32-bit
    // count (a speed of 0, a negative speed or NaN).
    int ScaledMilliseconds(int ms) const;

    // Blocks the calling thread for ScaledMilliseconds(ms).
    void Wait(int ms);

private:
    std::shared_ptr<IClock> clock_;
    double speed_ = 1.0;
};

} // namespace Clavern
