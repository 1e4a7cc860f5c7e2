#pragma once

#include <QUrl>

namespace Clavern::Views {

// Where the main page's markup lives in the application's resources.
QUrl MainPageUrl();

} // namespace Clavern::Views
