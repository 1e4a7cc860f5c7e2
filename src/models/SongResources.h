#pragma once
// The songs built into the application, looked up by resource name.

#include <QIODevice>
#include <QString>

#include <memory>

namespace Clavern {

// Opens the named built-in song file for reading; null when there is none.
std::unique_ptr<QIODevice> OpenSongResource(const QString& name);

} // namespace Clavern
