#pragma once
// Plays a Standard MIDI File into an IMidiOutput at a chosen speed.
//
// Every change of the player's state happens on its own thread, in the order
// asked for: loading, play, pause, stop, seek and speed are requests in one
// queue that the thread drains between messages. A request interrupts the
// wait in progress; afterwards the thread works out the wait again from song
// time, so a speed change also retimes the gap already begun. The tasks of
// the ...Async methods complete once their request has been carried out (and
// PlayAsync once playing has ended). Every message is published through
// MessageRouted before it goes to the output; PlayingChanged is raised on the
// player's thread too.

#include "models/IMidiOutput.h"
#include "models/IMidiSongPlayer.h"
#include "music/midi/StandardMidiFile.h"
#include "utilities/Clock.h"

#include <QFuture>
#include <QPromise>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace Clavern {

class MidiSongPlayer final : public IMidiSongPlayer {
public:
    using MessageList = std::shared_ptr<const std::vector<TimedMidiMessage>>;
    using NoteList = std::shared_ptr<const std::vector<NoteEvent>>;

    // Throws std::invalid_argument for a null output.
    explicit MidiSongPlayer(std::shared_ptr<IMidiOutput> output,
                            std::shared_ptr<IClock> clock = SystemClock::Shared());
    ~MidiSongPlayer() override;

    double Speed() const override { return speed_.load(); }
    // Speeds of zero or less (and NaN) are ignored.
    void SetSpeed(double speed) override;
    Milliseconds Position() const override;
    Milliseconds Duration() const override { return Milliseconds(durationMs_.load()); }
    void SetDuration(Milliseconds duration) { durationMs_.store(duration.count()); }
    bool IsPlaying() const override { return isPlaying_.load(); }
    std::shared_ptr<IMidiOutput> Output() const override { return output_; }

    MessageList Messages() const;
    // Takes effect in order with the other requests, as a load does.
    void SetMessages(MessageList messages);
    NoteList Notes() const;
    void SetNotes(NoteList notes);

    // Completes when playing has ended; a call while a loop plays awaits that
    // loop instead of starting another.
    Task<> PlayAsync() override;
    Task<> PauseAsync() override;
    Task<> StopAsync() override;
    Task<> SeekAsync(Milliseconds position) override;
    // A load stops the song that plays and starts the new one at its
    // beginning; of two loads in flight the later call wins.
    Task<bool> LoadAsync(QByteArray midiFile) override;
    std::vector<NoteEvent> GetNotesInWindow(Milliseconds from, Milliseconds window) const override;

    // Every message of the song with its time, in playing order.
    static std::vector<TimedMidiMessage> CollectMessages(const Midi::MidiFile& song);
    // The song's notes in the order they end; Channel is left 0.
    static std::vector<NoteEvent> BuildNotes(const std::vector<TimedMidiMessage>& messages);

private:
    // Completes a request or a run of the play loop; what it hands back is
    // guarded by its own lock, so the hand-over is visible to the thread
    // sanitizer and not only through Qt's future.
    struct Completion {
        Completion();
        void Finish(std::exception_ptr error = {});
        void Rethrow();

        QPromise<void> Promise;
        QFuture<void> Done;
        std::mutex Mutex;
        std::exception_ptr Error;
        std::shared_ptr<Completion> Run; // a play request: the run to await
        bool Result = true;
    };

    struct Request {
        enum class Op { Load, Play, Pause, Stop, Seek, Speed } Kind;
        std::optional<MessageList> Messages;
        std::optional<NoteList> Notes;
        std::uint64_t Generation = 0;
        std::int64_t PositionMs = 0;
        double Speed = 1.0;
        std::shared_ptr<Completion> Ack; // null when nobody awaits the request
    };

    std::shared_ptr<Completion> Post(Request request, bool acknowledged = true);
    void WorkerMain();
    void Execute(Request& request);
    void StartRun(Completion& ack);
    void EndRun(std::exception_ptr error = {});
    void Halt();
    void Step();
    void SetIsPlaying(bool playing);
    void RouteMessage(const TimedMidiMessage& message);

    // Cleared by the destructor: a load whose reading finishes after the
    // player is gone returns without touching it.
    const std::shared_ptr<std::atomic<bool>> alive_ = std::make_shared<std::atomic<bool>>(true);
    const std::shared_ptr<IMidiOutput> output_;
    const std::shared_ptr<IClock> clock_;
    std::atomic<double> speed_{1.0}; // as last asked for
    std::atomic<std::int64_t> durationMs_{0};
    std::atomic<bool> isPlaying_{false};
    std::atomic<std::uint64_t> loads_{0};
    WaitToken wake_;

    // Requests waiting for the player's thread.
    std::mutex queueMutex_;
    std::condition_variable queueCv_;
    std::deque<Request> queue_;
    bool quit_ = false;

    // Written only by the player's thread; read elsewhere under the lock.
    mutable std::mutex mutex_;
    MessageList messages_;
    NoteList notes_;
    std::size_t playIndex_ = 0;     // the message routed last
    std::int32_t currentTime_ = 0;  // its time
    double songMs_ = 0;             // song time at songTick_ while playing
    IClock::TimePoint songTick_{};
    double appliedSpeed_ = 1.0;

    // The player's thread alone.
    std::shared_ptr<Completion> run_; // while playing
    std::size_t next_ = 0;            // the message to route next
    std::uint64_t loadedGeneration_ = 0;

    std::thread worker_;
};

} // namespace Clavern
