/*
 * Drives score practice on a score shown in a web page. A load waits, through a ScoreLoadGate,
 * until the page signals ready, or until a stop, a newer load or the time limit opens the gate. It
 * then feeds the song's score to the script bridge, builds a ScoreDocument, sets the page count
 * and the cursor, and creates a ScorePlayer whose events drive the piano scene. Page signals
 * arrive through OnSignal, and MIDI input goes straight to the PracticeKeyboard. Each new gate
 * cancels the previous one, so an older load throws LoadCancelled at its next check. Coroutines
 * hold a weak alive_ flag and return once the model has been destroyed during an await.
 */
#include "practice/ScorePracticeViewModel.h"

#include "practice/CursorNotes.h"
#include "practice/QmlScorePageHost.h"
#include "practice/ScoreFiles.h"
#include "utilities/Log.h"
#include "utilities/MessageCenter.h"

#include <QIODevice>
#include <QCoreApplication>
#include <qcoro/qcorosignal.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace Clavern {

void ScoreLoadGate::Cancel() {
    // Cancelling twice does nothing the second time.
    if (stop_.stop_requested()) return;
    stop_.request_stop();
    timer_->Interrupt();
    // Opened wakes any waiter, which then finds the gate cancelled.
    emit Opened();
}

void ScoreLoadGate::MarkReady() {
    // Only the first ready signal counts.
    if (ready_) return;
    ready_ = true;
    // The time limit covers the wait for the page only: its worker is free
    // again at once.
    timer_->Interrupt();
    emit Opened();
}

namespace {
template <typename T>
std::shared_ptr<T> Required(std::shared_ptr<T> value, const char* name) {
    // The message names the parameter, for example "scene is null".
    if (!value) throw std::invalid_argument(std::string(name) + " is null");
    return value;
}
} // namespace

ScorePracticeViewModel::ScorePracticeViewModel(std::shared_ptr<IPianoScene> scene, std::shared_ptr<IMidiOutput> output,
                                               std::shared_ptr<IMidiDeviceService> deviceService,
                                               std::shared_ptr<IKeyboardRecorder> recorder,
                                               std::shared_ptr<IAppSettings> settings, std::shared_ptr<IClock> clock)
    : scene_(Required(std::move(scene), "scene")), output_(Required(std::move(output), "output")),
      device_(Required(std::move(deviceService), "deviceService")),
      recorder_(Required(std::move(recorder), "recorder")), settings_(Required(std::move(settings), "settings")),
      clock_(Required(std::move(clock), "clock")) {
    // The keyboard receives bridge_, which has no initializer in this list.
    keyboard_ = std::make_unique<PracticeKeyboard>(scene_, output_, recorder_, bridge_);
    // MIDI input arrives on the MIDI thread; the keyboard sounds and records
    // it there and posts the practice check to this thread itself.
    subscriptions_.push_back(device_->MessageReceived.Subscribe(
        [keyboard = keyboard_.get()](const MidiMessageEventArgs& args) { keyboard->OnMidiMessage(args.Event()); }));
    subscriptions_.push_back(
        keyboard_->NoteNamesChanged.Subscribe([this](const ScoreNoteNames& names) { SetNoteNames(names); }));
    subscriptions_.push_back(bridge_->SignalReceived.Subscribe([this](ScoreSignal s) { OnSignal(s); }));
    subscriptions_.push_back(settings_->SettingChanged().Subscribe([this](const QString& name) { OnSettingsChanged(name); }));

    // Each command starts its task and returns at once. The string labels the task for
    // FireAndForget.
    actionA_ = Command::Plain([this] { FireAndForget(ScoreActionAsync(true), "score action A"); }, {}, this);
    actionB_ = Command::Plain([this] { FireAndForget(ScoreActionAsync(false), "score action B"); }, {}, this);
    playCursor_ = Command::Plain([this] { FireAndForget(PlayCursorAsync(), "playing the cursor notes"); }, {}, this);
    stop_ = Command::Plain([this] { Stop(); }, {}, this);
    previousPage_ = Command::Plain([this] { PreviousPage(); }, {}, this);
    nextPage_ = Command::Plain([this] { NextPage(); }, {}, this);
    flag13_ = settings_->SettingsFlag13();
}

