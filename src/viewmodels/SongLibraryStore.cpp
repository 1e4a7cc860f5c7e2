/*
 * Reads the song library from the Qt resources and the per-user data folder, and writes it back.
 * Catalog books are parsed from resource JSON into SongBook objects whose songs are filled
 * property by property. Imported-song records, favourites and recent songs come from JSON arrays
 * in data files, and a damaged data file is moved aside and read as an empty list. SongPool turns
 * stored identifiers into song objects, preferring imported records and making each imported song
 * once. Writes share one mutex and a per-file ticket map, so an older snapshot is dropped. The
 * meta-text helpers pull text events out of a parsed MIDI file.
 */
#include "viewmodels/SongLibraryStore.h"

#include "utilities/Log.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJSEngine>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMetaProperty>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QThread>

namespace Clavern {

namespace {

// The JSON keys of an imported song's record, used in both directions.
const QString kFileName = QStringLiteral("FileName");
const QString kTitle = QStringLiteral("Title");
const QString kBookKey = QStringLiteral("BookKey");
const QString kBookTitle = QStringLiteral("BookTitle");
const QString kId = QStringLiteral("Id");
// The keys of a catalog book.
const QString kKey = QStringLiteral("Key");
const QString kBaseFolder = QStringLiteral("BaseFolder");
const QString kSongs = QStringLiteral("Songs");

// Used for faults of the build, such as a missing or malformed resource; the QString message is
// converted with toStdString for std::runtime_error.
[[noreturn]] void Fail(const QString& message) { throw std::runtime_error(message.toStdString()); }

// The message names the source, e.g. "index.json is not valid JSON (… at offset 12)". Any valid
// document is returned, whether it is an array, an object or neither, so callers check its shape.
QJsonDocument ParseOrThrow(const QByteArray& bytes, const QString& what) {
    QJsonParseError error{};
    QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError) {
        Fail(QStringLiteral("%1 is not valid JSON (%2 at offset %3)").arg(what, error.errorString()).arg(error.offset));
    }
    return doc;
}

// Fills a song from a catalog document: every key that names a property of
// the song is written through that property's setter; null values are left
// out, other keys ignored.
void FillSong(SongFileItem& song, const QJsonObject& object) {
    const QMetaObject* meta = song.metaObject();
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (it.value().isNull() || it.value().isUndefined()) continue;
        // The key's UTF-8 bytes are looked up as given, so a key matches only a property of
        // exactly that spelling; a key that names a read-only property is skipped.
        const int index = meta->indexOfProperty(it.key().toUtf8().constData());
        if (index < 0) continue;
        QMetaProperty property = meta->property(index);
        if (property.isWritable()) property.write(&song, it.value().toVariant());
    }
}

// A missing key gives an empty string. Entries of Songs that are not objects are dropped. Every
// kept song gets this book as its owner, in the order of the array.
std::shared_ptr<SongBook> BookFromJson(const QJsonObject& object) {
    auto book = std::make_shared<SongBook>();
    book->Key = object.value(kKey).toString();
    book->Title = object.value(kTitle).toString();
    book->BaseFolder = object.value(kBaseFolder).toString();
    for (const QJsonValue& value : object.value(kSongs).toArray()) {
        if (!value.isObject()) continue;
        auto song = NewSong();
        FillSong(*song, value.toObject());
        song->SetOwner(book);
        book->Songs.push_back(std::move(song));
    }
    return book;
}

// Writes the same five keys that RecordFromJson reads back.
QJsonObject RecordToJson(const FourRefRecord& r) {
    return {{kFileName, r.FileName()}, {kTitle, r.Title()}, {kBookKey, r.BookKey()},
            {kBookTitle, r.BookTitle()}, {kId, r.Id()}};
}

FourRefRecord RecordFromJson(const QJsonObject& o) {
    // The identifier is not a constructor argument and is set afterwards; a missing key gives an
    // empty string for any field.
    FourRefRecord r(o.value(kFileName).toString(), o.value(kTitle).toString(), o.value(kBookKey).toString(),
                    o.value(kBookTitle).toString());
    r.SetId(o.value(kId).toString());
    return r;
}

