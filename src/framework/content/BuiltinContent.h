#pragma once
// The framework's own assets (see ContentRegistry).

namespace Clavern::Scene {
void RegisterBuiltinContent();
}
