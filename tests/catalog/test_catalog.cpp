// The built-in catalog as the application sees it: the resources linked in
// from the models library, every song's MIDI file read by our reader, and
// every score checked against its MIDI file note by note.

#include "models/SongBook.h"
#include "models/SongFileItem.h"
#include "models/SongResources.h"
#include "music/MidiFileLoader.h"
#include "music/midi/StandardMidiFile.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMetaProperty>
#include <gtest/gtest.h>
#include <pugixml.hpp>
#include <zip.h>

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <utility>
#include <vector>

using namespace Clavern;

namespace {

// ReadScoreNotes scales score positions to this many ticks per quarter. Its onsets are compared
// with raw MIDI ticks, so the catalog's MIDI files must use the same resolution for the comparison
// to match.
constexpr int TicksPerQuarter = 480;

// Book is shared by every song of one book and given to the item as its owner. Json keeps the
// song's raw keys for the property-name check.
struct CatalogSong {
    std::shared_ptr<SongBook> Book;
    QJsonObject Json;
    std::unique_ptr<SongFileItem> Item;
};

// A missing resource or a parse error records a failure but does not stop the test. The empty
// document that comes back yields an empty array or object, so callers' loops just run zero times.
QJsonDocument ReadJson(const QString& resource) {
    QFile file(resource);
    if (!file.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "missing resource " << resource.toStdString();
        return {};
    }
    QJsonParseError error;
    QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << resource.toStdString() << ": " << error.errorString().toStdString();
    return doc;
}

// Every song of every book, filled through the property setters by the JSON
// keys, as the library fills them.
std::vector<CatalogSong> LoadCatalog() {
    std::vector<CatalogSong> songs;
    // index.json lists book file names, and each is read from the books folder of the resources.
    const QJsonArray index = ReadJson(QStringLiteral(":/catalog/index.json")).array();
    for (const QJsonValue& name : index) {
        const QJsonObject json = ReadJson(QStringLiteral(":/catalog/books/") + name.toString()).object();
        auto book = std::make_shared<SongBook>();
        book->Key = json.value("Key").toString();
        book->Title = json.value("Title").toString();
        book->BaseFolder = json.value("BaseFolder").toString();
        for (const QJsonValue& value : json.value("Songs").toArray()) {
            CatalogSong song{book, value.toObject(), std::make_unique<SongFileItem>()};
            // Qt's setProperty with a name the class does not declare adds a dynamic property
            // instead of failing, which is why the catalog test checks every key against the
            // meta-object.
            for (auto it = song.Json.begin(); it != song.Json.end(); ++it)
                song.Item->setProperty(it.key().toUtf8().constData(), it.value().toVariant());
            song.Item->SetOwner(book);
            songs.push_back(std::move(song));
        }
    }
    return songs;
}

// A null stream gives empty bytes, which the caller's isEmpty assertion then reports.
QByteArray ReadAll(std::unique_ptr<QIODevice> stream) { return stream ? stream->readAll() : QByteArray(); }

// (tick, MIDI note) of every note-on with a velocity, from the raw tracks.
std::multiset<std::pair<long, int>> NoteOns(const Midi::MidiFile& file) {
    // Deltas are summed per track starting from 0 to get absolute ticks: deltas 0, 240, 240 give
    // 0, 240, 480. The multiset keeps duplicates and ignores track and order, so whole files
    // compare as sets of (tick, note).
    std::multiset<std::pair<long, int>> out;
    for (const Midi::Track& track : file.Tracks) {
        long tick = 0;
        for (std::size_t i = 0; i < track.Events.size(); ++i) {
            tick += long(track.Events[i].Delta);
            const MidiEvent e = track.EventAt(i);
            if (e.IsNoteOn()) out.insert({tick, e.Msb()});
        }
    }
    return out;
}

std::optional<QByteArray> ReadZipEntry(zip_t* archive, const char* name) {
    zip_stat_t stat;
    // The entry's size is read first so the buffer can be sized; a missing entry gives nullopt.
    if (zip_stat(archive, name, 0, &stat) != 0) return std::nullopt;
    zip_file_t* file = zip_fopen(archive, name, 0);
    if (!file) return std::nullopt;
    QByteArray data(qsizetype(stat.size), '\0');
    const zip_int64_t read = zip_fread(file, data.data(), stat.size);
    zip_fclose(file);
    // A short read counts as failure rather than returning partial data.
    if (read != zip_int64_t(stat.size)) return std::nullopt;
    return data;
}

// The score document of a compressed score: the file its container names.
std::optional<QByteArray> UnpackMxl(const QByteArray& bytes) {
    zip_error_t error;
    zip_error_init(&error);
    // With freep set to 0, libzip does not take ownership of the buffer, so bytes must outlive the
    // archive, which is closed before returning.
    zip_source_t* source = zip_source_buffer_create(bytes.constData(), zip_uint64_t(bytes.size()), 0, &error);
    if (!source) return std::nullopt;
    zip_t* archive = zip_open_from_source(source, ZIP_RDONLY, &error);
    if (!archive) {
        // A failed open leaves the source with the caller, so it is freed here; after a successful
        // open, zip_close frees it.
        zip_source_free(source);
        return std::nullopt;
    }
    std::optional<QByteArray> score;
    if (auto container = ReadZipEntry(archive, "META-INF/container.xml")) {
        pugi::xml_document doc;
        if (doc.load_buffer(container->constData(), std::size_t(container->size()))) {
            // The first rootfile's full-path attribute names the score document; an empty or
            // absent attribute yields no score.
            const char* path = doc.select_node("/container/rootfiles/rootfile").node().attribute("full-path").value();
            if (*path) score = ReadZipEntry(archive, path);
        }
    }
    zip_close(archive);
    return score;
}

struct ScoreNotes {
    std::multiset<std::pair<long, int>> Onsets; // (tick, MIDI note); tied continuations left out
    // Holds the tempo of the last sound element that has one, in quarters per minute.
    double QuarterTempo = 0;
};

// Walks a partwise score: backups, forwards, chords and ties, measure by
// measure, with onsets in MIDI ticks.
ScoreNotes ReadScoreNotes(const pugi::xml_document& doc) {
    // Semitones of each natural step above C within an octave.
    static const std::map<std::string, int> steps = {{"C", 0}, {"D", 2}, {"E", 4}, {"F", 5},
                                                     {"G", 7}, {"A", 9}, {"B", 11}};
    ScoreNotes out;
    for (pugi::xml_node part : doc.child("score-partwise").children("part")) {
        // Divisions per quarter apply per part and stay 1 until an attributes element sets them.
        long divisions = 1;
        long measureStart = 0;
        for (pugi::xml_node measure : part.children("measure")) {
            // pos is the position in divisions within the measure. furthest is the farthest point
            // reached, so that backups for a second voice do not shorten the measure. lastOnset is
            // where the previous non-chord note began, for chord members.
            long pos = 0, furthest = 0, lastOnset = 0;
            for (pugi::xml_node child : measure.children()) {
                const std::string name = child.name();
                const long duration = child.child("duration").text().as_llong();
                if (name == "attributes" && child.child("divisions")) {
                    divisions = child.child("divisions").text().as_llong();
                } else if (name == "direction" && child.child("sound").attribute("tempo")) {
                    out.QuarterTempo = child.child("sound").attribute("tempo").as_double();
                } else if (name == "backup") {
                    // Duration is read for every child but only used by backup, forward and note;
                    // other elements read it as 0.
                    pos -= duration;
                } else if (name == "forward") {
                    pos += duration;
                } else if (name == "note") {
                    const bool chord = bool(child.child("chord"));
                    // A chord note starts with the note before it and does not move the position.
                    const long onset = chord ? lastOnset : pos;
                    if (pugi::xml_node pitch = child.child("pitch")) {
                        // A tie stop marks the continuation of an earlier note, so it adds no
                        // onset, even when the same note also starts a new tie.
                        const bool continued = bool(child.find_child_by_attribute("tie", "type", "stop"));
                        // The MIDI number is (octave + 1) × 12 + step + alter: C4 gives 5 × 12 + 0
                        // = 60, F♯3 gives 4 × 12 + 5 + 1 = 54. A missing alter reads as 0, and an
                        // unknown step makes steps.at throw.
                        const int note = (pitch.child("octave").text().as_int() + 1) * 12 +
                                         steps.at(pitch.child_value("step")) + pitch.child("alter").text().as_int();
                        if (!continued)
                            out.Onsets.insert({(measureStart + onset) * TicksPerQuarter / divisions, note});
                    }
                    // Rests have no pitch but still pass this check, so they advance the position
                    // like notes.
                    if (!chord) {
                        lastOnset = pos;
                        pos += duration;
                    }
                }
                furthest = std::max(furthest, pos);
            }
            // The next measure starts after the longest voice. For example, one voice runs to 16,
            // a backup of 16 follows, and a second voice also runs to 16: furthest is 16.
            measureStart += furthest;
        }
    }
    return out;
}

} // namespace

