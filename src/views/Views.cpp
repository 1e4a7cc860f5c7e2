#include "views/Views.h"

namespace Clavern::Views {

QUrl MainPageUrl() { return QUrl(QStringLiteral("qrc:/clavern/views/MainPage.qml")); }

} // namespace Clavern::Views
