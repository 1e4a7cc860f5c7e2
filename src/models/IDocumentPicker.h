#pragma once
// Lets the user pick one file to import. The file comes back with its name
// (the last path segment, to be used as a base name only), its full path and
// its bytes; nullopt when the user cancelled.

#include "utilities/Async.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace Clavern {

struct PickedFile {
    QString FileName;
    QString FullPath;
    QByteArray Data;
};

// One allowed type: its caption and name patterns, as in "MIDI (*.mid *.midi)".
struct FileTypeFilter {
    QString Caption;
    QStringList Patterns;
    QString ToNameFilter() const { return Caption + QStringLiteral(" (") + Patterns.join(QLatin1Char(' ')) + QLatin1Char(')'); }
};

class IDocumentPicker {
public:
    virtual ~IDocumentPicker() = default;
    virtual Task<std::optional<PickedFile>> PickAsync(QList<FileTypeFilter> types) = 0;
};

} // namespace Clavern
