#pragma once
// The document picker served by a QML FileDialog of the page. PickAsync emits
// openRequested with the dialog's name filters; the page opens its dialog and
// answers with accept(url) or reject(). The picked file is read on a worker.
//
//   FileDialog {
//       id: dialog
//       onAccepted: picker.accept(selectedFile)
//       onRejected: picker.reject()
//   }
//   Connections { target: picker
//       function onOpenRequested(filters) { dialog.nameFilters = filters; dialog.open() } }

#include "models/IDocumentPicker.h"

#include <QObject>
#include <QUrl>

namespace Clavern {

class FileDialogPicker : public QObject, public IDocumentPicker {
    Q_OBJECT
public:
    explicit FileDialogPicker(QObject* parent = nullptr);

    // Fails when no page listens or a pick is already under way.
    Task<std::optional<PickedFile>> PickAsync(QList<FileTypeFilter> types) override;

    Q_INVOKABLE void accept(const QUrl& file);
    Q_INVOKABLE void reject();

signals:
    void openRequested(const QStringList& nameFilters);
    // The answer of the page; an empty address means cancelled.
    void finished(const QUrl& file);

private:
    bool pending_ = false;
};

} // namespace Clavern
