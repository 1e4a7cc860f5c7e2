/*
 * Checks KeyboardMidiRecorder against a ManualClock, so every recorded time is exact. The tests
 * cover which calls are kept and which are dropped, times measured from the first recorded event,
 * state changes and how often they are announced, saving a Standard MIDI File and reading it back,
 * and recording from two threads at once. The fixture turns recorded entries into (packed word,
 * ms) pairs and parses the bytes of an async save.
 */
#include "music/KeyboardMidiRecorder.h"
#include "music/midi/StandardMidiFile.h"

#include <gtest/gtest.h>

#include <thread>

using namespace Clavern;
using namespace std::chrono_literals;

namespace {

struct RecorderFixture : ::testing::Test {
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    KeyboardMidiRecorder recorder{clock};

    std::vector<std::pair<std::uint32_t, double>> Recorded() const {
        std::vector<std::pair<std::uint32_t, double>> out;
        // Reduces each entry to its packed event word and its time, so a whole take compares as
        // plain values.
        for (const auto& r : recorder.Recorded()) out.emplace_back(r.Event.Value, r.TimeMs);
        return out;
    }
    Midi::MidiFile Saved() {
        // WaitFor blocks until the async save has produced the file bytes, which are then parsed
        // straight back.
        const QByteArray bytes = WaitFor(recorder.SaveAsync());
        return Midi::ReadStandardMidiFile(
            std::span(reinterpret_cast<const std::uint8_t*>(bytes.constData()), std::size_t(bytes.size())));
    }
};

// Builds expected words through the same MidiEvent constructor the recorder uses, so the tests
// never depend on how the bytes are packed.
std::uint32_t Word(std::uint8_t s, std::uint8_t a, std::uint8_t b) { return MidiEvent(s, a, b).Value; }

} // namespace

TEST_F(RecorderFixture, RecordsOnlyWhileRecordingFromTheFirstEvent) {
    int changes = 0;
    auto sub = recorder.StateChanged.Subscribe([&] { ++changes; });
    // As the expectations below show, keys map to MIDI notes by adding 21 (key 39 is note 60, key
    // 43 is note 64), and 88 and -1 fall outside the keys.
    recorder.NoteOn(39, 100); // idle: ignored
    clock->Advance(5s);
    recorder.Start();
    recorder.Start(); // same state: no event
    EXPECT_EQ(recorder.Elapsed(), 0ms);
    clock->Advance(1s); // time counts from the first event, not from Start
    recorder.NoteOn(39, 100);
    clock->Advance(250ms);
    recorder.Sustain(127);
    recorder.NoteOn(88, 1);   // no such key
    recorder.NoteOff(-1);     // no such key
    recorder.Record(MidiEvent(0xF8, 0, 0)); // real-time message: not for a file
    recorder.Record(MidiEvent(0x90, 200, 1)); // broken data byte
    clock->Advance(750ms);
    recorder.NoteOff(39);
    recorder.Stop();
    clock->Advance(1s);
    recorder.Soft(10); // stopped: nothing more is recorded
    // The first event sets time zero. Sustain comes 250 ms later as controller 64, and the
    // note-off comes at 250 + 750 = 1000 ms. The five dropped calls leave no trace.
    EXPECT_EQ(Recorded(), (std::vector<std::pair<std::uint32_t, double>>{
                              {Word(0x90, 60, 100), 0.0}, {Word(0xB0, 64, 127), 250.0}, {Word(0x80, 60, 0), 1000.0}}));
    // Elapsed stops at the stop: the 1 s advanced after Stop is not counted.
    EXPECT_EQ(recorder.Elapsed(), 1000ms);
    EXPECT_TRUE(recorder.IsActive());
    // Only the first Start and the Stop changed the state, so the repeated Start made no
    // announcement.
    EXPECT_EQ(changes, 2);

    recorder.Start(); // resumes with the same start time
    // The kept start time now spans the paused second: 1000 ms of take plus the 1 s advanced after
    // Stop.
    EXPECT_EQ(recorder.Elapsed(), 2000ms);
    recorder.Reset();
    EXPECT_EQ(recorder.State(), 0);
    // Reset returns the state to 0 but keeps the take; only Clear below drops it.
    EXPECT_EQ(recorder.Recorded().size(), 3u);
    EXPECT_EQ(recorder.Elapsed(), 0ms);
    recorder.Clear();
    EXPECT_TRUE(recorder.Recorded().empty());
    EXPECT_EQ(changes, 4); // Start, Stop, Start, Reset; Clear found it idle
}

