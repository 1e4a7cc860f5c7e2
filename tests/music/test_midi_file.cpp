/*
 * Tests reading, writing and note pairing for Standard MIDI Files, built from raw bytes. Play
 * parses bytes and flattens every track into timed messages, and Describe turns those messages
 * into one string, so each case compares with a single equality. The cases cover an external
 * corpus of odd files, event parsing and timing, rounding of times, refusals that report a byte
 * offset, damaged files that load with warnings, a write-and-read round trip, and first-in
 * first-out note pairing.
 */
#include "MidiBytes.h"
#include "music/midi/NotePairing.h"
#include "music/midi/StandardMidiFile.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

using namespace Clavern;
using namespace Clavern::Midi;
using namespace ClavernTest;

namespace {

std::vector<TimedMidiMessage> Play(const ByteVec& bytes) { return PlayThrough(ReadStandardMidiFile(bytes)); }

std::string Describe(const std::vector<TimedMidiMessage>& messages) {
    std::string s;
    for (const auto& m : messages) {
        char buf[64];
        // Each message becomes "time:status msb lsb/group", for example "500:903E5A/g0" for note
        // 62 with velocity 90 at 500 ms in group 0.
        std::snprintf(buf, sizeof buf, "%d:%02X%02X%02X/g%d ", m.TimeMs, m.Event.StatusByte(), m.Event.Msb(),
                      m.Event.Lsb(), m.Group);
        s += buf;
    }
    return s;
}

// The shared corpus sits beside the repository; a worktree may sit one level
// deeper, so look upwards from the sources as well.
std::filesystem::path CorpusDir() {
    // The environment variable wins. Otherwise the built-in path is used, and while it is not a
    // directory, each ancestor of the source directory in turn is tried as ancestor/shared/corpus,
    // stopping at the root.
    if (const char* env = std::getenv("CLAVERN_CORPUS_DIR")) return env;
    std::filesystem::path dir = CLAVERN_CORPUS_DIR;
    for (auto p = std::filesystem::path(CLAVERN_SOURCE_DIR); !std::filesystem::is_directory(dir) && p.has_relative_path();
         p = p.parent_path())
        dir = p / "shared" / "corpus";
    return dir;
}

// A zero delta followed by the end-of-track meta event FF 2F 00.
const ByteVec EndOfTrack{0x00, 0xFF, 0x2F, 0x00};

ByteVec Cat(std::initializer_list<ByteVec> parts) {
    ByteVec out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

} // namespace

// Every file of the edge-case corpus either loads or is refused with a
// MidiFileError; those named here must do the one they are listed with.
TEST(MidiFileReader, CorpusFilesLoadOrFailCleanly) {
    const std::filesystem::path dir = CorpusDir() / "midi-edge" / "midi";
    // A missing corpus skips the test rather than failing it.
    if (!std::filesystem::is_directory(dir))
        GTEST_SKIP() << "the shared test corpus is not beside this checkout: " << dir;
    // file -> expected number of notes, or -1 for a refused file
    const std::map<std::string, int> expected = {
        {"test-c-major-scale.mid", 8},
        {"test-not-a-midi-file.mid", -1},
        {"test-empty-file.mid", -1},
        {"test-syx-7e-06-01-id-request.syx", -1},
        {"test-corrupt-file-missing-byte.mid", 8}, // cut off inside its last track
        {"test-corrupt-file-extra-byte.mid", -2},
        {"test-illegal-message-all.mid", -2},
        {"test-2-tracks-type-0.mid", -2},
        {"test-2-tracks-type-1.mid", -2},
        {"test-2-tracks-type-2.mid", -2},
        {"test-running-status-metaevent.mid", -2},
        {"test-running-status-sysex.mid", -2},
        {"test-vlq-4-byte.mid", -2},
        {"test-non-midi-track.mid", -2},
        {"test-smpte-offset.mid", -2},
    };
    int files = 0, loaded = 0;
    std::map<std::string, int> seen;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        const std::string name = entry.path().filename().string();
        std::ifstream in(entry.path(), std::ios::binary);
        const ByteVec bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ++files;
        int notes = -1;
        try {
            const auto messages = Play(bytes);
            // Passing true keeps each note's channel; the pairing test at the end shows false
            // reporting channel 0 instead.
            notes = int(PairNotes(messages, true).size());
            ++loaded;
            // Times in the merged stream must never decrease.
            for (std::size_t i = 1; i < messages.size(); ++i)
                if (messages[i].TimeMs < messages[i - 1].TimeMs) ADD_FAILURE() << name << ": time goes back at " << i;
        } catch (const MidiFileError& e) {
            // Every refusal must name the byte where it happened.
            EXPECT_NE(std::string(e.what()).find("at byte"), std::string::npos) << e.what();
        }
        seen[name] = notes;
        auto it = expected.find(name);
        if (it == expected.end()) continue;
        // An entry of -2 only requires the file to load, with any number of notes.
        if (it->second == -2) EXPECT_GE(notes, 0) << name << " should load";
        else EXPECT_EQ(notes, it->second) << name;
    }
    // The lower bounds catch a directory that is nearly empty or mostly refused.
    EXPECT_GT(files, 60);
    EXPECT_GT(loaded, 55);
    // Each listed file must really be in the corpus, so a renamed file cannot pass unseen.
    for (const auto& [name, notes] : expected) EXPECT_TRUE(seen.count(name)) << name << " missing from the corpus";
}

