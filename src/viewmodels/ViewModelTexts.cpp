/*
 * Get copies the installed look-up under the mutex and calls the copy unlocked, so SetLookup may
 * run meanwhile; with no look-up, or a null text, the key itself is returned.
 */
#include "viewmodels/ViewModelTexts.h"

#include <mutex>

namespace Clavern {

namespace {
std::mutex lookupMutex;
ViewModelTexts::Lookup lookup;
} // namespace

QString ViewModelTexts::Get(const QString& key) {
    Lookup current;
    {
        std::lock_guard lock(lookupMutex);
        current = lookup;
    }
    if (!current) return key;
    const QString text = current(key);
    return text.isNull() ? key : text;
}

void ViewModelTexts::SetLookup(Lookup value) {
    std::lock_guard lock(lookupMutex);
    lookup = std::move(value);
}

} // namespace Clavern
