#pragma once
// The one rule for files kept in the import folder, whichever way they come
// in (the library's import dialog, files handed over by the desktop): a name
// from outside is used as a plain base name only, and an earlier import is
// never replaced by different bytes.

#include <QByteArray>
#include <QString>

#include <stdexcept>

namespace Clavern {

// A name from outside (a picked file, a record read back) that cannot be used
// as a plain file name.
class UnsafeFileName : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

// Throws UnsafeFileName unless name is a plain file name: empty, ".", "..",
// separators and NUL are refused.
void CheckBaseName(const QString& name);

// Replaces path's contents with bytes in one step (a reader sees the old
// file or the new one, never a part); throws std::runtime_error naming the
// path when it cannot.
void WriteFileAtomically(const QString& path, const QByteArray& bytes);

struct StoredFile {
    QString Name;         // base name in the folder
    bool Reused = false;  // a file with the same bytes was there already
};

// Writes bytes atomically into folder (made when missing) under name or, when
// a different file holds that name, under the first free "stem-2.ext",
// "stem-3.ext", ...; a file with the same bytes is reused. Throws
// UnsafeFileName or std::runtime_error. Callers serialise their own writes.
StoredFile StoreUniqueFile(const QString& folder, const QString& name, const QByteArray& bytes);

} // namespace Clavern