struct ReadCase {
    const char* name;
    ByteVec bytes;
    std::string expected; // Describe() of the messages
};

// At 96 ticks per quarter and the default tempo, 96 ticks are 500 ms. Tempo bytes 07 A1 20 are
// 500000 us per quarter, so at 100 ticks a delta of 100 is 500 ms; 03 D0 90 halves that, so the
// next 100 ticks add 250 ms. Division E7 28 means 25 frames of 40 ticks, 1000 ticks a second, and
// delta 87 68 is 7 × 128 + 104 = 1000 ticks. In format 2, the second track's 48 ticks begin where
// the first track ends, at 500 ms.
TEST(MidiFileReader, ReadsEventsAndTimes) {
    const std::vector<ReadCase> cases = {
        {"running status and a note-on of velocity 0",
         Smf(0, 96, {Cat({{0x00, 0x90, 60, 100, 96, 62, 90, 96, 60, 0}, EndOfTrack})}),
         "0:903C64/g0 500:903E5A/g0 1000:903C00/g0 1000:FF2F00/g0 "},
        {"running status survives a meta event",
         Smf(0, 96, {Cat({{0x00, 0x90, 60, 100, 0x00, 0xFF, 0x01, 0x01, 'x', 96, 60, 0}, EndOfTrack})}),
         "0:903C64/g0 0:FF0100/g0 500:903C00/g0 500:FF2F00/g0 "},
        {"program change takes one data byte",
         Smf(0, 96, {Cat({{0x00, 0xC3, 5, 0x00, 0x93, 60, 1}, EndOfTrack})}),
         "0:C30500/g0 0:933C01/g0 0:FF2F00/g0 "},
        {"a tempo change halves the time per tick",
         Smf(0, 100, {Cat({{0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20, 100, 0xFF, 0x51, 0x03, 0x03, 0xD0, 0x90,
                            100, 0x90, 60, 1}, EndOfTrack})}),
         "0:FF5100/g0 500:FF5100/g0 750:903C01/g0 750:FF2F00/g0 "},
        {"format 1 merges tracks by tick, lower track first, group = track",
         Smf(1, 96, {Cat({{0x00, 0xFF, 0x51, 0x03, 0x0F, 0x42, 0x40, 96, 0x90, 1, 1}, EndOfTrack}),
                     Cat({{0x00, 0x91, 2, 2, 96, 0x91, 3, 3}, EndOfTrack})}),
         "0:FF5100/g0 0:910202/g1 1000:900101/g0 1000:FF2F00/g0 1000:910303/g1 1000:FF2F00/g1 "},
        {"format 2 plays its tracks one after another",
         Smf(2, 96, {Cat({{96, 0x90, 1, 1}, EndOfTrack}), Cat({{48, 0x90, 2, 2}, EndOfTrack})}),
         "500:900101/g0 500:FF2F00/g0 750:900202/g1 750:FF2F00/g1 "},
        {"SMPTE division: 25 frames of 40 ticks, one tick is a millisecond",
         Smf(0, 0xE728, {Cat({{0x87, 0x68, 0x90, 60, 1}, EndOfTrack})}),
         "1000:903C01/g0 1000:FF2F00/g0 "},
        {"SysEx and escaped SysEx keep their bytes; system messages are skipped with their time",
         Smf(0, 96, {Cat({{0x00, 0xF0, 0x03, 0x7E, 0x09, 0xF7, 0x00, 0xF7, 0x00, 0x00, 0xF3, 0x01, 48, 0xF8, 48, 0x90,
                            60, 1}, EndOfTrack})}),
         "0:F00000/g0 0:F70000/g0 500:903C01/g0 500:FF2F00/g0 "},
        {"unknown chunks are skipped; events after the end of a track are ignored",
         Cat({Header(0, 1, 96), {'X', 'Y', 'Z', 'W', 0, 0, 0, 2, 1, 2},
              TrackChunk(Cat({{0x00, 0x90, 60, 1}, EndOfTrack, {0x00, 0x90, 61, 1}}))}),
         "0:903C01/g0 0:FF2F00/g0 "},
    };
    // Each case must give exactly the expected description.
    for (const auto& c : cases) EXPECT_EQ(Describe(Play(c.bytes)), c.expected) << c.name;

    // Case 7 is the SysEx case. The F0 event keeps the three bytes after its length, including the
    // closing F7, and the escaped F7 event has an empty payload.
    const auto sysex = Play(cases[7].bytes);
    ASSERT_TRUE(sysex[0].Event.ExtraData);
    EXPECT_EQ(*sysex[0].Event.ExtraData, (std::vector<std::uint8_t>{0x7E, 0x09, 0xF7}));
    EXPECT_EQ(sysex[1].Event.ExtraData->size(), 0u);
}

