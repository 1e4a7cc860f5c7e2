#include "MidiBytes.h"
#include "RecordingOutput.h"
#include "music/MidiSongPlayer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

using namespace Clavern;
using namespace ClavernTest;
using namespace std::chrono_literals;
using Strings = std::vector<std::string>;

namespace {

// 96 ticks per quarter at the default tempo: 96 ticks are 500 ms.
QByteArray Song(ByteVec body) {
    body.insert(body.end(), {0x00, 0xFF, 0x2F, 0x00});
    const ByteVec bytes = Smf(0, 96, {body});
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
}

// Notes on at 0 ms and 1000 ms.
const ByteVec TwoNotes = {0x00, 0x90, 60, 100, 0x81, 0x40, 0x90, 62, 100};

struct PlayerFixture : ::testing::Test {
    std::shared_ptr<RecordingOutput> output = std::make_shared<RecordingOutput>();
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    MidiSongPlayer player{output, clock};

    void Load(const ByteVec& body) { ASSERT_TRUE(WaitFor(player.LoadAsync(Song(body)))); }
    // Lets the loop route `entries` calls and then wait on the clock.
    void Settle(std::size_t entries) {
        ASSERT_TRUE(output->WaitForEntries(entries));
        ASSERT_TRUE(clock->WaitForWaiters(1));
    }
    // The loop waits for its next message until `ms` after `from`.
    void ExpectDue(IClock::TimePoint from, std::int64_t ms) {
        EXPECT_TRUE(clock->WaitForDeadline(from + std::chrono::milliseconds(ms))) << ms << " ms";
    }
    // The loop has stopped: it waits for nothing, so nothing more can come.
    void ExpectIdle(std::size_t entries) {
        EXPECT_EQ(clock->Waiters(), 0u);
        EXPECT_EQ(output->Log().size(), entries) << ::testing::PrintToString(output->Log());
    }
};

} // namespace

TEST_F(PlayerFixture, RoutesPedalsControllersAndNotesAfterPublishingThem) {
    int changes = 0;
    auto playing = player.PlayingChanged.Subscribe([&] { ++changes; });
    WaitFor(player.PlayAsync()); // no song: nothing happens
    EXPECT_EQ(changes, 0);

    Load({0x00, 0xB0, 64, 127, 0x00, 0xB0, 65, 10, 0x00, 0xB3, 7, 100, 0x00, 0xB0, 66, 1, 0x00, 0xB0, 67, 2,
          0x00, 0x93, 61, 50, 0x00, 0x93, 61, 0, 0x00, 0xC0, 5, 0x00, 0x82, 40, 0});
    auto routed = player.MessageRouted.Subscribe([&](const TimedMidiMessage& m) {
        output->Add("routed " + std::to_string(m.Event.StatusByte()));
    });
    WaitFor(player.PlayAsync());
    EXPECT_EQ(output->Log(), (Strings{"routed 176", "sustain 127", "routed 176", "cc 65 10 0", "routed 179",
                                      "cc 7 100 3", "routed 176", "sostenuto 1", "routed 176", "soft 2",
                                      "routed 147", "on 61 50 3", "routed 147", "off 61 3", "routed 192",
                                      "routed 130", "off 40 2", "routed 255"}));
    EXPECT_EQ(changes, 2);
    EXPECT_FALSE(player.IsPlaying());
}

TEST_F(PlayerFixture, WaitsGapsDividedBySpeed) {
    for (double speed : {1.0, 2.0, 0.5}) {
        SCOPED_TRACE(speed);
        output->ClearLog();
        Load({0x00, 0x90, 60, 100, 0x81, 0x40, 0x90, 62, 100, 0x00, 0x80, 60, 0});
        WaitFor(player.StopAsync());
        output->ClearLog();
        player.SetSpeed(speed);
        const auto start = clock->Now();
        auto task = player.PlayAsync();
        Settle(1);
        const auto gap = std::chrono::milliseconds(std::lround(1000 / speed));
        ExpectDue(start, gap.count());
        clock->Advance(gap);
        WaitFor(std::move(task)); // the zero gap before the note-off is not waited
        EXPECT_EQ(output->Log(), (Strings{"on 60 100 0", "on 62 100 0", "off 60 0"}));
    }
}