ScorePracticeViewModel::~ScorePracticeViewModel() {
    *alive_ = false;
    // Cancelling the gate wakes a load that is waiting on the page, so it throws instead of
    // waiting out its time limit.
    if (gate_) gate_->Cancel();
    subscriptions_.clear();
    playerSubscriptions_.clear();
}

void ScorePracticeViewModel::UsePageHost(QmlScorePageHost* host) {
    pageHost_ = host;
    // A null host clears pageHost_ but keeps the previous evaluator and page loader.
    if (!host) return;
    SetScriptEvaluator(host->Evaluator());
    host->SetNavigatingHandler([this](ScoreNavigatingArgs& args) { OnScoreNavigating(args); });
    pageLoader_ = [host] { host->LoadScorePage(); };
}

QObject* ScorePracticeViewModel::PageHost() const { return pageHost_; }

void ScorePracticeViewModel::SetScriptEvaluator(std::shared_ptr<IScriptEvaluator> evaluator) {
    bridge_->SetScriptEvaluator(std::move(evaluator));
}

void ScorePracticeViewModel::OnScoreNavigating(ScoreNavigatingArgs& args) { bridge_->OnScoreNavigating(args); }

void ScorePracticeViewModel::OnSignal(ScoreSignal signal) {
    switch (signal) {
    case ScoreSignal::Ready:
        SetIsScoreReady(true);
        // Opens only the current gate. A cancelled older gate stays cancelled.
        if (gate_) gate_->MarkReady();
        emit ScoreReady();
        break;
    case ScoreSignal::ScoreShown:
        // The page reports that a score is shown, which ends the loading state set by LoadAsync or
        // GoToPageAsync.
        SetIsLoading(false);
        SetIsScoreActive(true);
        break;
    case ScoreSignal::ScoreCleared:
        SetIsScoreActive(false);
        emit ScoreUnloaded();
        break;
    }
}

std::shared_ptr<ScoreLoadGate> ScorePracticeViewModel::NewGate(bool timed) {
    // Each load or stop replaces the gate, and the replaced one ends its load.
    if (gate_) gate_->Cancel();
    gate_ = std::make_shared<ScoreLoadGate>();
    if (timed) {
        // The time limit runs on a worker waiting on the clock; a cancelled
        // load interrupts that wait.
        auto gate = gate_;
        auto clock = clock_;
        // The worker is the application's: when the application ends, the
        // timing ends too (the load stays as it is), or the end of the
        // process would wait for the time limit.
        if (auto* app = QCoreApplication::instance())
            connect(app, &QCoreApplication::aboutToQuit, gate.get(), [token = gate->TimerToken()] { token->Interrupt(); });
        // The coroutine takes its own copies of the gate and the clock and never touches the
        // model, so it may outlive it.
        auto waiter = [](std::shared_ptr<ScoreLoadGate> gate, std::shared_ptr<IClock> clock) -> Task<> {
            auto token = gate->TimerToken();
            auto wait = [clock, token] { return clock->WaitFor(LoadTimeLimit, *token); };
            const bool expired = co_await RunOnWorker(std::move(wait));
            // Only a wait that runs its full length cancels the gate. MarkReady, Cancel and the
            // end of a load interrupt it first.
            if (expired) gate->Cancel();
        };
        FireAndForget(waiter(gate, clock), "the score load's time limit");
    }
    return gate_;
}