TEST(Catalog, BooksSongsAndFavouritesResolveFromTheResources) {
    const std::vector<CatalogSong> songs = LoadCatalog();
    std::set<QString> books, ids;
    int scores = 0;
    std::set<QString> scoreKinds;
    // Every key of a song must be a property the library can set: a typo
    // would be dropped without a word.
    const QMetaObject& meta = SongFileItem::staticMetaObject;
    for (const CatalogSong& song : songs) {
        const std::string id = song.Item->Id().toStdString();
        SCOPED_TRACE(id);
        books.insert(song.Book->Key);
        // Because an unknown key would silently become a dynamic property, every JSON key must be
        // a declared property of SongFileItem.
        for (const QString& key : song.Json.keys()) EXPECT_GE(meta.indexOfProperty(key.toUtf8().constData()), 0) << key.toStdString();
        EXPECT_FALSE(song.Book->Title.isEmpty());
        EXPECT_FALSE(song.Book->BaseFolder.isEmpty());
        EXPECT_TRUE(ids.insert(song.Item->Id()).second) << "id used twice";
        EXPECT_FALSE(song.Item->Title().isEmpty());
        EXPECT_FALSE(song.Item->Text1().isEmpty()) << "composer";
        // A set file name marks an imported or opened file.
        EXPECT_FALSE(song.Json.contains("FileName"));
        EXPECT_FALSE(song.Item->IsImported());
        EXPECT_TRUE(song.Item->MidiFileName().endsWith(SongFileItem::MidiExtension));
        EXPECT_NE(song.Item->OpenMidiStream(), nullptr) << song.Item->MidiPath().toStdString();
        if (song.Item->HasScore()) {
            ++scores;
            // The score kind is the text after the last dot of the score file name.
            scoreKinds.insert(song.Item->ScoreFileName().section('.', -1));
            EXPECT_NE(song.Item->OpenScoreStream(), nullptr) << song.Item->ScorePath().toStdString();
        } else {
            EXPECT_EQ(song.Item->OpenScoreStream(), nullptr);
        }
    }
    EXPECT_GE(books.size(), 3u);
    EXPECT_GE(songs.size(), 24u);
    EXPECT_GE(scores, 12);
    // Both plain and compressed scores must appear at least once, so both reading paths are
    // exercised.
    EXPECT_EQ(scoreKinds, (std::set<QString>{"musicxml", "mxl"}));

    const QJsonArray favourites = ReadJson(QStringLiteral(":/catalog/favorites.json")).array();
    EXPECT_FALSE(favourites.isEmpty());
    for (const QJsonValue& id : favourites) EXPECT_TRUE(ids.count(id.toString())) << id.toString().toStdString();

    // A name the catalog does not hold opens nothing.
    EXPECT_EQ(OpenSongResource(QStringLiteral("Clavern.Baroque.no-such-song.mid")), nullptr);
    EXPECT_EQ(OpenSongResource(QString()), nullptr);
    // An item with a real book but a file name the catalog lacks must open nothing rather than
    // some other song.
    SongFileItem missing;
    missing.SetOwner(songs.front().Book);
    missing.SetMidiFileName(QStringLiteral("no-such-song.mid"));
    EXPECT_EQ(missing.OpenMidiStream(), nullptr);
}

