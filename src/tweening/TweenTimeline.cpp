/*
 * Advances the timeline's shared elapsed clock and drives its tracks with it, while SetState
 * raises StateChanged only when the state really changes. An open-ended timeline ends when every
 * track's Update returns false. A fixed one ends or wraps once Elapsed reaches Duration.
 */
#include "tweening/TweenTimeline.h"

namespace Clavern::Tweening {

TweenTimeline::TweenTimeline() : TweenTimeline(0.0f) { RunUntilTracksDone = true; }

TweenTimeline::TweenTimeline(float durationMilliseconds) : Duration(durationMilliseconds) {
    SetState(TimelineState::Playing);
}

void TweenTimeline::SetState(TimelineState value) {
    if (value == state_) return;
    state_ = value;
    StateChanged.Raise(*this);
}

void TweenTimeline::Stop() {
    Elapsed = 0.0f;
    SetState(TimelineState::Stopped);
    ResetTracks();
}

void TweenTimeline::Restart() {
    Elapsed = 0.0f;
    SetState(TimelineState::Playing);
    ResetTracks();
}

void TweenTimeline::ResetTracks() {
    for (std::size_t i = Tracks.size(); i-- > 0;) Tracks[i]->Reset();
}

void TweenTimeline::Update(float delta) {
    // Neither kind of timeline advances while it is not playing.
    if (state_ != TimelineState::Playing) return;
    Elapsed += delta;
    if (RunUntilTracksDone) {
        std::size_t done = 0;
        for (std::size_t i = 0; i < Tracks.size(); ++i)
            if (!Tracks[i]->Update(Elapsed)) ++done;
        // With no tracks, done equals 0, so the timeline stops (or starts over when looping) on
        // its first update.
        if (done == Tracks.size()) {
            Elapsed = 0.0f;
            if (!Loop) SetState(TimelineState::Stopped);
        }
        return;
    }
    if (Elapsed >= Duration) {
        if (Loop) {
            // Looping keeps the overshoot: with Duration 1000 and Elapsed 1250 the next pass
            // starts at 250.
            Elapsed -= Duration;
            ResetTracks();
        } else {
            Stop();
        }
    }
    // After Stop, the tracks are not updated this frame.
    if (state_ == TimelineState::Playing) {
        for (std::size_t i = 0; i < Tracks.size(); ++i) Tracks[i]->Update(Elapsed);
    }
}

} // namespace Clavern::Tweening
