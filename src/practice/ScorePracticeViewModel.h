/*
 * Declares the score view's view model together with the gate that each score load runs under. A
 * load works against its own ScoreLoadGate, made by NewGate and kept in gate_. The gate's stop
 * token carries cancellation into the load, and its Opened signal ends the wait for the page. Each
 * value the view binds to is a Qt property with its own change signal. The six commands reach QML
 * as QObject pointers, and calls into the score page go through the shared ScoreScriptBridge.
 */
#pragma once
// The view model behind the score view: loads a song's score into the score
// page, owns the score player that plays it and the practice keyboard that
// checks the MIDI keyboard against the cursor, pages long scores, and keeps
// the flags the views bind to.

#include "models/IAppSettings.h"
#include "models/IKeyboardRecorder.h"
#include "models/IMidiDeviceService.h"
#include "models/IMidiOutput.h"
#include "models/IPianoScene.h"
#include "models/ScoreModel.h"
#include "practice/IScriptEvaluator.h"
#include "practice/PracticeKeyboard.h"
#include "practice/ScorePlayer.h"
#include "practice/ScoreScriptBridge.h"
#include "utilities/Clock.h"
#include "utilities/Command.h"
#include "utilities/Event.h"
#include "viewmodels/BaseViewModel.h"
#include "viewmodels/IScorePracticeModel.h"

#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <vector>

namespace Clavern {

// Only named here, so this header can hold a pointer to it without its definition.
class QmlScorePageHost;

// One load's cancellation and its wait for the page's ready signal. Opened
// fires when the page is ready or when the load is cancelled (by Stop, by a
// newer load, or by the time limit).
class ScoreLoadGate : public QObject {
    Q_OBJECT
public:
    void Cancel();
    void MarkReady();
    // IsCancelled and every token from Token read the one stop_ source, so a stop requested on it
    // is seen by tokens taken both before and after the request.
    bool IsCancelled() const { return stop_.stop_requested(); }
    bool IsReady() const { return ready_; }
    std::stop_token Token() const { return stop_.get_token(); }
    // Each gate makes its own WaitToken at construction. Being shared, it can be held by whoever
    // waits on it for as long as they need it.
    const std::shared_ptr<WaitToken>& TimerToken() const { return timer_; }

signals:
    void Opened();

private:
    std::stop_source stop_;
    // Read through IsReady. This is kept apart from stop_, so a gate can be ready, cancelled or
    // both.
    bool ready_ = false;
    std::shared_ptr<WaitToken> timer_ = std::make_shared<WaitToken>();
};

class ScorePracticeViewModel : public BaseViewModel, public IScorePracticeModel {
    Q_OBJECT
    Q_PROPERTY(bool IsLoading READ IsLoading NOTIFY IsLoadingChanged)
    Q_PROPERTY(bool IsScoreActive READ IsScoreActive WRITE SetIsScoreActive NOTIFY IsScoreActiveChanged)
    Q_PROPERTY(bool IsScoreReady READ IsScoreReady WRITE SetIsScoreReady NOTIFY IsScoreReadyChanged)
    Q_PROPERTY(bool IsPlayerPlaying READ IsPlayerPlaying NOTIFY IsPlayerPlayingChanged)
    Q_PROPERTY(bool IsPaged READ IsPaged NOTIFY IsPagedChanged)
    Q_PROPERTY(int CurrentPage READ CurrentPage WRITE SetCurrentPage NOTIFY CurrentPageChanged)
    Q_PROPERTY(int PageCount READ PageCount NOTIFY PageCountChanged)
    Q_PROPERTY(int Tempo READ Tempo NOTIFY TempoChanged)
    Q_PROPERTY(QString Title READ Title WRITE SetTitle NOTIFY TitleChanged)
    Q_PROPERTY(QString Subtitle READ Subtitle WRITE SetSubtitle NOTIFY SubtitleChanged)
    Q_PROPERTY(QString UpperNoteNames READ UpperNoteNames NOTIFY UpperNoteNamesChanged)
    Q_PROPERTY(QString LowerNoteNames READ LowerNoteNames NOTIFY LowerNoteNamesChanged)
    Q_PROPERTY(bool SettingsFlag10 READ SettingsFlag10 WRITE SetSettingsFlag10 NOTIFY SettingsFlag10Changed)
    Q_PROPERTY(int SettingsFlag10Code READ SettingsFlag10Code NOTIFY SettingsFlag10CodeChanged)
    Q_PROPERTY(bool SettingsFlag11 READ SettingsFlag11 NOTIFY SettingsFlag11Changed)
    Q_PROPERTY(bool SettingsFlag13 READ SettingsFlag13 NOTIFY SettingsFlag13Changed)
    Q_PROPERTY(QObject* ScoreActionA READ ScoreActionACommand CONSTANT)
    Q_PROPERTY(QObject* ScoreActionB READ ScoreActionBCommand CONSTANT)
    Q_PROPERTY(QObject* PlayCursor READ PlayCursorCommand CONSTANT)
    Q_PROPERTY(QObject* Stop READ StopCommand CONSTANT)
    Q_PROPERTY(QObject* PreviousPageCommand READ PreviousPageCommand CONSTANT)
    Q_PROPERTY(QObject* NextPageCommand READ NextPageCommand CONSTANT)
    Q_PROPERTY(QObject* PageHost READ PageHost CONSTANT)
public:
    // The block size in measures that paging and PageCountFor work in.
    static constexpr int MeasuresPerPage = 100;
    // Two minutes; the limit after which a timed load is cancelled.
    static constexpr std::chrono::milliseconds LoadTimeLimit{120000};