// Times are exact fractions floored once: a restated tempo at tick 1 starts
// a segment 5,208.33 us in, and flooring the part inside that segment on its
// own put a sixteenth note at 120 bpm (exactly 125 ms) at 124 ms.
TEST(MidiFileReader, TimesAreRoundedOnceFromTheExactTime) {
    // A tempo at tick 0, then the same tempo stated again at tick 1, as the comment above
    // describes.
    const ByteVec tempo = {0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20, 0x01, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20};
    const auto messages = Play(Smf(1, 96, {Cat({tempo, EndOfTrack}), Cat({{24, 0x90, 60, 1}, EndOfTrack})}));
    EXPECT_EQ(Describe(messages), "0:FF5100/g0 5:FF5100/g0 5:FF2F00/g0 125:903C01/g1 125:FF2F00/g1 ");
}

TEST(MidiFileReader, LongSongsDoNotDrift) {
    // 3 ticks per quarter at 1000 us per quarter: a tick is 333.33 us, so
    // adding rounded steps would lose a third of a millisecond per event.
    ByteVec body = {0x00, 0xFF, 0x51, 0x03, 0x00, 0x03, 0xE8};
    // 300000 deltas of one tick each. At 1000/3 us per tick that is 300000 × 1000 / 3 us = 100000
    // ms at the end.
    for (int i = 0; i < 300000; ++i) body.insert(body.end(), {0x01, 0x90, 60, std::uint8_t(i & 1)});
    body.insert(body.end(), EndOfTrack.begin(), EndOfTrack.end());
    const auto messages = Play(Smf(0, 3, {body}));
    EXPECT_EQ(messages.back().TimeMs, 100000);
    EXPECT_EQ(messages[3].TimeMs, 1);   // tick 3 = 1000 us
    EXPECT_EQ(messages[2].TimeMs, 0);   // tick 2 = 666 us
}

