/*
 * Keeps one take of timed MIDI events under one mutex and writes it as a one-track file. The key
 * and pedal methods build channel-one events for Record, which stamps each with the milliseconds
 * since the take's first event. Start, Stop, Reset and Clear change the state through SetState,
 * which raises StateChanged outside the lock.
 */
#include "music/KeyboardMidiRecorder.h"

#include "music/midi/StandardMidiFile.h"

#include <cmath>
#include <limits>
#include <stdexcept>

namespace Clavern {

namespace {

// A division and tempo that make one tick one millisecond: 500 ticks per
// quarter note at 500000 microseconds per quarter note.
constexpr std::uint16_t TicksPerQuarter = 500;
const MidiEvent TempoEvent(Midi::MetaStatus, Midi::MetaTempo, 0,
                           std::make_shared<const std::vector<std::uint8_t>>(
                               std::vector<std::uint8_t>{0x07, 0xA1, 0x20}));

// Keeps SysEx, and channel messages 0x80 to 0xEF whose two data bytes are below 0x80 and whose
// Value has nothing above its low three bytes.
bool Writable(const MidiEvent& e) {
    const std::uint8_t status = e.StatusByte();
    if (status == 0xF0 || status == 0xF7) return true; // SysEx with its bytes
    if (status < 0x80 || status > 0xEF) return false;
    return e.Msb() < 0x80 && e.Lsb() < 0x80 && (e.Value >> 24) == 0;
}

// Keys 0 to 87 map to notes 21 to 108, so key 39 becomes note 60.
bool IsKey(int key) { return key >= 0 && key <= 87; }

} // namespace

KeyboardMidiRecorder::KeyboardMidiRecorder(std::shared_ptr<IClock> clock) : clock_(std::move(clock)) {
    if (!clock_) throw std::invalid_argument("KeyboardMidiRecorder: clock is null");
}

void KeyboardMidiRecorder::NoteOn(int key, std::uint8_t velocity) {
    if (IsKey(key)) Record(MidiEvent(0x90, std::uint8_t(key + 21), velocity));
}
void KeyboardMidiRecorder::NoteOff(int key) {
    if (IsKey(key)) Record(MidiEvent(0x80, std::uint8_t(key + 21), 0));
}
// Controllers 64, 66 and 67 are the numbers MidiSongPlayer routes to the three pedal methods of
// its output.
void KeyboardMidiRecorder::Sustain(std::uint8_t value) { Record(MidiEvent(0xB0, 64, value)); }
void KeyboardMidiRecorder::Sostenuto(std::uint8_t value) { Record(MidiEvent(0xB0, 66, value)); }
void KeyboardMidiRecorder::Soft(std::uint8_t value) { Record(MidiEvent(0xB0, 67, value)); }

void KeyboardMidiRecorder::Record(const MidiEvent& event) {
    if (!Writable(event)) return;
    std::lock_guard lock(mutex_);
    // After Stop nothing more is recorded: a stopped recording is finished.
    if (state_ != Recording) return;
    // The take's first event fixes start_, so that event is stamped 0.
    if (!start_) start_ = clock_->Now();
    recorded_.push_back({event, std::chrono::duration<double, std::milli>(ElapsedLocked()).count()});
}

IClock::Duration KeyboardMidiRecorder::ElapsedLocked() const {
    if (!start_) return IClock::Duration::zero();
    if (state_ == Stopped && stop_) return *stop_ - *start_;
    return clock_->Now() - *start_;
}

void KeyboardMidiRecorder::SetState(int state, bool stopNow) {
    {
        std::lock_guard lock(mutex_);
        // stop_ moves even when the state is unchanged, so a second Stop moves the frozen Elapsed
        // forward; StateChanged fires only on a real change.
        if (stopNow) stop_ = clock_->Now();
        if (state_ == state) return;
        state_ = state;
    }
    StateChanged.Raise();
}

void KeyboardMidiRecorder::Start() {
    {
        // From idle a new take begins; from stopped the take goes on.
        std::lock_guard lock(mutex_);
        if (state_ == Idle) {
            start_.reset();
            stop_.reset();
            recorded_.clear();
        }
    }
    // From Stopped, start_ is kept, so the pause counts in the times of later events.
    SetState(Recording);
}
void KeyboardMidiRecorder::Stop() { SetState(Stopped, true); }

void KeyboardMidiRecorder::Reset() {
    {
        std::lock_guard lock(mutex_);
        // Unlike Clear, the events and stop_ survive, but Elapsed reads zero and the next Start
        // discards them.
        start_.reset();
    }
    SetState(Idle);
}

void KeyboardMidiRecorder::Clear() {
    {
        std::lock_guard lock(mutex_);
        start_.reset();
        stop_.reset();
        recorded_.clear();
    }
    SetState(Idle);
}

int KeyboardMidiRecorder::State() const {
    std::lock_guard lock(mutex_);
    return state_;
}

bool KeyboardMidiRecorder::IsActive() const {
    const int s = State();
    return s == Recording || s == Stopped;
}

std::chrono::milliseconds KeyboardMidiRecorder::Elapsed() const {
    std::lock_guard lock(mutex_);
    return std::chrono::duration_cast<std::chrono::milliseconds>(ElapsedLocked());
}

std::vector<RecordedMidiMessage> KeyboardMidiRecorder::Recorded() const {
    std::lock_guard lock(mutex_);
    return recorded_;
}

std::vector<std::uint8_t> KeyboardMidiRecorder::Encode(const std::vector<RecordedMidiMessage>& recording) {
    Midi::MidiFile file;
    file.Format = 0;
    file.Division = TicksPerQuarter;
    Midi::Track& track = file.Tracks.emplace_back();
    track.Add(0, TempoEvent);
    std::int64_t previous = 0;
    for (const RecordedMidiMessage& r : recording) {
        // Ticks are the times truncated, clamped to 0..INT32_MAX and never below the previous
        // tick: times 10.7, 10.2 and 25.0 give deltas 10, 0 and 15.
        const double clamped = std::clamp(r.TimeMs, 0.0, double(std::numeric_limits<std::int32_t>::max()));
        const std::int64_t t = std::max<std::int64_t>(std::int64_t(clamped), previous);
        track.Add(std::uint32_t(t - previous), r.Event);
        previous = t;
    }
    return Midi::WriteStandardMidiFile(file); // adds the end of the track
}

Task<QByteArray> KeyboardMidiRecorder::SaveAsync() {
    // Encodes a copy taken under the lock, so events recorded later do not change it.
    const std::vector<std::uint8_t> bytes = Encode(Recorded());
    co_return QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
}

} // namespace Clavern
