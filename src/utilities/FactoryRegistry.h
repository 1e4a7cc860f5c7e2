#pragma once
// One factory per interface, each producing one global instance on first
// request (or at once, when registered that way). The platform head uses two
// of these: Platform() for services it creates itself (the audio engine) and
// Dependencies() for services created by type (MIDI devices, the 3D scene).

#include "utilities/ServiceContainer.h"

namespace Clavern {

class FactoryRegistry {
public:
    static FactoryRegistry& Platform();
    static FactoryRegistry& Dependencies();

    template <typename T>
    void Register(ServiceContainer::Factory<T> factory, bool createNow = false) {
        container_.RegisterSingleton<T>(std::move(factory));
        if (createNow) container_.Resolve<T>();
    }
    template <typename T>
    std::shared_ptr<T> Get() {
        return container_.Resolve<T>();
    }
    template <typename T>
    bool Has() const {
        return container_.IsRegistered<T>();
    }
    void Clear() { container_.Clear(); }

private:
    ServiceContainer container_;
};

} // namespace Clavern
