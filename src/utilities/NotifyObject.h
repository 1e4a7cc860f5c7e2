#pragma once
// Change notification by property name. A setter compares, stores and then
// announces the property's name: C++ listeners get the PropertyChanged event,
// QML bindings get the property's NOTIFY signal (when the class declares a
// Q_PROPERTY of exactly that name; other names only reach C++ listeners).
// View models announce their upper-case property names as they stand
// (docs/ARCHITECTURE.md, the naming rule).

#include "utilities/Event.h"

#include <QObject>
#include <QString>

#include <cmath>
#include <functional>
#include <type_traits>
#include <utility>

namespace Clavern {

// The models' own equality: texts equal only when both are null or both are
// not (Qt counts a null QString equal to an empty one), and NaN the same as
// NaN, so setting NaN again is no change.
template <typename T>
bool SameValue(const T& a, const T& b) {
    if constexpr (std::is_same_v<T, QString>) return a.isNull() == b.isNull() && a == b;
    else if constexpr (std::is_floating_point_v<T>) return a == b || (std::isnan(a) && std::isnan(b));
    else return a == b;
}

class NotifyObject : public QObject {
    Q_OBJECT
public:
    explicit NotifyObject(QObject* parent = nullptr);

    // Raised after a property changed, with the property's name.
    Event<const QString&> PropertyChanged;

    // Announces a change of the named property to both kinds of listeners.
    void OnPropertyChanged(const QString& name);

protected:
    // Compares (SameValue), stores, runs the callback, then announces.
    // Returns whether the value changed.
    template <typename T, typename U>
    bool SetProperty(T& field, U&& value, const QString& name,
                     const std::function<void()>& onChanged = {}) {
        if (SameValue<T>(field, value)) return false;
        field = std::forward<U>(value);
        if (onChanged) onChanged();
        OnPropertyChanged(name);
        return true;
    }
};

} // namespace Clavern