TEST(Catalog, EveryMidiFileLoadsWithAllItsNotesInBothHands) {
    for (const CatalogSong& song : LoadCatalog()) {
        SCOPED_TRACE(song.Item->Id().toStdString());
        const QByteArray bytes = ReadAll(song.Item->OpenMidiStream());
        ASSERT_FALSE(bytes.isEmpty());
        const Midi::MidiFile file = Midi::ReadStandardMidiFile(
            std::span(reinterpret_cast<const std::uint8_t*>(bytes.constData()), std::size_t(bytes.size())));
        EXPECT_EQ(file.Format, 1);
        // The files are expected as format 1 with a tempo track and one track per hand.
        ASSERT_EQ(file.Tracks.size(), 3u) << "tempo track, right hand, left hand";

        // The notes the keyboard draws: none lost in pairing, every one on
        // the keyboard, both hands present (the right hand is group 1).
        const std::vector<NoteEvent> notes = MidiFileLoader::LoadNotes(file);
        // Equal counts mean LoadNotes paired every note-on with an end and dropped none.
        EXPECT_EQ(notes.size(), NoteOns(file).size());
        std::set<int> groups;
        for (const NoteEvent& n : notes) {
            EXPECT_GE(n.KeyIndex(), 0);
            // 0 to 87 covers the 88 keys of the drawn keyboard.
            EXPECT_LE(n.KeyIndex(), 87);
            EXPECT_GT(n.DurationMs, 0);
            groups.insert(n.Group);
        }
        EXPECT_EQ(groups, (std::set<int>{1, 2}));
    }
}

