/*
 * Implements IMidiBackend on RtMidi, over the ALSA sequencer or a JACK server. CreateDefault picks
 * the API, and the constructor makes one input and one output object with error callbacks and the
 * input callback. ListPorts turns RtMidi's numbered ports into stable names, identities and port
 * numbers and leaves out this client's own ports. The listing and Open calls each read it afresh,
 * and incoming messages reach the installed handler through OnMessage under handlerMutex_.
 */
#include "desktop/RtMidiBackend.h"

#include "utilities/Log.h"

#include <QFileInfo>
#include <QRegularExpression>

#include <RtMidi.h>
#include <jack/jack.h>

#include <stdexcept>

namespace Clavern::Desktop {

namespace {

RtMidi::Api ToRtMidi(RtMidiBackend::Api api) {
    return api == RtMidiBackend::Api::Alsa ? RtMidi::LINUX_ALSA : RtMidi::UNIX_JACK;
}

// RtMidi reports problems through this once it is constructed, instead of
// printing them and throwing from wherever it happens to be.
void OnRtMidiError(RtMidiError::Type type, const std::string& text, void*) {
    if (type == RtMidiError::DEBUG_WARNING)
        qCDebug(lcMidi) << "RtMidi:" << text.c_str();
    else
        qCWarning(lcMidi) << "RtMidi:" << text.c_str();
}

void SilentJack(const char*) {}

} // namespace

RtMidiBackend::RtMidiBackend(Api api) : api_(api) {
    in_ = std::make_unique<RtMidiIn>(ToRtMidi(api), ClientName);
    out_ = std::make_unique<RtMidiOut>(ToRtMidi(api), ClientName);
    in_->setErrorCallback(&OnRtMidiError);
    out_->setErrorCallback(&OnRtMidiError);
    // Clock, active sensing and SysEx are of no use here.
    in_->ignoreTypes(true, true, true);
    // The callback is set once here. Whether messages go anywhere depends on handler_, which
    // OpenInput sets and CloseInput clears.
    in_->setCallback(&RtMidiBackend::OnMessage, this);
}

RtMidiBackend::~RtMidiBackend() {
    CloseInput();
    CloseOutput();
}

bool RtMidiBackend::JackServerRunning() {
    // Without a server libjack prints several lines per attempt; this is a
    // question, not an error.
    jack_set_error_function(&SilentJack);
    jack_set_info_function(&SilentJack);
    jack_status_t status{};
    // JackNoStartServer makes this a pure probe: a stopped server stays stopped and the open
    // simply fails.
    jack_client_t* client = jack_client_open("Clavern probe", JackNoStartServer, &status);
    if (client) jack_client_close(client);
    jack_set_error_function(nullptr);
    jack_set_info_function(nullptr);
    return client != nullptr;
}

std::unique_ptr<IMidiBackend> RtMidiBackend::CreateDefault() {
    std::string tried;
    // The ALSA library prints its own complaint when the sequencer device is
    // missing, so look before asking.
    if (QFileInfo::exists(QStringLiteral("/dev/snd/seq"))) {
        try {
            return std::make_unique<RtMidiBackend>(Api::Alsa);
        } catch (const std::exception& e) {
            tried = std::string("ALSA sequencer: ") + e.what();
        }
    } else {
        tried = "ALSA sequencer: no /dev/snd/seq";
    }
    if (JackServerRunning()) {
        try {
            return std::make_unique<RtMidiBackend>(Api::Jack);
        } catch (const std::exception& e) {
            tried += std::string("; JACK: ") + e.what();
        }
    } else {
        tried += "; JACK: no server running";
    }
    // Example: with no sequencer device and no server, the message is "no MIDI system (ALSA
    // sequencer: no /dev/snd/seq; JACK: no server running)".
    throw std::runtime_error("no MIDI system (" + tried + ")");
}

QString RtMidiBackend::StableName(const std::string& rawName, Api api) {
    QString name = QString::fromStdString(rawName).trimmed();
    if (api == Api::Alsa) {
        static const QRegularExpression address(QStringLiteral("\\s+\\d+:\\d+$"));
        // Drops the trailing numeric client:port address ALSA appends. Example: "Keys:Keys MIDI 1
        // 20:0" becomes "Keys:Keys MIDI 1".
        name.remove(address);
    }
    return name;
}

bool RtMidiBackend::IsOwnPort(const QString& stableName) {
    // Splits at the first colon into client and port; a name without a colon is never treated as
    // an own port.
    const qsizetype colon = stableName.indexOf(QLatin1Char(':'));
    if (colon < 0) return false;
    const QString client = stableName.left(colon);
    const QString port = stableName.mid(colon + 1);
    if (port != QLatin1String(InputPortName) && port != QLatin1String(OutputPortName)) return false;
    // JACK renames a second client of the same name to "name-01".
    static const QRegularExpression renamed(QStringLiteral("^%1(-\\d+)?$").arg(QLatin1String(ClientName)));
    return renamed.match(client).hasMatch();
}

template <typename T>
std::vector<RtMidiBackend::Port> RtMidiBackend::ListPorts(T& midi) {
    std::vector<Port> ports;
    const unsigned int count = midi.getPortCount();
    for (unsigned int i = 0; i < count; ++i) {
        const std::string raw = midi.getPortName(i);
        if (raw.empty()) continue; // gone since the count was taken
        QString name = StableName(raw, api_);
        if (IsOwnPort(name)) continue;
        // Identity keeps the raw name with its address, so a device re-plugged under a new address
        // changes PortIdentities though its Name does not. Number is RtMidi's index, which differs
        // from the list index once own or vanished ports are skipped.
        ports.push_back({std::move(name), QString::fromStdString(raw).trimmed(), i});
    }
    return ports;
}

QStringList RtMidiBackend::Sources() {
    QStringList names;
    for (const Port& p : ListPorts(*in_)) names.append(p.Name);
    return names;
}

QStringList RtMidiBackend::Destinations() {
    QStringList names;
    for (const Port& p : ListPorts(*out_)) names.append(p.Name);
    return names;
}

QStringList RtMidiBackend::PortIdentities() {
    QStringList ids;
    // The in/out prefix keeps a source and a destination with the same name apart.
    for (const Port& p : ListPorts(*in_)) ids.append(QStringLiteral("in ") + p.Identity);
    for (const Port& p : ListPorts(*out_)) ids.append(QStringLiteral("out ") + p.Identity);
    return ids;
}

bool RtMidiBackend::OpenInput(int index, const QString& name, InputHandler handler) {
    CloseInput();
    const std::vector<Port> ports = ListPorts(*in_);
    // The list is read afresh, so a port that moved or vanished since the caller listed it fails
    // the name check instead of opening another device.
    if (index < 0 || std::size_t(index) >= ports.size() || ports[std::size_t(index)].Name != name) return false;
    {
        std::lock_guard lock(handlerMutex_);
        // The handler is installed before the port opens, so the first messages already find it.
        handler_ = std::move(handler);
    }
    in_->openPort(ports[std::size_t(index)].Number, InputPortName);
    if (in_->isPortOpen()) return true;
    std::lock_guard lock(handlerMutex_);
    handler_ = nullptr;
    return false;
}

void RtMidiBackend::CloseInput() {
    // Closing stops RtMidi's input thread; taking the handler lock afterwards
    // waits for a call that was still running.
    in_->closePort();
    std::lock_guard lock(handlerMutex_);
    handler_ = nullptr;
}

bool RtMidiBackend::OpenOutput(int index, const QString& name) {
    CloseOutput();
    const std::vector<Port> ports = ListPorts(*out_);
    if (index < 0 || std::size_t(index) >= ports.size() || ports[std::size_t(index)].Name != name) return false;
    out_->openPort(ports[std::size_t(index)].Number, OutputPortName);
    return out_->isPortOpen();
}

void RtMidiBackend::CloseOutput() {
    out_->closePort();
}

void RtMidiBackend::Send(const std::uint8_t* data, std::size_t size) {
    if (out_->isPortOpen()) out_->sendMessage(data, size);
}

void RtMidiBackend::OnMessage(double, std::vector<unsigned char>* message, void* self) {
    auto* backend = static_cast<RtMidiBackend*>(self);
    std::lock_guard lock(backend->handlerMutex_);
    // The handler runs under handlerMutex_, which lets CloseInput wait for a running call.
    if (backend->handler_ && message) backend->handler_(message->data(), message->size());
}

} // namespace Clavern::Desktop
