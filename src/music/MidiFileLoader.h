#pragma once
// Turns a song read from a Standard MIDI File into the notes the keyboard
// and preview views draw.

#include "models/NoteEvent.h"
#include "music/midi/StandardMidiFile.h"
#include "utilities/Async.h"

#include <memory>
#include <vector>

namespace Clavern {

class MidiFileLoader {
public:
    // The notes in the order they end, each with the channel of its note-on;
    // runs on a worker.
    static Task<std::vector<NoteEvent>> LoadNotesAsync(std::shared_ptr<const Midi::MidiFile> song);
    // The same, on the calling thread.
    static std::vector<NoteEvent> LoadNotes(const Midi::MidiFile& song);
};

} // namespace Clavern
