/*
 * Callers on any thread turn each change into a Request that Post queues. The thread that the
 * constructor starts drains the queue in WorkerMain and carries the requests out in Execute. While
 * a run is active, it calls Step to wait for one message and route it. queueMutex_ guards the
 * queue, and mutex_ guards the song state the getters read. A Completion resumes the awaiting task
 * once its request is done, and a play request's Completion hands over the run that EndRun
 * finishes.
 */
#include "music/MidiSongPlayer.h"

#include "music/midi/NotePairing.h"
#include "utilities/Log.h"

#include <algorithm>
#include <cmath>
#include <span>
#include <stdexcept>

namespace Clavern {

namespace {
// Step caps each wait here: 1000 ms ahead at speed 1e-12 gives 1e15 ms, which is cut to 1e12 and
// fits int64 milliseconds.
constexpr double LongestWaitMs = 1e12; // keeps absurd speeds from overflowing
}

MidiSongPlayer::Completion::Completion() {
    Done = Promise.future();
    Promise.start();
}

// The error is stored before the promise finishes, so a task resumed through Done finds it in
// Rethrow.
void MidiSongPlayer::Completion::Finish(std::exception_ptr error) {
    {
        std::lock_guard lock(Mutex);
        Error = std::move(error);
    }
    Promise.finish();
}

void MidiSongPlayer::Completion::Rethrow() {
    std::exception_ptr error;
    {
        std::lock_guard lock(Mutex);
        error = Error;
    }
    if (error) std::rethrow_exception(error);
}

// worker_ is declared last, so every other member exists before the thread runs; a null argument
// throws before the thread starts.
MidiSongPlayer::MidiSongPlayer(std::shared_ptr<IMidiOutput> output, std::shared_ptr<IClock> clock)
    : output_(std::move(output)), clock_(std::move(clock)) {
    if (!output_) throw std::invalid_argument("MidiSongPlayer: output is null");
    if (!clock_) throw std::invalid_argument("MidiSongPlayer: clock is null");
    worker_ = std::thread([this] { WorkerMain(); });
}

// alive_ is cleared first, so a LoadAsync still reading returns false without touching the player.
// wake_ ends a WaitUntil in Step and queueCv_ ends an idle wait. join lets the thread finish every
// pending Completion.
MidiSongPlayer::~MidiSongPlayer() {
    alive_->store(false);
    {
        std::lock_guard lock(queueMutex_);
        quit_ = true;
    }
    wake_.Interrupt();
    queueCv_.notify_all();
    worker_.join();
}

std::shared_ptr<MidiSongPlayer::Completion> MidiSongPlayer::Post(Request request, bool acknowledged) {
    if (acknowledged) request.Ack = std::make_shared<Completion>();
    std::shared_ptr<Completion> ack = request.Ack;
    {
        std::lock_guard lock(queueMutex_);
        // After quit the request is dropped and its Completion finished without error, so an
        // awaiting task does not hang.
        if (quit_) {
            if (ack) ack->Finish();
            return ack;
        }
        queue_.push_back(std::move(request));
    }
    wake_.Interrupt();
    queueCv_.notify_all();
    return ack;
}

void MidiSongPlayer::SetSpeed(double speed) {
    // !(speed > 0) also catches NaN. Speed() changes at once, but appliedSpeed_, which the timing
    // uses, changes only when the thread carries out the request.
    if (!(speed > 0) || !std::isfinite(speed)) {
        qCWarning(lcPlayer) << "ignoring playback speed" << speed;
        return;
    }
    speed_.store(speed);
    Request request{Request::Op::Speed};
    request.Speed = speed;
    Post(std::move(request), false);
}

MidiSongPlayer::MessageList MidiSongPlayer::Messages() const {
    std::lock_guard lock(mutex_);
    return messages_;
}

void MidiSongPlayer::SetMessages(MessageList messages) {
    Request request{Request::Op::Load};
    request.Messages = std::move(messages);
    // Shares the counter with LoadAsync, so the later call of either wins in Execute.
    request.Generation = ++loads_;
    Post(std::move(request), false);
}

MidiSongPlayer::NoteList MidiSongPlayer::Notes() const {
    std::lock_guard lock(mutex_);
    return notes_;
}

// With Messages left empty, Execute skips the generation check and keeps the song playing.
void MidiSongPlayer::SetNotes(NoteList notes) {
    Request request{Request::Op::Load};
    request.Notes = std::move(notes);
    Post(std::move(request), false);
}

IMidiSongPlayer::Milliseconds MidiSongPlayer::Position() const {
    std::lock_guard lock(mutex_);
    if (!messages_ || messages_->empty()) return Milliseconds(0);
    // When not playing, the position is the time of playIndex_, clamped to the last message. When
    // playing, it is songMs_ plus scaled real time, e.g. 2000 + 500 ms × 1.5 = 2750.
    if (!isPlaying_.load()) {
        const std::size_t index = std::min(playIndex_, messages_->size() - 1);
        return Milliseconds((*messages_)[index].TimeMs);
    }
    const double elapsedMs = std::chrono::duration<double, std::milli>(clock_->Now() - songTick_).count();
    return Milliseconds(std::int64_t(songMs_ + std::max(0.0, elapsedMs) * appliedSpeed_));
}

Task<> MidiSongPlayer::PlayAsync() {
    const std::shared_ptr<Completion> ack = Post(Request{Request::Op::Play});
    co_await ack->Done;
    ack->Rethrow();
    // The run's Completion ends when playing ends and carries any routing error.
    std::shared_ptr<Completion> run;
    {
        std::lock_guard lock(ack->Mutex);
        run = ack->Run;
    }
    if (!run) co_return; // no song, or the player is gone
    co_await run->Done;
    run->Rethrow();
}

Task<> MidiSongPlayer::PauseAsync() {
    const std::shared_ptr<Completion> ack = Post(Request{Request::Op::Pause});
    co_await ack->Done;
    ack->Rethrow();
}

Task<> MidiSongPlayer::StopAsync() {
    const std::shared_ptr<Completion> ack = Post(Request{Request::Op::Stop});
    co_await ack->Done;
    ack->Rethrow();
}

Task<> MidiSongPlayer::SeekAsync(Milliseconds position) {
    Request request{Request::Op::Seek};
    request.PositionMs = position.count();
    const std::shared_ptr<Completion> ack = Post(std::move(request));
    co_await ack->Done;
    ack->Rethrow();
}

Task<bool> MidiSongPlayer::LoadAsync(QByteArray midiFile) {
    const auto alive = alive_;
    // Taken before reading, so a later call outranks this one even if its reading finishes first;
    // Execute then drops this load and the task returns false.
    const std::uint64_t generation = ++loads_;
    struct Song {
        MessageList Messages;
        NoteList Notes;
    };
    // Named before the co_await: see "The asynchronous convention" in
    // docs/ARCHITECTURE.md on temporaries with destructors.
    auto read = [bytes = std::move(midiFile)]() -> Song {
        const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.constData());
        const Midi::MidiFile file = Midi::ReadStandardMidiFile(std::span(data, std::size_t(bytes.size())));
        // A damaged file plays what it holds; say what was left out.
        for (const std::string& warning : file.Warnings)
            qCWarning(lcPlayer) << "MIDI file:" << QString::fromStdString(warning);
        auto messages = std::make_shared<const std::vector<TimedMidiMessage>>(CollectMessages(file));
        auto notes = std::make_shared<const std::vector<NoteEvent>>(BuildNotes(*messages));
        return Song{std::move(messages), std::move(notes)};
    };
    Song song;
    try {
        song = co_await RunOnWorker(std::move(read));
    } catch (const Midi::MidiFileError& e) {
        qCWarning(lcPlayer) << "cannot read the MIDI file:" << e.what();
        co_return false;
    }
    // Reads the copied flag, not the player, which may already be destroyed.
    if (!alive->load()) co_return false;
    Request request{Request::Op::Load};
    request.Messages = std::move(song.Messages);
    request.Notes = std::move(song.Notes);
    request.Generation = generation;
    const std::shared_ptr<Completion> ack = Post(std::move(request));
    co_await ack->Done;
    ack->Rethrow();
    std::lock_guard lock(ack->Mutex);
    co_return ack->Result;
}

