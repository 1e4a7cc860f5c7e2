/*
 * Stores bytes from outside in a folder under a plain, unused name. StoreUniqueFile first rejects
 * non-plain names through CheckBaseName, then walks the name and its numbered variants. An absent
 * name is written through WriteFileAtomically, a name already holding the same bytes is reused,
 * and any other file moves the search on.
 */
#include "models/ImportFolder.h"

#include "models/SongFileItem.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

namespace Clavern {

void CheckBaseName(const QString& name) {
    const bool unsafe = name.isEmpty() || name == u"." || name == u".." || name.contains(QLatin1Char('/')) ||
                        name.contains(QLatin1Char('\\')) || name.contains(QChar(0));
    if (unsafe) {
        throw UnsafeFileName(
            QStringLiteral("\"%1\" is not a plain file name (empty, \".\", \"..\" and separators are refused)")
                .arg(name)
                .toStdString());
    }
}

void WriteFileAtomically(const QString& path, const QByteArray& bytes) {
    QSaveFile file(path);
    // A short write counts as failure; without commit QSaveFile discards its temporary file, so
    // the old contents stay.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw std::runtime_error(QStringLiteral("cannot write %1: %2").arg(path, file.errorString()).toStdString());
}

StoredFile StoreUniqueFile(const QString& folder, const QString& name, const QByteArray& bytes) {
    CheckBaseName(name);
    if (!QDir().mkpath(folder))
        throw std::runtime_error(QStringLiteral("cannot create the folder %1").arg(folder).toStdString());
    // dot > 0 keeps a leading-dot name whole: "song.mid" varies as "song-2.mid", but ".mid" varies
    // as ".mid-2".
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    const QString stem = dot > 0 ? name.left(dot) : name;
    const QString extension = dot > 0 ? name.mid(dot) : QString();

    QString candidate = name;
    // Tries the name itself, then stem-2 up to stem-9998, before giving up.
    for (int n = 2; n < 10000; ++n) {
        const QString path = SongFileItem::JoinInside(folder, candidate);
        if (path.isEmpty())
            throw UnsafeFileName(QStringLiteral("\"%1\" leaves the import folder").arg(candidate).toStdString());
        QFile existing(path);
        if (!existing.exists()) {
            WriteFileAtomically(path, bytes);
            return {candidate, false};
        }
        // Sizes are compared before reading; a file that cannot be opened counts as different.
        if (existing.size() == bytes.size() && existing.open(QIODevice::ReadOnly) && existing.readAll() == bytes)
            return {candidate, true};
        candidate = stem + QLatin1Char('-') + QString::number(n) + extension;
    }
    throw std::runtime_error(QStringLiteral("no free name for %1 in %2").arg(name, folder).toStdString());
}

} // namespace Clavern