    // The clock defaults to the shared system clock, and another IClock can be passed in its
    // place.
    ScorePracticeViewModel(std::shared_ptr<IPianoScene> scene, std::shared_ptr<IMidiOutput> output,
                           std::shared_ptr<IMidiDeviceService> deviceService,
                           std::shared_ptr<IKeyboardRecorder> recorder, std::shared_ptr<IAppSettings> settings,
                           std::shared_ptr<IClock> clock = SystemClock::Shared());
    ~ScorePracticeViewModel() override;

    // The page the score view shows: its evaluator runs the scripts, its
    // navigations carry the page's signals, and each load asks it to load
    // the page afresh.
    void UsePageHost(QmlScorePageHost* host);
    // Returned as a plain QObject so the CONSTANT PageHost property can expose it to QML.
    QObject* PageHost() const;
    // Loads the score page; called whenever a load needs a fresh page.
    void SetPageLoader(std::function<void()> loader) { pageLoader_ = std::move(loader); }
    void SetScriptEvaluator(std::shared_ptr<IScriptEvaluator> evaluator);
    // bridge_ is made by its member initializer, so this dereference has an object behind it from
    // construction on.
    ScoreScriptBridge& Bridge() { return *bridge_; }
    PracticeKeyboard& Keyboard() { return *keyboard_; }
    void OnScoreNavigating(ScoreNavigatingArgs& args);

    // IScorePracticeModel
    Task<> LoadScoreAsync(std::shared_ptr<SongFileItem> song, int startPage) override;
    Task<> CallScoreScript(int itemIndex) override;
    Task<> RefreshExpectedKeysAsync() override;
    bool IsScoreActive() const override { return isScoreActive_; }
    void SetIsScoreActive(bool value) override;
    bool IsScoreReady() const override { return isScoreReady_; }
    void SetIsScoreReady(bool value) override;
    bool SettingsFlag10() const override;
    void SetSettingsFlag10(bool value) override;
    void SetTitle(const QString& value) override;
    void SetSubtitle(const QString& value) override;
    std::shared_ptr<IScorePlayer> ScorePlayer() const override { return player_; }
    int ItemCount() const override;
    int CurrentIndex() const override { return currentIndex_; }
    void SetCurrentIndex(int value) override;

    std::shared_ptr<Clavern::ScorePlayer> Player() const { return player_; }
    std::shared_ptr<const ScoreDocument> Score() const { return score_; }
    std::shared_ptr<SongFileItem> CurrentSong() const { return song_; }
    bool IsLoading() const { return isLoading_; }
    // False whenever no player has been created yet, so the binding is safe to read before any
    // load.
    bool IsPlayerPlaying() const { return player_ && player_->IsPlaying(); }
    bool IsPaged() const { return isPaged_; }
    int CurrentPage() const { return currentPage_; }
    void SetCurrentPage(int value);
    int PageCount() const { return pageCount_; }
    int Tempo() const { return tempo_; }
    QString Title() const { return title_; }
    QString Subtitle() const { return subtitle_; }
    QString UpperNoteNames() const { return upperNames_; }
    QString LowerNoteNames() const { return lowerNames_; }
    // 1 while SettingsFlag10 is on and 2 while it is off. It has its own change signal, so both
    // SettingsFlag10Changed and SettingsFlag10CodeChanged have to be raised when the flag changes.
    int SettingsFlag10Code() const { return SettingsFlag10() ? 1 : 2; }
    bool SettingsFlag13() const { return flag13_; }
    bool SettingsFlag11() const;
    bool SettingsFlag09() const;
    const ScoreItem* CurrentItem() const;

    // The six command getters hand out raw Command pointers under CONSTANT properties. QML reads
    // each one once, so these must stay the same objects for the view model's lifetime.
    QObject* ScoreActionACommand() const { return actionA_; }
    QObject* ScoreActionBCommand() const { return actionB_; }
    QObject* PlayCursorCommand() const { return playCursor_; }
    QObject* StopCommand() const { return stop_; }
    QObject* PreviousPageCommand() const { return previousPage_; }
    QObject* NextPageCommand() const { return nextPage_; }

