#include "music/MidiSongPlayer.h"

#include "music/midi/NotePairing.h"
#include "utilities/Log.h"

#include <algorithm>
#include <cmath>
#include <span>
#include <stdexcept>

namespace Clavern {

namespace {
constexpr double LongestWaitMs = 1e12; // keeps absurd speeds from overflowing
}

MidiSongPlayer::MidiSongPlayer(std::shared_ptr<IMidiOutput> output, std::shared_ptr<IClock> clock)
    : output_(std::move(output)), clock_(std::move(clock)) {
    if (!output_) throw std::invalid_argument("MidiSongPlayer: output is null");
    if (!clock_) throw std::invalid_argument("MidiSongPlayer: clock is null");
    worker_ = std::thread([this] { WorkerMain(); });
}

MidiSongPlayer::~MidiSongPlayer() {
    alive_->store(false);
    isPlaying_.store(false);
    {
        std::lock_guard lock(mutex_);
        quit_ = true;
    }
    wake_.Interrupt();
    workerCv_.notify_all();
    worker_.join();
}

void MidiSongPlayer::SetSpeed(double speed) {
    if (!(speed > 0) || !std::isfinite(speed)) {
        qCWarning(lcPlayer) << "ignoring playback speed" << speed;
        return;
    }
    speed_.store(speed);
}

MidiSongPlayer::MessageList MidiSongPlayer::Messages() const {
    std::lock_guard lock(mutex_);
    return messages_;
}

void MidiSongPlayer::SetMessages(MessageList messages) {
    std::lock_guard lock(mutex_);
    messages_ = std::move(messages);
}

MidiSongPlayer::NoteList MidiSongPlayer::Notes() const {
    std::lock_guard lock(mutex_);
    return notes_;
}

void MidiSongPlayer::SetNotes(NoteList notes) {
    std::lock_guard lock(mutex_);
    notes_ = std::move(notes);
}

void MidiSongPlayer::SetIsPlaying(bool playing) {
    {
        std::lock_guard route(routeMutex_);
        isPlaying_.store(playing);
    }
    if (!playing) wake_.Interrupt();
    PlayingChanged.Raise();
}

std::shared_ptr<MidiSongPlayer::Run> MidiSongPlayer::CurrentRun() const {
    std::lock_guard lock(mutex_);
    return current_;
}

IMidiSongPlayer::Milliseconds MidiSongPlayer::Position() const {
    std::lock_guard lock(mutex_);
    if (!messages_ || messages_->empty()) return Milliseconds(0);
    const std::size_t index = std::min(playIndex_, messages_->size() - 1);
    const std::int64_t base = (*messages_)[index].TimeMs;
    if (!isPlaying_.load()) return Milliseconds(base);
    const double elapsedMs = std::chrono::duration<double, std::milli>(clock_->Now() - lastTick_).count();
    return Milliseconds(base + std::int64_t(std::max(0.0, elapsedMs) * speed_.load()));
}

Task<> MidiSongPlayer::PlayAsync() {
    const auto alive = alive_;
    std::shared_ptr<Run> run;
    for (;;) {
        std::shared_ptr<Run> running;
        {
            std::lock_guard lock(mutex_);
            if (!messages_ || messages_->empty()) co_return;
            if (!current_) {
                run = std::make_shared<Run>();
                run->Messages = messages_;
                run->Done = run->Promise.future();
                run->Promise.start();
                current_ = run;
                break;
            }
            running = current_;
        }
        // One loop at a time: while a loop plays, wait for it instead of
        // starting a second one over the same position. A loop that is
        // being paused is awaited and then replaced by a new one.
        const bool stopping = !isPlaying_.load();
        co_await running->Done;
        if (!stopping || !alive->load()) co_return;
    }

    // The tick first: a PlayingChanged handler reads Position from it.
    {
        std::lock_guard lock(mutex_);
        lastTick_ = clock_->Now();
    }
    SetIsPlaying(true);
    durationMs_.store(run->Messages->back().TimeMs);
    wake_.Reset();
    {
        std::lock_guard lock(mutex_);
        go_ = true;
    }
    workerCv_.notify_all();

    co_await run->Done;
    if (!alive->load()) co_return;

    bool newer;
    {
        std::lock_guard lock(mutex_);
        newer = current_ && current_ != run;
    }
    // A play started after this loop ended owns IsPlaying now.
    if (!newer) SetIsPlaying(false);
    if (run->Error) std::rethrow_exception(run->Error);
}

void MidiSongPlayer::WorkerMain() {
    std::unique_lock lock(mutex_);
    for (;;) {
        workerCv_.wait(lock, [this] { return quit_ || go_; });
        if (quit_ && !go_) return;
        go_ = false;
        const std::shared_ptr<Run> run = current_;
        const bool quitting = quit_;
        lock.unlock();
        try {
            if (!quitting) PlayLoop(*run->Messages);
        } catch (...) {
            run->Error = std::current_exception();
            qCWarning(lcPlayer) << "playing stopped by an error";
        }
        lock.lock();
        current_.reset();
        lock.unlock();
        run->Promise.finish();
        lock.lock();
    }
}

void MidiSongPlayer::PlayLoop(const std::vector<TimedMidiMessage>& messages) {
    std::size_t i;
    std::int32_t current;
    {
        std::lock_guard lock(mutex_);
        i = playIndex_;
        current = currentTime_;
    }
    if (i >= messages.size()) { // a shorter song was loaded meanwhile
        i = 0;
        current = 0;
    }
    for (; i < messages.size(); ++i) {
        if (!isPlaying_.load()) return;
        const TimedMidiMessage& m = messages[i];
        const std::int64_t wait = std::int64_t(m.TimeMs) - current;
        if (wait > 0) {
            double speed = speed_.load();
            if (!(speed > 0)) speed = 1.0;
            const double ms = std::min(std::trunc(double(wait) * (1.0 / speed)), LongestWaitMs);
            if (!clock_->WaitFor(std::chrono::milliseconds(std::int64_t(ms)), wake_)) return;
        }
        {
            std::lock_guard route(routeMutex_);
            if (!isPlaying_.load()) return;
            RouteMessage(m);
        }
        std::lock_guard lock(mutex_);
        current = currentTime_ = m.TimeMs;
        playIndex_ = i;
        lastTick_ = clock_->Now();
    }
}

void MidiSongPlayer::RouteMessage(const TimedMidiMessage& m) {
    if (MessageRouted.HandlerCount() > 0) MessageRouted.Raise(m);
    const MidiEvent& e = m.Event;
    const std::uint8_t type = e.EventType();
    if (type == 0xB0) {
        switch (e.Msb()) {
        case 64: output_->Sustain(e.Lsb()); break;
        case 66: output_->Sostenuto(e.Lsb()); break;
        case 67: output_->Soft(e.Lsb()); break;
        default: output_->ControlChange(e.Msb(), e.Lsb(), e.Channel()); break;
        }
    }
    if (e.IsNoteOn()) output_->NoteOn(e.Msb(), e.Lsb(), e.Channel());
    else if (e.IsNoteOff()) output_->NoteOff(e.Msb(), e.Channel());
}

Task<> MidiSongPlayer::PauseAsync() {
    const auto alive = alive_;
    SetIsPlaying(false);
    if (auto run = CurrentRun()) co_await run->Done;
    if (!alive->load()) co_return;
    output_->AllSoundOff();
    output_->ResetAllControllers();
}

Task<> MidiSongPlayer::StopAsync() {
    const auto alive = alive_;
    SetIsPlaying(false);
    if (auto run = CurrentRun()) co_await run->Done;
    if (!alive->load()) co_return;
    {
        std::lock_guard lock(mutex_);
        playIndex_ = 0;
        currentTime_ = 0;
    }
    output_->AllSoundOff();
    output_->ResetAllControllers();
}

Task<> MidiSongPlayer::SeekAsync(Milliseconds position) {
    const MessageList messages = Messages();
    if (!messages) co_return;
    const auto alive = alive_;
    co_await PauseAsync();
    if (!alive->load()) co_return;
    const auto it = std::find_if(messages->begin(), messages->end(), [&](const TimedMidiMessage& m) {
        return double(m.TimeMs) >= double(position.count());
    });
    if (it == messages->end()) co_return;
    std::lock_guard lock(mutex_);
    playIndex_ = std::size_t(it - messages->begin());
    currentTime_ = it->TimeMs;
}

std::vector<TimedMidiMessage> MidiSongPlayer::CollectMessages(const Midi::MidiFile& song) {
    return Midi::PlayThrough(song);
}

std::vector<NoteEvent> MidiSongPlayer::BuildNotes(const std::vector<TimedMidiMessage>& messages) {
    return Midi::PairNotes(messages, false);
}

Task<bool> MidiSongPlayer::LoadAsync(QByteArray midiFile) {
    const auto alive = alive_;
    MessageList messages;
    auto read = [bytes = std::move(midiFile)]() -> MessageList {
        const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.constData());
        return std::make_shared<const std::vector<TimedMidiMessage>>(
            CollectMessages(Midi::ReadStandardMidiFile(std::span(data, std::size_t(bytes.size())))));
    };
    try {
        messages = co_await RunOnWorker(std::move(read));
    } catch (const Midi::MidiFileError& e) {
        qCWarning(lcPlayer) << "cannot read the MIDI file:" << e.what();
        co_return false;
    }
    if (!alive->load()) co_return false;
    // A change of song takes effect at once: the old song stops sounding.
    if (CurrentRun()) co_await PauseAsync();
    if (!alive->load()) co_return false;
    SetMessages(messages);
    // Named before the co_await: see "The asynchronous convention" in
    // docs/ARCHITECTURE.md on temporaries with destructors.
    auto build = [messages]() -> NoteList {
        return std::make_shared<const std::vector<NoteEvent>>(BuildNotes(*messages));
    };
    NoteList notes = co_await RunOnWorker(std::move(build));
    if (!alive->load()) co_return false;
    SetNotes(std::move(notes));
    durationMs_.store(messages->empty() ? 0 : messages->back().TimeMs);
    co_return true;
}

std::vector<NoteEvent> MidiSongPlayer::GetNotesInWindow(Milliseconds from, Milliseconds window) const {
    const NoteList notes = Notes();
    std::vector<NoteEvent> result;
    if (!notes) return result;
    const std::int64_t lo = from.count();
    const std::int64_t hi = from.count() + window.count() + 2000;
    for (const NoteEvent& n : *notes)
        if (std::int64_t(n.StartMs) + n.DurationMs + 100 >= lo && n.StartMs <= hi) result.push_back(n);
    return result;
}

} // namespace Clavern
