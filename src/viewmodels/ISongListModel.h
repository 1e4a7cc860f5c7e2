#pragma once
// What the piano view model uses of the song list: the favourites, the two
// favourite operations and the look-up by identifier; and the message by
// which the song list announces a chosen song.

#include "models/SongFileItem.h"
#include "utilities/Async.h"

#include <QString>

#include <memory>
#include <vector>

namespace Clavern {

using SongPtr = std::shared_ptr<SongFileItem>;

class ISongListModel {
public:
    virtual ~ISongListModel() = default;

    // The favourite songs, newest first.
    virtual std::vector<SongPtr> FavoriteSongs() const = 0;
    virtual Task<> AddFavoriteAsync(SongPtr song) = 0;
    virtual Task<> RemoveFavoriteAsync(SongPtr song) = 0;
    // Null when no song of the library has this identifier.
    virtual SongPtr FindSongById(const QString& id) const = 0;
};

// Sent through the message centre when the user chose a song.
struct SongSelectedMessage {
    const void* Sender = nullptr;
    SongPtr Song;
};

} // namespace Clavern
