#pragma once
// MIDI keyboards and other MIDI devices, in and out.

#include "models/MidiMessageEventArgs.h"
#include "utilities/Event.h"

#include <QString>
#include <QStringList>

#include <cstdint>

namespace Clavern {

class IMidiDeviceService {
public:
    virtual ~IMidiDeviceService() = default;

    virtual QString InputDeviceName() const = 0;
    virtual void SetInputDeviceName(const QString& name) = 0;
    virtual QString OutputDeviceName() const = 0;
    virtual void SetOutputDeviceName(const QString& name) = 0;
    // Send notes to the destination and ignore input.
    virtual bool OutputMode() const = 0;
    virtual void SetOutputMode(bool on) = 0;

    // (Re)creates the MIDI client and connects.
    virtual void Start() = 0;
    virtual QStringList GetSourceNames() const = 0;
    virtual QStringList GetDestinationNames() const = 0;

    virtual void NoteOn(std::uint8_t note, std::uint8_t velocity) = 0;
    virtual void NoteOff(std::uint8_t note) = 0;

    Event<> DevicesChanged;
    // Raised on the MIDI input thread.
    Event<const MidiMessageEventArgs&> MessageReceived;
};

} // namespace Clavern
