#include "music/MidiFileLoader.h"

#include "music/midi/NotePairing.h"

#include <stdexcept>

namespace Clavern {

std::vector<NoteEvent> MidiFileLoader::LoadNotes(const Midi::MidiFile& song) {
    return Midi::PairNotes(Midi::PlayThrough(song), true);
}

Task<std::vector<NoteEvent>> MidiFileLoader::LoadNotesAsync(std::shared_ptr<const Midi::MidiFile> song) {
    if (!song) throw std::invalid_argument("LoadNotesAsync: song is null");
    // The worker gets a plain pointer: RunOnWorker mishandles lambdas whose
    // captures have destructors (a capture is destroyed twice). `song` keeps
    // the file alive until the work is done.
    const Midi::MidiFile* file = song.get();
    std::vector<NoteEvent> notes = co_await RunOnWorker([file] { return LoadNotes(*file); });
    co_return notes;
}

} // namespace Clavern