TEST_F(RecorderFixture, SavesAFileThatReadsBackWithTheSameTimes) {
    recorder.Start();
    recorder.NoteOn(39, 100);
    clock->Advance(250ms);
    recorder.NoteOn(43, 90);
    clock->Advance(750ms);
    recorder.NoteOff(39);
    clock->Advance(10ms);
    recorder.Record(MidiEvent(0xF0, 0, 0, std::make_shared<const std::vector<std::uint8_t>>(
                                              std::vector<std::uint8_t>{0x7E, 0x7F, 0x09, 0x01, 0xF7})));
    recorder.Stop();

    const Midi::MidiFile file = Saved();
    EXPECT_EQ(file.Format, 0);
    ASSERT_EQ(file.Tracks.size(), 1u);
    std::vector<std::uint32_t> deltas;
    for (const auto& e : file.Tracks[0].Events) deltas.push_back(e.Delta);
    // Deltas are in file ticks, and the read-back times below match the recorded milliseconds.
    EXPECT_EQ(deltas, (std::vector<std::uint32_t>{0, 0, 250, 750, 10, 0})); // tempo first, end of track last

    std::vector<std::pair<std::uint32_t, std::int32_t>> played;
    // Masking to 24 bits keeps the status byte and the two data bytes. Meta events show as FF with
    // their type in the next byte: 0x51 is tempo and 0x2F is end of track.
    for (const auto& m : Midi::PlayThrough(file)) played.emplace_back(m.Event.Value & 0xFFFFFF, m.TimeMs);
    EXPECT_EQ(played, (std::vector<std::pair<std::uint32_t, std::int32_t>>{
                          {0x51FF, 0},
                          {Word(0x90, 60, 100), 0},
                          {Word(0x90, 64, 90), 250},
                          {Word(0x80, 60, 0), 1000},
                          {0xF0, 1010},
                          {0x2FFF, 1010}}));
    // The five SysEx payload bytes survive the round trip.
    EXPECT_EQ(Midi::PlayThrough(file)[4].Event.ExtraData->size(), 5u);

    recorder.Clear();
    const Midi::MidiFile empty = Saved(); // header, tempo and end of track
    ASSERT_EQ(empty.Tracks.size(), 1u);
    // With nothing recorded, the one track holds only its tempo and end-of-track events.
    EXPECT_EQ(empty.Tracks[0].Events.size(), 2u);
}

// After a Reset, the next Start does not carry on the old take: the 10 s note is gone and times
// count from the new take's first event.
TEST_F(RecorderFixture, AStartAfterResetBeginsAnEmptyTake) {
    recorder.Start();
    recorder.NoteOn(39, 100);
    clock->Advance(10s);
    recorder.NoteOff(39);
    recorder.Stop();
    recorder.Reset();

    recorder.Start();
    recorder.NoteOn(40, 80);
    clock->Advance(2s);
    recorder.NoteOff(40);
    recorder.Stop();
    std::vector<std::pair<std::uint32_t, std::int32_t>> played;
    for (const auto& m : Midi::PlayThrough(Saved()))
        if (m.Event.StatusByte() != 0xFF) played.emplace_back(m.Event.Value & 0xFFFFFF, m.TimeMs);
    EXPECT_EQ(played, (std::vector<std::pair<std::uint32_t, std::int32_t>>{{Word(0x90, 61, 80), 0},
                                                                           {Word(0x80, 61, 0), 2000}}));
}

// Two threads each record 500 note-ons and 500 note-offs while the main thread adds a sustain and
// reads Elapsed. 2 × 1000 + 1 = 2001 entries means no event was lost.
TEST_F(RecorderFixture, TwoThreadsRecordWithoutLosingEvents) {
    recorder.Start();
    auto play = [&](int key) {
        for (int i = 0; i < 500; ++i) {
            recorder.NoteOn(key, 64);
            recorder.NoteOff(key);
        }
    };
    std::thread a(play, 10), b(play, 20);
    recorder.Sustain(127);
    (void)recorder.Elapsed();
    a.join();
    b.join();
    EXPECT_EQ(recorder.Recorded().size(), 2001u);
}