Task<> ScorePracticeViewModel::LoadScoreAsync(std::shared_ptr<SongFileItem> song, int startPage) {
    // The previous score's player goes first, so nothing of it keeps sounding
    // or moving the cursor while the new score loads.
    if (auto old = player_) {
        // The player is detached before the stop is awaited, so the interface sees no player while
        // the old one winds down.
        ReplacePlayer(nullptr);
        co_await old->StopAsync();
    }
    auto gate = NewGate(true);
    try {
        auto load = LoadAsync(std::move(song), startPage, gate);
        co_await std::move(load);
    } catch (...) {
        // The time limit stops counting once this load has failed.
        gate->TimerToken()->Interrupt();
        // Only the newest load owns the flag.
        if (gate == gate_) SetIsLoading(false);
        throw;
    }
    // The limit covers only this load. A finished load must not be cancelled later.
    gate->TimerToken()->Interrupt();
}

Task<> ScorePracticeViewModel::LoadAsync(std::shared_ptr<SongFileItem> song, int startPage,
                                         std::shared_ptr<ScoreLoadGate> gate) {
    std::weak_ptr<bool> alive = alive_;
    SetTitle(song ? song->Title() : QString());
    QString subtitle = song ? song->Text1() : QString();
    // An empty Text1 falls back to the owner's title, and that fallback needs both a song and an
    // owner.
    if (subtitle.isEmpty()) subtitle = song && song->Owner() ? song->Owner()->Title : QString();
    SetSubtitle(subtitle);
    song_ = song;
    SetIsScoreActive(false);
    SetIsLoading(true);

    // The page is loaded only when it has not signalled ready yet. Stop clears that flag, so the
    // next load reloads the page.
    if (!isScoreReady_) {
        auto prepare = PrepareScorePageAsync(gate);
        co_await std::move(prepare);
    }
    if (!alive.lock()) co_return;

    std::unique_ptr<QIODevice> stream;
    if (!song || !song->TryOpenScoreStream(stream) || !stream) throw std::runtime_error("the song has no score");
    co_await ScoreFiles::LoadScoreContentAsync(*bridge_, stream.get());
    if (!alive.lock()) co_return;
    // A stop or a newer load during the content load ends this load here, before the document is
    // built.
    if (gate->IsCancelled()) throw ScoreFiles::LoadCancelled();
    auto build = ScoreFiles::BuildScoreDocumentAsync(*bridge_, gate->Token());
    auto document = co_await std::move(build);
    if (!alive.lock()) co_return;
    // A build that gives no document leaves score_ null, which ends the load below as unloaded.
    score_ = document ? std::make_shared<const ScoreDocument>(std::move(*document)) : nullptr;

    SetPageCount(co_await GetPageCountAsync());
    if (!alive.lock()) co_return;
    // A start page outside the range, or equal to the current page, is ignored. Otherwise the page
    // turn runs in the background while this load continues.
    SetCurrentPage(startPage);
    RefreshPageCommands();

    if (!score_) {
        SetIsLoading(false);
        SetIsScoreActive(false);
        emit ScoreUnloaded();
        co_return;
    }
    co_await bridge_->SettingsFlag09Script(SettingsFlag09());
    if (SettingsFlag11()) {
        co_await CallScoreScript(0);
        co_await bridge_->CursorMovedScript();
        co_await bridge_->SettingsFlag11OnScript();
        co_await RefreshExpectedKeysAsync();
        const QString notes = co_await bridge_->GetCursorNotesScript();
        if (!alive.lock()) co_return;
        const auto names = CursorNotes::ParseScoreNotes(notes, 0);
        SetNoteNames(names);
    } else {
        co_await bridge_->SettingsFlag11OffScript();
    }
    if (!alive.lock()) co_return;
    // A cancellation during the cursor scripts still ends the load before a player is created.
    if (gate->IsCancelled()) throw ScoreFiles::LoadCancelled();
    ReplacePlayer(CreateScorePlayer(score_));
    SetIsLoading(false);
    SetIsScoreActive(true);
    emit ScoreLoaded();
    emit PositionChanged(0);
}

