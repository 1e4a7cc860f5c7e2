/*
 * Pairs note-ons with note-offs per channel and note to produce NoteEvents with start, velocity
 * and duration. Open notes sit in a pool of slots recycled through a free list. The head and tail
 * arrays index one queue per channel-and-note key, so each message costs constant time.
 */
#include "music/midi/NotePairing.h"

#include "music/midi/LargeLists.h"

#include <array>
#include <cstdint>

namespace Clavern::Midi {

std::vector<NoteEvent> PairNotes(const std::vector<TimedMidiMessage>& messages, bool keepChannel) {
    // Open notes live in a pool; each channel and note keeps a first-in
    // first-out chain of them.
    struct Open {
        std::int32_t StartMs;
        std::uint8_t Velocity;
        std::int32_t Next;
    };
    constexpr std::int32_t None = -1;
    std::array<std::int32_t, 16 * 128> head;
    std::array<std::int32_t, 16 * 128> tail;
    head.fill(None);
    tail.fill(None);
    std::vector<Open> pool;
    std::int32_t freeList = None;

    std::vector<NoteEvent> notes;
    // Each note needs a note-on and an end, so half the message count bounds the result.
    ReserveLarge(notes, messages.size() / 2);
    for (const TimedMidiMessage& m : messages) {
        const std::uint32_t v = m.Event.Value;
        const std::uint32_t type = v & 0xF0;
        if (type != 0x80 && type != 0x90) continue;
        const std::uint8_t status = std::uint8_t(v);
        if (status >= 0xF0) continue;
        const std::uint8_t note = std::uint8_t((v >> 8) & 0x7F);
        const std::uint8_t velocity = std::uint8_t((v >> 16) & 0x7F);
        // Channel 2, note 60 gives key 2 × 128 + 60 = 316, one of 16 × 128 queues.
        const std::size_t key = std::size_t(status & 0x0F) * 128 + note;
        // A note-on of velocity 0 falls through and ends a note, just like a note-off.
        if (type == 0x90 && velocity > 0) {
            std::int32_t slot;
            if (freeList != None) {
                slot = freeList;
                freeList = pool[std::size_t(slot)].Next;
                pool[std::size_t(slot)] = {m.TimeMs, velocity, None};
            } else {
                slot = std::int32_t(pool.size());
                pool.push_back({m.TimeMs, velocity, None});
            }
            if (tail[key] == None) head[key] = slot;
            else pool[std::size_t(tail[key])].Next = slot;
            tail[key] = slot;
            continue;
        }
        // The oldest open note of this key ends first.
        const std::int32_t slot = head[key];
        if (slot == None) continue; // nothing to end
        Open& open = pool[std::size_t(slot)];
        NoteEvent n;
        n.StartMs = open.StartMs;
        n.Note = note;
        n.Velocity = open.Velocity;
        n.Channel = keepChannel ? std::uint8_t(status & 0x0F) : 0;
        n.DurationMs = NoteEvent::ClampDuration(std::int64_t(m.TimeMs) - open.StartMs);
        // The group comes from the ending message, not from the note-on.
        n.Group = m.Group;
        notes.push_back(n);
        head[key] = open.Next;
        if (open.Next == None) tail[key] = None;
        open.Next = freeList;
        freeList = slot;
    }
    return notes;
}

} // namespace Clavern::Midi
