/*
 * Builds an import dialog item: each text goes through its setter, the captions start as
 * DefaultChoices, and each callback is wrapped in a parameterless command created with the item as
 * parent.
 */
#include "viewmodels/BindableListItem.h"

namespace Clavern {

BindableListItem::BindableListItem(const QString& fileName, const QString& title, const QString& bookKey,
                                   const QString& bookTitle, std::function<void()> primary,
                                   std::function<void()> secondary, QObject* parent)
    : NotifyObject(parent) {
    SetFileName(fileName);
    SetTitle(title);
    SetBookKey(bookKey);
    SetBookTitle(bookTitle);
    SetChoices(DefaultChoices);
    primary_ = Command::Plain(std::move(primary), {}, this);
    secondary_ = Command::Plain(std::move(secondary), {}, this);
}

} // namespace Clavern
