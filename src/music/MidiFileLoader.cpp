#include "music/MidiFileLoader.h"

#include "music/midi/NotePairing.h"

#include <stdexcept>

namespace Clavern {

std::vector<NoteEvent> MidiFileLoader::LoadNotes(const Midi::MidiFile& song) {
    return Midi::PairNotes(Midi::PlayThrough(song), true);
}

Task<std::vector<NoteEvent>> MidiFileLoader::LoadNotesAsync(std::shared_ptr<const Midi::MidiFile> song) {
    if (!song) throw std::invalid_argument("LoadNotesAsync: song is null");
    co_return co_await RunOnWorker([song] { return LoadNotes(*song); });
}

} // namespace Clavern
