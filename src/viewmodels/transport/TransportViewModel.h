#pragma once
// The transport bar's view model: play/pause, stop, previous, next, a count-in
// that starts a stopwatch, the progress slider and the time. It drives the
// score player while a score is shown (the score practice's IsScoreActive)
// and the song player otherwise, asking afresh on every call.
//
// Threads: everything runs on the GUI thread. The song player announces its
// playing state on its own worker; that announcement is carried over to the
// GUI thread before IsPlaying is announced and PlayingChanged raised.

#include "models/IClickSound.h"
#include "models/IMidiSongPlayer.h"
#include "utilities/Clock.h"
#include "utilities/Command.h"
#include "utilities/Event.h"
#include "viewmodels/BaseViewModel.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>
#include <memory>

namespace Clavern {

class PianoViewModel;
class ScorePlayer;
class ScorePracticeViewModel;

// How long the transport's waits last (tests shorten them).
struct TransportTiming {
    std::chrono::milliseconds Tick{1000};     // the playback and stopwatch tickers
    std::chrono::milliseconds Beat{1000};     // between the count-in's clicks
    std::chrono::milliseconds HideBar{10000}; // from play/pause to hiding the bar
};

class TransportViewModel : public BaseViewModel {
    Q_OBJECT
    Q_PROPERTY(Clavern::Command* PreviousCommand READ PreviousCommand CONSTANT)
    Q_PROPERTY(Clavern::Command* NextCommand READ NextCommand CONSTANT)
    Q_PROPERTY(Clavern::Command* StopCommand READ StopCommand CONSTANT)
    Q_PROPERTY(Clavern::Command* PlayPauseCommand READ PlayPauseCommand CONSTANT)
    Q_PROPERTY(Clavern::Command* CountInCommand READ CountInCommand CONSTANT)
    Q_PROPERTY(bool IsClockRunning READ IsClockRunning NOTIFY IsClockRunningChanged)
    Q_PROPERTY(bool IsPlaying READ IsPlaying NOTIFY IsPlayingChanged)
    Q_PROPERTY(bool IsScoreActive READ IsScoreActive NOTIFY IsScoreActiveChanged)
    // Milliseconds, for the falling notes and the time display.
    Q_PROPERTY(double Position READ PositionMs NOTIFY PositionChanged)
    Q_PROPERTY(double Duration READ DurationMs NOTIFY DurationChanged)
    Q_PROPERTY(QString PositionText READ PositionText NOTIFY PositionTextChanged)
    Q_PROPERTY(double Progress READ Progress WRITE SetProgress NOTIFY ProgressChanged)
public:
    using Milliseconds = std::chrono::milliseconds;

    using Timing = TransportTiming;
    static constexpr int CountInBeats = 3;
    // A slider value this close to the current progress is the slider's own
    // write-back, not a move.
    static constexpr double ProgressTolerance = 0.01;

    // The click may be null (no sound for the count-in). The score practice,
    // the piano view model and the song player must not be null.
    TransportViewModel(std::shared_ptr<ScorePracticeViewModel> scorePractice, std::shared_ptr<PianoViewModel> piano,
                       std::shared_ptr<IMidiSongPlayer> songPlayer, std::shared_ptr<IClickSound> click,
                       std::shared_ptr<IClock> clock = SystemClock::Shared(), Timing timing = {});
    ~TransportViewModel() override;

    Command* PreviousCommand() const { return previous_; }
    Command* NextCommand() const { return next_; }
    Command* StopCommand() const { return stop_; }
    Command* PlayPauseCommand() const { return playPause_; }
    Command* CountInCommand() const { return countIn_; }

    bool IsClockRunning() const { return isClockRunning_; }
    bool IsCountingIn() const { return countingIn_; }
    bool IsScoreActive() const;
    bool IsPlaying() const;
    // The stopwatch's time while it runs; else the playing position: the
    // score player's in score mode, the song player's otherwise.
    Milliseconds Position() const;
    Milliseconds Duration() const;
    double PositionMs() const { return static_cast<double>(Position().count()); }
    double DurationMs() const { return static_cast<double>(Duration().count()); }
    // "m:ss", minutes counting on past the hour.
    QString PositionText() const;
    static QString FormatTime(Milliseconds time);
    // 0..100, never NaN: 0 before anything plays or without a length.
    double Progress() const;
    // Seeks: the song player to that share of the song, or the score's
    // cursor to that share of the page's items.
    void SetProgress(double value);
    void RaiseProgressChanged() { OnPropertyChanged(QStringLiteral("Progress")); }

    const std::shared_ptr<ScorePracticeViewModel>& ScorePractice() const { return scorePractice_; }
    const std::shared_ptr<PianoViewModel>& Piano() const { return piano_; }
    const std::shared_ptr<IMidiSongPlayer>& SongPlayer() const { return songPlayer_; }

    // Which of the repeating waits run now.
    bool IsPlaybackTickerRunning() const { return playbackTicker_.isActive(); }
    bool IsClockTickerRunning() const { return clockTicker_.isActive(); }
    bool IsHidePending() const { return hideTimer_.isActive(); }

    Task<> PlayPauseAsync();
    Task<> StopAsync();
    Task<> PreviousAsync() { return StepAsync(false); }
    Task<> NextAsync() { return StepAsync(true); }
    Task<> CountInAsync();

signals:
    // Offered to the page; never raised here.
    void Updated();
    // Either player's playing state changed (on the GUI thread).
    void PlayingChanged();
    void CountInStarted();
    void IsClockRunningChanged();
    void IsPlayingChanged();
    void IsScoreActiveChanged();
    void PositionChanged();
    void DurationChanged();
    void PositionTextChanged();
    void ProgressChanged();

private:
    std::shared_ptr<ScorePlayer> CurrentScorePlayer() const;
    void OnPlayingChanged();
    void OnPlaybackTick();
    void OnClockTick();
    void SetIsClockRunning(bool value);
    void StartPlaybackTicker();
    Task<> StepAsync(bool forward);
    void ResetOutput();

    std::shared_ptr<ScorePracticeViewModel> scorePractice_;
    std::shared_ptr<PianoViewModel> piano_;
    std::shared_ptr<IMidiSongPlayer> songPlayer_;
    std::shared_ptr<IClickSound> click_;
    std::shared_ptr<IClock> clock_;
    Timing timing_;
    IClock::TimePoint clockStart_{};
    bool isClockRunning_ = false;
    bool countingIn_ = false;
    // Counts stops: a count-in that a stop overtook does not start the clock.
    int stopGeneration_ = 0;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);

    QTimer playbackTicker_;
    QTimer clockTicker_;
    QTimer hideTimer_;
    Subscription songPlayingSub_;
    Subscription scorePlayingSub_;
    QMetaObject::Connection scoreActiveConnection_;

    Command* previous_ = nullptr;
    Command* next_ = nullptr;
    Command* stop_ = nullptr;
    Command* playPause_ = nullptr;
    Command* countIn_ = nullptr;
};

} // namespace Clavern
