#pragma once
// Files handed to the application from outside (the command line, a second
// launch, a drop on the window, the file manager) are copied into the import
// folder and opened from there as the current song.

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

namespace Clavern::Desktop {

struct ImportResult {
    enum class Kind {
        Copied,    // a new copy in the import folder
        Reused,    // an earlier import with the same name and content
        InPlace,   // the file already lies in the import folder
        Refused,   // no usable file name
        Missing,   // no readable file at the path
        Failed,    // the copy could not be written
    };
    Kind kind = Kind::Failed;
    QString path;   // the file to open (Copied, Reused, InPlace)
    QString error;  // for the log

    bool Opens() const { return kind == Kind::Copied || kind == Kind::Reused || kind == Kind::InPlace; }
};

// Copies `source` into `importFolder` (created when missing) under its base
// name. The file is resolved once and read from that one path. An earlier
// import of the same name with other content is kept (the library's rule:
// the copy gets the first free "name-2.ext", "name-3.ext", ...); the copy is
// written atomically.
ImportResult ImportFile(const QString& source, const QString& importFolder);

class FileHandover {
public:
    using Opener = std::function<bool(const QString&)>;
    using Alert = std::function<void()>;

    FileHandover(QString importFolder, Opener open, Alert alert);

    // Imports each file at once; each opening is posted to the GUI thread.
    // A file that cannot be imported raises the alert.
    void OpenFiles(const QStringList& paths);

    const QString& ImportFolder() const { return importFolder_; }

private:
    QString importFolder_;
    Opener open_;
    Alert alert_;
};

// Takes local files dropped on the window it is installed on and hands them
// over.
class FileDropFilter : public QObject {
    Q_OBJECT
public:
    FileDropFilter(FileHandover& handover, QObject* parent = nullptr);
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    FileHandover& handover_;
};

// The file arguments of a command line (the program name left out), as
// absolute paths resolved against the current folder; file: URLs become
// their local paths.
QStringList CommandLineFiles(const QStringList& arguments);

} // namespace Clavern::Desktop