TEST_F(PlayerFixture, PauseDuringAWaitTakesEffectAtOnce) {
    Load(TwoNotes);
    player.SetSpeed(0.1); // the gap becomes 10 s
    auto task = player.PlayAsync();
    Settle(1);
    WaitFor(player.PauseAsync()); // no clock advance needed
    WaitFor(std::move(task));
    EXPECT_EQ(output->Log(), (Strings{"on 60 100 0", "all sound off", "reset controllers"}));
    EXPECT_EQ(player.Position(), 0ms);
    clock->Advance(20s);
    ExpectIdle(3);

    // Resuming routes the message at the play index once more.
    player.SetSpeed(1.0);
    task = player.PlayAsync();
    Settle(4);
    EXPECT_EQ(output->Log().back(), "on 60 100 0");
    WaitFor(player.StopAsync());
    WaitFor(std::move(task));
    EXPECT_EQ(player.Position(), 0ms);
}

TEST_F(PlayerFixture, OnlyOneLoopPlaysAtATime) {
    Load(TwoNotes);
    auto first = player.PlayAsync();
    Settle(1);
    auto second = player.PlayAsync(); // a second loop would route the first note again
    clock->Advance(1s);
    WaitFor(std::move(second));
    WaitFor(std::move(first));
    EXPECT_EQ(output->Log(), (Strings{"on 60 100 0", "on 62 100 0"}));
    EXPECT_FALSE(player.IsPlaying());
}

TEST_F(PlayerFixture, PositionRunsFromThePlayStartAndHoldsWhenPaused) {
    Load(TwoNotes);
    EXPECT_EQ(player.Duration(), 1000ms); // known before playing
    auto task = player.PlayAsync();
    Settle(1);
    clock->Advance(300ms);
    EXPECT_EQ(player.Position(), 300ms);
    WaitFor(player.PauseAsync());
    WaitFor(std::move(task));
    EXPECT_EQ(player.Position(), 0ms);

    WaitFor(player.SeekAsync(600ms));
    EXPECT_EQ(player.Position(), 1000ms);
    WaitFor(player.SeekAsync(5000ms)); // past the end: stays
    EXPECT_EQ(player.Position(), 1000ms);
    WaitFor(player.StopAsync());
    EXPECT_EQ(player.Position(), 0ms);
}

TEST_F(PlayerFixture, LoadingBuildsNotesAndRefusesBadFiles) {
    // A note from 1000 ms lasting 500 ms; a lone note-off is no note.
    Load({0x00, 0x80, 50, 0, 0x81, 0x40, 0x90, 60, 90, 0x60, 0x90, 60, 0});
    ASSERT_EQ(player.Notes()->size(), 1u);
    EXPECT_EQ((*player.Notes())[0].DurationMs, 500);
    EXPECT_EQ(player.GetNotesInWindow(1600ms, 0ms).size(), 1u);
    EXPECT_EQ(player.GetNotesInWindow(1601ms, 10s).size(), 0u);
    EXPECT_EQ(player.GetNotesInWindow(0ms, 0ms).size(), 1u);   // starts 1000 ms ahead: within 2 s
    EXPECT_EQ(player.Duration(), 1500ms);

    const auto before = player.Messages();
    EXPECT_FALSE(WaitFor(player.LoadAsync(QByteArray("MThd\0\0\0\6", 8))));
    EXPECT_FALSE(WaitFor(player.LoadAsync(QByteArray())));
    EXPECT_EQ(player.Messages(), before);
}

TEST_F(PlayerFixture, LoadingAnotherSongStopsTheOldOne) {
    Load(TwoNotes);
    auto task = player.PlayAsync();
    Settle(1);
    Load({0x00, 0x90, 70, 1});
    WaitFor(std::move(task));
    clock->Advance(2s);
    ExpectIdle(3); // the first note, then the two resets
    EXPECT_FALSE(player.IsPlaying());
}

