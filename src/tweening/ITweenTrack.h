#pragma once

namespace Clavern::Tweening {

// What a timeline drives: one update per frame with the time since the start
// of the timeline's current pass, and a reset when the timeline restarts.
class ITweenTrack {
public:
    virtual ~ITweenTrack() = default;
    // False once the track has nothing left to do at this time.
    virtual bool Update(float elapsedMilliseconds) = 0;
    virtual void Reset() = 0;
};

} // namespace Clavern::Tweening
