/*
 * Registers the control types of the QML module Clavern 1.0: four C++ item classes and four QML
 * files. They are registered once per process through call_once, after the attached blur property,
 * which keeps its own once guard.
 */
#include "controls/Controls.h"

#include "controls/AttachedEffectProperty.h"
#include "controls/BindableQuadProperties.h"
#include "controls/FallingNotesView.h"
#include "controls/PianoRollView.h"
#include "controls/RingVisualizer.h"

#include <QUrl>
#include <QtQml/qqml.h>

#include <mutex>

namespace Clavern::Controls {

void RegisterQmlTypes() {
    AttachedEffectProperty::RegisterQmlType();
    static std::once_flag once;
    std::call_once(once, [] {
        qmlRegisterType<BindableQuadProperties>("Clavern", 1, 0, "BindableQuadProperties");
        qmlRegisterType<FallingNotesView>("Clavern", 1, 0, "FallingNotesView");
        qmlRegisterType<PianoRollView>("Clavern", 1, 0, "PianoRollView");
        qmlRegisterType<RingVisualizer>("Clavern", 1, 0, "RingVisualizer");
        qmlRegisterType(QUrl(QStringLiteral("qrc:/clavern/controls/EventToCommandBehavior.qml")), "Clavern", 1, 0,
                        "EventToCommandBehavior");
        // Each name is both the file name and the type name: SelectedRowHighlight comes from
        // qrc:/clavern/controls/SelectedRowHighlight.qml.
        for (const char* name : {"SelectedRowHighlight", "PianoRollPreviewLarge", "PianoRollPreviewSmall"})
            qmlRegisterType(QUrl(QStringLiteral("qrc:/clavern/controls/%1.qml").arg(QLatin1String(name))), "Clavern", 1,
                            0, name);
    });
}

} // namespace Clavern::Controls
