#pragma once
// A book of songs: its key, title, the folder its songs' files sit in, and
// its songs in order.

#include <QString>

#include <memory>
#include <vector>

namespace Clavern {

class SongFileItem;

struct SongBook {
    // Books are the same book when their keys are equal after lower-casing.
    QString Key;
    QString Title;
    // Prefixes the MIDI and score file names of the book's songs.
    QString BaseFolder;
    // Each song's Owner is this book, so whoever discards a book clears this
    // list to let the two go (see SongListViewModel).
    std::vector<std::shared_ptr<SongFileItem>> Songs;
};

} // namespace Clavern