Task<> ScorePracticeViewModel::PrepareScorePageAsync(std::shared_ptr<ScoreLoadGate> gate) {
    SetIsLoading(true);
    SetIsScoreReady(false);
    if (gate->IsCancelled()) throw ScoreFiles::LoadCancelled();
    if (pageLoader_) pageLoader_();
    // The page answers with its ready signal; Stop, a newer load or the time
    // limit open the gate too, and end this load.
    if (!gate->IsReady() && !gate->IsCancelled()) {
        auto opened = qCoro(gate.get(), &ScoreLoadGate::Opened);
        co_await std::move(opened);
    }
    if (gate->IsCancelled()) throw ScoreFiles::LoadCancelled();
}

std::shared_ptr<Clavern::ScorePlayer> ScorePracticeViewModel::CreateScorePlayer(
    std::shared_ptr<const ScoreDocument> score) {
    if (!score) throw std::invalid_argument("score is null");
    auto player = std::make_shared<Clavern::ScorePlayer>(output_, device_, clock_);
    // Subscriptions of an earlier player are dropped before the new one's are added.
    playerSubscriptions_.clear();
    playerSubscriptions_.push_back(player->PlayingChanged.Subscribe([this] {
        OnPropertyChanged(QStringLiteral("IsPlayerPlaying"));
        PlayingChangedEvent.Raise();
        emit PlayingChanged();
    }));
    // The subscription holds the player weakly, because the player holds this subscription's
    // callback.
    std::weak_ptr<Clavern::ScorePlayer> weak = player;
    playerSubscriptions_.push_back(player->CurrentIndexChanged.Subscribe([this, weak] {
        if (auto p = weak.lock()) emit PositionChanged(p->CurrentIndex());
    }));
    // These handlers run on the thread that raises the event. NoteStarted comes from the page
    // run's worker.
    playerSubscriptions_.push_back(player->NoteStarted.Subscribe([this](const ScoreNoteEventArgs& e) {
        scene_->KeyDown(e.Key, e.Staff);
        scene_->SetKeyMark(e.Key, e.Staff);
    }));
    playerSubscriptions_.push_back(player->NoteEnded.Subscribe([this](const ScoreKeyEventArgs& e) {
        scene_->KeyUp(e.Key);
        scene_->ClearKeyMark(e.Key);
    }));
    playerSubscriptions_.push_back(player->PedalDown.Subscribe([this] { scene_->SetSustain(true); }));
    playerSubscriptions_.push_back(player->PedalUp.Subscribe([this] { scene_->SetSustain(false); }));
    // The player is returned before its own load has finished.
    FireAndForget(player->LoadAsync(score), "loading the score player");
    return player;
}

void ScorePracticeViewModel::ReplacePlayer(std::shared_ptr<Clavern::ScorePlayer> player) {
    // A non-null player's subscriptions have already been replaced by CreateScorePlayer.
    if (!player) playerSubscriptions_.clear();
    player_ = std::move(player);
    OnPropertyChanged(QStringLiteral("IsPlayerPlaying"));
}

void ScorePracticeViewModel::Stop() {
    // An untimed gate cancels any pending load without starting a new time limit.
    NewGate(false);
    SetIsLoading(false);
    SetIsScoreActive(false);
    // Clearing the ready flag makes the next load prepare the page again.
    SetIsScoreReady(false);
    // The player stops too: the transport cannot reach it while no score is
    // active.
    if (player_) FireAndForget(player_->StopAsync(), "stopping the score player");
    emit Stopped();
    MessageCenter::Default().Send(PracticeNotifyMessage{this});
}

Task<> ScorePracticeViewModel::CallScoreScript(int itemIndex) {
    co_await bridge_->CallScoreScript(itemIndex, ItemCount());
}

Task<> ScorePracticeViewModel::RefreshExpectedKeysAsync() { co_await keyboard_->RefreshExpectedKeysAsync(); }

