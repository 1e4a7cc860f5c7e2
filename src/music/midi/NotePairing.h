#pragma once
// Turns the messages of a song into notes: each note-on is paired with the
// next note-off of the same channel and note, first in first out, so
// overlapping notes of one pitch and a release and a new strike at the same
// moment all keep their notes. A note-off with no open note is ignored; notes
// still open at the end are dropped. Notes come out in the order they close.

#include "models/NoteEvent.h"
#include "models/TimedMidiMessage.h"

#include <vector>

namespace Clavern::Midi {

// keepChannel: store the note-on's channel in NoteEvent::Channel (otherwise 0).
std::vector<NoteEvent> PairNotes(const std::vector<TimedMidiMessage>& messages, bool keepChannel);

} // namespace Clavern::Midi
