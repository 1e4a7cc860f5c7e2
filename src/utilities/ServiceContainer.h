#pragma once
// The service container: one lazily created instance per registered service,
// created by a factory on first resolution. Factories may resolve further
// services (nested resolution on the same thread does not deadlock); a cycle
// or a missing registration is a ResolutionError.
//
// ServiceLocator holds the process-wide current container.

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <typeindex>
#include <vector>

namespace Clavern {

class ResolutionError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class ServiceContainer {
public:
    template <typename T>
    using Factory = std::function<std::shared_ptr<T>(ServiceContainer&)>;

    // A single instance, created by the factory on first resolution.
    template <typename T>
    void RegisterSingleton(Factory<T> factory) {
        Register(typeid(T), [factory = std::move(factory)](ServiceContainer& c) {
            return std::shared_ptr<void>(factory(c));
        }, true);
    }
    // A factory asked on every resolution (it decides about sharing itself).
    template <typename T>
    void RegisterFactory(Factory<T> factory) {
        Register(typeid(T), [factory = std::move(factory)](ServiceContainer& c) {
            return std::shared_ptr<void>(factory(c));
        }, false);
    }
    template <typename T>
    void RegisterInstance(std::shared_ptr<T> instance) {
        Register(typeid(T), [instance](ServiceContainer&) { return std::shared_ptr<void>(instance); },
                 true);
    }

    template <typename T>
    std::shared_ptr<T> Resolve() {
        return std::static_pointer_cast<T>(ResolveRaw(typeid(T)));
    }
    template <typename T>
    bool IsRegistered() const {
        std::lock_guard lock(mutex_);
        return entries_.count(typeid(T)) != 0;
    }

    // Drops all registrations and instances.
    void Clear();

private:
    using RawFactory = std::function<std::shared_ptr<void>(ServiceContainer&)>;
    struct Entry {
        RawFactory factory;
        bool single = true;
        std::shared_ptr<void> instance;
        bool creating = false;
    };
    void Register(std::type_index type, RawFactory factory, bool single);
    std::shared_ptr<void> ResolveRaw(std::type_index type);

    mutable std::recursive_mutex mutex_;
    std::map<std::type_index, Entry> entries_;
};

class ServiceLocator {
public:
    using Provider = std::function<ServiceContainer*()>;

    // Installs the function that yields the current container.
    static void SetProvider(Provider provider);
    // The current container; throws ResolutionError when none is installed.
    static ServiceContainer& Current();
    static bool HasCurrent();

    template <typename T>
    static std::shared_ptr<T> Resolve() {
        return Current().Resolve<T>();
    }
    // The service when a container is installed and has it registered;
    // null otherwise (a failing factory still throws).
    template <typename T>
    static std::shared_ptr<T> TryResolve() {
        if (!HasCurrent()) return nullptr;
        ServiceContainer& container = Current();
        if (!container.IsRegistered<T>()) return nullptr;
        return container.Resolve<T>();
    }
};

} // namespace Clavern
