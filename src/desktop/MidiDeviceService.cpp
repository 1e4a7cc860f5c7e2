/*
 * Keeps one MIDI client connected to the named input source and output destination, decodes
 * incoming bytes into channel events for MessageReceived, and sends notes while in output mode.
 * Start builds a backend from the factory, records its port identities, connects through Reconnect
 * and launches a poller. When the identities change, the poller raises DevicesChanged and
 * reconnects. lifecycleMutex_ orders Start, Reconnect and shut-down; mutex_ guards the backend and
 * names. An input gate lets closing wait until no input call is running.
 */
#include "desktop/MidiDeviceService.h"

#include "desktop/RtMidiBackend.h"
#include "utilities/Log.h"

#include <exception>
#include <stdexcept>

namespace Clavern::Desktop {

namespace {

// Set while this thread delivers input; Start from a MessageReceived handler
// would wait for its own call to finish.
thread_local bool onInputThread = false;

// Whitespace-only names count as none, so a setting made of spaces chooses no device.
bool IsEmptyName(const QString& name) { return name.trimmed().isEmpty(); }

QString Hex(std::uint8_t byte) {
    return QStringLiteral("%1").arg(byte, 2, 16, QLatin1Char('0')).toUpper();
}

} // namespace

MidiDeviceService::MidiDeviceService()
    : MidiDeviceService(&RtMidiBackend::CreateDefault, SystemClock::Shared()) {}

MidiDeviceService::MidiDeviceService(MidiBackendFactory factory, std::shared_ptr<IClock> clock)
    : factory_(std::move(factory)), clock_(std::move(clock)) {}

MidiDeviceService::~MidiDeviceService() {
    // The poller stops first, since PollOnce takes lifecycleMutex_ and uses the backend. Then the
    // gate drains input calls, and the backend, moved out under mutex_, is destroyed at the end of
    // the scope.
    pollerStop_.Interrupt();
    if (poller_.joinable()) poller_.join();
    std::lock_guard life(lifecycleMutex_);
    CloseInputGate();
    std::unique_ptr<IMidiBackend> backend;
    {
        std::lock_guard lock(mutex_);
        backend = std::move(backend_);
    }
}

QString MidiDeviceService::InputDeviceName() const {
    std::lock_guard lock(mutex_);
    return inputDeviceName_;
}

void MidiDeviceService::SetInputDeviceName(const QString& name) {
    std::lock_guard lock(mutex_);
    inputDeviceName_ = name;
}

QString MidiDeviceService::OutputDeviceName() const {
    std::lock_guard lock(mutex_);
    return outputDeviceName_;
}

void MidiDeviceService::SetOutputDeviceName(const QString& name) {
    std::lock_guard lock(mutex_);
    outputDeviceName_ = name;
}

bool MidiDeviceService::OutputMode() const { return outputMode_.load(); }

void MidiDeviceService::SetOutputMode(bool on) { outputMode_.store(on); }

bool MidiDeviceService::IsStarted() const {
    std::lock_guard lock(mutex_);
    return backend_ != nullptr;
}

QString MidiDeviceService::SelectedDestination() const {
    std::lock_guard lock(mutex_);
    return selectedDestination_;
}

QStringList MidiDeviceService::GetSourceNames() const {
    std::lock_guard lock(mutex_);
    return backend_ ? backend_->Sources() : QStringList();
}

QStringList MidiDeviceService::GetDestinationNames() const {
    std::lock_guard lock(mutex_);
    return backend_ ? backend_->Destinations() : QStringList();
}

void MidiDeviceService::Start() {
    // CloseInputGate waits for inputCalls_ to reach zero, and a calling input handler is itself
    // one of those calls.
    if (onInputThread) {
        qCWarning(lcMidi) << "MIDI: Start from a MIDI input handler is not supported; ignored";
        return;
    }
    std::lock_guard life(lifecycleMutex_);
    CloseInputGate();
    std::unique_ptr<IMidiBackend> old;
    {
        std::lock_guard lock(mutex_);
        old = std::move(backend_);
        outputOpen_ = false;
        seenPorts_.clear();
    }
    // Destroyed outside mutex_, so other callers wait only for the pointer swap and not for the
    // ports to close.
    old.reset(); // closes the old client's ports

    std::unique_ptr<IMidiBackend> fresh;
    try {
        fresh = factory_();
        if (!fresh) throw std::runtime_error("no MIDI backend");
    } catch (const std::exception& e) {
        qCWarning(lcMidi) << "MIDI devices are not available:" << e.what();
        // On failure backend_ stays null and no poller is started, so IsStarted is false and the
        // lists are empty.
        return;
    }
    {
        std::lock_guard lock(mutex_);
        backend_ = std::move(fresh);
        seenPorts_ = backend_->PortIdentities();
    }
    Reconnect();
    // Only the first successful Start creates the poller; later calls keep the running one.
    if (!poller_.joinable()) poller_ = std::thread(&MidiDeviceService::PollLoop, this);
}

// Caller holds lifecycleMutex_.
void MidiDeviceService::Reconnect() {
    // The gate closes before the ports, so no input call runs while CloseInput tears the port
    // down. ConnectSource opens the gate again.
    CloseInputGate();
    std::lock_guard lock(mutex_);
    if (!backend_) return;
    backend_->CloseInput();
    backend_->CloseOutput();
    outputOpen_ = false;

    QStringList destinations = backend_->Destinations();
    if (IsEmptyName(outputDeviceName_)) {
        // Choosing no output device stops output.
        selectedDestination_.clear();
    } else if (destinations.contains(outputDeviceName_)) {
        selectedDestination_ = outputDeviceName_;
    }
    // A name that matches nothing keeps the earlier destination, which is
    // used again whenever it is present.
    if (!selectedDestination_.isEmpty()) {
        // Example: the output name "Synth A" is not listed and "Synth B" was selected before.
        // Synth B stays selected and is opened again whenever it is listed.
        const qsizetype index = destinations.indexOf(selectedDestination_);
        // outputOpen_ stays false when the destination is absent, so Send drops notes until a
        // later Reconnect finds it.
        if (index >= 0) outputOpen_ = backend_->OpenOutput(int(index), selectedDestination_);
        if (!outputOpen_) qCInfo(lcMidi) << "MIDI destination not present:" << selectedDestination_;
    }

    if (!IsEmptyName(inputDeviceName_) && !ConnectSource(inputDeviceName_))
        qCInfo(lcMidi) << "MIDI source not connected:" << inputDeviceName_;
}

// Caller holds mutex_.
bool MidiDeviceService::ConnectSource(const QString& name) {
    const qsizetype index = backend_->Sources().indexOf(name);
    if (index < 0) return false;
    {
        std::lock_guard gate(gateMutex_);
        // The gate opens before OpenInput, so messages delivered as soon as the port opens are not
        // dropped. It closes again if the open fails.
        inputOpen_ = true;
    }
    const bool connected = backend_->OpenInput(
        int(index), name, [this](const std::uint8_t* data, std::size_t size) { OnInput(data, size); });
    if (!connected) {
        std::lock_guard gate(gateMutex_);
        inputOpen_ = false;
    }
    return connected;
}

void MidiDeviceService::CloseInputGate() {
    std::unique_lock gate(gateMutex_);
    inputOpen_ = false;
    gateIdle_.wait(gate, [this] { return inputCalls_ == 0; });
}

void MidiDeviceService::OnInput(const std::uint8_t* data, std::size_t size) {
    {
        std::lock_guard gate(gateMutex_);
        // A message arriving after the gate has closed is dropped without being counted.
        if (!inputOpen_) return;
        ++inputCalls_;
    }
    struct Leave {
        MidiDeviceService* self;
        // Runs on every exit, including a throw from HandleInput, so the count drops back and a
        // waiting closer wakes.
        ~Leave() {
            onInputThread = false;
            {
                std::lock_guard gate(self->gateMutex_);
                --self->inputCalls_;
            }
            self->gateIdle_.notify_all();
        }
    } leave{this};
    onInputThread = true;
    try {
        HandleInput(data, size);
    } catch (const std::exception& e) {
        qCWarning(lcMidi) << "MIDI input failed:" << e.what();
    }
}

void MidiDeviceService::HandleInput(const std::uint8_t* data, std::size_t size) {
    // In output mode incoming notes are ignored.
    if (outputMode_.load()) return;
    QStringList problems;
    // Problems are logged but do not hold back the valid events of the same message.
    const std::vector<MidiEvent> events = Decode(data, size, &problems);
    for (const QString& problem : problems) qCWarning(lcMidi) << "MIDI input:" << problem;
    if (events.empty()) return;

    // The input thread formats nothing unless debug logging asks for it.
    if (lcMidi().isDebugEnabled()) {
        QString line;
        for (std::size_t i = 0; i < size; ++i) line += Hex(data[i]) + QLatin1Char(' ');
        qCDebug(lcMidi).noquote() << "MIDI in:" << line;
    }
    for (const MidiEvent& event : events) {
        qCDebug(lcMidi).noquote() << "MIDI event:" << Hex(event.StatusByte());
        // A failing handler must not end the input thread, nor keep the
        // following events from the other handlers.
        try {
            MessageReceived.Raise(MidiMessageEventArgs(event));
        } catch (const std::exception& e) {
            qCWarning(lcMidi) << "MIDI input handler failed:" << e.what();
        } catch (...) {
            qCWarning(lcMidi) << "MIDI input handler failed";
        }
    }
}

std::vector<MidiEvent> MidiDeviceService::Decode(const std::uint8_t* data, std::size_t size,
                                                 QStringList* problems) {
    std::vector<MidiEvent> events;
    auto problem = [&](const QString& text, std::size_t at) {
        if (problems) problems->append(QStringLiteral("%1 at byte %2").arg(text).arg(at));
    };
    std::uint8_t running = 0;
    std::size_t i = 0;
    // Example: 90 3C 64 3E 40 yields (90,3C,64) and, by running status, (90,3E,40). C0 05 needs
    // only one data byte.
    while (i < size) {
        const std::uint8_t b = data[i];
        if (b >= 0xF8) { // real-time: a single byte that may sit anywhere
            ++i;
            continue;
        }
        if (b >= 0xF0) { // SysEx and system common: skip with their data bytes
            // System messages cancel running status, so a data byte after them without a new
            // status is reported.
            running = 0;
            ++i;
            while (i < size && (data[i] < 0x80 || data[i] >= 0xF8)) ++i;
            // A SysEx end byte is consumed. Any other status byte that ends the skip is read on
            // the next pass as a new message.
            if (i < size && data[i] == 0xF7) ++i;
            continue;
        }
        std::uint8_t status = running;
        if (b >= 0x80) {
            status = running = b;
            ++i;
        } else if (!running) {
            problem(QStringLiteral("data byte %1 without a status").arg(Hex(b)), i);
            ++i;
            continue;
        }
        const std::uint8_t kind = status & 0xF0;
        // Program change (C0) and channel pressure (D0) take one data byte; the other channel
        // messages take two.
        const int needed = (kind == 0xC0 || kind == 0xD0) ? 1 : 2;
        std::uint8_t bytes[2] = {0, 0};
        int got = 0;
        const std::size_t start = i;
        while (got < needed && i < size) {
            const std::uint8_t c = data[i];
            if (c >= 0xF8) {
                ++i;
                continue;
            }
            // A status byte before the data is complete ends this message. i stays on that byte,
            // so the next pass reads it.
            if (c >= 0x80) break;
            bytes[got++] = c;
            ++i;
        }
        if (got < needed) {
            problem(QStringLiteral("message %1 cut short").arg(Hex(status)), start);
            // Example: 90 3C 80 40 00 reports 90 cut short at byte 1, then yields (80,40,00).
            // running keeps the status for any data bytes that follow.
            continue;
        }
        events.emplace_back(status, bytes[0], bytes[1]);
    }
    return events;
}

void MidiDeviceService::NoteOn(std::uint8_t note, std::uint8_t velocity) { Send(0x90, note, velocity); }

void MidiDeviceService::NoteOff(std::uint8_t note) { Send(0x80, note, 0); }

void MidiDeviceService::Send(std::uint8_t status, std::uint8_t data1, std::uint8_t data2) {
    if (!outputMode_.load()) return;
    if (data1 > 0x7F || data2 > 0x7F) {
        // A data byte with the top bit set would read as a new status on the
        // wire and could change the device's settings.
        qCWarning(lcMidi) << "MIDI out: data out of range, not sent:" << Hex(status) << Hex(data1)
                          << Hex(data2);
        return;
    }
    const std::uint8_t message[3] = {status, data1, data2};
    // The send runs under mutex_, so it cannot overlap a Reconnect or Start that swaps or closes
    // the port.
    std::lock_guard lock(mutex_);
    if (backend_ && outputOpen_) backend_->Send(message, sizeof message);
}

void MidiDeviceService::PollLoop() {
    while (clock_->WaitFor(PollInterval, pollerStop_)) PollOnce();
}

void MidiDeviceService::PollOnce() {
    {
        std::lock_guard lock(mutex_);
        if (!backend_) return;
        // Identities, not only names: a device plugged in again under the
        // same name needs its input connected again.
        QStringList ports = backend_->PortIdentities();
        // List equality depends on order, so a reordering also counts as a change.
        if (ports == seenPorts_) return;
        seenPorts_ = std::move(ports);
    }
    qCInfo(lcMidi) << "MIDI devices changed";
    try {
        // Raised outside mutex_, so handlers may call the list getters, which take it.
        DevicesChanged.Raise();
    } catch (const std::exception& e) {
        qCWarning(lcMidi) << "MIDI devices-changed handler failed:" << e.what();
    } catch (...) {
        qCWarning(lcMidi) << "MIDI devices-changed handler failed";
    }
    // lifecycleMutex_ is taken only after the handlers have run, so it is not held while they run.
    std::lock_guard life(lifecycleMutex_);
    Reconnect();
}

} // namespace Clavern::Desktop
