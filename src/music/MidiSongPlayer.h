#pragma once
// Plays a Standard MIDI File into an IMidiOutput at a chosen speed.
//
// The play loop runs on the player's own thread and waits out the gaps
// between messages on an IClock; pausing, stopping, seeking and loading
// another song interrupt that wait at once. Every message is published
// through MessageRouted before it goes to the output.

#include "models/IMidiOutput.h"
#include "models/IMidiSongPlayer.h"
#include "music/midi/StandardMidiFile.h"
#include "utilities/Clock.h"

#include <QFuture>
#include <QPromise>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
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
    void SetMessages(MessageList messages);
    NoteList Notes() const;
    void SetNotes(NoteList notes);

    // Completes when playing has ended; a call while a loop plays awaits that
    // loop instead of starting another.
    Task<> PlayAsync() override;
    Task<> PauseAsync() override;
    Task<> StopAsync() override;
    Task<> SeekAsync(Milliseconds position) override;
    Task<bool> LoadAsync(QByteArray midiFile) override;
    std::vector<NoteEvent> GetNotesInWindow(Milliseconds from, Milliseconds window) const override;

    // Every message of the song with its time, in playing order.
    static std::vector<TimedMidiMessage> CollectMessages(const Midi::MidiFile& song);
    // The song's notes in the order they end; Channel is left 0.
    static std::vector<NoteEvent> BuildNotes(const std::vector<TimedMidiMessage>& messages);

private:
    struct Run {
        MessageList Messages;
        QPromise<void> Promise;
        QFuture<void> Done;
        std::exception_ptr Error;
    };

    void SetIsPlaying(bool playing);
    std::shared_ptr<Run> CurrentRun() const;
    void WorkerMain();
    void PlayLoop(const std::vector<TimedMidiMessage>& messages);
    void RouteMessage(const TimedMidiMessage& message);

    // Cleared by the destructor: a coroutine of the player that resumes
    // after the player is gone returns without touching it.
    const std::shared_ptr<std::atomic<bool>> alive_ = std::make_shared<std::atomic<bool>>(true);
    const std::shared_ptr<IMidiOutput> output_;
    const std::shared_ptr<IClock> clock_;
    std::atomic<double> speed_{1.0};
    std::atomic<std::int64_t> durationMs_{0};
    std::atomic<bool> isPlaying_{false};
    WaitToken wake_;

    // The song, the play position and the run in progress.
    mutable std::mutex mutex_;
    std::condition_variable workerCv_;
    MessageList messages_;
    NoteList notes_;
    std::size_t playIndex_ = 0;
    std::int32_t currentTime_ = 0;
    IClock::TimePoint lastTick_{};
    std::shared_ptr<Run> current_; // claimed by PlayAsync until the loop has ended
    bool go_ = false;
    bool quit_ = false;

    // Held while the loop decides to route a message and routes it, so that
    // once a pause has stored IsPlaying no further message goes out.
    std::recursive_mutex routeMutex_;
    std::thread worker_;
};

} // namespace Clavern