// Moves a damaged file out of the way under a name of its own, keeping its
// content for the user, and says so.
void SetAside(const QString& path, const QString& why, bool keepOriginal) {
    // Two set-asides within one second would share a stamp, so "-2", "-3", … is appended until the
    // name is free. Copying (keepOriginal) leaves the file where it is; renaming frees the path.
    // Either way a failure is only logged.
    const QString stamp = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString target = path + QStringLiteral(".damaged-") + stamp;
    for (int n = 2; QFileInfo::exists(target); ++n) {
        target = path + QStringLiteral(".damaged-") + stamp + QLatin1Char('-') + QString::number(n);
    }
    const bool moved = keepOriginal ? QFile::copy(path, target) : QFile::rename(path, target);
    if (moved) {
        qCWarning(lcLibrary).noquote() << path << why << "- its content is kept in" << target;
    } else {
        qCWarning(lcLibrary).noquote() << path << why << "- it could not be set aside";
    }
}

} // namespace

// ---- places ----

SongLibraryPlaces SongLibraryPlaces::Default() {
    SongLibraryPlaces places;
    // ResourceRoot keeps its default; only the data folder comes from the platform.
    places.DataFolder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    return places;
}

// Both paths are only joined by QDir::filePath; the name is not checked here.
QString SongLibraryPlaces::ImportFolder() const { return QDir(DataFolder).filePath(SongFileItem::ImportFolderName); }
QString SongLibraryPlaces::DataFile(const QString& name) const { return QDir(DataFolder).filePath(name); }

// ---- songs ----

std::shared_ptr<SongFileItem> NewSong() {
    auto song = std::make_shared<SongFileItem>();
    // The shared pointer owns it: QML must never collect it, also when a
    // method call (a model's data()) handed it to a script.
    QJSEngine::setObjectOwnership(song.get(), QJSEngine::CppOwnership);
    // A song made on a worker would otherwise keep that worker's thread affinity. Without an
    // application object, the song stays on the thread that made it.
    if (auto* app = QCoreApplication::instance(); app && song->thread() != app->thread()) {
        song->moveToThread(app->thread());
    }
    return song;
}

// Only the identifier, title and file name are copied; the book key and book title are not, and no
// owner is set here.
std::shared_ptr<SongFileItem> SongFromRecord(const FourRefRecord& record) {
    auto song = NewSong();
    song->SetId(record.Id());
    song->SetTitle(record.Title());
    song->SetFileName(record.FileName());
    // Its file lives in the import folder, not in the resources.
    song->SetIsImported(true);
    return song;
}

// The pool keeps pointers to the elements of `imported`, so that vector must not be resized while
// the pool is in use. A repeated identifier is skipped, which keeps the first record or the first
// catalog song.
SongPool::SongPool(const std::vector<FourRefRecord>& imported, const std::vector<std::shared_ptr<SongBook>>& catalog) {
    imported_.reserve(qsizetype(imported.size()));
    for (const FourRefRecord& r : imported) {
        if (!imported_.contains(r.Id())) imported_.insert(r.Id(), &r);
    }
    for (const auto& book : catalog) {
        for (const auto& song : book->Songs) {
            if (!catalog_.contains(song->Id())) catalog_.insert(song->Id(), song);
        }
    }
}

// Made imported songs are cached in made_ by identifier, so a second Find returns the same object
// and favourites and recent songs share it. An identifier known to both lists resolves to the
// imported song, and an unknown one gives null.
std::shared_ptr<SongFileItem> SongPool::Find(const QString& id) {
    if (const FourRefRecord* record = imported_.value(id)) {
        auto& song = made_[id];
        if (!song) song = SongFromRecord(*record);
        return song;
    }
    return catalog_.value(id);
}

// Unknown identifiers are dropped silently, so a list loses songs whose import or catalog entry is
// gone. The order and any repeats are kept.
std::vector<std::shared_ptr<SongFileItem>> SongPool::Resolve(const QStringList& ids) {
    std::vector<std::shared_ptr<SongFileItem>> songs;
    songs.reserve(std::size_t(ids.size()));
    for (const QString& id : ids) {
        if (auto song = Find(id)) songs.push_back(std::move(song));
    }
    return songs;
}

// ---- reading ----

SongLibraryStore::SongLibraryStore(SongLibraryPlaces places) : places_(std::move(places)) {}

