// Feeds arbitrary bytes to the Standard MIDI File reader. Refusal with
// MidiFileError is fine; anything else (crash, hang, sanitizer report, an
// exception of another kind) is a finding. A file that reads must also play
// through, give notes, and write out into bytes that read back and write
// again unchanged.

#include "music/midi/NotePairing.h"
#include "music/midi/StandardMidiFile.h"

#include <cstdlib>

using namespace Clavern::Midi;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    MidiFile file;
    try {
        file = ReadStandardMidiFile(std::span(data, size));
    } catch (const MidiFileError&) {
        return 0;
    }
    const auto messages = PlayThrough(file);
    for (std::size_t i = 1; i < messages.size(); ++i)
        if (messages[i].TimeMs < messages[i - 1].TimeMs && file.Format != 2) std::abort();
    (void)PairNotes(messages, true);

    std::vector<std::uint8_t> written;
    try {
        written = WriteStandardMidiFile(file);
    } catch (const std::invalid_argument&) {
        return 0; // e.g. a delta made longer than a file can hold by skipped messages
    }
    const MidiFile again = ReadStandardMidiFile(written); // must not throw
    if (WriteStandardMidiFile(again) != written) std::abort();
    return 0;
}
