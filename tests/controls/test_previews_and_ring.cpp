// Piano-roll previews and the ring visualizer: geometry tables and the
// guards of the ring.

#include "controls/PianoRollView.h"
#include "controls/RingVisualizer.h"
#include "support/NoteEvents.h"

#include <QImage>
#include <QPainter>
#include <QTimer>
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

using namespace Clavern;
using Clavern::Testing::Note;
using namespace Clavern::Controls;

TEST(PianoRollBars, HigherNotesAreDrawnHigherAroundTheTruncatedMeanPitch) {
    // Mean of 60 and 61 is 60.5, truncated to 60: note 60 just below the
    // middle line, note 61 one bar above it.
    const auto bars = PianoRoll::Bars({Note(0, 60, 1000), Note(0, 61, 1000), Note(10000, 48, 0, 1)}, 400, 100);
    ASSERT_EQ(bars.size(), 3u);
    // Mean of 60, 61, 48 is 56.33 -> 56.
    EXPECT_FLOAT_EQ(bars[0].Rect.Y, 50 - 4 * 5);
    EXPECT_FLOAT_EQ(bars[1].Rect.Y, 50 - 5 * 5);
    EXPECT_FLOAT_EQ(bars[2].Rect.Y, 50 + 8 * 5);
    EXPECT_LT(bars[1].Rect.Y, bars[0].Rect.Y);
    EXPECT_FLOAT_EQ(bars[0].Rect.Width, 45);
    EXPECT_FLOAT_EQ(bars[2].Rect.X, 450);    // time 0 of the song is the left edge
    EXPECT_FLOAT_EQ(bars[2].Rect.Width, 0);  // a note of no length
    EXPECT_FLOAT_EQ(bars[2].Rect.Height, 5);
    EXPECT_EQ(bars[2].Color, QColor(0, 122, 255));

    const auto pair = PianoRoll::Bars({Note(0, 60, 10), Note(0, 61, 10)}, 400, 100);
    EXPECT_FLOAT_EQ(pair[0].Rect.Y, 50);
    EXPECT_FLOAT_EQ(pair[1].Rect.Y, 45);
}

TEST(PianoRollBars, TheBudgetTakesTheEarliestNotesInStableOrder) {
    std::vector<NoteEvent> notes;
    for (int i = 0; i < 500; ++i) notes.push_back(Note(1000 * (499 - i), 21 + i % 80, 100));
    notes.push_back(Note(0, 100, 7));  // same start as the last above, listed after it
    const auto large = PianoRoll::Bars(notes, PianoRoll::LargeBudget, 100);
    const auto small = PianoRoll::Bars(notes, PianoRoll::SmallBudget, 100);
    ASSERT_EQ(large.size(), 400u);
    ASSERT_EQ(small.size(), 300u);
    EXPECT_FLOAT_EQ(large[0].Rect.X, 0);
    EXPECT_FLOAT_EQ(large[0].Rect.Width, 4.5f);          // the earlier-listed of the two at 0
    EXPECT_FLOAT_EQ(large[1].Rect.Width, 0.007f * 45);   // then the later one
    EXPECT_FLOAT_EQ(large[399].Rect.X, 398 * 45);
    EXPECT_TRUE(PianoRoll::Bars({}, 400, 100).empty());
    EXPECT_EQ(PianoRoll::Bars({Note(0, 60, 1)}, 400, 100).size(), 1u);
}

TEST(PianoRollView, AReboundRollLetsGoOfThePreviousSongAndNullChangesNothing) {
    SongFileItem first, second;
    PianoRollView cell;
    cell.SetSong(&first);
    cell.SetSong(&second);
    EXPECT_EQ(first.PropertyChanged.HandlerCount(), 0u);
    EXPECT_EQ(second.PropertyChanged.HandlerCount(), 1u);
    cell.SetSong(nullptr);
    EXPECT_EQ(cell.Song(), &second);
}

