#pragma once
// The attached property `AttachedEffectProperty.BlurAlpha` (QML module
// "Clavern"): above 0 it puts one blur of what lies behind an item under the
// item's content, at that opacity; back at 0 the blur goes away. The blur
// layer fills the item, so it follows every resize without being added again.
//
//   Rectangle { AttachedEffectProperty.blurAlpha: 0.6 }
//
// What lies behind is the visible item drawn just beneath the item (its
// previous sibling, or that of the nearest ancestor that has one) unless
// `AttachedEffectProperty.blurSource` names the backdrop. Content drawn outside
// the scene graph (the 3D scene underlay) cannot be captured.

#include <QObject>
#include <QPointer>
#include <QtQml/qqml.h>

#include <QQuickItem>

namespace Clavern {

class AttachedEffectProperty : public QObject {
    Q_OBJECT
    // QML gives names that start with a capital to types, so the properties
    // are spelt with a small letter there.
    Q_PROPERTY(double blurAlpha READ BlurAlpha WRITE SetBlurAlpha NOTIFY BlurAlphaChanged)
    Q_PROPERTY(QQuickItem* blurSource READ BlurSource WRITE SetBlurSource NOTIFY BlurSourceChanged)
    QML_ATTACHED(AttachedEffectProperty)

public:
    // Object name of the blur layer item.
    static constexpr const char* BlurLayerName = "clavernBlurLayer";

    explicit AttachedEffectProperty(QObject* attachee);

    static AttachedEffectProperty* qmlAttachedProperties(QObject* object);

    // For C++ callers: the attached object of `object`, created on demand.
    static double GetBlurAlpha(QObject* object);
    static void SetBlurAlpha(QObject* object, double value);

    double BlurAlpha() const { return blurAlpha_; }
    void SetBlurAlpha(double value);
    QQuickItem* BlurSource() const;
    void SetBlurSource(QQuickItem* source);

    // The blur layer under the item, or null.
    QQuickItem* BlurLayer() const;

    // Registers the attached property with the QML type system (once).
    static void RegisterQmlType();

signals:
    void BlurAlphaChanged();
    void BlurSourceChanged();

private:
    void OnBlurAlphaChanged(double oldValue, double newValue);
    QQuickItem* CreateLayer(QQuickItem* item);
    QQuickItem* Backdrop(QQuickItem* item) const;
    void UpdateBackdrop();

    double blurAlpha_ = 0.0;
    QPointer<QQuickItem> source_;
    QPointer<QQuickItem> layer_;
    QMetaObject::Connection itemParentWatch_;
};

} // namespace Clavern
