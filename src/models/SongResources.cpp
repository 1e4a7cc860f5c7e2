/*
 * Opens built-in songs under the resource prefix :/songs/; an empty, missing or unopenable name
 * gives null.
 */
#include "models/SongResources.h"

#include <QFile>

namespace Clavern {

std::unique_ptr<QIODevice> OpenSongResource(const QString& name) {
    if (name.isEmpty()) return nullptr;
    auto file = std::make_unique<QFile>(QStringLiteral(":/songs/") + name);
    if (!file->exists() || !file->open(QIODevice::ReadOnly)) return nullptr;
    return file;
}

} // namespace Clavern
