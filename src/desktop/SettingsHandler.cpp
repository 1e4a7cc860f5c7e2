/*
 * Turns a changed setting's name into calls on the services it drives. It also decides, from the
 * stored first-launch stamp, whether the review prompt is due.
 */
#include "desktop/SettingsHandler.h"

#include "models/IAppSettings.h"
#include "models/IMidiDeviceService.h"
#include "models/IMidiOutput.h"
#include "utilities/ServiceContainer.h"

namespace Clavern::Desktop {

bool ApplySettingChange(const QString& name, const IAppSettings& settings, ServiceContainer& services) {
    if (name == QLatin1String("ReverbLevel")) {
        services.Resolve<IMidiOutput>()->SetReverbLevel(settings.ReverbLevel());
        services.Resolve<IMidiOutput>()->ApplyReverb();
        return true;
    }
    if (name == QLatin1String("SettingsFlag08")) {
        services.Resolve<IMidiDeviceService>()->SetOutputMode(settings.SettingsFlag08());
        return true;
    }
    if (name == QLatin1String("SettingsText1")) {
        // The name is stored before Start, so the restart runs with the new device name.
        services.Resolve<IMidiDeviceService>()->SetInputDeviceName(settings.SettingsText1());
        services.Resolve<IMidiDeviceService>()->Start();
        return true;
    }
    if (name == QLatin1String("SettingsText2")) {
        services.Resolve<IMidiDeviceService>()->SetOutputDeviceName(settings.SettingsText2());
        services.Resolve<IMidiDeviceService>()->Start();
        return true;
    }
    return false;
}

bool ReviewDue(IAppSettings& settings, const QDateTime& now) {
    if (settings.SettingsStamp().isNull()) settings.SetSettingsStamp(now);
    // 86400000 is the number of milliseconds in a day: a stamp 36 hours back gives 1.5 and false,
    // and 48 hours back gives 2.0 and true. On the very first start the stamp was just set to now,
    // so days is 0.
    const double days = double(settings.SettingsStamp().msecsTo(now)) / 86400000.0;
    return days >= 2.0;
}

} // namespace Clavern::Desktop