    // Shows the note names of the page's note text for the cursor (left as
    // they are when the text cannot be read).
    void ParseScoreNotes(const QString& notes);
    // Sounds the page's note text for the cursor on the output and the scene.
    Task<> PlayCursorNotesAsync(QString notes, int releaseMode);

    // Ends a running load, clears the flags, and stops the score player.
    void Stop();
    // Both page steps go through SetCurrentPage, so any range handling there also covers the page
    // buttons; on page 1, PreviousPage asks for page 0.
    void PreviousPage() { SetCurrentPage(currentPage_ - 1); }
    void NextPage() { SetCurrentPage(currentPage_ + 1); }
    Task<> GoToPageAsync(int page);
    Task<int> GetPageCountAsync();
    // Pages of MeasuresPerPage measures; the last measure may run over.
    static int PageCountFor(int measures);

    // Counterpart of the PlayingChanged Qt signal for C++ subscribers that use Event.
    Event<> PlayingChangedEvent;

signals:
    void IsLoadingChanged();
    void IsScoreActiveChanged();
    void IsScoreReadyChanged();
    void IsPlayerPlayingChanged();
    void IsPagedChanged();
    void CurrentPageChanged();
    void PageCountChanged();
    void TempoChanged();
    void TitleChanged();
    void SubtitleChanged();
    void UpperNoteNamesChanged();
    void LowerNoteNamesChanged();
    void SettingsFlag10Changed();
    void SettingsFlag10CodeChanged();
    void SettingsFlag13Changed();
    void SettingsFlag11Changed();
    void PlayingChanged();
    void ScoreReady();
    void ScoreLoaded();
    void ScoreUnloaded();
    void Stopped();
    void PositionChanged(int index);

private:
    void SetNoteNames(const ScoreNoteNames& names);
    // The gate is passed in rather than read from gate_, so a running load keeps checking its own
    // gate after a newer load has replaced gate_.
    Task<> LoadAsync(std::shared_ptr<SongFileItem> song, int startPage, std::shared_ptr<ScoreLoadGate> gate);
    Task<> PrepareScorePageAsync(std::shared_ptr<ScoreLoadGate> gate);
    std::shared_ptr<ScoreLoadGate> NewGate(bool timed);
    void ReplacePlayer(std::shared_ptr<Clavern::ScorePlayer> player);
    std::shared_ptr<Clavern::ScorePlayer> CreateScorePlayer(std::shared_ptr<const ScoreDocument> score);
    void OnSignal(ScoreSignal signal);
    void OnSettingsChanged(const QString& name);
    void SetIsLoading(bool value);
    void SetPageCount(int value);
    void RefreshPageCommands();
    Task<> ScoreActionAsync(bool a);
    Task<> PlayCursorAsync();

    std::shared_ptr<IPianoScene> scene_;
    std::shared_ptr<IMidiOutput> output_;
    std::shared_ptr<IMidiDeviceService> device_;
    std::shared_ptr<IKeyboardRecorder> recorder_;
    std::shared_ptr<IAppSettings> settings_;
    std::shared_ptr<IClock> clock_;
    std::shared_ptr<ScoreScriptBridge> bridge_ = std::make_shared<ScoreScriptBridge>();
    std::unique_ptr<PracticeKeyboard> keyboard_;
    std::shared_ptr<Clavern::ScorePlayer> player_;
    // Subscriptions on the current player, held apart from subscriptions_ so they can be released
    // on their own when the player is replaced.
    std::vector<Subscription> playerSubscriptions_;
    std::shared_ptr<const ScoreDocument> score_;
    std::shared_ptr<SongFileItem> song_;
    std::shared_ptr<ScoreLoadGate> gate_;
    std::function<void()> pageLoader_;
    // A raw pointer that stays null until UsePageHost is called.
    QmlScorePageHost* pageHost_ = nullptr;
    std::vector<Subscription> subscriptions_;
    // Starts true. Because it is shared, a copy taken by a callback stays readable even after the
    // view model is gone.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);

    bool isLoading_ = false;
    bool isScoreActive_ = false;
    bool isScoreReady_ = false;
    bool isPaged_ = false;
    bool flag13_ = false;
    // Pages count from 1, and PageCount is 0 until a page count is set.
    int currentPage_ = 1;
    int pageCount_ = 0;
    int tempo_ = 90;
    int currentIndex_ = 0;
    QString title_;
    QString subtitle_;
    QString upperNames_;
    QString lowerNames_;

    // Each command pointer starts null and is exposed to QML through the getters above.
    Command* actionA_ = nullptr;
    Command* actionB_ = nullptr;
    Command* playCursor_ = nullptr;
    Command* stop_ = nullptr;
    Command* previousPage_ = nullptr;
    Command* nextPage_ = nullptr;
};

} // namespace Clavern
