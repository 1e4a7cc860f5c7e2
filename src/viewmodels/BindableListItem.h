/*
 * Holds the state of one import dialog for QML: five list and text properties, each with a setter
 * routed through SetProperty and a matching change signal, and two command properties declared
 * CONSTANT. The dialog reads and edits the texts through bindings; the two commands run callbacks
 * supplied by whoever builds the item, so the item itself decides nothing about what confirming or
 * cancelling does. Choices holds the two button captions, confirm first unless replaced.
 */
#pragma once
// What the import dialog binds: the picked file's name, the proposed title,
// book key and book title (editable), the two button captions, and the two
// buttons' commands. The main page decides what the two actions do.

#include "utilities/Command.h"
#include "utilities/NotifyObject.h"

#include <QStringList>

#include <functional>

namespace Clavern {

class BindableListItem : public NotifyObject {
    Q_OBJECT
    Q_PROPERTY(QStringList Choices READ Choices WRITE SetChoices NOTIFY ChoicesChanged)
    Q_PROPERTY(QString FileName READ FileName WRITE SetFileName NOTIFY FileNameChanged)
    Q_PROPERTY(QString Title READ Title WRITE SetTitle NOTIFY TitleChanged)
    Q_PROPERTY(QString BookKey READ BookKey WRITE SetBookKey NOTIFY BookKeyChanged)
    Q_PROPERTY(QString BookTitle READ BookTitle WRITE SetBookTitle NOTIFY BookTitleChanged)
    Q_PROPERTY(Clavern::Command* PrimaryCommand READ PrimaryCommand CONSTANT)
    Q_PROPERTY(Clavern::Command* SecondaryCommand READ SecondaryCommand CONSTANT)
public:
    // The two button captions, confirm first.
    static inline const QStringList DefaultChoices = {QStringLiteral("Import"), QStringLiteral("Cancel")};

    BindableListItem(const QString& fileName, const QString& title, const QString& bookKey, const QString& bookTitle,
                     std::function<void()> primary, std::function<void()> secondary, QObject* parent = nullptr);

    const QStringList& Choices() const { return choices_; }
    void SetChoices(const QStringList& v) { SetProperty(choices_, v, QStringLiteral("Choices")); }
    const QString& FileName() const { return fileName_; }
    void SetFileName(const QString& v) { SetProperty(fileName_, v, QStringLiteral("FileName")); }
    const QString& Title() const { return title_; }
    void SetTitle(const QString& v) { SetProperty(title_, v, QStringLiteral("Title")); }
    const QString& BookKey() const { return bookKey_; }
    void SetBookKey(const QString& v) { SetProperty(bookKey_, v, QStringLiteral("BookKey")); }
    const QString& BookTitle() const { return bookTitle_; }
    void SetBookTitle(const QString& v) { SetProperty(bookTitle_, v, QStringLiteral("BookTitle")); }

    Command* PrimaryCommand() const { return primary_; }
    Command* SecondaryCommand() const { return secondary_; }

signals:
    void ChoicesChanged();
    void FileNameChanged();
    void TitleChanged();
    void BookKeyChanged();
    void BookTitleChanged();

private:
    QStringList choices_;
    QString fileName_, title_, bookKey_, bookTitle_;
    // Null only until the constructor assigns it; QML reads both commands through CONSTANT
    // properties that never signal a change, so neither may be replaced after construction.
    Command* primary_ = nullptr;
    Command* secondary_ = nullptr;
};

} // namespace Clavern
