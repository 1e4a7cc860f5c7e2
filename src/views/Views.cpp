/*
 * Hands out the main page's resource address and registers the views' QML types.
 */
#include "views/Views.h"

#include "views/ScoreViewEvents.h"

namespace Clavern::Views {

QUrl MainPageUrl() { return QUrl(QStringLiteral("qrc:/clavern/views/MainPage.qml")); }

void RegisterQmlTypes() { ScoreViewEvents::RegisterQmlType(); }

} // namespace Clavern::Views
