#pragma once
// One MIDI event as the program builds and reads it: status in bits 0-7,
// first data byte in bits 8-15, second data byte in bits 16-23, and the bytes
// of a SysEx or meta event where there are any.

#include <cstdint>
#include <memory>
#include <vector>

namespace Clavern {

struct MidiEvent {
    // The pointer first and the value last leaves the padding at the end, where
    // TimedMidiMessage puts its own fields (a song holds millions of these).
    std::shared_ptr<const std::vector<std::uint8_t>> ExtraData;
    std::uint32_t Value = 0;

    MidiEvent() = default;
    MidiEvent(std::uint8_t status, std::uint8_t data1, std::uint8_t data2,
              std::shared_ptr<const std::vector<std::uint8_t>> extra = nullptr)
        : ExtraData(std::move(extra)),
          Value(std::uint32_t(status) | (std::uint32_t(data1) << 8) | (std::uint32_t(data2) << 16)) {}

    std::uint8_t StatusByte() const { return std::uint8_t(Value & 0xFF); }
    // The message type: the status with its channel bits cleared for channel
    // messages (0x80 note off, 0x90 note on, 0xB0 control change ...), the
    // whole status byte for system messages.
    std::uint8_t EventType() const {
        const std::uint8_t s = StatusByte();
        return s >= 0xF0 ? s : std::uint8_t(s & 0xF0);
    }
    std::uint8_t Channel() const { return std::uint8_t(Value & 0x0F); }
    std::uint8_t Msb() const { return std::uint8_t((Value >> 8) & 0xFF); }  // first data byte
    std::uint8_t Lsb() const { return std::uint8_t((Value >> 16) & 0xFF); } // second data byte

    // A note-on with velocity 0 counts as a note-off everywhere.
    bool IsNoteOn() const { return EventType() == 0x90 && Lsb() > 0; }
    bool IsNoteOff() const { return EventType() == 0x80 || (EventType() == 0x90 && Lsb() == 0); }

    friend bool operator==(const MidiEvent& a, const MidiEvent& b) {
        return a.Value == b.Value && a.ExtraData == b.ExtraData;
    }
};

} // namespace Clavern
