// Math, timing and text helpers.

#include "utilities/BoundedHistory.h"
#include "utilities/EnumHelpers.h"
#include "utilities/MathHelpers.h"
#include "utilities/NoteTextFormatting.h"
#include "utilities/SnapEasing.h"
#include "utilities/SpeedScaledDelay.h"

#include <QObject>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <thread>

using namespace Clavern;

TEST(MathHelpers, BlackKeysOfTheKeyboard) {
    struct Case { int key; bool black; };
    const Case cases[] = {{0, false}, {1, true}, {2, false}, {3, false}, {4, true}, {6, true},
                          {9, true}, {11, true}, {12, false}, {13, true}, {86, false}, {87, false}};
    // Keys outside 0 to 87 throw std::out_of_range. Key 13 repeats key 1, twelve keys on.
    for (const Case& c : cases) EXPECT_EQ(MathHelpers::IsBlackKey(c.key), c.black) << c.key;
    int blacks = 0;
    for (int k = 0; k < 88; ++k) blacks += MathHelpers::IsBlackKey(k);
    // 36 of the 88 keys are black.
    EXPECT_EQ(blacks, 36);
    EXPECT_THROW(MathHelpers::IsBlackKey(88), std::out_of_range);
    EXPECT_THROW(MathHelpers::IsBlackKey(-1), std::out_of_range);
}

TEST(MathHelpers, ClampLerpRemapDistance) {
    EXPECT_EQ(MathHelpers::Clamp(5.0f, 10.0f, 0.0f), 10.0f); // min wins when min > max
    EXPECT_EQ(MathHelpers::Clamp(5.0, 0.0, 3.0), 3.0);
    EXPECT_EQ(MathHelpers::Clamp(-1.0, 0.0, 3.0), 0.0);
    EXPECT_EQ(MathHelpers::Lerp(2.0f, 6.0f, 0.25f), 3.0f);
    EXPECT_EQ(MathHelpers::Lerp(2.0, 6.0, 1.5), 8.0);
    // 5 is halfway through 0 to 10, so it maps halfway through 100 to 200: 150.
    EXPECT_DOUBLE_EQ(MathHelpers::Remap(5.0, 0.0, 10.0, 100.0, 200.0), 150.0);
    // Remap does not clamp: −1 maps to −10.
    EXPECT_FLOAT_EQ(MathHelpers::Remap(-1.0f, 0.0f, 1.0f, 0.0f, 10.0f), -10.0f);
    EXPECT_EQ(MathHelpers::Distance(-2.0, 3.0), 5.0);
    EXPECT_EQ(MathHelpers::Octave(60), 5);
    // Both are whole twelves: 60/12 = 5, and 11/12 = 0.
    EXPECT_EQ(MathHelpers::Octave(11), 0);
}

TEST(MathHelpers, HermiteEndsAreExactAndSmoothStepClamps) {
    const float a = 0.1f, b = 0.7f;
    // At amount 0 and 1 the endpoints come back exactly whatever the tangents.
    EXPECT_EQ(MathHelpers::Hermite(a, 3.3f, b, -1.7f, 0.0f), a);
    EXPECT_EQ(MathHelpers::Hermite(a, 3.3f, b, -1.7f, 1.0f), b);
    EXPECT_FLOAT_EQ(MathHelpers::SmoothStep(0.0f, 1.0f, 0.5f), 0.5f);
    // 3t² − 2t³ at 0.25 is 0.1875 − 0.03125 = 0.15625.
    EXPECT_FLOAT_EQ(MathHelpers::SmoothStep(0.0f, 1.0f, 0.25f), 0.15625f);
    // An amount outside 0 to 1 is clamped, so the bound is returned.
    EXPECT_EQ(MathHelpers::SmoothStep(2.0f, 4.0f, 7.0f), 4.0f);
    EXPECT_EQ(MathHelpers::SmoothStep(2.0f, 4.0f, -7.0f), 2.0f);
}

TEST(MathHelpers, TruncateToMultipleAndItsErrors) {
    struct Case { std::int64_t value; int step; std::int64_t expected; };
    // Truncation goes toward zero: −5 by 2 gives −4, not −6, and the step's sign does not matter.
    const Case cases[] = {{7, 2, 6}, {-5, 2, -4}, {-5, -2, -4}, {12, 4, 12}, {0, 7, 0},
                          {std::numeric_limits<std::int64_t>::max(), 10, 9223372036854775800LL}};
    for (const Case& c : cases)
        EXPECT_EQ(MathHelpers::TruncateToMultiple(c.value, c.step), c.expected) << c.value;
    EXPECT_THROW(MathHelpers::TruncateToMultiple(5, 0), std::domain_error);
    // Dividing INT64_MIN by −1 overflows, so it throws std::overflow_error. A step of 1 returns
    // the value unchanged.
    EXPECT_THROW(MathHelpers::TruncateToMultiple(std::numeric_limits<std::int64_t>::min(), -1),
                 std::overflow_error);
    EXPECT_EQ(MathHelpers::TruncateToMultiple(std::numeric_limits<std::int64_t>::min(), 1),
              std::numeric_limits<std::int64_t>::min());
}

