/*
 * Runs a pick as a request and answer with the page: PickAsync emits openRequested and suspends
 * until finished fires, which accept and reject emit with the chosen address or an empty one. Only
 * one pick may be under way, tracked by pending_. A chosen file is read whole on a worker.
 */
#include "viewmodels/FileDialogPicker.h"

#include <QFile>
#include <QFileInfo>
#include <QMetaMethod>
#include <qcoro/qcorosignal.h>

#include <stdexcept>

namespace Clavern {

FileDialogPicker::FileDialogPicker(QObject* parent) : QObject(parent) {}

Task<std::optional<PickedFile>> FileDialogPicker::PickAsync(QList<FileTypeFilter> types) {
    if (!isSignalConnected(QMetaMethod::fromSignal(&FileDialogPicker::openRequested))) {
        throw std::runtime_error("no file dialog is available to pick a file");
    }
    if (pending_) throw std::runtime_error("a file is being picked already");
    pending_ = true;
    QStringList filters;
    for (const FileTypeFilter& t : types) filters.append(t.ToNameFilter());
    emit openRequested(filters);
    const QUrl url = co_await qCoro(this, &FileDialogPicker::finished);
    // Cleared right after the answer, before reading, so a failed read still leaves the picker
    // free for the next pick.
    pending_ = false;
    if (url.isEmpty()) co_return std::nullopt;

    const QString path = url.isLocalFile() ? url.toLocalFile() : url.toString();
    auto read = [path] {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            throw std::runtime_error("cannot read " + path.toStdString() + ": " + file.errorString().toStdString());
        }
        return PickedFile{QFileInfo(path).fileName(), path, file.readAll()};
    };
    co_return co_await RunOnWorker(std::move(read));
}

void FileDialogPicker::accept(const QUrl& file) { emit finished(file); }
void FileDialogPicker::reject() { emit finished(QUrl()); }

} // namespace Clavern
