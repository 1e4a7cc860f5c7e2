/*
 * Checks how a keyframe track turns an absolute time into applied values. It uses a recording
 * track that stores each value the track applies instead of writing it to an object. Each test
 * feeds Update a sequence of times and compares the returned busy flag and the values written by
 * that call. The cases cover out-of-order and duplicate keyframes, per-segment easing, resets
 * after the end, and the single-keyframe and empty edges.
 */
#include "TrackFixtures.h"

#include <gtest/gtest.h>

using namespace Clavern::Tweening;
using Clavern::Tweening::Testing::RecordingTrack;

namespace {

class KeyframeTrackTest : public ::testing::Test {
protected:
    // Two linear keyframes, 10 at 100 and 30 at 300. The expected 5 at time 50 shows that the
    // first segment runs from a start value of 0 at time 0.
    KeyframeTrackTest() { track.Add(100.0f, 10.0f, &TweenEasing::Linear).Add(300.0f, 30.0f, &TweenEasing::Linear); }
    RecordingTrack track;
};

TEST_F(KeyframeTrackTest, InterpolatesFromTheStartValueAndBetweenKeyframes) {
    // Times are absolute, not deltas. At 200 the second segment runs from 10 at 100 to 30 at 300,
    // and halfway gives 20.
    struct Step { float time; bool busy; std::vector<float> written; };
    const Step steps[] = {
        {50.0f, true, {5.0f}},
        {100.0f, true, {10.0f}},   // a keyframe's own time counts as passed
        {200.0f, true, {20.0f}},
        {300.0f, false, {30.0f}},  // the last value, written once
        {350.0f, false, {}},
        {200.0f, true, {20.0f}},   // earlier again: interpolated values come back
        {300.0f, false, {}},       // but the exact last value never again
    };
    for (const auto& step : steps) {
        // Cleared before each step, so each comparison sees only the values applied by that one
        // Update.
        track.Written.clear();
        EXPECT_EQ(track.Update(step.time), step.busy) << step.time;
        EXPECT_EQ(track.Written, step.written) << step.time;
    }
    // After rewinding to 200 and returning to 300, the track still reports done.
    EXPECT_TRUE(track.IsDone);
}

// Reaching 300 sets IsDone, and Reset leaves it set, so a later Update past the last keyframe
// applies nothing.
TEST_F(KeyframeTrackTest, ResetKeepsTheDoneFlag) {
    track.Update(300.0f);
    track.Reset();
    EXPECT_TRUE(track.IsDone);
    track.Written.clear();
    track.Update(400.0f);
    EXPECT_TRUE(track.Written.empty());
}

TEST(KeyframeTrack, KeepsKeyframesSortedAndStable) {
    RecordingTrack track;
    // Keyframes added out of order end up sorted by time. The two at 100 keep their insertion
    // order, so 10 precedes 40.
    track.Add(300.0f, 30.0f).Add(100.0f, 10.0f).Add(100.0f, 40.0f);
    ASSERT_EQ(track.Keyframes.size(), 3u);
    EXPECT_EQ(track.Keyframes[0].Value, 10.0f);
    EXPECT_EQ(track.Keyframes[1].Value, 40.0f);
    EXPECT_EQ(track.Keyframes[2].Value, 30.0f);

    // The segment between the two keyframes at 100 is never used.
    track.Update(99.0f);
    // At 99 the first segment, from 0 to 10 at 100, gives 9.9. At 100 the later duplicate's 40 is
    // written, so the zero-length segment never interpolates.
    EXPECT_NEAR(track.Written.back(), 9.9f, 1e-5f);
    track.Update(100.0f);
    EXPECT_EQ(track.Written.back(), 40.0f);
}

// The second segment uses Quadratic::In from its end keyframe. At 150, t = 0.5 eases to 0.25, and
// 10 + 10·0.25 = 12.5. The linear first segment gives 5 at 50.
TEST(KeyframeTrack, EasingOfTheSegmentIsTheOneOfItsEndKeyframe) {
    RecordingTrack track;
    track.Add(100.0f, 10.0f, &TweenEasing::Linear).Add(200.0f, 20.0f, &TweenEasing::Quadratic::In);
    track.Update(50.0f);
    track.Update(150.0f);
    EXPECT_EQ(track.Written, (std::vector<float>{5.0f, 12.5f}));
}

// A keyframe at time 0 counts as passed at time 0, so the first Update writes 7 and reports the
// track as no longer busy.
TEST(KeyframeTrack, SingleKeyframeAtZeroFinishesAtOnce) {
    RecordingTrack track;
    track.Add(0.0f, 7.0f);
    EXPECT_FALSE(track.Update(0.0f));
    EXPECT_EQ(track.Written, std::vector<float>{7.0f});
}

// An empty track reports not busy and applies nothing.
TEST(KeyframeTrack, WithoutKeyframesWritesNothing) {
    RecordingTrack track;
    EXPECT_FALSE(track.Update(10.0f));
    EXPECT_TRUE(track.Written.empty());
}

} // namespace
