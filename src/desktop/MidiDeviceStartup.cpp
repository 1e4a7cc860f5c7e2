/*
 * Pushes the stored MIDI device choices into the device service and starts it, either with the
 * objects given or with those the current service locator resolves.
 */
#include "desktop/MidiDeviceStartup.h"

#include "models/IAppSettings.h"
#include "models/IMidiDeviceService.h"
#include "utilities/Log.h"
#include "utilities/ServiceContainer.h"

#include <exception>
#include <memory>

namespace Clavern::Desktop {

void StartMidiDevices(IMidiDeviceService& service, const IAppSettings* settings) {
    // Without settings, the service keeps the names and mode it already holds.
    if (settings) {
        // SettingsText1 names the input device, SettingsText2 the output
        // device; SettingsFlag08 is the output-mode switch of the settings.
        service.SetInputDeviceName(settings->SettingsText1());
        service.SetOutputDeviceName(settings->SettingsText2());
        service.SetOutputMode(settings->SettingsFlag08());
    }
    service.Start();
}

void StartMidiDevices() {
    try {
        ServiceContainer& services = ServiceLocator::Current();
        std::shared_ptr<IAppSettings> settings;
        if (services.IsRegistered<IAppSettings>()) {
            try {
                // If the settings store fails to resolve, the failure is logged and the service
                // still starts, as if none were registered.
                settings = services.Resolve<IAppSettings>();
            } catch (const std::exception& e) {
                qCWarning(lcMidi) << "MIDI devices start without stored settings:" << e.what();
            }
        }
        StartMidiDevices(*services.Resolve<IMidiDeviceService>(), settings.get());
    } catch (const std::exception& e) {
        qCWarning(lcMidi) << "MIDI devices not started:" << e.what();
    }
}

} // namespace Clavern::Desktop
