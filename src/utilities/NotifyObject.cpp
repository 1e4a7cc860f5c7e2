/*
 * Announces each change first to the C++ event, then through the NOTIFY signal of the Q_PROPERTY
 * with the same name, if there is one.
 */
#include "utilities/NotifyObject.h"

#include <QMetaProperty>

namespace Clavern {

NotifyObject::NotifyObject(QObject* parent) : QObject(parent) {}

void NotifyObject::OnPropertyChanged(const QString& name) {
    PropertyChanged.Raise(name);
    const QMetaObject* meta = metaObject();
    const int index = meta->indexOfProperty(name.toUtf8().constData());
    if (index < 0) return;
    const QMetaProperty property = meta->property(index);
    if (!property.hasNotifySignal()) return;
    const QMetaMethod signal = property.notifySignal();
    // Only a parameterless signal is emitted, synchronously on this thread.
    if (signal.parameterCount() == 0) signal.invoke(this, Qt::DirectConnection);
}

} // namespace Clavern