QString SongLibraryStore::ReadResourceText(const QString& name) const {
    // The name is appended without a separator, so ResourceRoot must end in '/'.
    QFile file(places_.ResourceRoot + name);
    if (!file.open(QIODevice::ReadOnly)) Fail(QStringLiteral("resource %1 is missing").arg(file.fileName()));
    // The encoding from a byte-order mark, UTF-8 otherwise; the mark is dropped.
    const QByteArray bytes = file.readAll();
    QStringDecoder decoder(QStringConverter::encodingForData(bytes).value_or(QStringConverter::Utf8));
    return decoder.decode(bytes);
}

std::vector<std::shared_ptr<SongBook>> SongLibraryStore::LoadCatalog() const {
    // The decoded text is encoded to UTF-8 again before parsing, so a resource that carries a
    // UTF-16 byte-order mark still parses. One unparsable book throws and abandons the whole
    // catalog, while a book document that is not an object is skipped.
    const QJsonDocument index = ParseOrThrow(ReadResourceText(CatalogIndexResource).toUtf8(), CatalogIndexResource);
    if (!index.isArray()) Fail(QStringLiteral("the catalog index is not a JSON array"));
    std::vector<std::shared_ptr<SongBook>> books;
    for (const QJsonValue& entry : index.array()) {
        const QString name = BookResourcePrefix + entry.toString();
        const QJsonDocument doc = ParseOrThrow(ReadResourceText(name).toUtf8(), name);
        if (!doc.isObject()) continue;
        books.push_back(BookFromJson(doc.object()));
    }
    return books;
}

std::optional<QJsonArray> SongLibraryStore::ReadDataArray(const QString& fileName) const {
    const QString path = places_.DataFile(fileName);
    QFile file(path);
    // No file gives nullopt, which LoadIds tells apart from an empty list to spot first use.
    if (!file.exists()) return std::nullopt;
    if (!file.open(QIODevice::ReadOnly)) {
        // Out of the way too, or the next save would replace what it holds.
        SetAside(path, QStringLiteral("cannot be read (%1)").arg(file.errorString()), false);
        return QJsonArray();
    }
    const QByteArray bytes = file.readAll();
    file.close();
    // A file holding only whitespace counts as an empty list and is not set aside.
    if (bytes.trimmed().isEmpty()) return QJsonArray();
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError) {
        SetAside(path, QStringLiteral("is damaged (%1 at offset %2)").arg(error.errorString()).arg(error.offset), false);
        return QJsonArray();
    }
    if (!doc.isArray()) {
        SetAside(path, QStringLiteral("does not hold a list"), false);
        return QJsonArray();
    }
    return doc.array();
}

std::vector<FourRefRecord> SongLibraryStore::LoadImported() const {
    const auto array = ReadDataArray(ImportedFileName);
    std::vector<FourRefRecord> records;
    if (!array) return records;
    records.reserve(std::size_t(array->size()));
    int refused = 0;
    for (const QJsonValue& value : *array) {
        if (!value.isObject()) {
            ++refused;
            continue;
        }
        // Records with empty fields are kept; only non-objects and file names refused by
        // CheckBaseName are counted.
        FourRefRecord record = RecordFromJson(value.toObject());
        try {
            CheckBaseName(record.FileName());
        } catch (const UnsafeFileName& e) {
            qCWarning(lcLibrary) << "leaving out an imported song:" << e.what();
            ++refused;
            continue;
        }
        records.push_back(std::move(record));
    }
    if (refused > 0) {
        // Copied rather than moved, because the usable records are still loaded and the next save
        // of the imported list rewrites this file without the refused entries.
        SetAside(places_.DataFile(ImportedFileName),
                 QStringLiteral("holds %1 entries that cannot be used").arg(refused), true);
    }
    return records;
}