void ScorePracticeViewModel::SetIsScoreActive(bool value) {
    SetProperty(isScoreActive_, value, QStringLiteral("IsScoreActive"));
}
void ScorePracticeViewModel::SetIsScoreReady(bool value) {
    SetProperty(isScoreReady_, value, QStringLiteral("IsScoreReady"));
}
void ScorePracticeViewModel::SetIsLoading(bool value) { SetProperty(isLoading_, value, QStringLiteral("IsLoading")); }
void ScorePracticeViewModel::SetTitle(const QString& value) { SetProperty(title_, value, QStringLiteral("Title")); }
void ScorePracticeViewModel::SetSubtitle(const QString& value) {
    SetProperty(subtitle_, value, QStringLiteral("Subtitle"));
}
void ScorePracticeViewModel::SetCurrentIndex(int value) {
    SetProperty(currentIndex_, value, QStringLiteral("CurrentIndex"));
}

bool ScorePracticeViewModel::SettingsFlag10() const { return settings_->SettingsFlag10(); }
bool ScorePracticeViewModel::SettingsFlag11() const { return settings_->SettingsFlag11(); }
bool ScorePracticeViewModel::SettingsFlag09() const { return settings_->SettingsFlag09(); }

void ScorePracticeViewModel::SetSettingsFlag10(bool value) {
    settings_->SetSettingsFlag10(value);
    OnPropertyChanged(QStringLiteral("SettingsFlag10"));
    OnPropertyChanged(QStringLiteral("SettingsFlag10Code"));
    if (value) scene_->SetSceneOption(false);
}

int ScorePracticeViewModel::ItemCount() const { return score_ ? int(score_->Items.size()) : 0; }

const ScoreItem* ScorePracticeViewModel::CurrentItem() const {
    if (!score_ || currentIndex_ < 0 || currentIndex_ >= int(score_->Items.size())) return nullptr;
    return &score_->Items[std::size_t(currentIndex_)];
}

int ScorePracticeViewModel::PageCountFor(int measures) {
    // Zero or one measure gives one page, and MeasuresPerPage + 1 measures still gives one page.
    // MeasuresPerPage + 2 measures gives two pages.
    return std::max(1, int(std::ceil(double(measures - 1) / MeasuresPerPage)));
}

Task<int> ScorePracticeViewModel::GetPageCountAsync() {
    const int measures = co_await bridge_->MeasureCountScript();
    co_return PageCountFor(measures);
}

void ScorePracticeViewModel::SetPageCount(int value) {
    // IsPaged is updated only when the count changes.
    if (!SetProperty(pageCount_, value, QStringLiteral("PageCount"))) return;
    SetProperty(isPaged_, value > 1, QStringLiteral("IsPaged"));
}

void ScorePracticeViewModel::SetCurrentPage(int value) {
    // A page outside 1 to the page count is ignored. An unchanged page does not re-render.
    if (value < 1 || value > pageCount_) return;
    if (!SetProperty(currentPage_, value, QStringLiteral("CurrentPage"))) return;
    RefreshPageCommands();
    FireAndForget(GoToPageAsync(value), "turning the score page");
}

void ScorePracticeViewModel::RefreshPageCommands() {
    previousPage_->Refresh();
    nextPage_->Refresh();
}

Task<> ScorePracticeViewModel::GoToPageAsync(int page) {
    std::weak_ptr<bool> alive = alive_;
    // A playing player is stopped before the page turns, so it does not keep moving the cursor
    // over measures that are no longer shown.
    if (auto player = player_; player && player->IsPlaying()) co_await player->StopAsync();
    if (!alive.lock()) co_return;
    SetIsLoading(true);
    SetIsScoreActive(false);
    try {
        // The measure number is 1-based. For example, page 2 starts at MeasuresPerPage + 1, and
        // its first item has MeasureIndex MeasuresPerPage.
        const int first = (page - 1) * MeasuresPerPage + 1;
        co_await bridge_->RenderMeasuresScript(first, first + MeasuresPerPage);
        if (!alive.lock()) co_return;
        if (score_) {
            const auto& items = score_->Items;
            const auto it = std::find_if(items.begin(), items.end(),
                                         [&](const ScoreItem& item) { return item.MeasureIndex == first - 1; });
            if (it != items.end()) {
                co_await bridge_->CursorToItemScript(it->Index);
                if (SettingsFlag11()) {
                    co_await bridge_->CursorMovedScript();
                    co_await bridge_->SettingsFlag11OnScript();
                }
            }
        }
    } catch (...) {
        // The loading flag is reset only while the model still exists.
        if (alive.lock()) SetIsLoading(false);
        throw;
    }
    if (!alive.lock()) co_return;
    SetIsScoreActive(true);
    SetIsLoading(false);
}

