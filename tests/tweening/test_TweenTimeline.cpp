/*
 * Tests how a timeline drives its tracks and when it stops, loops or reports state changes.
 * Journal tracks log each update, with the total elapsed time, and each reset into a shared list.
 * A timeline with a duration counts elapsed time and stops or wraps once it passes it; one without
 * a duration stops when no track reports busy. StateChanged is raised once per actual change. The
 * tween manager's tests check that created timelines stay until ClearAll, that one-shot tweens are
 * dropped in the frame they stop, and that timelines created during an update run in the same
 * pass.
 */
#include "TrackFixtures.h"
#include "tweening/TweenManager.h"

#include <gtest/gtest.h>

using namespace Clavern::Tweening;
using Clavern::Tweening::Testing::JournalTrack;
using Journal = std::vector<std::string>;

namespace {

// journal is declared before timeline, so it is built first and destroyed last, outliving the
// tracks that hold a reference to it.
struct Fixed : ::testing::Test {
    Fixed() : timeline(1000.0f) {
        timeline.Tracks.push_back(std::make_unique<JournalTrack>("a", journal));
        timeline.Tracks.push_back(std::make_unique<JournalTrack>("b", journal));
        sub = timeline.StateChanged.Subscribe([this](TweenTimeline& t) { states.push_back(t.State()); });
    }
    Journal journal;
    TweenTimeline timeline;
    std::vector<TimelineState> states;
    Clavern::Subscription sub;
};

TEST_F(Fixed, StopsAtItsDurationWithoutUpdatingTheTracks) {
    timeline.Update(400.0f);
    timeline.Update(400.0f);
    // Tracks receive the total elapsed time, 400 and then 800, not the step.
    EXPECT_EQ(journal, (Journal{"a update 400", "b update 400", "a update 800", "b update 800"}));
    journal.clear();
    timeline.Update(400.0f);
    // 1200 passes the 1000 duration. No track is updated, tracks are reset last first, Elapsed
    // returns to 0 and one Stopped event is raised.
    EXPECT_EQ(journal, (Journal{"b reset", "a reset"}));
    EXPECT_EQ(timeline.Elapsed, 0.0f);
    EXPECT_EQ(states, std::vector<TimelineState>{TimelineState::Stopped});
}

TEST_F(Fixed, LoopWrapsOnceResetsLastFirstThenUpdates) {
    timeline.Loop = true;
    timeline.Update(400.0f);
    timeline.Update(400.0f);
    journal.clear();
    timeline.Update(400.0f);
    // Looping wraps 1200 to 200, resets the tracks, updates them at 200 and raises no state event.
    EXPECT_EQ(journal, (Journal{"b reset", "a reset", "a update 200", "b update 200"}));
    EXPECT_EQ(timeline.Elapsed, 200.0f);
    EXPECT_TRUE(states.empty());
}

TEST_F(Fixed, LoopLosesOneDurationPerFrameAfterALargeStep) {
    timeline.Loop = true;
    timeline.Update(2500.0f);
    // Only one duration is removed per update: 2500 becomes 1500, and the next update, even with
    // zero time, gives 500.
    EXPECT_EQ(timeline.Elapsed, 1500.0f);
    timeline.Update(0.0f);
    EXPECT_EQ(timeline.Elapsed, 500.0f);
}

// Two Pause calls raise one Paused event. A paused update leaves Elapsed at 100, and after Play
// the next update brings it to 200.
TEST_F(Fixed, StateChangesRaiseOnceAndPauseHoldsTheTime) {
    timeline.Update(100.0f);
    timeline.Pause();
    timeline.Pause();
    timeline.Update(100.0f);
    EXPECT_EQ(timeline.Elapsed, 100.0f);
    timeline.Play();
    timeline.Update(100.0f);
    EXPECT_EQ(timeline.Elapsed, 200.0f);
    timeline.Stop();
    journal.clear();
    timeline.Stop();  // no event, but the tracks are reset again
    EXPECT_EQ(journal, (Journal{"b reset", "a reset"}));
    timeline.Restart();
    EXPECT_EQ(states, (std::vector<TimelineState>{TimelineState::Paused, TimelineState::Playing,
                                                  TimelineState::Stopped, TimelineState::Playing}));
}

TEST(TweenTimeline, OpenEndedStopsWhenEveryTrackIsDone) {
    Journal journal;
    TweenTimeline timeline;
    EXPECT_TRUE(timeline.RunUntilTracksDone);
    auto a = std::make_unique<JournalTrack>("a", journal);
    auto* first = a.get();
    timeline.Tracks.push_back(std::move(a));
    timeline.Tracks.push_back(std::make_unique<JournalTrack>("b", journal, false));
    timeline.Update(50.0f);
    EXPECT_EQ(timeline.State(), TimelineState::Playing);
    // a is made idle. b was never busy, so after this no track is busy.
    first->busy_ = false;
    timeline.Update(50.0f);
    EXPECT_EQ(timeline.State(), TimelineState::Stopped);
    EXPECT_EQ(timeline.Elapsed, 0.0f);
    // Tracks are still updated in the frame that stops the timeline: b saw 100 before Elapsed
    // returned to 0.
    EXPECT_EQ(journal.back(), "b update 100");
}

TEST(TweenTimeline, OpenEndedWithoutTracks) {
    TweenTimeline once;
    // With no tracks nothing is busy, so an open-ended timeline stops on its first update.
    once.Update(16.0f);
    EXPECT_EQ(once.State(), TimelineState::Stopped);

    TweenTimeline looping;
    looping.Loop = true;
    looping.Update(16.0f);
    EXPECT_EQ(looping.State(), TimelineState::Playing);
    // A looping one stays Playing but starts each pass again from 0.
    EXPECT_EQ(looping.Elapsed, 0.0f);
}

TEST(TweenTimeline, OpenEndedLoopStartsANewPassWithoutReset) {
    Journal journal;
    TweenTimeline timeline;
    timeline.Loop = true;
    timeline.Tracks.push_back(std::make_unique<JournalTrack>("a", journal, false));
    timeline.Update(30.0f);
    timeline.Update(30.0f);
    // Both updates log 30: each pass restarts elapsed time, and no reset is logged.
    EXPECT_EQ(journal, (Journal{"a update 30", "a update 30"}));
}

TEST(TweenTimeline, PausedOpenEndedTimelineKeepsItsTime) {
    TweenTimeline timeline;
    Journal journal;
    timeline.Tracks.push_back(std::make_unique<JournalTrack>("a", journal));
    timeline.Update(10.0f);
    timeline.Pause();
    timeline.Update(10.0f);
    // The paused update does not advance the open-ended timeline either.
    EXPECT_EQ(timeline.Elapsed, 10.0f);
}

struct Target {
    float Value = 1.0f;
};

struct TweenManagerTest : ::testing::Test {
    TweenManagerTest() {
        // The registry is shared, so the fixture registers Target's field before each test.
        MemberRegistry::Default().Register(ClassMembers<Target>().Field("Value", &Target::Value));
    }
    TweenManager manager;
};

TEST_F(TweenManagerTest, OneShotIsDroppedInTheFrameItStops) {
    Target target;
    manager.Tween<float>(target, "Value", 3.0f, 200.0f, TweenPropertyFactory::FloatLerp);
    ASSERT_EQ(manager.OneShots.size(), 1u);
    // One-shot tweens advance only through UpdateFrame and the GameTime overload.
    manager.Update(500.0f);  // the millisecond form leaves one-shots alone
    EXPECT_EQ(target.Value, 1.0f);
    manager.UpdateFrame(100.0f);
    // Value starts at 1 and goes to 3 over 200. After 100 it is halfway, at 2.
    EXPECT_EQ(target.Value, 2.0f);
    EXPECT_EQ(manager.OneShots.size(), 1u);
    manager.UpdateFrame(100.0f);
    EXPECT_EQ(target.Value, 3.0f);
    // The one-shot is removed in the frame it reaches 3, and Finished is empty afterwards.
    EXPECT_TRUE(manager.OneShots.empty());
    EXPECT_TRUE(manager.Finished.empty());
}

TEST_F(TweenManagerTest, GameTimeUpdatesOneShotsInMilliseconds) {
    Target target;
    manager.Tween<float>(target, "Value", 3.0f, 200.0f, TweenPropertyFactory::FloatLerp);
    Clavern::Scene::GameTime frame;
    frame.ElapsedGameTime = Clavern::Scene::TimeSpan(0.1);
    manager.Update(frame);
    // The frame's elapsed game time reaches the tween as 100 of its 200, giving 2.
    EXPECT_FLOAT_EQ(target.Value, 2.0f);
}

TEST_F(TweenManagerTest, TweenOfAMissingMemberFailsAndRegistersNothing) {
    Target target;
    // Member names match exactly, so lowercase "value" is not found. The call throws and registers
    // no one-shot.
    EXPECT_THROW(manager.Tween<float>(target, "value", 3.0f, 200.0f, TweenPropertyFactory::FloatLerp),
                 std::invalid_argument);
    EXPECT_TRUE(manager.OneShots.empty());
}

TEST_F(TweenManagerTest, ManagedTimelinesStayUntilClearAll) {
    auto open = manager.Create();
    auto fixed = manager.Create(100.0f);
    EXPECT_TRUE(open->RunUntilTracksDone);
    EXPECT_FALSE(fixed->RunUntilTracksDone);
    EXPECT_EQ(fixed->Duration, 100.0f);
    manager.UpdateFrame(200.0f);
    // The open-ended timeline has no tracks and stops at once; the fixed one passes its 100 and
    // stops. Both stay in Timelines.
    EXPECT_EQ(open->State(), TimelineState::Stopped);
    EXPECT_EQ(fixed->State(), TimelineState::Stopped);
    EXPECT_EQ(manager.Timelines.size(), 2u);
    manager.Timelines.push_back(nullptr);  // empty entries are skipped
    manager.UpdateFrame(10.0f);
    manager.ClearAll();
    // ClearAll empties the list without changing the state of a timeline still held outside it.
    EXPECT_TRUE(manager.Timelines.empty());
    EXPECT_EQ(fixed->State(), TimelineState::Stopped);
}

TEST_F(TweenManagerTest, TimelinesCreatedDuringTheUpdateRunInTheSamePass) {
    Journal journal;
    auto first = manager.Create(1000.0f);
    std::shared_ptr<TweenTimeline> created;
    first->AddFloatCallback(0.0f, [&](float) {
        // The guard keeps later updates from creating more timelines.
        if (!created) {
            created = manager.Create(1000.0f);
            created->Tracks.push_back(std::make_unique<JournalTrack>("new", journal));
        }
    })->Add(500.0f, 1.0f);
    manager.UpdateFrame(10.0f);
    // The timeline created inside the first one's update was updated with the same 10 in that
    // frame.
    EXPECT_EQ(journal, Journal{"new update 10"});
}

} // namespace
