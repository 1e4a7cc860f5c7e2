#pragma once
// Time of the game loop: the elapsed time of the frame being updated or
// drawn and the total since the game started, in seconds.

#include <chrono>

namespace Clavern::Scene {

using TimeSpan = std::chrono::duration<double>;

struct GameTime {
    TimeSpan ElapsedGameTime{0};
    TimeSpan TotalGameTime{0};
    bool IsRunningSlowly = false;

    double ElapsedSeconds() const { return ElapsedGameTime.count(); }
    double ElapsedMilliseconds() const { return ElapsedGameTime.count() * 1000.0; }
    double TotalSeconds() const { return TotalGameTime.count(); }
};

} // namespace Clavern::Scene
