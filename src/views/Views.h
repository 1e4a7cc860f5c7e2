#pragma once

#include <QUrl>

namespace Clavern::Views {

// Where the main page's markup lives in the application's resources.
QUrl MainPageUrl();

// Registers the views' C++ types with the QML module "Clavern" (once per
// process).
void RegisterQmlTypes();

} // namespace Clavern::Views
