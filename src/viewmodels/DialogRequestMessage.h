#pragma once
// The request to the main page to show the import dialog. The page handles
// only messages whose notification text is ImportDialogText, shows a
// BindableListItem made from the four texts, and executes the callback once:
// with (title, book key, book title) as the dialog holds them when the user
// confirms, with nullopt when the user dismisses it.

#include "utilities/Async.h"

#include <QString>

#include <functional>
#include <optional>
#include <utility>

namespace Clavern {

// A message with a notification text and a callback taking one argument.
template <typename Arg>
class NotificationMessageAction {
public:
    using Callback = std::function<Task<>(Arg)>;

    NotificationMessageAction(QString notification, Callback callback)
        : notification_(std::move(notification)), callback_(std::move(callback)) {}

    const QString& Notification() const { return notification_; }
    // Runs the callback with the argument; the task ends when it has.
    Task<> Execute(Arg argument) const {
        if (!callback_) return Nothing();
        return callback_(std::move(argument));
    }

private:
    static Task<> Nothing() { co_return; }
    QString notification_;
    Callback callback_;
};

struct ImportDialogResult {
    QString Title;
    QString BookKey;
    QString BookTitle;
};

class DialogRequestMessage : public NotificationMessageAction<std::optional<ImportDialogResult>> {
public:
    // Also a key of the localized strings (the dialog's caption).
    static inline const QString ImportDialogText = QStringLiteral("ImportSong");

    DialogRequestMessage(QString notification, Callback callback, QString fileName, QString title, QString bookKey,
                         QString bookTitle)
        : NotificationMessageAction(std::move(notification), std::move(callback)), fileName_(std::move(fileName)),
          title_(std::move(title)), bookKey_(std::move(bookKey)), bookTitle_(std::move(bookTitle)) {}

    const QString& FileName() const { return fileName_; }
    const QString& Title() const { return title_; }
    void SetTitle(const QString& title) { title_ = title; }
    const QString& BookKey() const { return bookKey_; }
    const QString& BookTitle() const { return bookTitle_; }

private:
    QString fileName_;
    QString title_;
    QString bookKey_;
    QString bookTitle_;
};

} // namespace Clavern
