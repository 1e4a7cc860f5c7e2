/*
 * Two function-local static registries, each built on first call and shared by every caller
 * thereafter.
 */
#include "utilities/FactoryRegistry.h"

namespace Clavern {

FactoryRegistry& FactoryRegistry::Platform() {
    static FactoryRegistry registry;
    return registry;
}

FactoryRegistry& FactoryRegistry::Dependencies() {
    static FactoryRegistry registry;
    return registry;
}

} // namespace Clavern
