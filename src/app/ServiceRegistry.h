#pragma once
// Builds the application's one service container and installs it as the
// current service locator. Resolution is lazy: Initialize creates nothing.

#include "utilities/ServiceContainer.h"

namespace Clavern {

class ServiceRegistry {
public:
    // Registers every service and view model. Called once at start-up.
    static void Initialize();
    // The container Initialize built (throws ResolutionError before).
    static ServiceContainer& Container();
    // Forgets the container and the installed locator (tests).
    static void Reset();
};

} // namespace Clavern
