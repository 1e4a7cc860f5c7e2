#pragma once

namespace Clavern::Controls {

// Registers the controls' QML types (module "Clavern"); safe to call again.
void RegisterQmlTypes();

} // namespace Clavern::Controls