// Notes at 0, 1000 and 2000 ms.
const ByteVec ThreeNotes = {0x00, 0x90, 60, 100, 0x81, 0x40, 0x90, 62, 100, 0x81, 0x40, 0x90, 64, 100};

TEST_F(PlayerFixture, ALoadedSongStartsFromItsBeginning) {
    Load(ThreeNotes);
    auto task = player.PlayAsync();
    Settle(1);
    clock->Advance(1s);
    Settle(2); // song A stands at its second note, 1000 ms
    Load({0x00, 0x90, 70, 1, 0x82, 0x20, 0x90, 71, 1}); // notes at 0 and 1500 ms
    WaitFor(std::move(task));
    EXPECT_EQ(player.Position(), 0ms);
    output->ClearLog();
    const auto start = clock->Now();
    task = player.PlayAsync();
    Settle(1);
    EXPECT_EQ(output->Log(), (Strings{"on 70 1 0"}));
    EXPECT_EQ(player.Position(), 0ms);
    ExpectDue(start, 1500);
    WaitFor(player.StopAsync());
    WaitFor(std::move(task));
}

TEST_F(PlayerFixture, APauseOrStopNeverSilencesAPlayStartedAfterIt) {
    // Each request runs in the order made, whatever order their callers resume in.
    for (bool stop : {false, true}) {
        SCOPED_TRACE(stop ? "stop" : "pause");
        Load(ThreeNotes);
        output->ClearLog();
        auto first = player.PlayAsync();
        Settle(1);
        clock->Advance(1s);
        Settle(2);
        auto halt = stop ? player.StopAsync() : player.PauseAsync();
        // The old loop has ended before the new play is asked for.
        while (clock->Waiters() > 0) std::this_thread::yield();
        auto second = player.PlayAsync();
        WaitFor(std::move(halt));
        WaitFor(std::move(first));
        Settle(5);
        EXPECT_TRUE(player.IsPlaying());
        const Strings resumed = stop ? Strings{"on 60 100 0"} : Strings{"on 62 100 0"};
        Strings expected{"on 60 100 0", "on 62 100 0", "all sound off", "reset controllers"};
        expected.insert(expected.end(), resumed.begin(), resumed.end());
        EXPECT_EQ(output->Log(), expected);
        WaitFor(player.StopAsync());
        WaitFor(std::move(second));
    }
}

TEST_F(PlayerFixture, ASpeedChangeRetimesTheWaitInProgress) {
    Load(TwoNotes);
    player.SetSpeed(0.1);
    const auto start = clock->Now();
    auto task = player.PlayAsync();
    Settle(1);
    ExpectDue(start, 10000);
    clock->Advance(500ms); // 50 ms of song time
    player.SetSpeed(1.0);
    ExpectDue(start, 500 + 950); // the rest of the gap at the new speed
    EXPECT_EQ(player.Position(), 50ms);
    clock->Advance(475ms);
    EXPECT_EQ(player.Position(), 525ms);
    player.SetSpeed(2.0);
    ExpectDue(start, 975 + 237); // 475 ms of song left, at twice the speed
    clock->Advance(237ms);
    WaitFor(std::move(task));
    EXPECT_EQ(output->Log(), (Strings{"on 60 100 0", "on 62 100 0"}));
}

TEST_F(PlayerFixture, PlayAfterTheEndStartsTheSongAgain) {
    Load(TwoNotes);
    for (int round = 0; round < 2; ++round) {
        auto task = player.PlayAsync();
        Settle(std::size_t(2 * round + 1));
        clock->Advance(1s);
        WaitFor(std::move(task));
        EXPECT_EQ(player.Position(), 0ms);
    }
    EXPECT_EQ(output->Log(), (Strings{"on 60 100 0", "on 62 100 0", "on 60 100 0", "on 62 100 0"}));
}

