/*
 * Brings files handed over from outside into the import folder and opens them. ImportFile checks
 * the name, resolves the source once, creates the import folder and stores the bytes through
 * StoreUniqueFile. FileHandover::OpenFiles imports each path and posts the opener to the
 * dispatcher. FileDropFilter forwards dropped local files to OpenFiles, and CommandLineFiles turns
 * program arguments into absolute paths for it.
 */
#include "desktop/FileHandover.h"

#include "models/ImportFolder.h"
#include "models/SongFileItem.h"
#include "utilities/Dispatcher.h"
#include "utilities/Log.h"

#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QUrl>

#include <exception>
#include <utility>

namespace Clavern::Desktop {

namespace {

// Keeps only the local paths among the dragged URLs. A null mime or one without URLs gives an
// empty list, which callers treat as nothing to take.
QStringList LocalFiles(const QMimeData* mime) {
    QStringList files;
    if (!mime || !mime->hasUrls()) return files;
    for (const QUrl& url : mime->urls())
        if (url.isLocalFile()) files << url.toLocalFile();
    return files;
}

} // namespace

ImportResult ImportFile(const QString& source, const QString& importFolder) {
    using Kind = ImportResult::Kind;
    const QString name = QFileInfo(source).fileName();
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return {Kind::Refused, {}, QStringLiteral("no file name in \"%1\"").arg(source)};

    // One resolved path serves the test and the read.
    const QFileInfo info(source);
    // canonicalFilePath resolves links and dots, and it is empty when nothing exists there. A
    // missing file or a dangling link therefore ends as Missing, and so does a folder.
    const QString path = info.canonicalFilePath();
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return {Kind::Missing, {}, QStringLiteral("no file at \"%1\"").arg(source)};

    if (!QDir().mkpath(importFolder))
        return {Kind::Failed, {}, QStringLiteral("the import folder \"%1\" cannot be made").arg(importFolder)};
    const QString folder = QFileInfo(importFolder).canonicalFilePath();
    // Both sides are resolved paths, so a file reached through a link into the import folder still
    // counts as InPlace and is opened without a copy.
    if (QFileInfo(path).absolutePath() == folder) return {Kind::InPlace, path, {}};

    QFile in(path);
    if (!in.open(QIODevice::ReadOnly))
        return {Kind::Missing, {}, QStringLiteral("\"%1\" cannot be read: %2").arg(path, in.errorString())};
    const QByteArray data = in.readAll();
    in.close();

    // UnsafeFileName means the name itself was rejected and maps to Refused. Any other
    // std::exception means the write failed.
    try {
        const StoredFile stored = StoreUniqueFile(folder, name, data);
        return {stored.Reused ? Kind::Reused : Kind::Copied, QDir(folder).filePath(stored.Name), {}};
    } catch (const UnsafeFileName& e) {
        return {Kind::Refused, {}, QString::fromUtf8(e.what())};
    } catch (const std::exception& e) {
        return {Kind::Failed, {}, QString::fromUtf8(e.what())};
    }
}

FileHandover::FileHandover(QString importFolder, Opener open, Alert alert)
    : importFolder_(std::move(importFolder)), open_(std::move(open)), alert_(std::move(alert)) {}

// Handles the files one after another. A failure logs, raises the alert for that file and moves
// on, so one bad path does not stop the rest.
void FileHandover::OpenFiles(const QStringList& paths) {
    for (const QString& source : paths) {
        ImportResult result;
        try {
            result = ImportFile(source, importFolder_);
        } catch (const std::exception& e) {
            result.error = QString::fromUtf8(e.what());
        }
        if (!result.Opens()) {
            qCWarning(lcApp) << "cannot import a handed-over file:" << result.error;
            if (alert_) alert_();
            continue;
        }
        qCInfo(lcApp) << "opening handed-over file" << result.path;
        // The lambda holds its own copies of the opener and the path, so the posted call does not
        // reach back into this object.
        Dispatcher::Post([open = open_, path = result.path] {
            if (open) open(path);
        });
    }
}

FileDropFilter::FileDropFilter(FileHandover& handover, QObject* parent) : QObject(parent), handover_(handover) {}

bool FileDropFilter::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto* drag = static_cast<QDropEvent*>(event);
        if (LocalFiles(drag->mimeData()).isEmpty()) return false;
        drag->acceptProposedAction();
        return true;
    }
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        const QStringList files = LocalFiles(drop->mimeData());
        if (files.isEmpty()) return false;
        drop->acceptProposedAction();
        handover_.OpenFiles(files);
        return true;
    }
    default:
        return QObject::eventFilter(watched, event);
    }
}

QStringList CommandLineFiles(const QStringList& arguments) {
    QStringList files;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& a = arguments[i];
        if (a.startsWith(QLatin1String("file:"))) {
            const QUrl url(a);
            if (url.isLocalFile()) files << url.toLocalFile();
            continue;
        }
        // Qt's own options (-platform, -style ...) are taken out by
        // QGuiApplication; other dashes are no files.
        if (a.startsWith(QLatin1Char('-'))) continue;
        files << QFileInfo(a).absoluteFilePath();
    }
    return files;
}

} // namespace Clavern::Desktop