void MidiSongPlayer::WorkerMain() {
    for (;;) {
        std::deque<Request> requests;
        bool quit = false;
        {
            std::unique_lock lock(queueMutex_);
            // While a run is active the thread does not block here; Step waits on wake_ instead.
            if (!run_) queueCv_.wait(lock, [this] { return quit_ || !queue_.empty(); });
            // Reset under the queue's lock: a request posted after the swap
            // interrupts the next wait again.
            wake_.Reset();
            requests.swap(queue_);
            quit = quit_;
        }
        // Every drained Completion and the run finish without error; isPlaying_ is cleared without
        // raising PlayingChanged.
        if (quit) {
            for (Request& r : requests)
                if (r.Ack) r.Ack->Finish();
            if (run_) std::exchange(run_, {})->Finish();
            std::lock_guard lock(mutex_);
            isPlaying_.store(false);
            return;
        }
        // A failing request reaches only its own Completion and the rest still run; a request
        // without an ack is only logged.
        for (Request& r : requests) {
            try {
                Execute(r);
                if (r.Ack) r.Ack->Finish();
            } catch (...) {
                qCWarning(lcPlayer) << "a player request failed";
                if (r.Ack) r.Ack->Finish(std::current_exception());
            }
        }
        if (run_) Step();
    }
}

