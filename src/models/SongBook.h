#pragma once
// A book of songs: its key, title and the folder its songs' files sit in.

#include <QString>

namespace Clavern {

struct SongBook {
    QString Key;
    QString Title;
    // Prefixes the MIDI and score file names of the book's songs.
    QString BaseFolder;
};

} // namespace Clavern
