// The score player in virtual time: play order and pages, timing, tempo
// marks, pause and resume, runs that do not overlap, and keys off the
// keyboard.

#include "viewmodels/ViewModelFakes.h" // IWYU pragma: keep

#include "practice/ScorePlayer.h"
#include "support/PumpUntil.h"
#include "support/SilentOutput.h"
#include "utilities/Async.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

using namespace Clavern;
using Clavern::Testing::PumpUntil;
using namespace ClavernTest;
using namespace std::chrono_literals;

namespace {

// Note-ons and -offs with the virtual time they were made at.
class TimedOutput : public Clavern::Testing::SilentOutput {
public:
    explicit TimedOutput(std::shared_ptr<ManualClock> clock) : clock_(std::move(clock)) {}
    void Add(std::string entry) {
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(clock_->Now().time_since_epoch());
        {
            std::lock_guard lock(mutex_);
            log_.push_back(std::to_string(ms.count()) + " " + entry);
        }
        cv_.notify_all();
    }
    std::vector<std::string> Log() const {
        std::lock_guard lock(mutex_);
        return log_;
    }
    bool WaitForEntries(std::size_t n) {
        std::unique_lock lock(mutex_);
        return cv_.wait_for(lock, 5s, [&] { return log_.size() >= n; });
    }
    void NoteOn(std::uint8_t note, std::uint8_t velocity, std::uint8_t) override {
        Add("on " + std::to_string(note) + " " + std::to_string(velocity));
    }
    void NoteOff(std::uint8_t note, std::uint8_t) override { Add("off " + std::to_string(note)); }

private:
    std::shared_ptr<ManualClock> clock_;
    mutable std::mutex mutex_;
    std::condition_variable cv_;
    std::vector<std::string> log_;
};

struct N {
    int number; // pitch number: key = number - 9, MIDI note = number + 12
    double duration = 0.25;
    double offset = 0.0;
};

// A score built measure by measure; each inner list is one item (a chord).
class ScoreBuilder {
public:
    ScoreBuilder& Measure(std::vector<std::vector<N>> items) {
        ScoreMeasure measure;
        measure.Index = static_cast<int>(doc_.Measures.size());
        measure.Number = measure.Index + 1;
        doc_.Measures.push_back(measure);
        double offset = 0.0;
        for (const auto& chord : items) {
            ScoreItem item;
            item.MeasureIndex = measure.Index;
            item.Index = static_cast<int>(doc_.Items.size());
            double shortest = 1.0;
            for (const N& n : chord) {
                ScoreNote note;
                note.Pitch.Number = n.number;
                note.Duration.Value = n.duration;
                note.Offset.Value = n.offset >= 0 && chord.size() == 1 && n.offset > 0 ? n.offset : offset;
                note.Staff = 1;
                item.Notes.push_back(note);
                shortest = std::min(shortest, n.duration);
            }
            offset += shortest;
            doc_.Items.push_back(item);
        }
        return *this;
    }
    ScoreBuilder& Quarters(int measures, int number = 48) {
        for (int i = 0; i < measures; ++i) Measure({{{number}}});
        return *this;
    }
    ScoreBuilder& Repeat(int measure, int direction, std::vector<int> endings = {}) {
        ScoreRepeatMark mark;
        mark.Direction = direction;
        mark.Endings = std::move(endings);
        doc_.Measures[static_cast<std::size_t>(measure)].RepeatMarks.push_back(mark);
        return *this;
    }
    ScoreBuilder& EndsRepeat(int measure) {
        doc_.Measures[static_cast<std::size_t>(measure)].EndsRepeat = true;
        return *this;
    }
    ScoreBuilder& TempoMark(int measure, double offset, int perMinute) {
        auto& marks = doc_.Measures[static_cast<std::size_t>(measure)].TempoMarks;
        if (!marks) marks.emplace();
        ScoreTempoMark mark;
        mark.Offset.Value = offset;
        mark.Metronome = ScoreMetronome{perMinute, 4, 0};
        marks->push_back(mark);
        return *this;
    }
    std::shared_ptr<const ScoreDocument> Build() const { return std::make_shared<ScoreDocument>(doc_); }

private:
    ScoreDocument doc_;
};

class ScorePlayerTest : public ::testing::Test {
protected:
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    std::shared_ptr<TimedOutput> output = std::make_shared<TimedOutput>(clock);
    std::shared_ptr<FakeDeviceService> device = std::make_shared<FakeDeviceService>();
    std::unique_ptr<ScorePlayer> player = std::make_unique<ScorePlayer>(output, device, clock);

