/*
 * Keeps one entry per type: its factory, whether the result is kept, the kept instance and a flag
 * for a creation in progress. Resolution holds a recursive mutex, so a factory can resolve its own
 * dependencies, and the flag turns a repeated request during creation into a ResolutionError.
 * ServiceLocator keeps one provider function behind its own mutex.
 */
#include "utilities/ServiceContainer.h"

#include <utility>

namespace Clavern {

void ServiceContainer::Register(std::type_index type, RawFactory factory, bool single) {
    std::lock_guard lock(mutex_);
    Entry& entry = entries_[type];
    entry.factory = std::move(factory);
    entry.single = single;
    // Registering again replaces the factory and drops any kept instance, so the next resolution
    // calls the new factory.
    entry.instance.reset();
}

std::shared_ptr<void> ServiceContainer::ResolveRaw(std::type_index type) {
    // One recursive lock: a factory on this thread may resolve its own
    // dependencies; another thread waits until the instance exists.
    std::lock_guard lock(mutex_);
    auto it = entries_.find(type);
    if (it == entries_.end())
        throw ResolutionError(std::string("no service registered for ") + type.name());
    if (it->second.instance) return it->second.instance;
    if (it->second.creating)
        throw ResolutionError(std::string("dependency cycle while creating ") + type.name());
    // Set before the factory runs: if the factory asks for this type again, directly or through
    // other services, the check above throws instead of recursing without end.
    it->second.creating = true;
    std::shared_ptr<void> instance;
    try {
        instance = it->second.factory(*this);
    } catch (...) {
        // The flag is cleared on failure too, so a later resolution can try the factory again.
        entries_[type].creating = false;
        throw;
    }
    Entry& entry = entries_[type];
    entry.creating = false;
    if (!instance)
        throw ResolutionError(std::string("factory returned nothing for ") + type.name());
    if (entry.single) entry.instance = instance;
    return instance;
}

void ServiceContainer::Clear() {
    std::map<std::type_index, Entry> old;
    {
        std::lock_guard lock(mutex_);
        old.swap(entries_);
    }
    // Instances are released outside the lock: their destructors may resolve.
}

namespace {
std::mutex providerMutex;
ServiceLocator::Provider& provider() {
    static ServiceLocator::Provider p;
    return p;
}
} // namespace

void ServiceLocator::SetProvider(Provider p) {
    std::lock_guard lock(providerMutex);
    provider() = std::move(p);
}

bool ServiceLocator::HasCurrent() {
    std::lock_guard lock(providerMutex);
    return provider() && provider()() != nullptr;
}

ServiceContainer& ServiceLocator::Current() {
    Provider p;
    {
        std::lock_guard lock(providerMutex);
        // The provider is copied under the lock and called outside it.
        p = provider();
    }
    ServiceContainer* container = p ? p() : nullptr;
    if (!container) throw ResolutionError("no service locator is installed");
    return *container;
}

} // namespace Clavern
