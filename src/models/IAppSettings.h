#pragma once
// The persisted settings; each is stored under its own property name and
// announced by that name after it was written.

#include "utilities/Event.h"

#include <QDateTime>
#include <QString>

namespace Clavern {

class IAppSettings {
public:
    virtual ~IAppSettings() = default;

    // Raised after a setting changed and was saved, with its name.
    virtual Event<const QString&>& SettingChanged() = 0;

#define CLAVERN_SETTING(Type, Name) \
    virtual Type Name() const = 0;  \
    virtual void Set##Name(const Type& value) = 0;
    CLAVERN_SETTING(bool, SettingsFlag01)
    CLAVERN_SETTING(bool, SettingsFlag02)
    CLAVERN_SETTING(bool, SettingsFlag03)
    CLAVERN_SETTING(bool, SettingsFlag04)
    CLAVERN_SETTING(bool, SettingsFlag05)
    CLAVERN_SETTING(bool, SettingsFlag06)
    CLAVERN_SETTING(bool, SettingsFlag07)
    CLAVERN_SETTING(bool, SettingsFlag08)
    CLAVERN_SETTING(bool, SettingsFlag09)
    CLAVERN_SETTING(bool, SettingsFlag10)
    CLAVERN_SETTING(bool, SettingsFlag11)
    CLAVERN_SETTING(bool, SettingsFlag12)
    CLAVERN_SETTING(bool, SettingsFlag13)
    CLAVERN_SETTING(bool, SettingsFlag14)
    CLAVERN_SETTING(QString, SettingsText1)
    CLAVERN_SETTING(QString, SettingsText2)
    CLAVERN_SETTING(QString, SettingsText3)
    CLAVERN_SETTING(QString, SettingsText4)
    CLAVERN_SETTING(int, ReverbLevel)
    CLAVERN_SETTING(int, SettingsNumber2)
    // The first-launch stamp; a null QDateTime means it was never stored.
    CLAVERN_SETTING(QDateTime, SettingsStamp)
#undef CLAVERN_SETTING
};

} // namespace Clavern