TEST(Catalog, EveryScoreIsWellFormedAndPlaysTheNotesOfItsMidiFile) {
    for (const CatalogSong& song : LoadCatalog()) {
        if (!song.Item->HasScore()) continue;
        SCOPED_TRACE(song.Item->Id().toStdString());
        QByteArray bytes = ReadAll(song.Item->OpenScoreStream());
        // A compressed score is unpacked first, so the rest of the test reads the same XML either
        // way.
        if (song.Item->ScoreFileName().endsWith(QStringLiteral(".mxl"))) {
            std::optional<QByteArray> unpacked = UnpackMxl(bytes);
            ASSERT_TRUE(unpacked) << "no score in the compressed file";
            bytes = *unpacked;
        }
        pugi::xml_document doc;
        const pugi::xml_parse_result parsed = doc.load_buffer(bytes.constData(), std::size_t(bytes.size()));
        ASSERT_TRUE(parsed) << parsed.description() << " at " << parsed.offset;
        const pugi::xml_node root = doc.child("score-partwise");
        ASSERT_TRUE(root);
        // The first attributes of the first measure of the first part carry the staff count, key
        // and time.
        const pugi::xml_node attributes = root.select_node("part/measure/attributes").node();
        EXPECT_EQ(attributes.child("staves").text().as_int(), 2);
        EXPECT_TRUE(attributes.child("key").child("fifths"));
        EXPECT_TRUE(attributes.child("time").child("beats"));

        const ScoreNotes score = ReadScoreNotes(doc);
        const QByteArray midiBytes = ReadAll(song.Item->OpenMidiStream());
        const Midi::MidiFile midi = Midi::ReadStandardMidiFile(
            std::span(reinterpret_cast<const std::uint8_t*>(midiBytes.constData()), std::size_t(midiBytes.size())));
        EXPECT_FALSE(score.Onsets.empty());
        // Equal multisets mean the same notes at the same ticks, with track and order ignored.
        EXPECT_TRUE(score.Onsets == NoteOns(midi)) << "the score and the MIDI file play different notes";

        // The same tempo in both.
        long tempoUs = 0;
        for (std::size_t i = 0; i < midi.Tracks[0].Events.size(); ++i) {
            const MidiEvent e = midi.Tracks[0].EventAt(i);
            // A tempo meta event carries three big-endian bytes of microseconds per quarter. The
            // last one in track 0 is kept.
            if (e.StatusByte() == Midi::MetaStatus && e.Msb() == Midi::MetaTempo && e.ExtraData && e.ExtraData->size() == 3)
                tempoUs = ((*e.ExtraData)[0] << 16) | ((*e.ExtraData)[1] << 8) | (*e.ExtraData)[2];
        }
        ASSERT_GT(tempoUs, 0);
        // Quarters per minute are 60,000,000 divided by microseconds per quarter: 500,000 µs gives
        // 120, which must match the score's tempo within 0.01.
        EXPECT_NEAR(60'000'000.0 / double(tempoUs), score.QuarterTempo, 0.01);
    }
}