struct BadCase {
    const char* name;
    ByteVec bytes;
    std::size_t offset;
    const char* words;
};

// A track's events begin at byte 22: 14 bytes of header, then an 8-byte chunk header. So a bad
// status is reported at 23 and the second data byte of a note at 25. The format field is at byte
// 8, the division at 12 and the header length at 4.
TEST(MidiFileReader, RefusesMalformedInputWithOffset) {
    const ByteVec good = Smf(0, 96, {Cat({{0x00, 0x90, 60, 1}, EndOfTrack})});
    ByteVec fewerTracks = good;
    // Byte 11 is the low byte of the header's track count.
    fewerTracks[11] = 2;
    fewerTracks.insert(fewerTracks.end(), {'M', 'T', 'r'}); // and a chunk header cut short
    // The unknown chunk claims 9 bytes but holds only 2, so the error points at its length field,
    // 4 bytes into the chunk.
    ByteVec unknownCutOff = Cat({good, {'X', 'Y', 'Z', 'W', 0, 0, 0, 9, 1, 2}});
    unknownCutOff[11] = 2;
    const std::vector<BadCase> cases = {
        {"empty input", {}, 0, "not a Standard MIDI File"},
        {"text file", {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '!', '!', '!'}, 0, "MThd"},
        {"header cut short", {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0}, 9, "ends inside the header"},
        {"header length 2", {'M', 'T', 'h', 'd', 0, 0, 0, 2, 0, 0, 0, 1, 0, 96}, 4, "too short"},
        {"format 3", Smf(3, 96, {EndOfTrack}), 8, "unknown format 3"},
        {"division 0", Smf(0, 0, {EndOfTrack}), 12, "division"},
        {"SMPTE 23 fps", Smf(0, 0xE928, {EndOfTrack}), 12, "SMPTE"},
        {"header runs past the end of the file", {'M', 'T', 'h', 'd', 0, 0, 0, 9, 0, 0, 0, 1, 0, 96}, 4, "runs past"},
        {"chunk of another kind longer than the file", unknownCutOff, good.size() + 4, "runs past the end of the file"},
        {"fewer tracks and the file cut inside a chunk header", fewerTracks, good.size(), "track 2 of 2"},
        {"no track at all", Header(0, 1, 96), 14, "track 1 of 1"},
        {"data byte without running status", Smf(0, 96, {{0x00, 0x3C, 0x40}}), 23, "without a running status"},
        {"status byte inside a note", Smf(0, 96, {{0x00, 0x90, 0x3C, 0x90}}), 25, "data byte expected"},
        {"note cut off by the track end", Smf(0, 96, {{0x00, 0x90, 0x3C}}), 23, "inside a channel message"},
        {"five-byte delta time", Smf(0, 96, {{0x81, 0x81, 0x81, 0x81, 0x01, 0x90, 1, 1}}), 22, "longer than four"},
        {"meta longer than its track", Smf(0, 96, {{0x00, 0xFF, 0x01, 0x05, 'a'}}), 25, "runs past the end of its track"},
        {"SysEx length cut off", Smf(0, 96, {{0x00, 0xF0, 0x81}}), 24, "inside a length"},
    };
    for (const auto& c : cases) {
        try {
            Play(c.bytes);
            ADD_FAILURE() << c.name << ": accepted";
        } catch (const MidiFileError& e) {
            EXPECT_EQ(e.Offset(), c.offset) << c.name << ": " << e.what();
            EXPECT_NE(std::string(e.what()).find(c.words), std::string::npos) << c.name << ": " << e.what();
        }
    }
}

