#pragma once
// What a change of a setting does while the application runs, and the
// review-prompt decision of the start.

#include <QDateTime>
#include <QString>

namespace Clavern {
class IAppSettings;
class ServiceContainer;
} // namespace Clavern

namespace Clavern::Desktop {

// The settings that act on running services, by their names:
//   ReverbLevel     the sound output's reverb level, applied at once
//   SettingsFlag08  the MIDI device service's output mode (read by it on use)
//   SettingsText1   the MIDI input device name, then the device service restarts
//   SettingsText2   the MIDI output device name, then the device service restarts
// Each service is resolved afresh for each call. Other names do nothing.
// Returns whether the name was one of the four.
bool ApplySettingChange(const QString& name, const IAppSettings& settings, ServiceContainer& services);

// The first start stores `now` as the first-launch stamp (a never-stored
// stamp is a null date). True once two days or more have passed since the
// stamp; the desktop has no store to ask for a rating, so the caller only
// logs the decision.
bool ReviewDue(IAppSettings& settings, const QDateTime& now);

} // namespace Clavern::Desktop
