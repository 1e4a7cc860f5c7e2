#pragma once
// Standard MIDI Files in and out, without Qt so the fuzz target and the
// benchmark can link these sources alone.
//
// ReadStandardMidiFile parses formats 0, 1 and 2 with running status, meta
// events, SysEx and escaped SysEx. Malformed input throws MidiFileError with
// the byte offset of the fault; the parser never reads outside the input and
// allocates at most a fixed multiple of the input's size. Damage that loses
// nothing readable is accepted: a file that ends cleanly after fewer tracks
// than its header counts, a track that ends after a delta time with no event,
// and a file cut off inside its last track (whose complete events are kept);
// the first and the last leave a line in MidiFile::Warnings.
//
// PlayThrough turns a file into the messages of the song in playing order,
// each with its time in milliseconds computed exactly from its absolute tick
// through the tempo map and rounded down once (no accumulated rounding).

#include "models/MidiEvent.h"
#include "models/TimedMidiMessage.h"
#include "music/midi/LargeLists.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace Clavern::Midi {

class MidiFileError : public std::runtime_error {
public:
    MidiFileError(const std::string& what, std::size_t offset)
        : std::runtime_error(what + " at byte " + std::to_string(offset)), offset_(offset) {}
    std::size_t Offset() const { return offset_; }

private:
    std::size_t offset_;
};

// One event of a track, kept small: the delta ticks, the event word (status,
// data 1, data 2 as in MidiEvent::Value) and, for meta and SysEx events, the
// 1-based index of its bytes in the track's Extras (0 for none).
struct TrackEvent {
    std::uint32_t Delta = 0;
    std::uint32_t Value = 0;
    std::uint32_t Extra = 0;
};

// Meta events carry status 0xFF and the meta type as their first data byte;
// SysEx events status 0xF0 and escaped SysEx 0xF7, with the bytes after the
// length in their extra data.
constexpr std::uint8_t MetaStatus = 0xFF;
constexpr std::uint8_t MetaEndOfTrack = 0x2F;
constexpr std::uint8_t MetaTempo = 0x51;

using Bytes = std::shared_ptr<const std::vector<std::uint8_t>>;

struct Track {
    std::vector<TrackEvent, LargeAllocator<TrackEvent>> Events;
    std::vector<Bytes> Extras;

    MidiEvent EventAt(std::size_t i) const {
        const TrackEvent& e = Events[i];
        MidiEvent ev;
        ev.Value = e.Value;
        if (e.Extra) ev.ExtraData = Extras[e.Extra - 1];
        return ev;
    }
    // Appends an event; extra data only for meta and SysEx events.
    void Add(std::uint32_t delta, const MidiEvent& event);
};

struct MidiFile {
    int Format = 1;
    // The raw division word: ticks per quarter note, or (bit 15 set) SMPTE
    // frames per second (negated, high byte) and ticks per frame (low byte).
    std::uint16_t Division = 480;
    std::vector<Track> Tracks;
    // What the reader let pass in a damaged file, each ending "at byte N".
    std::vector<std::string> Warnings;

    bool IsSmpte() const { return (Division & 0x8000) != 0; }
};

// Throws MidiFileError.
MidiFile ReadStandardMidiFile(std::span<const std::uint8_t> bytes);

// Writes with running status off; a track without an end-of-track event gets
// one. Throws std::invalid_argument for an event that cannot be written (a
// data byte above 127, a status below 0x80).
std::vector<std::uint8_t> WriteStandardMidiFile(const MidiFile& file);

// Every message of the song in playing order with its time in milliseconds.
// Formats 0 and 1 merge the tracks by tick (a tie goes to the lower track);
// format 2 plays its tracks one after another. Group is the track index
// clamped to a byte; DeltaTime the ticks since the previous message.
std::vector<TimedMidiMessage> PlayThrough(const MidiFile& file);

} // namespace Clavern::Midi