TEST(RingDashes, SpokesEveryFiveDegreesWithSixDashesAndStrictThresholds) {
    Ring::Params p;
    std::vector<float> values(72, 0.0f);
    values[0] = 0.2f;   // lights level 0 only: 0.2 is not above 0.2
    values[18] = 1.0f;  // lights all but the outermost level
    values[36] = 0.0f;
    const auto dashes = Ring::Dashes(p, values, 200, 200);
    ASSERT_EQ(dashes.size(), 72u * 6u);
    auto at = [&](int s, int j) { return dashes[std::size_t(s * 6 + j)]; };
    // Segment 0 points right, 18 (90 degrees) down on screen.
    EXPECT_NEAR(at(0, 0).From.x(), 100 + 40.6, 1e-4);
    EXPECT_NEAR(at(0, 0).From.y(), 100, 1e-4);
    EXPECT_NEAR(at(18, 5).To.y(), 100 + 80, 1e-3);
    EXPECT_NEAR(at(1, 0).From.y() - 100, 40.6 * std::sin(5 * M_PI / 180), 1e-3);
    const int lit[] = {120, 100, 80, 58, 40, 20}, unlit[] = {30, 25, 20, 14, 10, 5};
    for (int j = 0; j < 6; ++j) {
        EXPECT_EQ(at(0, j).Alpha, j == 0 ? lit[0] : unlit[j]) << j;
        EXPECT_EQ(at(18, j).Alpha, j < 5 ? lit[j] : unlit[5]) << j;
        EXPECT_EQ(at(36, j).Alpha, unlit[j]) << j;
    }
}

TEST(RingDashes, OneLevelAndShortValueListsAreSafe) {
    Ring::Params p;
    p.LevelCount = 1;
    const auto one = Ring::Dashes(p, std::vector<float>(72, 0.5f), 100, 100);
    ASSERT_EQ(one.size(), 72u);
    EXPECT_TRUE(one[0].Lit);
    EXPECT_EQ(one[0].Alpha, 120);
    EXPECT_NEAR(one[0].To.x(), 50 + 80, 1e-4);

    p.LevelCount = 6;
    const auto shortList = Ring::Dashes(p, {1.0f, 1.0f}, 100, 100);  // 72 segments, 2 values
    ASSERT_EQ(shortList.size(), 72u * 6u);
    EXPECT_TRUE(shortList[6].Lit);
    EXPECT_FALSE(shortList[12].Lit);  // past the list: drawn as 0

    p.LevelCount = 0;
    EXPECT_TRUE(Ring::Dashes(p, {}, 100, 100).empty());
    p.LevelCount = 6;
    p.SegmentCount = 0;
    EXPECT_TRUE(Ring::Dashes(p, {}, 100, 100).empty());
    // Segments at or above the maximum read as 0.
    EXPECT_EQ(Ring::ClampedValue(std::vector<float>(100, 1.5f), 87, 88), 1.0f);
    EXPECT_EQ(Ring::ClampedValue(std::vector<float>(100, 1.0f), 88, 88), 0.0f);
}

TEST(RingVisualizer, SegmentValuesAreCheckedAndStoredWithoutRepaint) {
    RingVisualizer ring;
    EXPECT_EQ(ring.Values().size(), 72);
    ring.SetSegmentValue(0, 0.0f);
    ring.SetSegmentValue(71, 1.0f);
    EXPECT_EQ(ring.GetSegmentValue(71), 1.0f);
    EXPECT_THROW(ring.SetSegmentValue(0, 1.0001f), std::out_of_range);
    EXPECT_THROW(ring.SetSegmentValue(0, -0.0001f), std::out_of_range);
    EXPECT_THROW(ring.SetSegmentValue(72, 0.5f), std::out_of_range);
    EXPECT_THROW(ring.GetSegmentValue(-1), std::out_of_range);
    // A shorter list set from outside: indexes past its end are refused.
    ring.SetValues({0.5f, 0.5f});
    EXPECT_THROW(ring.SetSegmentValue(5, 0.5f), std::out_of_range);
    EXPECT_EQ(ring.GetSegmentValue(1), 0.5f);

    ring.SetValues(QList<float>(72, 0.0f));
    ring.randomizeValues();
    bool any = false;
    for (float v : ring.Values()) any = any || v > 0;
    EXPECT_TRUE(any);
    ring.clearValues();
    for (float v : ring.Values()) EXPECT_EQ(v, 0.0f);
}

TEST(RingVisualizer, RedrawTimerBelongsToTheItem) {
    auto ring = std::make_unique<RingVisualizer>();
    QPointer<QTimer> timer = ring->RedrawTimer();
    ASSERT_TRUE(timer);
    EXPECT_EQ(timer->parent(), ring.get());
    EXPECT_TRUE(timer->isActive());
    EXPECT_EQ(timer->interval(), RingVisualizer::RedrawIntervalMs);
    ring.reset();
    EXPECT_TRUE(timer.isNull());
}
