/*
 * A song entry: its notes, display texts and file names, and how those names become readable
 * streams. Built-in songs resolve through PathOf under the owning book's BaseFolder and open as
 * application resources. Imported songs open as files inside the import folder under the
 * application data location. Equals and GetHashCode look at the same eight values.
 */
#include "models/SongFileItem.h"

#include "models/SongResources.h"
#include "utilities/Log.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QStandardPaths>

namespace Clavern {

SongFileItem::SongFileItem(QObject* parent) : NotifyObject(parent) {}

void SongFileItem::SetNotes(NoteList notes) {
    // Notifies listeners only on a real change, judged by NoteList equality.
    if (notes == notes_) return;
    notes_ = std::move(notes);
    OnPropertyChanged(QStringLiteral("Notes"));
}

void SongFileItem::SetFileName(const QString& value) {
    if (SameValue(value, fileName_)) return;
    fileName_ = value;
    // The extension, matched case-insensitively, decides whether the name also becomes the MIDI or
    // the score file name; an empty or unmatched name leaves both as they were.
    if (value.isEmpty()) return;
    if (value.endsWith(MidiExtension, Qt::CaseInsensitive)) {
        midiFileName_ = value;
        return;
    }
    for (const QString& ext : ScoreExtensions) {
        if (value.endsWith(ext, Qt::CaseInsensitive)) {
            scoreFileName_ = value;
            return;
        }
    }
}

QString SongFileItem::PathOf(const QString& name) const {
    if (name.isEmpty()) return {};
    // Without an owner book the folder is empty and the result starts with Separator.
    const QString folder = owner_ ? owner_->BaseFolder : QString();
    return folder + Separator + name;
}

QString SongFileItem::ImportFolder() {
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)).filePath(ImportFolderName);
}

QString SongFileItem::JoinInside(const QString& folder, const QString& name) {
    if (folder.isEmpty() || name.isEmpty() || QDir::isAbsolutePath(name)) return {};
    const QString base = QDir::cleanPath(folder);
    // cleanPath resolves "..", so a name that climbs out, such as "../x" under "/a/imp" giving
    // "/a/x", fails the prefix test and yields an empty string, as does "." naming the folder
    // itself.
    const QString joined = QDir::cleanPath(base + QLatin1Char('/') + name);
    if (!joined.startsWith(base + QLatin1Char('/')) || joined.size() == base.size() + 1) return {};
    return joined;
}

std::unique_ptr<QIODevice> SongFileItem::Open(const QString& name, const QString& path) const {
    if (!isImported_) {
        // Built-in songs turn each Separator in the path into a dot and open the result, prefixed
        // with "Clavern.", as a resource.
        if (path.isEmpty()) return nullptr;
        QString resource = path;
        resource.replace(Separator, QStringLiteral("."));
        return OpenSongResource(QStringLiteral("Clavern.") + resource);
    }
    if (name.isEmpty()) return nullptr;
    QString file;
    // Absolute names are used as given; relative ones must stay inside the import folder.
    if (QDir::isAbsolutePath(name)) {
        file = name;
    } else {
        file = JoinInside(ImportFolder(), name);
        if (file.isEmpty()) {
            qCWarning(lcApp) << "refusing a song file name that leaves the import folder:" << name;
            return nullptr;
        }
    }
    auto stream = std::make_unique<QFile>(file);
    if (!stream->open(QIODevice::ReadOnly)) {
        qCWarning(lcApp) << "cannot open song file" << file << ":" << stream->errorString();
        return nullptr;
    }
    return stream;
}

std::unique_ptr<QIODevice> SongFileItem::OpenMidiStream() const { return Open(midiFileName_, MidiPath()); }
std::unique_ptr<QIODevice> SongFileItem::OpenScoreStream() const { return Open(scoreFileName_, ScorePath()); }

bool SongFileItem::TryOpenMidiStream(std::unique_ptr<QIODevice>& stream) const {
    stream = OpenMidiStream();
    return stream != nullptr;
}

bool SongFileItem::TryOpenScoreStream(std::unique_ptr<QIODevice>& stream) const {
    stream = OpenScoreStream();
    return stream != nullptr;
}

bool SongFileItem::Equals(const SongFileItem& other) const {
    return SameValue(title_, other.title_) && SameValue(text1_, other.text1_) &&
           SameValue(scoreFileName_, other.scoreFileName_) && SameValue(text3_, other.text3_) &&
           SameValue(text4_, other.text4_) && SameValue(MidiPath(), other.MidiPath()) &&
           SameValue(ScorePath(), other.ScorePath()) && SameValue(fileName_, other.fileName_);
}

std::int32_t SongFileItem::GetHashCode() const {
    const QString texts[] = {title_, text1_, scoreFileName_, text3_, text4_, MidiPath(), ScorePath(), fileName_};
    std::uint32_t h = 2046697590u;
    for (std::size_t i = 0; i < std::size(texts); ++i) {
        h += texts[i].isNull() ? 0u : std::uint32_t(qHash(texts[i], 0));
        // Multiplies between values but not after the last; unsigned arithmetic wraps instead of
        // overflowing, and null texts add 0.
        if (i + 1 < std::size(texts)) h *= std::uint32_t(-1521134295);
    }
    return std::int32_t(h);
}

} // namespace Clavern
