#pragma once
// MIDI keyboards and other devices, in and out: one input connected to the
// source the settings name, notes sent to the destination they name while in
// output mode. The MIDI system sits behind IMidiBackend (RtMidi by default);
// a worker polls its port lists and reconnects when they change.

#include "desktop/IMidiBackend.h"
#include "models/IMidiDeviceService.h"
#include "utilities/Clock.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace Clavern::Desktop {

class MidiDeviceService final : public IMidiDeviceService {
public:
    static constexpr std::chrono::seconds PollInterval{1};

    // The machine's MIDI system through RtMidi.
    MidiDeviceService();
    MidiDeviceService(MidiBackendFactory factory, std::shared_ptr<IClock> clock);
    ~MidiDeviceService() override;
    MidiDeviceService(const MidiDeviceService&) = delete;
    MidiDeviceService& operator=(const MidiDeviceService&) = delete;

    QString InputDeviceName() const override;
    void SetInputDeviceName(const QString& name) override;
    QString OutputDeviceName() const override;
    void SetOutputDeviceName(const QString& name) override;
    bool OutputMode() const override;
    void SetOutputMode(bool on) override;

    // Never throws: without a MIDI system it logs one warning and the service
    // stays not started (no ports, empty lists).
    void Start() override;
    QStringList GetSourceNames() const override;
    QStringList GetDestinationNames() const override;

    void NoteOn(std::uint8_t note, std::uint8_t velocity) override;
    void NoteOff(std::uint8_t note) override;

    bool IsStarted() const;
    // The destination notes go to while it is present; empty when none.
    QString SelectedDestination() const;

    // Channel messages in a run of MIDI bytes, in order. System messages
    // (SysEx, system common, real-time bytes anywhere) are skipped with their
    // data; running status is followed. A message cut short or a data byte
    // without a status is dropped and described in `problems`.
    static std::vector<MidiEvent> Decode(const std::uint8_t* data, std::size_t size,
                                         QStringList* problems = nullptr);

private:
    void Reconnect();
    void CloseInputGate();
    bool ConnectSource(const QString& name);
    void OnInput(const std::uint8_t* data, std::size_t size);
    void HandleInput(const std::uint8_t* data, std::size_t size);
    void Send(std::uint8_t status, std::uint8_t data1, std::uint8_t data2);
    void PollLoop();
    void PollOnce();

    const MidiBackendFactory factory_;
    const std::shared_ptr<IClock> clock_;

    // Start, Reconnect and shut-down run one at a time. Never taken on the
    // input thread, so waiting for a running input call cannot deadlock.
    std::mutex lifecycleMutex_;
    // The backend, its ports and the names; Send, the lists and the setters
    // take it briefly.
    mutable std::mutex mutex_;
    std::unique_ptr<IMidiBackend> backend_;
    QString inputDeviceName_;
    QString outputDeviceName_;
    QString selectedDestination_;
    bool outputOpen_ = false;
    QStringList seenPorts_; // the backend's PortIdentities at the last look

    std::atomic<bool> outputMode_{false};

    // The input gate: closed and drained before the input port is closed.
    std::mutex gateMutex_;
    std::condition_variable gateIdle_;
    bool inputOpen_ = false;
    int inputCalls_ = 0;

    WaitToken pollerStop_;
    std::thread poller_;
};

} // namespace Clavern::Desktop