    void Load(const ScoreBuilder& builder) { WaitFor(player->LoadAsync(builder.Build())); }

    // Advances the clock and waits until the output has n entries.
    void AdvanceUntilEntries(std::chrono::milliseconds step, std::size_t n) {
        ASSERT_TRUE(clock->WaitForWaiters(2)); // the release queue and the page run
        clock->Advance(step);
        ASSERT_TRUE(output->WaitForEntries(n)) << "entries: " << output->Log().size();
    }

    // Plays until the page ends, advancing the clock by step.
    void PlayToEnd(std::chrono::milliseconds step) {
        while (player->IsPlaying()) {
            if (clock->WaitForWaiters(2, 20ms)) clock->Advance(step);
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        }
    }
};

TEST_F(ScorePlayerTest, RefusesMissingServices) {
    EXPECT_THROW(ScorePlayer(nullptr, device, clock), std::invalid_argument);
    EXPECT_THROW(ScorePlayer(output, nullptr, clock), std::invalid_argument);
    EXPECT_THROW(WaitFor(player->LoadAsync(nullptr)), std::invalid_argument);
}

TEST_F(ScorePlayerTest, PlayOrderUnrollsRepeats) {
    struct Case {
        const char* name;
        ScoreBuilder score;
        std::vector<int> order;
    };
    std::vector<Case> cases{
        {"no repeats", ScoreBuilder().Quarters(4), {0, 1, 2, 3}},
        {"section played twice", ScoreBuilder().Quarters(5).Repeat(1, 0).EndsRepeat(2), {0, 1, 2, 1, 2, 3, 4}},
        {"repeat from the start without a forward mark", ScoreBuilder().Quarters(3).EndsRepeat(1), {0, 1, 0, 1, 2}},
        // First ending (measure 2) left out on the second pass.
        {"first and second ending",
         ScoreBuilder().Quarters(5).Repeat(0, 0).Repeat(2, 1, {1}).EndsRepeat(2),
         {0, 1, 2, 0, 1, 3, 4}},
        {"two sections", ScoreBuilder().Quarters(4).EndsRepeat(1).Repeat(2, 0).EndsRepeat(3), {0, 1, 0, 1, 2, 3, 2, 3}},
        // A measure of two items counts once.
        {"chords in a measure", ScoreBuilder().Measure({{{48}}, {{50}}}).Quarters(1), {0, 1}},
        {"empty score", ScoreBuilder(), {}},
    };
    for (auto& c : cases) {
        Load(c.score);
        EXPECT_EQ(player->PlayOrder(), c.order) << c.name;
    }
}

TEST_F(ScorePlayerTest, ItemOrderFollowsTheRepeats) {
    Load(ScoreBuilder().Measure({{{48}}, {{50}}}).Quarters(1).EndsRepeat(1));
    player->SetCurrentIndex(0);
    EXPECT_EQ(player->BuildItemOrder(), (std::vector<int>{0, 1, 2, 0, 1, 2}));
}

TEST_F(ScorePlayerTest, PagesOverlapOnTheirBoundaryMeasure) {
    Load(ScoreBuilder().Quarters(7).Repeat(3, 0).EndsRepeat(4));
    player->SetPageSize(3);
    ASSERT_EQ(player->PlayOrder(), (std::vector<int>{0, 1, 2, 3, 4, 3, 4, 5, 6}));
    struct Case {
        int page;
        std::vector<int> measures;
    } cases[] = {
        {1, {0, 1, 2, 3}},
        {2, {3, 4, 3, 4, 5, 6}},
        {3, {6}},
        {4, {0, 1, 2, 3, 4, 3, 4, 5, 6}}, // start absent: from the first entry
    };
    for (const auto& c : cases) EXPECT_EQ(player->GetPage(c.page), c.measures) << "page " << c.page;
}

// Position and length in song time, as a song player of the same piece counts
// them: the repeat is played twice, the last measure at its own tempo, and the
// speed changes how fast the position moves, not where it ends.
TEST_F(ScorePlayerTest, PositionAndDurationCountSongTimeOverThePlayOrder) {
    // 0 1 0 1 2; quarters at 90 bpm (666.7 ms), the last at 120 (500 ms).
    Load(ScoreBuilder().Quarters(3).EndsRepeat(1).TempoMark(2, 0.0, 120));
    EXPECT_EQ(player->Duration(), 3166ms);
    EXPECT_EQ(player->Position(), 0ms);
    player->SetSpeed(2.0);
    auto run = player->PlayAsync(1);
    ASSERT_TRUE(output->WaitForEntries(1));
    ASSERT_TRUE(clock->WaitForWaiters(2));
    clock->Advance(100ms);
    EXPECT_EQ(player->Position(), 200ms) << "100 ms into the first quarter at double speed";
    clock->Advance(200ms);
    EXPECT_EQ(player->Position(), 600ms);
    AdvanceUntilEntries(33ms, 3); // released 20 ms early, the second quarter struck at 333
    EXPECT_EQ(player->Position(), 666ms);
    // Paused: the position stays at the start of the quarter that sounded.
    WaitFor(player->PauseAsync());
    clock->Advance(1000ms);
    EXPECT_EQ(player->Position(), 666ms);
    auto resumed = player->PlayAsync(1);
    PlayToEnd(1000ms);
    EXPECT_EQ(player->Position(), player->Duration());
    WaitFor(player->StopAsync());
    EXPECT_EQ(player->Position(), 0ms);
}

// The transport's slider picks an item by its place among the items a page
// plays: repeated measures count again and later pages count from their own
// first measure.
TEST_F(ScorePlayerTest, PagePlacesMapToScoreItems) {
    // Measures 3-4 repeated; measure 1 holds two items.
    Load(ScoreBuilder().Quarters(1).Measure({{{48}}, {{50}}}).Quarters(5).Repeat(3, 0).EndsRepeat(4));
    player->SetPageSize(3);
    ASSERT_EQ(player->PlayOrder(), (std::vector<int>{0, 1, 2, 3, 4, 3, 4, 5, 6}));
    struct Case {
        int page;
        int offset;
        int item;
    } cases[] = {
        {1, 0, 0}, {1, 1, 1}, {1, 2, 2}, {1, 4, 4}, {1, 5, 4}, {1, 99, 4}, {1, -3, 0},
        // Page 2 plays measures 3 4 3 4 5 6 (items 4 5 4 5 6 7).
        {2, 0, 4}, {2, 2, 4}, {2, 3, 5}, {2, 5, 7}, {2, 6, 7},
    };
    for (const auto& c : cases)
        EXPECT_EQ(player->ItemAtPageOffset(c.page, c.offset), c.item) << "page " << c.page << " place " << c.offset;
}

TEST_F(ScorePlayerTest, WaitsFollowTempoAndSpeed) {
    EXPECT_EQ(player->WaitMilliseconds(0.25), 666);
    EXPECT_EQ(player->WaitMilliseconds(0.5), 1333);
    player->SetSpeed(2.0);
    EXPECT_EQ(player->WaitMilliseconds(0.25), 333);
    for (double ignored : {0.0, -1.0, std::nan("")}) player->SetSpeed(ignored);
    EXPECT_EQ(player->Speed(), 2.0);
    // A malformed length saturates instead of overflowing.
    EXPECT_EQ(player->WaitMilliseconds(1e300), INT_MAX / 2);
    EXPECT_EQ(player->WaitMilliseconds(std::nan("")), 0);
}

TEST_F(ScorePlayerTest, TakesTheLastTempoMarkAtOrBeforeTheItem) {
    ScoreMeasure measure;
    measure.TempoMarks = std::vector<ScoreTempoMark>{};
    auto add = [&](double offset, int perMinute) {
        ScoreTempoMark mark;
        mark.Offset.Value = offset;
        if (perMinute >= 0) mark.Metronome = ScoreMetronome{perMinute, 4, 0};
        measure.TempoMarks->push_back(mark);
    };
    add(0.0, 60);
    add(0.5, 120);
    add(0.75, 0);
    struct Case {
        double start;
        std::optional<int> tempo;
    } cases[] = {{0.0, 60}, {0.25, 60}, {0.5, 120}, {0.6, 120}, {0.75, std::nullopt}};
    for (const auto& c : cases) EXPECT_EQ(ScorePlayer::TempoAt(measure, c.start), c.tempo) << c.start;
    EXPECT_EQ(ScorePlayer::TempoAt(ScoreMeasure{}, 0.0), std::nullopt);
}

TEST_F(ScorePlayerTest, PlaysAPageInTimeWithATempoChangeMidMeasure) {
    // Four quarters; 120 bpm from the third.
    Load(ScoreBuilder()
             .Measure({{{48, 0.25, 0.0}}, {{50, 0.25, 0.25}}, {{52, 0.25, 0.5}}, {{53, 0.25, 0.75}}})
             .TempoMark(0, 0.5, 120));
    std::vector<int> started;
    auto sub = player->NoteStarted.Subscribe([&](const ScoreNoteEventArgs& e) { started.push_back(e.Key); });
    EXPECT_EQ(player->Progress(), 0.0);
    auto run = player->PlayAsync(1);
    ASSERT_TRUE(output->WaitForEntries(1));
    EXPECT_TRUE(player->IsPlaying());
    AdvanceUntilEntries(646ms, 2); // released 20 ms early
    AdvanceUntilEntries(20ms, 3);  // second note at 666
    AdvanceUntilEntries(646ms, 4);
    AdvanceUntilEntries(20ms, 5);  // third at 1332, now at 120 bpm
    AdvanceUntilEntries(480ms, 6);
    AdvanceUntilEntries(20ms, 7);  // fourth at 1832
    AdvanceUntilEntries(480ms, 8);
    clock->Advance(20ms);
    ASSERT_TRUE(PumpUntil([&] { return !player->IsPlaying(); }));
    EXPECT_EQ(output->Log(), (std::vector<std::string>{"0 on 60 64", "646 off 60", "666 on 62 64", "1312 off 62",
                                                         "1332 on 64 64", "1812 off 64", "1832 on 65 64",
                                                         "2312 off 65"}));
    EXPECT_EQ(started, (std::vector<int>{39, 41, 43, 44}));
    EXPECT_EQ(player->Progress(), 100.0);
    EXPECT_EQ(player->Tempo(), 120);
}

TEST_F(ScorePlayerTest, ResumesWherePausedOnALaterPage) {
    Load(ScoreBuilder().Quarters(6));
    player->SetPageSize(2);
    // Page 1 in full, then page 2 (measures 2, 3, 4) paused during measure 3.
    auto first = player->PlayAsync(1);
    PlayToEnd(1000ms);
    ASSERT_EQ(player->PlayedMeasures(), 3); // measures 0..2
    clock->Advance(1000ms);                 // the last release
    ASSERT_TRUE(output->WaitForEntries(6));
    auto second = player->PlayAsync(2);
    ASSERT_TRUE(PumpUntil([&] { return output->Log().size() >= 7; })); // measure 2 struck
    AdvanceUntilEntries(1000ms, 9);                                       // measure 3 struck
    WaitFor(player->PauseAsync());
    EXPECT_EQ(player->ResumeMeasure(), 1);
    EXPECT_FALSE(player->IsPlaying());
    const int current = player->CurrentIndex();
    auto resumed = player->PlayAsync(2);
    ASSERT_TRUE(PumpUntil([&] { return output->Log().size() >= 10; }));
    EXPECT_EQ(player->CurrentIndex(), current) << "resumes at the measure not finished";
    EXPECT_EQ(current, 3);
    PlayToEnd(1000ms);
    // Stop: the next run plays the page from its first measure.
    WaitFor(player->StopAsync());
    EXPECT_EQ(player->CurrentIndex(), 0);
    auto again = player->PlayAsync(2);
    ASSERT_TRUE(PumpUntil([&] { return player->CurrentIndex() == 2; }));
    WaitFor(player->StopAsync());
}

TEST_F(ScorePlayerTest, ANewRunWaitsForThePreviousOne) {
    Load(ScoreBuilder().Quarters(3));
    std::vector<bool> playing;
    auto sub = player->PlayingChanged.Subscribe([&] { playing.push_back(player->IsPlaying()); });
    auto first = player->PlayAsync(1);
    ASSERT_TRUE(output->WaitForEntries(1));
    auto second = player->PlayAsync(1);
    // The first run ends without its own playing flag reaching the second.
    ASSERT_TRUE(PumpUntil([&] { return output->Log().size() >= 2; }));
    EXPECT_EQ(output->Log()[1], "0 on 60 64");
    QCoreApplication::processEvents();
    EXPECT_TRUE(player->IsPlaying());
    EXPECT_EQ(playing, (std::vector<bool>{true, true}));
    EXPECT_TRUE(clock->WaitForWaiters(2));
    EXPECT_EQ(clock->Waiters(), 2u) << "one page run and the release queue";
    WaitFor(player->StopAsync());
    EXPECT_FALSE(player->IsPlaying());
}

TEST_F(ScorePlayerTest, KeysOffTheKeyboardAreNeitherShownNorSent) {
    // Pitch numbers giving keys -1, 0, 87 and 88.
    Load(ScoreBuilder().Measure({{{8}, {9}, {96}, {97}}}));
    std::vector<int> started;
    auto sub = player->NoteStarted.Subscribe([&](const ScoreNoteEventArgs& e) { started.push_back(e.Key); });
    player->SetCurrentIndex(0);
    auto task = player->PlayCurrentAsync(true);
    ASSERT_TRUE(clock->WaitForWaiters(2));
    clock->Advance(666ms);
    ASSERT_TRUE(PumpUntil([&] { return output->Log().size() >= 4; }));
    EXPECT_EQ(started, (std::vector<int>{0, 87}));
    EXPECT_EQ(output->Log(), (std::vector<std::string>{"0 on 21 64", "0 on 108 64", "666 off 21", "666 off 108"}));
}

TEST_F(ScorePlayerTest, ChordsAndTies) {
    // A chord of a half and a quarter waits for the quarter; without release
    // the keys stay down.
    ScoreItem chord;
    chord.Notes.resize(2);
    chord.Notes[0].Pitch.Number = 48;
    chord.Notes[0].Duration.Value = 0.5;
    chord.Notes[1].Pitch.Number = 52;
    chord.Notes[1].Duration.Value = 0.25;
    auto task = player->PlayItemAsync(chord, false);
    ASSERT_TRUE(clock->WaitForWaiters(2));
    clock->Advance(665ms);
    ASSERT_TRUE(clock->WaitForWaiters(2));
    QCoreApplication::processEvents();
    EXPECT_FALSE(task.isReady());
    clock->Advance(1ms);
    ASSERT_TRUE(PumpUntil([&] { return task.isReady(); }));
    EXPECT_EQ(output->Log(), (std::vector<std::string>{"0 on 60 64", "0 on 64 64"}));

    // A tie chain of three sounds the first two lengths; the rest is silent.
    ScoreNote first;
    first.Pitch.Number = 48;
    first.Duration.Value = 0.25;
    first.Tie = ScoreTie{};
    first.Tie->IsStart = true;
    first.Tie->Notes.resize(3);
    first.Tie->Notes[1].Duration.Value = 0.5;
    ScoreNote later = first;
    later.Tie->IsStart = false;
    player->PlayNote(later);
    player->PlayNote(first);
    EXPECT_EQ(player->PendingReleases(), 1u);
    clock->Advance(1980ms); // three quarters: 2000 ms less 20
    ASSERT_TRUE(output->WaitForEntries(4));
    EXPECT_EQ(output->Log()[3], "2646 off 60");

    // A note of 20 ms or less is released at once.
    ScoreNote shortNote;
    shortNote.Pitch.Number = 50;
    shortNote.Duration.Value = 0.0075; // 19 ms
    player->PlayNote(shortNote);
    ASSERT_TRUE(output->WaitForEntries(6));
    EXPECT_EQ(output->Log()[5], "2646 off 62");
}

TEST_F(ScorePlayerTest, CurrentIndexChangesAreAnnouncedOnTheGuiThreadOnly) {
    Load(ScoreBuilder().Quarters(3));
    int changes = 0;
    auto sub = player->CurrentIndexChanged.Subscribe([&] { ++changes; });
    QCoreApplication::processEvents();
    EXPECT_EQ(changes, 0) << "the load walk is silent";
    ASSERT_EQ(player->CurrentIndex(), 2) << "the walk ends on the last item";
    player->SetCurrentIndex(1);
    player->SetCurrentIndex(1);
    EXPECT_EQ(changes, 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(changes, 1);
    player->SetCurrentIndex(2);
    EXPECT_EQ(player->NextItem(), nullptr);
    EXPECT_FALSE(player->MoveNext());
    EXPECT_TRUE(player->IsLastItemOfMeasure());
}

TEST_F(ScorePlayerTest, DestroyingWhilePlayingReleasesHeldNotes) {
    Load(ScoreBuilder().Quarters(3));
    auto run = player->PlayAsync(1);
    ASSERT_TRUE(output->WaitForEntries(1));
    player.reset();
    EXPECT_EQ(output->Log(), (std::vector<std::string>{"0 on 60 64", "0 off 60"}));
    QCoreApplication::processEvents();
}

} // namespace
