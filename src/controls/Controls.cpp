#include "controls/Controls.h"

#include "controls/AttachedEffectProperty.h"
#include "controls/BindableQuadProperties.h"

#include <QtQml/qqml.h>

#include <mutex>

namespace Clavern::Controls {

void RegisterQmlTypes() {
    AttachedEffectProperty::RegisterQmlType();
    static std::once_flag once;
    std::call_once(once, [] { qmlRegisterType<BindableQuadProperties>("Clavern", 1, 0, "BindableQuadProperties"); });
}

} // namespace Clavern::Controls