TEST(SpeedScaledDelay, ScalesByTheSpeedAndRejectsInvalidSpeeds) {
    auto clock = std::make_shared<ManualClock>();
    SpeedScaledDelay delay(clock);
    EXPECT_EQ(delay.Speed(), 1.0);
    struct Case { double speed; int ms; int expected; };
    // 500/2 = 250, and 100/3 = 33.3 gives 33.
    const Case cases[] = {{2.0, 500, 250}, {0.5, 500, 1000}, {3.0, 100, 33}, {1.0, 0, 0}};
    for (const Case& c : cases) {
        delay.SetSpeed(c.speed);
        EXPECT_EQ(delay.ScaledMilliseconds(c.ms), c.expected) << c.speed;
    }
    // SetSpeed accepts these; Wait is what throws. 1e-12 is rejected along with zero, negative and
    // NaN.
    for (double bad : {0.0, -1.0, std::nan(""), 1e-12}) {
        delay.SetSpeed(bad);
        EXPECT_THROW(delay.Wait(500), std::out_of_range) << bad;
    }
    delay.SetSpeed(1.0);
    EXPECT_THROW(delay.Wait(-1), std::out_of_range);
}

TEST(SpeedScaledDelay, WaitBlocksForTheScaledTime) {
    auto clock = std::make_shared<ManualClock>();
    SpeedScaledDelay delay(clock);
    delay.SetSpeed(2.0);
    std::atomic<bool> done{false};
    std::thread waiter([&] {
        delay.Wait(500);
        done = true;
    });
    // Time moves only through Advance. Waiting for one blocked waiter makes sure the thread is
    // inside Wait before time moves.
    ASSERT_TRUE(clock->WaitForWaiters(1));
    clock->Advance(std::chrono::milliseconds(249));
    // At 249 of the 250 scaled milliseconds, the real sleep gives the waiter a chance to finish
    // early if it wrongly would.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(done);
    // The last millisecond reaches 500/2 = 250, and the waiter returns.
    clock->Advance(std::chrono::milliseconds(1));
    waiter.join();
    EXPECT_TRUE(done);
}

TEST(BoundedHistory, KeepsTheNewestItemsAndCachesTheAggregate) {
    int calls = 0;
    std::vector<float> lastSeen{-1.0f};
    BoundedHistory<float> history(3, [&](const std::vector<float>& items) {
        ++calls;
        lastSeen = items;
        float sum = 0;
        for (float f : items) sum += f;
        return sum;
    });
    for (float f : {1.0f, 2.0f, 3.0f}) history.Add(f);
    // With capacity 3, adding 4 drops 1, leaving 2 + 3 + 4 = 9.
    EXPECT_EQ(history.Add(4.0f), 9.0f);
    EXPECT_EQ(history.Items(), (std::vector<float>{2.0f, 3.0f, 4.0f}));
    EXPECT_EQ(calls, 4); // once per add
    EXPECT_EQ(history.Value(), 9.0f);
    EXPECT_EQ(calls, 4); // cached
    history.Clear();
    EXPECT_EQ(calls, 4); // clearing does not aggregate
    // Clear calls no aggregator. The next Value does call it, with the empty list, and gets 0.
    EXPECT_EQ(history.Value(), 0.0f);
    EXPECT_TRUE(lastSeen.empty());
    EXPECT_EQ(calls, 5);

    // Capacity 0 throws std::out_of_range, and a null aggregator throws std::invalid_argument.
    EXPECT_THROW(BoundedHistory<float>(0, [](const std::vector<float>&) { return 0.0f; }),
                 std::out_of_range);
    EXPECT_THROW(BoundedHistory<float>(1, nullptr), std::invalid_argument);
}

