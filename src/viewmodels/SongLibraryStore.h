#pragma once
// Where the song library comes from and where it is kept: the built-in
// catalog (books and default favourites in the Qt resources) and three
// per-user JSON files plus the import folder in the data folder.
//
// Reading runs on workers and never lets a damaged user file stop start-up:
// the file is set aside under a new name, its list starts empty, a warning is
// logged. Writing is atomic (QSaveFile) and ordered: every snapshot gets a
// ticket on the GUI thread when the list changes, and a write whose ticket is
// older than the last one written to that file is dropped, so an older
// snapshot never lands after a newer one. One lock makes this the only writer.

#include "models/FourRefRecord.h"
#include "models/ImportFolder.h"
#include "models/SongBook.h"
#include "models/SongFileItem.h"
#include "music/midi/StandardMidiFile.h"

#include <QByteArray>
#include <QHash>
#include <QJsonArray>
#include <QString>
#include <QStringList>

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <vector>

namespace Clavern {

struct SongLibraryPlaces {
    // The per-user data folder (the XDG app data folder in the application).
    QString DataFolder;
    // Prefix of the catalog's resource names.
    QString ResourceRoot = QStringLiteral(":/catalog/");

    static SongLibraryPlaces Default();
    QString ImportFolder() const;
    QString DataFile(const QString& name) const;
};

// Songs that identifiers resolve against: imported songs first, then the
// catalog's songs book by book; the first song of an identifier wins. An
// imported song's object is made when it is first found, once, so lists that
// hold the same song share it.
class SongPool {
public:
    // Refers to both lists; they must outlive the pool.
    SongPool(const std::vector<FourRefRecord>& imported, const std::vector<std::shared_ptr<SongBook>>& catalog);
    std::shared_ptr<SongFileItem> Find(const QString& id);
    std::vector<std::shared_ptr<SongFileItem>> Resolve(const QStringList& ids);

private:
    QHash<QString, const FourRefRecord*> imported_;
    QHash<QString, std::shared_ptr<SongFileItem>> made_;
    QHash<QString, std::shared_ptr<SongFileItem>> catalog_;
};

class SongLibraryStore {
public:
    // Per-user files in the data folder.
    static inline const QString ImportedFileName = QStringLiteral("imported-songs.json");
    static inline const QString FavoritesFileName = QStringLiteral("favorites.json");
    static inline const QString RecentFileName = QStringLiteral("recent.json");
    // Resource names below the resource root.
    static inline const QString CatalogIndexResource = QStringLiteral("index.json");
    static inline const QString BookResourcePrefix = QStringLiteral("books/");
    static inline const QString DefaultFavoritesResource = QStringLiteral("favorites.json");

    explicit SongLibraryStore(SongLibraryPlaces places);
    const SongLibraryPlaces& Places() const { return places_; }

    // The whole text of a resource; throws std::runtime_error when missing.
    QString ReadResourceText(const QString& name) const;
    // The catalog's books in index order, each song owned by its book.
    // Throws for a missing or malformed resource (a fault of the build).
    std::vector<std::shared_ptr<SongBook>> LoadCatalog() const;
    std::vector<FourRefRecord> LoadImported() const;
    // The favourites file, created from the default favourites on first use.
    std::vector<std::shared_ptr<SongFileItem>> LoadFavorites(SongPool& pool);
    std::vector<std::shared_ptr<SongFileItem>> LoadRecent(SongPool& pool);

    // Taken on the GUI thread together with the snapshot it orders.
    std::uint64_t Ticket() { return ++tickets_; }
    // Writes the data file atomically unless a newer ticket was written
    // already; returns whether it wrote. Throws std::runtime_error on failure.
    bool Write(const QString& fileName, const QByteArray& bytes, std::uint64_t ticket);
    // Copies an imported file into the import folder and returns the name it
    // got: the picked name, or when a different file holds it, the name with
    // a numeric suffix; a file with the same bytes is reused. Throws
    // UnsafeFileName or std::runtime_error.
    QString StoreImport(const QString& name, const QByteArray& bytes);

    // JSON of the three lists (the property names are the keys).
    static QByteArray RecordsToJson(const std::vector<FourRefRecord>& records);
    static QByteArray IdsToJson(const QStringList& ids);

    // The texts of the meta events of this type, tracks in order; nullopt
    // when there are none. UTF-8 text, else Latin-1.
    static std::optional<QStringList> CollectMetaTexts(const Midi::MidiFile* music, std::uint8_t metaType);
    static QString DecodeMetaText(const std::vector<std::uint8_t>& bytes);

private:
    // The JSON array in a data file: nullopt when there is no file; an empty
    // array when it is empty or damaged (then set aside).
    std::optional<QJsonArray> ReadDataArray(const QString& fileName) const;
    std::vector<std::shared_ptr<SongFileItem>> LoadIds(const QString& fileName, SongPool& pool,
                                                       const QString& fallbackResource);
    void WriteFile(const QString& path, const QByteArray& bytes);

    SongLibraryPlaces places_;
    std::atomic<std::uint64_t> tickets_{0};
    std::mutex writeMutex_;
    std::map<QString, std::uint64_t> written_;
};

// A new song object that lives on the application's thread, even when made
// on a worker, so that QML may bind to it.
std::shared_ptr<SongFileItem> NewSong();
// A song made from an imported song's record (identifier, title, file name).
std::shared_ptr<SongFileItem> SongFromRecord(const FourRefRecord& record);

} // namespace Clavern