// Damage that loses nothing readable: the file loads with what it has, and
// says what it let pass.
TEST(MidiFileReader, LoadsWhatADamagedFileHolds) {
    const ByteVec first = Cat({{0x00, 0x90, 60, 1, 96, 60, 0}, EndOfTrack});
    const ByteVec second = Cat({{0x00, 0x91, 62, 1, 0x00, 0xFF, 0x05, 0x02, 'l', 'a', 96, 62, 0}, EndOfTrack});
    const ByteVec two = Smf(1, 96, {first, second});
    auto cut = [](ByteVec bytes, std::size_t size) {
        bytes.resize(size);
        return bytes;
    };
    // The header claims 4 tracks but the file holds 2, which is read as a file ending on a chunk
    // boundary and only warned about.
    ByteVec moreTracks = two;
    moreTracks[11] = 4;
    // Track 2's body is the last thing in the file, so its events begin at the file size minus the
    // body size. That body is 17 bytes: 13 of events and 4 of end-of-track.
    const std::size_t secondBody = two.size() - second.size(); // where track 2's events begin
    struct Case {
        const char* name;
        ByteVec bytes;
        std::string expected;
        std::string warnings; // each ending in "; "
    };
    const std::vector<Case> cases = {
        {"header counts more tracks; the file ends on a chunk boundary", moreTracks,
         "0:903C01/g0 0:913E01/g1 0:FF0500/g1 500:903C00/g0 500:FF2F00/g0 500:913E00/g1 500:FF2F00/g1 ",
         "file ends before track 3 of 4 at byte " + std::to_string(two.size()) + "; "},
        {"a track ends after a delta time with no event", Smf(0, 96, {{0x00, 0x90, 60, 1, 0x60}}), "0:903C01/g0 ", ""},
        {"cut inside the last event of the last track", cut(two, two.size() - 2),
         "0:903C01/g0 0:913E01/g1 0:FF0500/g1 500:903C00/g0 500:FF2F00/g0 500:913E00/g1 ",
         "track 2 of 17 bytes is cut off by the end of the file, its last event lost at byte " +
             std::to_string(two.size() - 4) + "; "},
        {"cut inside a meta event's text", cut(two, secondBody + 8),
         "0:903C01/g0 0:913E01/g1 500:903C00/g0 500:FF2F00/g0 ",
         "track 2 of 17 bytes is cut off by the end of the file, its last event lost at byte " +
             std::to_string(secondBody + 4) + "; "},
        {"cut between two events of the first of more tracks", cut(moreTracks, 14 + 8 + 4),
         "0:903C01/g0 ",
         "track 1 of 11 bytes is cut off by the end of the file at byte 26; file ends before track 2 of 4 at byte 26; "},
    };
    for (const auto& c : cases) {
        const MidiFile file = ReadStandardMidiFile(c.bytes);
        EXPECT_EQ(Describe(PlayThrough(file)), c.expected) << c.name;
        std::string warnings;
        for (const auto& w : file.Warnings) warnings += w + "; ";
        EXPECT_EQ(warnings, c.warnings) << c.name;
    }
    // Case 2 still holds the complete meta event at index 2.
    EXPECT_EQ(*PlayThrough(ReadStandardMidiFile(cases[2].bytes))[2].Event.ExtraData,
              (std::vector<std::uint8_t>{'l', 'a'})) << "the text of a complete meta event is kept";
}

TEST(MidiFileWriter, WrittenFilesReadBackTheSame) {
    // 480 ticks per quarter. Delta 83 60 is 3 × 128 + 96 = 480 ticks, which is 500 ms, and 81 00
    // is 128 ticks, which is 133.33 ms; together they give 633 ms.
    const ByteVec original = Smf(1, 480, {
        Cat({{0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20, 0x00, 0xFF, 0x03, 0x02, 'h', 'i'}, EndOfTrack}),
        Cat({{0x00, 0xC0, 0x05, 0x00, 0x90, 60, 100, 0x83, 0x60, 60, 0, 0x00, 0xB0, 64, 127, 0x00, 0xF0, 0x02,
              0x01, 0xF7, 0x81, 0x00, 0xE0, 0x00, 0x40}}), // no end-of-track: the writer adds one
    });
    const MidiFile file = ReadStandardMidiFile(original);
    const ByteVec written = WriteStandardMidiFile(file);
    const MidiFile again = ReadStandardMidiFile(written);
    EXPECT_EQ(again.Format, 1);
    EXPECT_EQ(again.Division, 480);
    const auto a = PlayThrough(file), b = PlayThrough(again);
    // The only difference after the round trip is the end-of-track the writer added to track 2, at
    // 633 ms.
    EXPECT_EQ(Describe(b), Describe(a) + "633:FF2F00/g1 ");
    EXPECT_EQ(*b[7].Event.ExtraData, (std::vector<std::uint8_t>{0x01, 0xF7}));
    // Writing what was read back gives the same bytes again.
    EXPECT_EQ(WriteStandardMidiFile(again), written);

    MidiFile bad;
    // A data byte of 200 is above 127, so writing it is refused with invalid_argument.
    bad.Tracks.emplace_back().Add(0, MidiEvent(0x90, 200, 1));
    EXPECT_THROW(WriteStandardMidiFile(bad), std::invalid_argument);
}