TEST(SnapEasing, PullsValuesNearGridPoints) {
    // Grid step 1, band 0.25. A grid point stays put, and the midpoint 2.5 is not moved.
    EXPECT_EQ(SnapEasing::Snap(2.0, 1, 0.25), 2.0);
    EXPECT_EQ(SnapEasing::Snap(2.5, 1, 0.25), 2.5);
    // 2.1 lies within the band around 2, so it is pulled toward 2 without reaching it.
    const double near = SnapEasing::Snap(2.1, 1, 0.25);
    EXPECT_GT(near, 2.0);
    EXPECT_LT(near, 2.1);
    const double below = SnapEasing::Snap(2.9, 1, 0.25);
    EXPECT_GT(below, 2.9);
    EXPECT_LT(below, 3.0);
    // Continuous at the band edge.
    EXPECT_NEAR(SnapEasing::Snap(2.2499999, 1, 0.25), 2.25, 1e-5);
    EXPECT_NEAR(SnapEasing::Snap(2.7500001, 1, 0.25), 2.75, 1e-5);
    // Negative values: the lower grid point is the one towards zero (-2 for
    // -2.1), and the band formula pulls the value onto it from the far side.
    const double negative = SnapEasing::Snap(-2.1, 1, 0.25);
    EXPECT_GT(negative, -2.0);
    EXPECT_NEAR(negative, -2.0, 1e-3);
    EXPECT_EQ(SnapEasing::Snap(-2.5, 1, 0.25), -2.5);
    EXPECT_THROW(SnapEasing::Snap(2.0, 0, 0.25), std::domain_error);
    EXPECT_THROW(SnapEasing::Snap(std::nan(""), 1, 0.25), std::domain_error);
    // A zero step, NaN and a value as large as 1e12 all throw std::domain_error.
    EXPECT_THROW(SnapEasing::Snap(1e12, 1, 0.25), std::domain_error);
}

TEST(SnapEasing, ExponentialCurvesAndAggregate) {
    EXPECT_EQ(SnapEasing::ExpoIn(0.0), 0.0);
    EXPECT_EQ(SnapEasing::ExpoIn(1.0), 1.0);
    EXPECT_EQ(SnapEasing::ExpoOut(1.0), 1.0);
    EXPECT_EQ(SnapEasing::ExpoInOut(0.0), 0.0);
    EXPECT_EQ(SnapEasing::ExpoInOut(1.0), 1.0);
    // The ends and the midpoint of ExpoInOut are exact.
    EXPECT_DOUBLE_EQ(SnapEasing::ExpoInOut(0.5), 0.5);
    const std::vector<float> none;
    const std::vector<float> some{1.0f, 2.0f, 6.0f};
    EXPECT_TRUE(std::isnan(SnapEasing::AggregateOrNaN(nullptr, &none)));
    // With no aggregator the items are averaged: 9/3 = 3. An empty list gives NaN, and a null list
    // throws.
    EXPECT_EQ(SnapEasing::AggregateOrNaN(nullptr, &some), 3.0f);
    EXPECT_THROW(SnapEasing::AggregateOrNaN(nullptr, nullptr), std::invalid_argument);
}

TEST(NoteTextFormatting, SuperscriptAndSubscriptDigits) {
    // Each digit and the minus sign becomes one character, in order, so −12 gives three
    // characters.
    EXPECT_EQ(NoteTextFormatting::ToSuperscript(-12), QString::fromUtf16(u"\u207B\u00B9\u00B2"));
    EXPECT_EQ(NoteTextFormatting::ToSuperscript(4567890),
              QString::fromUtf16(u"\u2074\u2075\u2076\u2077\u2078\u2079\u2070"));
    EXPECT_EQ(NoteTextFormatting::ToSubscript(305), QString::fromUtf16(u"\u2083\u2080\u2085"));
    EXPECT_EQ(NoteTextFormatting::ToSubscript(-7), QString::fromUtf16(u"\u208B\u2087"));
    // A character without a mapping comes back unchanged.
    EXPECT_EQ(NoteTextFormatting::SuperscriptChar(u'.'), QChar(u'.'));
    EXPECT_EQ(NoteTextFormatting::SuperscriptChar(u'3'), QChar(0x00B3));
    EXPECT_EQ(NoteTextFormatting::DigitValue(u'7'), 7);
}

namespace {
// Q_ENUM needs moc output for this class, which the moc include at the end of the file supplies.
class EnumHolder : public QObject {
    Q_OBJECT
public:
    // Declaration order differs from numeric order, so GetValues must keep declaration order
    // rather than sort by value.
    enum class Colour { Red = 3, Green = 1, Blue = 7 };
    Q_ENUM(Colour)
};
} // namespace

TEST(EnumHelpers, ValuesInDeclarationOrderAndRandomOnes) {
    using C = EnumHolder::Colour;
    EXPECT_EQ(EnumHelpers::GetValues<C>(), (std::vector<C>{C::Red, C::Green, C::Blue}));
    std::set<C> seen;
    // The chance that 200 random draws miss one of the three values is about 3·(2/3)^200.
    for (int i = 0; i < 200; ++i) seen.insert(EnumHelpers::RandomValue<C>());
    EXPECT_EQ(seen.size(), 3u);
}

#include "test_helpers.moc"
