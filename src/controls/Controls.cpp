#include "controls/Controls.h"

#include "controls/AttachedEffectProperty.h"
#include "controls/BindableQuadProperties.h"
#include "controls/FallingNotesView.h"
#include "controls/PianoRollPreview.h"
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
        qmlRegisterType<PianoRollPreviewLarge>("Clavern", 1, 0, "PianoRollPreviewLarge");
        qmlRegisterType<PianoRollPreviewSmall>("Clavern", 1, 0, "PianoRollPreviewSmall");
        qmlRegisterType<RingVisualizer>("Clavern", 1, 0, "RingVisualizer");
        qmlRegisterType(QUrl(QStringLiteral("qrc:/clavern/controls/EventToCommandBehavior.qml")), "Clavern", 1, 0,
                        "EventToCommandBehavior");
        qmlRegisterType(QUrl(QStringLiteral("qrc:/clavern/controls/SelectedRowHighlight.qml")), "Clavern", 1, 0,
                        "SelectedRowHighlight");
    });
}

} // namespace Clavern::Controls