TEST(NotePairing, PairsFirstInFirstOutPerChannelAndNote) {
    auto msg = [](int ms, std::uint8_t status, std::uint8_t note, std::uint8_t vel, std::uint8_t group = 0) {
        return TimedMidiMessage(0, MidiEvent(status, note, vel), group, ms);
    };
    struct Case {
        const char* name;
        std::vector<TimedMidiMessage> messages;
        std::string expected; // start+duration note/velocity/channel/group, in closing order
    };
    auto describe = [](const std::vector<NoteEvent>& notes) {
        std::string s;
        for (const auto& n : notes)
            s += std::to_string(n.StartMs) + "+" + std::to_string(n.DurationMs) + " " + std::to_string(n.Note) + "/" +
                 std::to_string(n.Velocity) + "/c" + std::to_string(n.Channel) + "/g" + std::to_string(n.Group) + "; ";
        return s;
    };
    // Each case checks one pairing rule: which message ends a note, first-in first-out order, lone
    // note-offs, same-time release and strike, channel separation, duration saturation and
    // non-note messages.
    const std::vector<Case> cases = {
        {"velocity 0 ends a note; group from the ending message",
         {msg(1000, 0x99, 60, 90), msg(1500, 0x99, 60, 0, 1)}, "1000+500 60/90/c9/g1; "},
        {"two note-ons, two note-offs: first in, first out",
         {msg(0, 0x90, 60, 10), msg(100, 0x90, 60, 20), msg(200, 0x80, 60, 0), msg(300, 0x80, 60, 0)},
         "0+200 60/10/c0/g0; 100+200 60/20/c0/g0; "},
        {"a note-off with no open note is ignored",
         {msg(0, 0x80, 60, 0), msg(100, 0x80, 60, 0), msg(200, 0x90, 60, 5), msg(300, 0x80, 60, 0)},
         "200+100 60/5/c0/g0; "},
        {"release and strike at one time, in either order, lose no note",
         {msg(0, 0x90, 60, 1), msg(500, 0x90, 60, 2), msg(500, 0x80, 60, 0), msg(1000, 0x80, 60, 0),
          msg(1000, 0x90, 60, 3), msg(1200, 0x80, 60, 0)},
         "0+500 60/1/c0/g0; 500+500 60/2/c0/g0; 1000+200 60/3/c0/g0; "},
        {"channels do not share notes; open notes are dropped",
         {msg(0, 0x90, 60, 1), msg(10, 0x91, 60, 2), msg(20, 0x81, 60, 0), msg(30, 0x90, 61, 1)},
         "10+10 60/2/c1/g0; "},
        {"long notes saturate at 32767 ms",
         {msg(0, 0x90, 60, 1), msg(40000, 0x80, 60, 0)}, "0+32767 60/1/c0/g0; "},
        {"controllers and meta events are no notes",
         {msg(0, 0xB0, 64, 127), TimedMidiMessage(0, MidiEvent(0xFF, 0x2F, 0), 0, 0)}, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(describe(PairNotes(c.messages, true)), c.expected) << c.name;
    // With false, the channel-9 note of case 0 is reported on channel 0.
    EXPECT_EQ(PairNotes(cases[0].messages, false)[0].Channel, 0);
}
