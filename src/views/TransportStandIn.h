#pragma once
// The transport bar's binding context until the transport view model is
// built: play/pause, stop, previous, next and count-in over the song player,
// the playing state, the position and the progress. It carries the names the
// page binds, so the real view model replaces it without changes to the page.

#include "models/IMidiSongPlayer.h"
#include "utilities/Command.h"
#include "utilities/Event.h"

#include <QObject>
#include <QTimer>

#include <memory>

namespace Clavern::Views {

class TransportStandIn : public QObject {
    Q_OBJECT
    Q_PROPERTY(Clavern::Command* CountInCommand READ CountInCommand CONSTANT)
    Q_PROPERTY(Clavern::Command* PreviousCommand READ PreviousCommand CONSTANT)
    Q_PROPERTY(Clavern::Command* PlayPauseCommand READ PlayPauseCommand CONSTANT)
    Q_PROPERTY(Clavern::Command* NextCommand READ NextCommand CONSTANT)
    Q_PROPERTY(Clavern::Command* StopCommand READ StopCommand CONSTANT)
    Q_PROPERTY(bool IsClockRunning READ IsClockRunning NOTIFY IsClockRunningChanged)
    Q_PROPERTY(bool IsPlaying READ IsPlaying NOTIFY IsPlayingChanged)
    Q_PROPERTY(double Progress READ Progress WRITE SetProgress NOTIFY ProgressChanged)
    Q_PROPERTY(double Position READ PositionMs NOTIFY ProgressChanged)
public:
    // Without a player every command does nothing and nothing plays.
    explicit TransportStandIn(std::shared_ptr<IMidiSongPlayer> player, QObject* parent = nullptr);
    ~TransportStandIn() override;

    Command* CountInCommand() const { return countIn_; }
    Command* PreviousCommand() const { return previous_; }
    Command* PlayPauseCommand() const { return playPause_; }
    Command* NextCommand() const { return next_; }
    Command* StopCommand() const { return stop_; }

    bool IsClockRunning() const { return clockRunning_; }
    bool IsPlaying() const { return player_ && player_->IsPlaying(); }
    // The playing position in milliseconds.
    double PositionMs() const;
    // 0..100; 0 while the song has no length.
    double Progress() const;
    void SetProgress(double value);

signals:
    // Raised whenever the player's playing state is stored, on the thread
    // that stored it (the player's worker among them).
    void PlayingChanged();
    void CountInStarted();
    void IsClockRunningChanged();
    void IsPlayingChanged();
    void ProgressChanged();

private:
    void PlayPause();
    void Stop();
    void CountIn();

    std::shared_ptr<IMidiSongPlayer> player_;
    Subscription playingSub_;
    Command* countIn_ = nullptr;
    Command* previous_ = nullptr;
    Command* playPause_ = nullptr;
    Command* next_ = nullptr;
    Command* stop_ = nullptr;
    bool clockRunning_ = false;
    QTimer poll_;
    QTimer countInTimer_;
};

} // namespace Clavern::Views
