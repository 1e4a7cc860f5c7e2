/*
 * Checks that MidiFileLoader turns a parsed song into NoteEvents with start, duration, velocity
 * and channel. Song appends an end-of-track event and wraps the body as a one-track format 0 file
 * at 96 ticks per quarter, so 96 ticks are 500 ms.
 */
#include "MidiBytes.h"
#include "music/MidiFileLoader.h"

#include <gtest/gtest.h>

using namespace Clavern;
using namespace ClavernTest;

namespace {
std::shared_ptr<const Midi::MidiFile> Song(const ByteVec& body) {
    ByteVec b = body;
    // The loader is given a complete track, ending with end-of-track.
    b.insert(b.end(), {0x00, 0xFF, 0x2F, 0x00});
    return std::make_shared<const Midi::MidiFile>(Midi::ReadStandardMidiFile(Smf(0, 96, {b})));
}
} // namespace

TEST(MidiFileLoader, LoadsNotesWithTheirChannels) {
    struct Case {
        const char* name;
        ByteVec body;
        std::vector<NoteEvent> expected;
    };
    auto note = [](int start, int note, int vel, int channel, int duration) {
        NoteEvent n;
        n.StartMs = start;
        n.Note = std::uint8_t(note);
        n.Velocity = std::uint8_t(vel);
        n.Channel = std::uint8_t(channel);
        n.DurationMs = std::int16_t(duration);
        return n;
    };
    const std::vector<Case> cases = {
        {"controllers and meta events only", {0x00, 0xB0, 64, 127, 0x00, 0xFF, 0x01, 0x01, 'a', 96, 0xB0, 64, 0}, {}},
        {"channel 9", {0x00, 0x99, 38, 90, 96, 0x89, 38, 0}, {note(0, 38, 90, 9, 500)}},
        {"no note-off: dropped", {0x00, 0x90, 60, 90, 96, 0x90, 62, 80, 48, 0x90, 62, 0}, {note(500, 62, 80, 0, 250)}},
        {"velocity 0 ends the note", {0x00, 0x93, 60, 90, 96, 0x93, 60, 0}, {note(0, 60, 90, 3, 500)}},
    };
    for (const auto& c : cases) EXPECT_EQ(WaitFor(MidiFileLoader::LoadNotesAsync(Song(c.body))), c.expected) << c.name;
    // A null song fails the task, and WaitFor rethrows the invalid_argument.
    EXPECT_THROW(WaitFor(MidiFileLoader::LoadNotesAsync(nullptr)), std::invalid_argument);
}