void ScorePracticeViewModel::OnSettingsChanged(const QString& name) {
    if (name == QLatin1String("SettingsFlag11")) {
        OnPropertyChanged(name);
        // Before the page is ready there is no cursor to show or hide. The next load applies the
        // setting itself.
        if (!isScoreReady_) return;
        FireAndForget(SettingsFlag11() ? bridge_->SettingsFlag11OnScript() : bridge_->SettingsFlag11OffScript(),
                      "showing or hiding the cursor");
    } else if (name == QLatin1String("SettingsFlag13")) {
        SetProperty(flag13_, settings_->SettingsFlag13(), QStringLiteral("SettingsFlag13"));
    } else if (name == QLatin1String("SettingsFlag09")) {
        if (!isScoreReady_) return;
        // The bridge is passed as its own copy, so the task does not depend on the model.
        auto follow = [](std::shared_ptr<ScoreScriptBridge> bridge, bool value) -> Task<> {
            co_await bridge->SettingsFlag09Script(value);
        };
        FireAndForget(follow(bridge_, SettingsFlag09()), "the cursor following setting");
    }
}

Task<> ScorePracticeViewModel::ScoreActionAsync(bool a) {
    if (a) co_await bridge_->ActionAScript();
    else co_await bridge_->ActionBScript();
}

void ScorePracticeViewModel::ParseScoreNotes(const QString& notes) {
    // No text: the cursor is past either end and stands on no notes.
    const auto names = notes.isEmpty() ? std::optional<ScoreNoteNames>(ScoreNoteNames{})
                                       : CursorNotes::TryParseScoreNotes(notes, 0, "showing the cursor's note names");
    // A text that cannot be parsed leaves the previous names in place.
    if (names) SetNoteNames(*names);
}

void ScorePracticeViewModel::SetNoteNames(const ScoreNoteNames& names) {
    SetProperty(upperNames_, names.Upper, QStringLiteral("UpperNoteNames"));
    SetProperty(lowerNames_, names.Lower, QStringLiteral("LowerNoteNames"));
}

Task<> ScorePracticeViewModel::PlayCursorNotesAsync(QString notes, int releaseMode) {
    // The play uses the model's scene and output, so this task depends on the model staying alive.
    auto play = CursorNotes::PlayCursorNotesAsync(std::move(notes), releaseMode, *scene_, *output_, clock_);
    co_await std::move(play);
}

Task<> ScorePracticeViewModel::PlayCursorAsync() {
    // The page answers later, when the model may be gone; the notes play on
    // services this task holds itself.
    std::weak_ptr<bool> alive = alive_;
    auto bridge = bridge_;
    auto scene = scene_;
    auto output = output_;
    co_await bridge->SettingsFlag11OnScript();
    if (!alive.lock()) co_return;
    // The keyboard's refresh uses the model, which is why alive is checked before and after it.
    co_await RefreshExpectedKeysAsync();
    if (!alive.lock()) co_return;
    const QString notes = co_await bridge->GetCursorNotesScript();
    if (!alive.lock()) co_return;
    // Release mode 1 is passed as it stands. The clock member is read after the last alive check.
    auto play = CursorNotes::PlayCursorNotesAsync(notes, 1, *scene, *output, clock_);
    co_await std::move(play);
}

} // namespace Clavern
