#pragma once
// Start-up of the MIDI device service: the stored device names and output
// mode go into it, then it starts.

namespace Clavern {
class IAppSettings;
class IMidiDeviceService;
} // namespace Clavern

namespace Clavern::Desktop {

// Sets the input and output device names and the output mode from the
// settings (when there are settings), then starts the service.
void StartMidiDevices(IMidiDeviceService& service, const IAppSettings* settings);

// The same with the services of the current service locator; without a
// settings store the service starts with no devices chosen. Never throws.
void StartMidiDevices();

} // namespace Clavern::Desktop
