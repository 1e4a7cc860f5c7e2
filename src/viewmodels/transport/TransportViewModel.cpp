/*
 * Play/pause, stop, stepping and a count-in clock for the transport bar, each routed to the score
 * player while a score is active and to the song player otherwise. The players' playing
 * announcements are brought onto this object's thread and refresh IsPlaying and the progress; two
 * tickers then republish progress and position until playback or the clock stops. Each coroutine
 * holds a weak copy of alive_ and checks it after its awaits, since the object may be destroyed
 * while it is suspended. stopGeneration_ lets StopAsync cancel a count-in that is still waiting.
 */
#include "viewmodels/transport/TransportViewModel.h"

#include "practice/ScorePlayer.h"
#include "practice/ScorePracticeViewModel.h"
#include "utilities/Async.h"
#include "utilities/Log.h"
#include "viewmodels/PianoViewModel.h"

#include <QThread>
#include <qcoro/qcorotimer.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace Clavern {

namespace {
// Passed to the scene's SetView when the song pauses and when a stop happens outside practice
// mode.
constexpr int HomeView = 0;
constexpr int HomeViewMs = 400;
} // namespace

TransportViewModel::TransportViewModel(std::shared_ptr<ScorePracticeViewModel> scorePractice,
                                       std::shared_ptr<PianoViewModel> piano,
                                       std::shared_ptr<IMidiSongPlayer> songPlayer,
                                       std::shared_ptr<IClickSound> click, std::shared_ptr<IClock> clock,
                                       Timing timing)
    : scorePractice_(std::move(scorePractice)), piano_(std::move(piano)), songPlayer_(std::move(songPlayer)),
      click_(std::move(click)), clock_(std::move(clock)), timing_(timing) {
    // click_ is not required here; CountInAsync only clicks when one was given.
    if (!scorePractice_) throw std::invalid_argument("scorePractice");
    if (!piano_) throw std::invalid_argument("piano");
    if (!songPlayer_) throw std::invalid_argument("songPlayer");
    if (!clock_) throw std::invalid_argument("clock");

    // The song player announces on its worker: carried over to this thread.
    songPlayingSub_ = songPlayer_->PlayingChanged.Subscribe(
        [this] { QMetaObject::invokeMethod(this, [this] { OnPlayingChanged(); }, Qt::QueuedConnection); });
    // Practice announcements may come on either thread: on this object's own thread they are
    // handled at once, otherwise they are queued.
    scorePlayingSub_ = scorePractice_->PlayingChangedEvent.Subscribe([this] {
        if (QThread::currentThread() == thread())
            OnPlayingChanged();
        else
            QMetaObject::invokeMethod(this, [this] { OnPlayingChanged(); }, Qt::QueuedConnection);
    });
    // Kept so the destructor can cut it before the members the lambda uses go away.
    scoreActiveConnection_ =
        connect(scorePractice_.get(), &ScorePracticeViewModel::IsScoreActiveChanged, this, [this] {
            OnPropertyChanged(QStringLiteral("IsScoreActive"));
            OnPropertyChanged(QStringLiteral("IsPlaying"));
            OnPropertyChanged(QStringLiteral("Duration"));
            RaiseProgressChanged();
        });

    // Both tickers run only while needed: each is started on demand and stops itself on the first
    // tick that finds nothing running.
    playbackTicker_.setInterval(timing_.Tick);
    connect(&playbackTicker_, &QTimer::timeout, this, &TransportViewModel::OnPlaybackTick);
    clockTicker_.setInterval(timing_.Tick);
    connect(&clockTicker_, &QTimer::timeout, this, &TransportViewModel::OnClockTick);
    hideTimer_.setSingleShot(true);
    hideTimer_.setInterval(timing_.HideBar);
    // A pause during the wait keeps the bar shown.
    connect(&hideTimer_, &QTimer::timeout, this, [this] {
        if (IsPlaying()) piano_->SetIsTransportBarVisible(false);
    });

    previous_ = Command::Plain([this] { FireAndForget(PreviousAsync(), "stepping back"); }, {}, this);
    next_ = Command::Plain([this] { FireAndForget(NextAsync(), "stepping on"); }, {}, this);
    stop_ = Command::Plain([this] { FireAndForget(StopAsync(), "stopping"); }, {}, this);
    playPause_ = Command::Plain([this] { FireAndForget(PlayPauseAsync(), "play or pause"); }, {}, this);
    countIn_ = Command::Plain([this] { FireAndForget(CountInAsync(), "the count-in"); }, {}, this);
}

// Resetting first expires every weak copy, so a coroutine resuming after destruction returns
// before it touches this object.
TransportViewModel::~TransportViewModel() {
    alive_.reset();
    disconnect(scoreActiveConnection_);
}

// ---- state

std::shared_ptr<ScorePlayer> TransportViewModel::CurrentScorePlayer() const { return scorePractice_->Player(); }

bool TransportViewModel::IsScoreActive() const { return scorePractice_->IsScoreActive(); }

// An active score without a player counts as not playing, even if the song player still plays.
bool TransportViewModel::IsPlaying() const {
    if (IsScoreActive()) {
        const auto player = CurrentScorePlayer();
        return player && player->IsPlaying();
    }
    return songPlayer_->IsPlaying();
}

