#pragma once
// A MIDI device service with no devices: it lists nothing, sends nothing and
// keeps no names. A test that plays the keyboard raises MessageReceived on
// it itself.

#include "models/IMidiDeviceService.h"

namespace Clavern::Testing {

class QuietDeviceService : public IMidiDeviceService {
public:
    QString InputDeviceName() const override { return {}; }
    void SetInputDeviceName(const QString&) override {}
    QString OutputDeviceName() const override { return {}; }
    void SetOutputDeviceName(const QString&) override {}
    bool OutputMode() const override { return false; }
    void SetOutputMode(bool) override {}
    void Start() override {}
    QStringList GetSourceNames() const override { return {}; }
    QStringList GetDestinationNames() const override { return {}; }
    void NoteOn(std::uint8_t, std::uint8_t) override {}
    void NoteOff(std::uint8_t) override {}
};

} // namespace Clavern::Testing