void MidiSongPlayer::Execute(Request& r) {
    using Op = Request::Op;
    switch (r.Kind) {
    // Play comes only from PlayAsync, posted with an ack, so r.Ack is set.
    case Op::Play: StartRun(*r.Ack); return;
    case Op::Pause: Halt(); return;
    case Op::Stop: {
        EndRun();
        {
            std::lock_guard lock(mutex_);
            playIndex_ = 0;
            currentTime_ = 0;
        }
        // The EndRun inside Halt does nothing by now; Halt is here to silence the output.
        Halt();
        return;
    }
    case Op::Seek: {
        MessageList messages = Messages();
        if (!messages) return;
        Halt();
        // With times 0, 500 and 1200, a seek to 600 gives index 2 at 1200. Past the end the index
        // stays, though playing has already halted.
        const auto it = std::find_if(messages->begin(), messages->end(), [&](const TimedMidiMessage& m) {
            return double(m.TimeMs) >= double(r.PositionMs);
        });
        if (it == messages->end()) return;
        std::lock_guard lock(mutex_);
        playIndex_ = std::size_t(it - messages->begin());
        currentTime_ = it->TimeMs;
        return;
    }
    case Op::Speed: {
        std::lock_guard lock(mutex_);
        // songMs_ 1000 with 400 ms gone at speed 2.0 becomes 1800 as of now, so Step retimes the
        // next wait at the new speed.
        if (run_) { // the song time reached so far, at the old speed
            const IClock::TimePoint now = clock_->Now();
            songMs_ += std::chrono::duration<double, std::milli>(now - songTick_).count() * appliedSpeed_;
            songTick_ = now;
        }
        appliedSpeed_ = r.Speed;
        return;
    }
    case Op::Load: {
        if (r.Messages) {
            // A superseded load skips its notes too, keeping those of the newer song.
            if (r.Generation < loadedGeneration_) {
                qCInfo(lcPlayer) << "a later load replaced this song before it was loaded";
                // Messages set directly are not awaited: no one to tell.
                if (r.Ack) {
                    std::lock_guard lock(r.Ack->Mutex);
                    r.Ack->Result = false;
                }
                return;
            }
            loadedGeneration_ = r.Generation;
            // A change of song takes effect at once: the old song stops sounding.
            if (run_) Halt();
            const MessageList& messages = *r.Messages;
            durationMs_.store(messages && !messages->empty() ? messages->back().TimeMs : 0);
            std::lock_guard lock(mutex_);
            messages_ = messages;
            playIndex_ = 0;
            currentTime_ = 0;
        }
        if (r.Notes) {
            std::lock_guard lock(mutex_);
            notes_ = *r.Notes;
        }
        return;
    }
    }
}

void MidiSongPlayer::StartRun(Completion& ack) {
    // A second Play during a run only hands over the same run; an empty or missing song leaves
    // ack.Run null.
    if (!run_) {
        const MessageList messages = Messages();
        if (!messages || messages->empty()) return;
        run_ = std::make_shared<Completion>();
        {
            std::lock_guard lock(mutex_);
            if (playIndex_ >= messages->size()) {
                playIndex_ = 0;
                currentTime_ = 0;
            }
            next_ = playIndex_; // a resumed song routes its last message once more
            songMs_ = currentTime_;
            songTick_ = clock_->Now();
        }
        durationMs_.store(messages->back().TimeMs);
        SetIsPlaying(true);
    }
    std::lock_guard lock(ack.Mutex);
    ack.Run = run_;
}