std::vector<std::shared_ptr<SongFileItem>> SongLibraryStore::LoadIds(const QString& fileName, SongPool& pool,
                                                                     const QString& fallbackResource) {
    auto array = ReadDataArray(fileName);
    if (!array) {
        // Without a fallback, a missing file means an empty list and nothing is written.
        if (fallbackResource.isEmpty()) return {};
        // First use: the default list becomes the user's file.
        const QString text = ReadResourceText(fallbackResource);
        // A resource that is not an array gives an empty array here, but its text is still written
        // as the user's file. ParseOrThrow and Write may throw to the caller.
        const QJsonDocument doc = ParseOrThrow(text.toUtf8(), fallbackResource);
        array = doc.array();
        // A fresh ticket is drawn, so any snapshot taken later outranks this copy.
        Write(fileName, text.toUtf8(), Ticket());
    }
    QStringList ids;
    ids.reserve(array->size());
    for (const QJsonValue& v : *array) {
        // Entries that are not strings are skipped.
        if (v.isString()) ids.append(v.toString());
    }
    return pool.Resolve(ids);
}

std::vector<std::shared_ptr<SongFileItem>> SongLibraryStore::LoadFavorites(SongPool& pool) {
    return LoadIds(FavoritesFileName, pool, DefaultFavoritesResource);
}

std::vector<std::shared_ptr<SongFileItem>> SongLibraryStore::LoadRecent(SongPool& pool) {
    return LoadIds(RecentFileName, pool, {});
}

// ---- writing ----

void SongLibraryStore::WriteFile(const QString& path, const QByteArray& bytes) {
    // mkpath also succeeds when the folder already exists.
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) Fail(QStringLiteral("cannot create the folder of %1").arg(path));
    WriteFileAtomically(path, bytes);
}

bool SongLibraryStore::Write(const QString& fileName, const QByteArray& bytes, std::uint64_t ticket) {
    std::lock_guard lock(writeMutex_);
    // A file not written before starts at 0 through the map's default, so its first ticket always
    // passes. Example: tickets 5 and 6 are taken for two snapshots; if 6 lands first, last becomes
    // 6 and the write with 5 returns false. An equal ticket is written again.
    std::uint64_t& last = written_[fileName];
    if (ticket < last) return false;
    WriteFile(places_.DataFile(fileName), bytes);
    // Updated only after WriteFile returned, so a write that threw leaves the last ticket as it
    // was.
    last = ticket;
    return true;
}

QString SongLibraryStore::StoreImport(const QString& name, const QByteArray& bytes) {
    // The same mutex as Write, so copying into the import folder never interleaves with a
    // data-file write.
    std::lock_guard lock(writeMutex_);
    return StoreUniqueFile(places_.ImportFolder(), name, bytes).Name;
}

// ---- JSON of the lists ----

QByteArray SongLibraryStore::RecordsToJson(const std::vector<FourRefRecord>& records) {
    QJsonArray array;
    for (const FourRefRecord& r : records) array.append(RecordToJson(r));
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

QByteArray SongLibraryStore::IdsToJson(const QStringList& ids) {
    return QJsonDocument(QJsonArray::fromStringList(ids)).toJson(QJsonDocument::Compact);
}

// ---- names and meta texts ----

QString SongLibraryStore::DecodeMetaText(const std::vector<std::uint8_t>& bytes) {
    const QByteArrayView view(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
    // Stateless, so every call starts fresh. If any byte sequence is not valid UTF-8, the whole
    // text is read as Latin-1, which maps every byte; e.g. the bytes 0xE9 'a' give "éa".
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(view);
    if (utf8.hasError()) return QString::fromLatin1(view);
    return text;
}

std::optional<QStringList> SongLibraryStore::CollectMetaTexts(const Midi::MidiFile* music, std::uint8_t metaType) {
    if (!music) return std::nullopt;
    QStringList texts;
    for (const Midi::Track& track : music->Tracks) {
        for (std::size_t i = 0; i < track.Events.size(); ++i) {
            const Midi::TrackEvent& e = track.Events[i];
            // The low byte of Value must be the meta status and the next byte the requested meta
            // type; only matching events are expanded with EventAt.
            if ((e.Value & 0xFF) != Midi::MetaStatus || ((e.Value >> 8) & 0xFF) != metaType) continue;
            const MidiEvent event = track.EventAt(i);
            // An event without extra data adds an empty string, so each matching event keeps its
            // place in the list.
            texts.append(event.ExtraData ? DecodeMetaText(*event.ExtraData) : QString());
        }
    }
    // With no matching event the result is nullopt, never an empty list; a null file gives nullopt
    // too.
    if (texts.isEmpty()) return std::nullopt;
    return texts;
}

} // namespace Clavern
