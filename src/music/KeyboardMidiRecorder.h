#pragma once
// Records what the user plays (keys of the 3D keyboard, pedals and events
// from MIDI devices) with the time since the first event, and saves the
// recording as a Standard MIDI File.

#include "models/IKeyboardRecorder.h"
#include "utilities/Clock.h"

#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace Clavern {

struct RecordedMidiMessage {
    MidiEvent Event;
    double TimeMs = 0; // since the first event of the recording
};

class KeyboardMidiRecorder final : public IKeyboardRecorder {
public:
    enum { Idle = 0, Recording = 1, Stopped = 2 };

    explicit KeyboardMidiRecorder(std::shared_ptr<IClock> clock = SystemClock::Shared());

    void NoteOn(int key, std::uint8_t velocity) override;
    void NoteOff(int key) override;
    void Sustain(std::uint8_t value) override;
    void Sostenuto(std::uint8_t value) override;
    void Soft(std::uint8_t value) override;
    // Recorded only while recording; events a MIDI file cannot hold
    // (system real-time, data bytes above 127) are left out.
    void Record(const MidiEvent& event) override;

    void Start() override;
    void Stop() override;
    void Reset() override;
    void Clear() override;
    int State() const override;
    bool IsActive() const override;
    std::chrono::milliseconds Elapsed() const override;
    // A format-0 file whose ticks are milliseconds.
    Task<QByteArray> SaveAsync() override;

    std::vector<RecordedMidiMessage> Recorded() const;
    static std::vector<std::uint8_t> Encode(const std::vector<RecordedMidiMessage>& recording);

private:
    void SetState(int state, bool stopNow = false);
    IClock::Duration ElapsedLocked() const;

    const std::shared_ptr<IClock> clock_;
    mutable std::mutex mutex_;
    int state_ = Idle;
    std::optional<IClock::TimePoint> start_;
    std::optional<IClock::TimePoint> stop_;
    std::vector<RecordedMidiMessage> recorded_;
};

} // namespace Clavern
