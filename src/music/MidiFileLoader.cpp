#include "music/MidiFileLoader.h"

#include "music/midi/NotePairing.h"

#include <stdexcept>

namespace Clavern {

std::vector<NoteEvent> MidiFileLoader::LoadNotes(const Midi::MidiFile& song) {
    return Midi::PairNotes(Midi::PlayThrough(song), true);
}

Task<std::vector<NoteEvent>> MidiFileLoader::LoadNotesAsync(std::shared_ptr<const Midi::MidiFile> song) {
    if (!song) throw std::invalid_argument("LoadNotesAsync: song is null");
    // Named before the co_await: see "The asynchronous convention" in
    // docs/ARCHITECTURE.md on temporaries with destructors.
    auto load = [song] { return LoadNotes(*song); };
    std::vector<NoteEvent> notes = co_await RunOnWorker(std::move(load));
    co_return notes;
}

} // namespace Clavern
