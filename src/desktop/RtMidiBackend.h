#pragma once
// The device service's MIDI system on RtMidi: the ALSA sequencer on a Linux
// desktop, or a JACK server where that is what runs.

#include "desktop/IMidiBackend.h"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

class RtMidiIn;
class RtMidiOut;

namespace Clavern::Desktop {

class RtMidiBackend final : public IMidiBackend {
public:
    enum class Api { Alsa, Jack };

    // The names this program shows to the MIDI system.
    static constexpr const char* ClientName = "Clavern";
    static constexpr const char* InputPortName = "Clavern Input";
    static constexpr const char* OutputPortName = "Clavern Output";

    // Opens a client on the given API; throws std::exception when it cannot.
    explicit RtMidiBackend(Api api);
    ~RtMidiBackend() override;
    RtMidiBackend(const RtMidiBackend&) = delete;
    RtMidiBackend& operator=(const RtMidiBackend&) = delete;

    // The ALSA sequencer when the machine has one, else a running JACK
    // server; throws std::exception naming what was tried when neither works.
    static std::unique_ptr<IMidiBackend> CreateDefault();
    // Whether a JACK server answers (under the default or JACK_DEFAULT_SERVER
    // name); asks quietly and starts none.
    static bool JackServerRunning();

    // A port name as RtMidi reports it, made stable: ALSA names end in the
    // client:port numbers, which change when a device is plugged in again.
    static QString StableName(const std::string& rawName, Api api);
    // Whether a stable name is one of this program's own ports.
    static bool IsOwnPort(const QString& stableName);

    Api CurrentApi() const { return api_; }

    QStringList Sources() override;
    QStringList Destinations() override;
    // The ports' names as the system reports them: under ALSA with the
    // client:port address, which a device plugged in again usually changes.
    QStringList PortIdentities() override;
    bool OpenInput(int index, const QString& name, InputHandler handler) override;
    void CloseInput() override;
    bool OpenOutput(int index, const QString& name) override;
    void CloseOutput() override;
    void Send(const std::uint8_t* data, std::size_t size) override;

private:
    struct Port {
        QString Name;
        QString Identity;         // the name as reported, address included
        unsigned int Number = 0; // RtMidi's port number
    };
    template <typename T>
    std::vector<Port> ListPorts(T& midi);
    static void OnMessage(double timeStamp, std::vector<unsigned char>* message, void* self);

    Api api_;
    std::unique_ptr<RtMidiIn> in_;
    std::unique_ptr<RtMidiOut> out_;
    // Held while the handler runs, so CloseInput can wait for a running call.
    std::mutex handlerMutex_;
    InputHandler handler_;
};

} // namespace Clavern::Desktop