TEST_F(PlayerFixture, SpeedsOfZeroOrLessAreIgnored) {
    player.SetSpeed(1.5);
    for (double bad : {0.0, -1.0, std::nan("")}) player.SetSpeed(bad);
    EXPECT_EQ(player.Speed(), 1.5);
}

TEST_F(PlayerFixture, AnOutputErrorEndsPlayingAndFailsThePlay) {
    Load(TwoNotes);
    output->FailOn("on 62");
    auto task = player.PlayAsync();
    Settle(1);
    clock->Advance(1s);
    EXPECT_THROW(WaitFor(std::move(task)), std::runtime_error);
    EXPECT_FALSE(player.IsPlaying());
    output->FailOn("");
    WaitFor(player.StopAsync());
    EXPECT_EQ(output->Log().back(), "reset controllers");
}

TEST(MidiSongPlayer, RefusesANullOutput) {
    EXPECT_THROW(MidiSongPlayer(nullptr), std::invalid_argument);
}

TEST(MidiSongPlayer, APlayThatOutlivesItsPlayerEndsQuietly) {
    auto output = std::make_shared<RecordingOutput>();
    auto clock = std::make_shared<ManualClock>();
    auto player = std::make_unique<MidiSongPlayer>(output, clock);
    ASSERT_TRUE(WaitFor(player->LoadAsync(Song(TwoNotes))));
    auto task = player->PlayAsync();
    ASSERT_TRUE(clock->WaitForWaiters(1));
    player.reset(); // ends the loop at once
    WaitFor(std::move(task));
    EXPECT_EQ(output->Log(), (Strings{"on 60 100 0"}));
}

TEST_F(PlayerFixture, PositionIsTheSongStartWhenPlayingIsAnnounced) {
    Load(TwoNotes);
    clock->Advance(5s); // the clock has run for a while before the first play
    std::vector<std::int64_t> seen;
    auto playing = player.PlayingChanged.Subscribe([&] {
        if (player.IsPlaying()) seen.push_back(player.Position().count());
    });
    auto task = player.PlayAsync();
    Settle(1);
    clock->Advance(1s);
    WaitFor(std::move(task));
    EXPECT_EQ(seen, (std::vector<std::int64_t>{0}));
}

// Requests made back to back on the real clock, while the loop routes and
// waits: whatever the timing, the last one decides, and nothing sounds after
// a stop has been acknowledged. Under ThreadSanitizer this also shows that
// the callers and the player's thread share nothing unguarded.
TEST(MidiSongPlayer, BackToBackRequestsOnTheRealClockEndAsTheLastOneSays) {
    auto output = std::make_shared<RecordingOutput>();
    MidiSongPlayer player(output);
    // Ten notes 5 ms apart.
    ByteVec body;
    for (std::uint8_t i = 0; i < 10; ++i) body.insert(body.end(), {0x01, 0x90, std::uint8_t(60 + i), 100});
    ASSERT_TRUE(WaitFor(player.LoadAsync(Song(body))));
    std::vector<Task<>> plays;
    for (int round = 0; round < 50; ++round) {
        plays.push_back(player.PlayAsync());
        player.SetSpeed(round % 2 ? 4.0 : 0.5);
        auto seek = player.SeekAsync(std::chrono::milliseconds(5 * (round % 10)));
        plays.push_back(player.PlayAsync());
        auto stop = player.StopAsync();
        WaitFor(std::move(seek));
        WaitFor(std::move(stop));
        EXPECT_FALSE(player.IsPlaying());
        EXPECT_EQ(player.Position().count(), player.Messages()->front().TimeMs); // back at the start
        const Strings log = output->Log();
        ASSERT_GE(log.size(), 2u);
        EXPECT_EQ(Strings(log.end() - 2, log.end()), (Strings{"all sound off", "reset controllers"}));
    }
    for (auto& play : plays) WaitFor(std::move(play));
    EXPECT_EQ(output->Log().back(), "reset controllers");
}
