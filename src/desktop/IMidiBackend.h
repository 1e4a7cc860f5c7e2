#pragma once
// The MIDI system as the device service sees it: one client with one input
// port and one output port, and the ports of other programs and devices
// listed by stable names. RtMidiBackend is the real one; tests use a fake.

#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

namespace Clavern::Desktop {

class IMidiBackend {
public:
    // One whole message as the MIDI system delivered it, on its input thread.
    using InputHandler = std::function<void(const std::uint8_t* data, std::size_t size)>;

    virtual ~IMidiBackend() = default;

    // Sources and destinations in the system's order, by stable name (no
    // numeric addresses), without this client's own ports.
    virtual QStringList Sources() = 0;
    virtual QStringList Destinations() = 0;
    // Every port present, sources and destinations, as something that also
    // changes when a device is unplugged and plugged in again under the same
    // name (the MIDI system then drops connections to the old port).
    virtual QStringList PortIdentities() = 0;

    // Connect the input port to source `index` of Sources(), which must still
    // carry `name`; incoming messages go to the handler until CloseInput.
    // False when the source is gone or the system refused.
    virtual bool OpenInput(int index, const QString& name, InputHandler handler) = 0;
    // After it returns the handler is not called again.
    virtual void CloseInput() = 0;

    // Connect the output port to destination `index` of Destinations(), which
    // must still carry `name`. False when it is gone or the system refused.
    virtual bool OpenOutput(int index, const QString& name) = 0;
    virtual void CloseOutput() = 0;
    // Sends one message through the open output port; nothing when closed.
    virtual void Send(const std::uint8_t* data, std::size_t size) = 0;
};

// Creates a backend; throws std::exception (with a readable message) when
// there is no MIDI system to talk to.
using MidiBackendFactory = std::function<std::unique_ptr<IMidiBackend>()>;

} // namespace Clavern::Desktop
