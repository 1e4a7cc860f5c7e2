#include "controls/AttachedEffectProperty.h"

#include "utilities/Log.h"

#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>

#include <mutex>

namespace Clavern {

namespace {

// One layer: a live capture of the backdrop behind the item, blurred, drawn
// under the item's own content (negative z) and filling the item.
const char* const layerSource = R"(
import QtQuick
import Qt5Compat.GraphicalEffects

Item {
    id: layer
    property Item target
    property Item backdrop
    property real blurAlpha: 0
    anchors.fill: parent
    z: -1
    opacity: blurAlpha
    enabled: false

    ShaderEffectSource {
        id: capture
        anchors.fill: parent
        visible: false
        recursive: true
        sourceItem: layer.backdrop
        sourceRect: layer.backdrop && layer.target
            ? (layer.target.x, layer.target.y, layer.target.width, layer.target.height,
               layer.target.mapToItem(layer.backdrop, 0, 0, layer.target.width, layer.target.height))
            : Qt.rect(0, 0, 0, 0)
    }
    FastBlur {
        anchors.fill: parent
        source: capture
        radius: 48
    }
}
)";

} // namespace

AttachedEffectProperty::AttachedEffectProperty(QObject* attachee) : QObject(attachee) {}

AttachedEffectProperty* AttachedEffectProperty::qmlAttachedProperties(QObject* object) {
    return new AttachedEffectProperty(object);
}

double AttachedEffectProperty::GetBlurAlpha(QObject* object) {
    auto* attached = qobject_cast<AttachedEffectProperty*>(qmlAttachedPropertiesObject<AttachedEffectProperty>(object, true));
    return attached ? attached->BlurAlpha() : 0.0;
}

void AttachedEffectProperty::SetBlurAlpha(QObject* object, double value) {
    auto* attached = qobject_cast<AttachedEffectProperty*>(qmlAttachedPropertiesObject<AttachedEffectProperty>(object, true));
    if (attached) attached->SetBlurAlpha(value);
}

void AttachedEffectProperty::SetBlurAlpha(double value) {
    if (value == blurAlpha_) return;
    const double old = blurAlpha_;
    blurAlpha_ = value;
    OnBlurAlphaChanged(old, value);
    emit BlurAlphaChanged();
}

QQuickItem* AttachedEffectProperty::BlurSource() const { return source_; }

void AttachedEffectProperty::SetBlurSource(QQuickItem* source) {
    if (source_ == source) return;
    source_ = source;
    UpdateBackdrop();
    emit BlurSourceChanged();
}

QQuickItem* AttachedEffectProperty::BlurLayer() const { return layer_; }

void AttachedEffectProperty::UpdateBackdrop() {
    if (layer_) layer_->setProperty("backdrop", QVariant::fromValue(Backdrop(layer_->parentItem())));
}

QQuickItem* AttachedEffectProperty::Backdrop(QQuickItem* item) const {
    if (source_) return source_;
    // The visible item drawn just beneath the item's branch. (Capturing an
    // ancestor would capture the blur itself, which does not render.)
    for (QQuickItem* branch = item; branch && branch->parentItem(); branch = branch->parentItem()) {
        const QList<QQuickItem*> siblings = branch->parentItem()->childItems();
        QQuickItem* beneath = nullptr;
        for (QQuickItem* sibling : siblings) {
            if (sibling == branch) break;
            if (sibling->isVisible()) beneath = sibling;
        }
        if (beneath) return beneath;
    }
    return nullptr;
}

void AttachedEffectProperty::OnBlurAlphaChanged(double, double newValue) {
    auto* item = qobject_cast<QQuickItem*>(parent());
    if (!item) return; // only items carry a blur
    if (newValue > 0 && !layer_) {
        layer_ = CreateLayer(item);
    } else if (newValue == 0 && layer_) {
        // Out of the scene now, deleted once the change is over: the layer's
        // bindings or a handler up the stack may still refer to it.
        QQuickItem* old = layer_;
        layer_ = nullptr;
        disconnect(old, nullptr, this, nullptr);
        old->setParentItem(nullptr);
        old->deleteLater();
    }
    // The layer shows the current value (a negative one leaves it in place).
    if (layer_) layer_->setProperty("blurAlpha", newValue);
}

QQuickItem* AttachedEffectProperty::CreateLayer(QQuickItem* item) {
    QQmlEngine* engine = qmlEngine(item);
    if (!engine) {
        qCWarning(lcUi) << "no blur for" << item << "- it was not created by a QML engine";
        return nullptr;
    }
    QQmlComponent component(engine);
    component.setData(layerSource, QUrl(QStringLiteral("qrc:/clavern/controls/BlurLayer.qml")));
    QObject* object = component.beginCreate(engine->rootContext());
    auto* layer = qobject_cast<QQuickItem*>(object);
    if (!layer) {
        delete object;
        qCWarning(lcUi) << "the blur layer could not be created:" << component.errorString();
        return nullptr;
    }
    layer->setObjectName(QString::fromLatin1(BlurLayerName));
    layer->setParent(item);
    layer->setParentItem(item);
    layer->setProperty("target", QVariant::fromValue(item));
    layer->setProperty("backdrop", QVariant::fromValue(Backdrop(item)));
    component.completeCreate();
    // Markup may set the value before the item has its place among its
    // siblings: look again once it has, and whenever it moves.
    connect(layer, &QQuickItem::parentChanged, this, &AttachedEffectProperty::UpdateBackdrop);
    // The item's own watch is made once and kept for the next layers.
    if (!itemParentWatch_)
        itemParentWatch_ = connect(item, &QQuickItem::parentChanged, this, &AttachedEffectProperty::UpdateBackdrop);
    QMetaObject::invokeMethod(this, &AttachedEffectProperty::UpdateBackdrop, Qt::QueuedConnection);
    return layer;
}

void AttachedEffectProperty::RegisterQmlType() {
    static std::once_flag once;
    std::call_once(once, [] {
        qmlRegisterUncreatableType<AttachedEffectProperty>(
            "Clavern", 1, 0, "AttachedEffectProperty",
            QStringLiteral("AttachedEffectProperty is an attached property"));
    });
}

} // namespace Clavern
