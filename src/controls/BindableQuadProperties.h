/*
 * Every setter funnels into the one Change template. It ignores a value equal to the stored one,
 * stores the new value, calls the matching virtual hook with the old and new values, then passes
 * the lower-case property name to NotifyObject::OnPropertyChanged. The field is written before the
 * hook runs, so an override that reads the getter already sees the new value.
 */
#pragma once
// Three numbers and a switch that markup can bind to (as value1, value2,
// value3 and flag); each change reaches a hook that subclasses may fill
// (empty here) and is announced under that name.

#include "utilities/NotifyObject.h"

namespace Clavern {

class BindableQuadProperties : public NotifyObject {
    Q_OBJECT
    Q_PROPERTY(float value1 READ Value1 WRITE SetValue1 NOTIFY Value1Changed)
    Q_PROPERTY(float value2 READ Value2 WRITE SetValue2 NOTIFY Value2Changed)
    Q_PROPERTY(float value3 READ Value3 WRITE SetValue3 NOTIFY Value3Changed)
    Q_PROPERTY(bool flag READ Flag WRITE SetFlag NOTIFY FlagChanged)

public:
    using NotifyObject::NotifyObject;

    float Value1() const { return value1_; }
    float Value2() const { return value2_; }
    float Value3() const { return value3_; }
    bool Flag() const { return flag_; }

    void SetValue1(float value) { Change(value1_, value, &BindableQuadProperties::OnValue1Changed, "value1"); }
    void SetValue2(float value) { Change(value2_, value, &BindableQuadProperties::OnValue2Changed, "value2"); }
    void SetValue3(float value) { Change(value3_, value, &BindableQuadProperties::OnValue3Changed, "value3"); }
    void SetFlag(bool value) { Change(flag_, value, &BindableQuadProperties::OnFlagChanged, "flag"); }

signals:
    void Value1Changed();
    void Value2Changed();
    void Value3Changed();
    void FlagChanged();

protected:
    virtual void OnValue1Changed(float, float) {}
    virtual void OnValue2Changed(float, float) {}
    virtual void OnValue3Changed(float, float) {}
    virtual void OnFlagChanged(bool, bool) {}

private:
    template <typename T>
    void Change(T& field, T value, void (BindableQuadProperties::*hook)(T, T), const char* name) {
        // The comparison is exact. SetValue1(0.5) after 0 runs the hook with (0, 0.5) and notifies
        // "value1"; a second SetValue1(0.5) stops here. A NaN never equals itself, so setting one
        // always passes.
        if (field == value) return;
        const T old = field;
        field = value;
        (this->*hook)(old, value);
        OnPropertyChanged(QString::fromLatin1(name));
    }

    float value1_ = 0;
    float value2_ = 0;
    float value3_ = 0;
    bool flag_ = false;
};

} // namespace Clavern
