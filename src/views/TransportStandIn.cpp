/*
 * Exposes a song player to the transport bar as commands and bindable state, and each action does
 * nothing when the player is null. Player calls are started through FireAndForget with a label and
 * are not awaited. Play starts a 250 ms poll that refreshes progress and the playing state until
 * the player stops. A 3 s single-shot count-in timer sets the clock-running flag, and Stop or a
 * second count-in clears it.
 */
#include "views/TransportStandIn.h"

#include "utilities/Async.h"

#include <algorithm>
#include <cmath>

namespace Clavern::Views {

TransportStandIn::TransportStandIn(std::shared_ptr<IMidiSongPlayer> player, QObject* parent)
    : QObject(parent), player_(std::move(player)) {
    countIn_ = Command::Plain([this] { CountIn(); }, {}, this);
    previous_ = Command::Plain([this] { if (player_) FireAndForget(player_->PauseAsync(), "pausing the song"); }, {}, this);
    next_ = Command::Plain([this] { if (player_) FireAndForget(player_->PauseAsync(), "pausing the song"); }, {}, this);
    playPause_ = Command::Plain([this] { PlayPause(); }, {}, this);
    stop_ = Command::Plain([this] { Stop(); }, {}, this);
    if (player_) {
        // The player raises it on its worker: the page queues PlayingChanged
        // itself; bindings hear of the new state on the GUI thread.
        playingSub_ = player_->PlayingChanged.Subscribe([this] {
            QMetaObject::invokeMethod(this, [this] { emit IsPlayingChanged(); }, Qt::QueuedConnection);
            emit PlayingChanged();
        });
    }
    poll_.setInterval(250);
    connect(&poll_, &QTimer::timeout, this, [this] {
        emit ProgressChanged();
        emit IsPlayingChanged();
        // Stops on the first tick that finds the player idle, after sending one last round of
        // notifications.
        if (!IsPlaying()) poll_.stop();
    });
    countInTimer_.setSingleShot(true);
    countInTimer_.setInterval(3000);
    connect(&countInTimer_, &QTimer::timeout, this, [this] {
        clockRunning_ = true;
        emit IsClockRunningChanged();
    });
}

TransportStandIn::~TransportStandIn() = default;

double TransportStandIn::PositionMs() const {
    return player_ ? static_cast<double>(player_->Position().count()) : 0.0;
}

double TransportStandIn::Progress() const {
    if (!player_) return 0;
    const auto duration = player_->Duration().count();
    // Example: position 30000 ms of a 120000 ms song gives 25.
    if (duration <= 0) return 0;
    return static_cast<double>(player_->Position().count()) / static_cast<double>(duration) * 100.0;
}

void TransportStandIn::SetProgress(double value) {
    // Writes within half a percent of the current progress are ignored, so a binding that echoes
    // the value back does not seek again.
    if (!player_ || !std::isfinite(value) || std::abs(value - Progress()) < 0.5) return;
    const auto duration = player_->Duration();
    const auto target = IMidiSongPlayer::Milliseconds(
        static_cast<long long>(std::clamp(value, 0.0, 100.0) / 100.0 * static_cast<double>(duration.count())));
    FireAndForget(player_->SeekAsync(target), "seeking the song");
    emit ProgressChanged();
}

void TransportStandIn::PlayPause() {
    if (!player_) return;
    if (player_->IsPlaying()) {
        FireAndForget(player_->PauseAsync(), "pausing the song");
    } else {
        FireAndForget(player_->PlayAsync(), "playing the song");
        poll_.start();
    }
}

void TransportStandIn::Stop() {
    if (clockRunning_) {
        clockRunning_ = false;
        emit IsClockRunningChanged();
    }
    countInTimer_.stop();
    if (player_) FireAndForget(player_->StopAsync(), "stopping the song");
    emit ProgressChanged();
}

void TransportStandIn::CountIn() {
    // Count-in toggles: while the clock runs it stops everything instead of counting in again.
    if (clockRunning_) {
        Stop();
        return;
    }
    emit CountInStarted();
    countInTimer_.start();
}

} // namespace Clavern::Views