void MidiSongPlayer::EndRun(std::exception_ptr error) {
    if (!run_) return;
    // run_ is cleared before the run finishes, so a task resumed by it sees the player not
    // playing, and a new Play starts a new run.
    const std::shared_ptr<Completion> run = std::exchange(run_, {});
    SetIsPlaying(false);
    run->Finish(std::move(error));
}

void MidiSongPlayer::Halt() {
    EndRun();
    // Sent even when nothing was playing, so Pause and Stop always silence the output.
    output_->AllSoundOff();
    output_->ResetAllControllers();
}

void MidiSongPlayer::Step() {
    const MessageList messages = Messages();
    // messages is not null here: a run starts only on a non-empty song, and a Load halts the run
    // before replacing the song.
    if (next_ >= messages->size()) { // the end: the next play starts over
        {
            std::lock_guard lock(mutex_);
            playIndex_ = 0;
            currentTime_ = 0;
        }
        EndRun();
        return;
    }
    const TimedMidiMessage& m = (*messages)[next_];
    IClock::TimePoint deadline;
    double ahead;
    {
        std::lock_guard lock(mutex_);
        ahead = double(m.TimeMs) - songMs_;
        // Next message at 3000, songMs_ 2000, speed 2: the deadline is songTick_ + 500 ms. A
        // message already due is routed at once.
        const double ms = std::min(std::trunc(ahead * (1.0 / appliedSpeed_)), LongestWaitMs);
        deadline = songTick_ + std::chrono::milliseconds(std::int64_t(ms));
    }
    // Interrupted by a request: carry it out, then work the wait out again.
    if (ahead > 0 && !clock_->WaitUntil(deadline, wake_)) return;
    try {
        RouteMessage(m);
    } catch (...) {
        qCWarning(lcPlayer) << "playing stopped by an error";
        EndRun(std::current_exception());
        return;
    }
    std::lock_guard lock(mutex_);
    // Each gap is timed from when the previous message was routed, so a late message delays the
    // rest.
    playIndex_ = next_++;
    currentTime_ = m.TimeMs;
    songMs_ = m.TimeMs;
    songTick_ = clock_->Now();
}

void MidiSongPlayer::SetIsPlaying(bool playing) {
    {
        std::lock_guard lock(mutex_);
        isPlaying_.store(playing);
    }
    // Handler exceptions are logged, not passed on, so the player's thread keeps running.
    try {
        PlayingChanged.Raise();
    } catch (const std::exception& e) {
        qCWarning(lcPlayer) << "a PlayingChanged handler failed:" << e.what();
    } catch (...) {
        qCWarning(lcPlayer) << "a PlayingChanged handler failed";
    }
}

void MidiSongPlayer::RouteMessage(const TimedMidiMessage& m) {
    // A throwing MessageRouted handler ends the run with that error through Step.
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
    // Other message types reach only MessageRouted listeners, not the output.
    if (e.IsNoteOn()) output_->NoteOn(e.Msb(), e.Lsb(), e.Channel());
    else if (e.IsNoteOff()) output_->NoteOff(e.Msb(), e.Channel());
}

std::vector<TimedMidiMessage> MidiSongPlayer::CollectMessages(const Midi::MidiFile& song) {
    return Midi::PlayThrough(song);
}

std::vector<NoteEvent> MidiSongPlayer::BuildNotes(const std::vector<TimedMidiMessage>& messages) {
    return Midi::PairNotes(messages, false);
}

std::vector<NoteEvent> MidiSongPlayer::GetNotesInWindow(Milliseconds from, Milliseconds window) const {
    const NoteList notes = Notes();
    std::vector<NoteEvent> result;
    if (!notes) return result;
    const std::int64_t lo = from.count();
    // Keeps notes that end no earlier than 100 ms before from and start no later than 2000 ms past
    // the window. For example, from 10000 with window 3000 keeps notes ending at 9900 or later and
    // starting by 15000.
    const std::int64_t hi = from.count() + window.count() + 2000;
    for (const NoteEvent& n : *notes)
        if (std::int64_t(n.StartMs) + n.DurationMs + 100 >= lo && n.StartMs <= hi) result.push_back(n);
    return result;
}

} // namespace Clavern