TransportViewModel::Milliseconds TransportViewModel::Position() const {
    // While the clock runs, Position is the time since the count-in ended, whatever the players
    // report.
    if (isClockRunning_) return std::chrono::duration_cast<Milliseconds>(clock_->Now() - clockStart_);
    if (IsScoreActive()) {
        const auto player = CurrentScorePlayer();
        return player ? player->Position() : Milliseconds(0);
    }
    return songPlayer_->Position();
}

TransportViewModel::Milliseconds TransportViewModel::Duration() const {
    if (IsScoreActive()) {
        const auto player = CurrentScorePlayer();
        return player ? player->Duration() : Milliseconds(0);
    }
    return songPlayer_->Duration();
}

// Negative times show as zero. Example: 125,400 ms gives 125 s, shown as "2:05".
QString TransportViewModel::FormatTime(Milliseconds time) {
    const long long seconds = std::max<long long>(0, time.count() / 1000);
    return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

QString TransportViewModel::PositionText() const { return FormatTime(Position()); }

double TransportViewModel::Progress() const {
    double value = 0;
    if (IsScoreActive()) {
        const auto player = CurrentScorePlayer();
        value = player ? player->Progress() : 0.0;
    } else {
        // Example: 30,000 ms into a 120,000 ms song gives 25; a zero duration leaves 0, and a
        // non-finite result is also reported as 0.
        const auto duration = songPlayer_->Duration().count();
        if (duration > 0)
            value = static_cast<double>(songPlayer_->Position().count()) / static_cast<double>(duration) * 100.0;
    }
    return std::isfinite(value) ? value : 0.0;
}

void TransportViewModel::SetProgress(double value) {
    // NaN is dropped and the value clamped to 0–100; a value within ProgressTolerance of the
    // current progress does nothing, so a slider echoing the bound value starts no seek.
    if (!std::isfinite(value)) return;
    value = std::clamp(value, 0.0, 100.0);
    if (std::abs(value - Progress()) <= ProgressTolerance) return;
    if (IsScoreActive()) {
        const auto player = CurrentScorePlayer();
        if (!player) return;
        // A share of the page's items in play order: a repeated measure's
        // items count again and a later page starts from its own first item.
        const int offset = static_cast<int>(value / 100.0 * player->PageItemCount());
        const int item = player->ItemAtPageOffset(scorePractice_->CurrentPage(), offset);
        FireAndForget(scorePractice_->CallScoreScript(item), "moving the score's cursor");
    } else {
        const auto duration = songPlayer_->Duration();
        if (duration.count() <= 0) return;
        // Example: 25 of a 200,000 ms song seeks to 50,000 ms; the seek is not awaited before the
        // progress is announced.
        const auto target = Milliseconds(std::llround(value / 100.0 * static_cast<double>(duration.count())));
        FireAndForget(songPlayer_->SeekAsync(target), "seeking the song");
    }
    RaiseProgressChanged();
}

void TransportViewModel::SetIsClockRunning(bool value) {
    SetProperty(isClockRunning_, value, QStringLiteral("IsClockRunning"));
}

// ---- announcements and tickers

void TransportViewModel::OnPlayingChanged() {
    OnPropertyChanged(QStringLiteral("IsPlaying"));
    emit PlayingChanged();
    RaiseProgressChanged();
    // Only starts the ticker; stopping is left to OnPlaybackTick, so one last tick still publishes
    // the final position.
    if (IsPlaying()) StartPlaybackTicker();
}

void TransportViewModel::StartPlaybackTicker() {
    if (!playbackTicker_.isActive()) playbackTicker_.start();
}

void TransportViewModel::OnPlaybackTick() {
    RaiseProgressChanged();
    OnPropertyChanged(QStringLiteral("Position"));
    if (!IsPlaying()) playbackTicker_.stop();
}

void TransportViewModel::OnClockTick() {
    OnPropertyChanged(QStringLiteral("PositionText"));
    OnPropertyChanged(QStringLiteral("Position"));
    if (!isClockRunning_) clockTicker_.stop();
}

void TransportViewModel::ResetOutput() {
    if (auto output = songPlayer_->Output()) {
        output->ResetAllControllers();
        output->AllSoundOff();
    }
}

// ---- actions

Task<> TransportViewModel::PlayPauseAsync() {
    // Taken before any await, while this object is known to be alive.
    std::weak_ptr<bool> alive = alive_;
    // Ten seconds after the last press the bar goes, if something plays then.
    hideTimer_.start();
    // Each press silences the song player's output, if it has one, also when playback resumes.
    ResetOutput();
    const auto scene = piano_->Scene();
    // Marks and held keys are cleared only when playback is about to start.
    if (!IsPlaying() && scene) {
        scene->ClearAllMarks();
        scene->ReleaseAllKeys();
    }
    if (IsScoreActive()) {
        try {
            if (const auto player = CurrentScorePlayer()) {
                if (player->IsPlaying()) {
                    Task<> pause = player->PauseAsync();
                    // A pause is awaited, but a play is started without waiting, so the refresh
                    // below may run before playing begins; the PlayingChanged subscriptions cover
                    // the later change.
                    co_await std::move(pause);
                } else {
                    FireAndForget(player->PlayAsync(scorePractice_->CurrentPage()), "playing the score");
                }
            }
        } catch (const std::exception& e) {
            // Score player failures are only logged; the song branch below does not catch.
            qCWarning(lcPlayer) << "The score player did not follow play/pause:" << e.what();
        }
    } else {
        const auto player = songPlayer_;
        if (player->IsPlaying()) {
            if (piano_->AutoViewEnabled() && scene) scene->SetView(HomeView, HomeViewMs);
            Task<> pause = player->PauseAsync();
            co_await std::move(pause);
        } else {
            // StartSong runs only from the very beginning, not when a paused song resumes.
            if (player->Position().count() == 0 && piano_->AutoViewEnabled() && scene) scene->StartSong();
            FireAndForget(player->PlayAsync(), "playing the song");
        }
    }
    // The pause await may outlive this object.
    if (!alive.lock()) co_return;
    OnPropertyChanged(QStringLiteral("IsPlaying"));
    RaiseProgressChanged();
    if (IsPlaying()) StartPlaybackTicker();
}

Task<> TransportViewModel::StopAsync() {
    std::weak_ptr<bool> alive = alive_;
    // A count-in suspended in its beat loop compares this against its copy and ends without
    // starting the clock.
    ++stopGeneration_;
    countingIn_ = false;
    SetIsClockRunning(false);
    ResetOutput();
    if (const auto scene = piano_->Scene()) {
        scene->ClearAllMarks();
        scene->ReleaseAllKeys();
        scene->SetSustain(0);
        // Practice mode keeps its current view.
        if (!piano_->IsPracticeMode()) scene->SetView(HomeView, HomeViewMs);
    }
    const auto songPlayer = songPlayer_;
    // The song player is stopped even while a score is active, then the score player too.
    Task<> stopSong = songPlayer->StopAsync();
    co_await std::move(stopSong);
    if (!alive.lock()) co_return;
    if (IsScoreActive()) {
        if (const auto player = CurrentScorePlayer()) {
            Task<> stopScore = player->StopAsync();
            co_await std::move(stopScore);
            if (!alive.lock()) co_return;
        }
    }
    RaiseProgressChanged();
    OnPropertyChanged(QStringLiteral("Position"));
    OnPropertyChanged(QStringLiteral("PositionText"));
}

Task<> TransportViewModel::StepAsync(bool forward) {
    std::weak_ptr<bool> alive = alive_;
    // Without a score, stepping only pauses the song and moves nothing.
    if (!IsScoreActive()) {
        const auto player = songPlayer_;
        Task<> pause = player->PauseAsync();
        co_await std::move(pause);
        co_return;
    }
    // This copy keeps the practice view model alive across the awaits below even if this object
    // goes, so alive is checked only before touching members again.
    const auto practice = scorePractice_;
    if (const auto player = CurrentScorePlayer(); player && player->IsPlaying()) {
        Task<> pause = player->PauseAsync();
        co_await std::move(pause);
    }
    // The step script yields the notes under the new cursor, which are parsed and, if any, played
    // after the expected keys are refreshed.
    Task<QString> step = forward ? practice->Bridge().CursorNextScript() : practice->Bridge().CursorPreviousScript();
    const QString notes = co_await std::move(step);
    Task<> moved = practice->Bridge().CursorMovedScript();
    co_await std::move(moved);
    Task<> refresh = practice->RefreshExpectedKeysAsync();
    co_await std::move(refresh);
    practice->ParseScoreNotes(notes);
    if (!notes.isEmpty()) {
        Task<> play = practice->PlayCursorNotesAsync(notes, 2);
        co_await std::move(play);
    }
    if (!alive.lock()) co_return;
    RaiseProgressChanged();
}

Task<> TransportViewModel::CountInAsync() {
    // While the clock runs, the count-in command acts as stop.
    if (isClockRunning_) {
        stop_->execute();
        co_return;
    }
    // A count-in already under way goes on; a second press starts nothing.
    if (countingIn_) co_return;
    countingIn_ = true;
    const int generation = stopGeneration_;
    std::weak_ptr<bool> alive = alive_;
    emit CountInStarted();
    // Each beat clicks and then waits timing_.Beat, so the clock starts one beat after the last
    // click.
    for (int beat = 0; beat < CountInBeats; ++beat) {
        if (click_) click_->PlayClick();
        Task<> wait = QCoro::sleepFor(timing_.Beat);
        co_await std::move(wait);
        // A stop during the count-in ends it without starting the clock.
        if (!alive.lock() || generation != stopGeneration_) co_return;
    }
    // Cleared here only on completion; on cancellation StopAsync has already cleared it.
    countingIn_ = false;
    // Set before the clock is marked running, so Position never reads an old start.
    clockStart_ = clock_->Now();
    SetIsClockRunning(true);
    OnPropertyChanged(QStringLiteral("PositionText"));
    clockTicker_.start();
}

} // namespace Clavern
