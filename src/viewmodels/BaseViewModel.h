#pragma once
// Common base of the screen view models: the busy flag, and SetProperty
// (from NotifyObject) for plain properties of the derived classes.

#include "utilities/NotifyObject.h"

namespace Clavern {

class BaseViewModel : public NotifyObject {
    Q_OBJECT
    Q_PROPERTY(bool IsBusy READ IsBusy WRITE SetIsBusy NOTIFY IsBusyChanged)
public:
    explicit BaseViewModel(QObject* parent = nullptr) : NotifyObject(parent) {}

    bool IsBusy() const { return isBusy_; }
    void SetIsBusy(bool value) { SetProperty(isBusy_, value, QStringLiteral("IsBusy")); }

signals:
    void IsBusyChanged();

private:
    bool isBusy_ = false;
};

} // namespace Clavern
