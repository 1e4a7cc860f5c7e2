#pragma once
// Plays a score document page by page: repeats unrolled into a play order of
// measures, one page (PageSize measures) per run on a worker thread, waits on
// an injectable clock so tests run in virtual time. Notes sound on the output
// and the external device; their releases come from one release queue.
//
// Threads: NoteStarted is raised on the page run's thread (or the caller's for
// PlayItemAsync), NoteEnded on the release queue's thread; subscribers that
// touch the GUI post themselves. CurrentIndexChanged is posted to the GUI
// thread by the player. PlayingChanged is raised on the GUI thread.

#include "models/IMidiDeviceService.h"
#include "models/IMidiOutput.h"
#include "models/ScoreModel.h"
#include "practice/NoteReleaseQueue.h"
#include "utilities/Async.h"
#include "utilities/Clock.h"
#include "utilities/Event.h"
#include "utilities/NotifyObject.h"
#include "viewmodels/IScorePracticeModel.h"

#include <QFuture>

#include <atomic>
#include <memory>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Clavern {

struct ScoreNoteEventArgs {
    int Key = 0; // 0..87 from A0
    int Staff = 0;
    std::uint8_t Velocity = 64;
};

struct ScoreKeyEventArgs {
    int Key = 0;
};

struct MeasureItemCount {
    int MeasureIndex = 0;
    int Count = 0;
};

class ScorePlayer : public NotifyObject, public IScorePlayer {
    Q_OBJECT
public:
    // Null services throw std::invalid_argument naming the parameter.
    ScorePlayer(std::shared_ptr<IMidiOutput> output, std::shared_ptr<IMidiDeviceService> deviceService,
                std::shared_ptr<IClock> clock = SystemClock::Shared());
    // Ends a running page and releases every note still held.
    ~ScorePlayer() override;

    Event<> PlayingChanged;
    Event<> CurrentIndexChanged;
    Event<const ScoreNoteEventArgs&> NoteStarted;
    Event<const ScoreKeyEventArgs&> NoteEnded;
    Event<> PedalDown; // offered to subscribers; the player raises neither
    Event<> PedalUp;

    static constexpr int DefaultTempo = 90;
    static constexpr int Velocity = 64;
    static constexpr int HoldLimitMs = 5000;
    static constexpr int ReleaseLeadMs = 20;

    std::shared_ptr<const ScoreDocument> Score() const { return score_; }
    const std::vector<int>& PlayOrder() const { return playOrder_; }

    int PlayedItems() const { return playedItems_; }
    int PageItemCount() const { return pageItemCount_; }
    int PageSize() const { return pageSize_; }
    void SetPageSize(int value) { pageSize_ = value > 0 ? value : pageSize_; }
    int PlayedMeasures() const { return playedMeasures_; }
    int ResumeMeasure() const { return resumeMeasure_; }
    int Tempo() const { return tempo_; }
    double Speed() const { return speed_; }
    // Values not above 0 (and NaN) are ignored.
    void SetSpeed(double speed) override;
    bool IsPlaying() const { return isPlaying_; }
    // Always announces and raises PlayingChanged, also for an unchanged value.
    void SetIsPlaying(bool value);
    int CurrentIndex() const { return currentIndex_; }
    void SetCurrentIndex(int value);
    // Percent of the page's items played; 0 before a page has started.
    double Progress() const;

    // Where the music stands in song time: milliseconds at the written tempo
    // (tempo marks included, the speed left out), so it compares with a song
    // player's position in the same piece. It counts the items of the play
    // order before the sounding one and the time into that one; it stays put
    // while paused and is 0 after a stop.
    std::chrono::milliseconds Position() const;
    // The whole play order's length in song time.
    std::chrono::milliseconds Duration() const;
    // The score item at a place counted in the items that a page plays, in
    // play order (a repeated measure's items count again); the page's last
    // item for a place at or past its end.
    int ItemAtPageOffset(int page, int offset) const;

    // Navigation over the score at CurrentIndex (null past either end).
    const ScoreItem* CurrentItem() const;
    int CurrentMeasureIndex() const;
    const ScoreMeasure* CurrentMeasure() const;
    const ScoreItem* PreviousItem() const;
    const ScoreItem* NextItem() const;
    const ScoreMeasure* NextMeasure() const;
    bool HasPrevious() const { return currentIndex_ > 0; }
    bool MoveNext();
    bool IsFirstItemOfMeasure() const;
    bool IsLastItemOfMeasure() const;
    const ScoreItem* FindFirstItemOfMeasure(int measureIndex) const;
    MeasureItemCount CountItemsOfMeasure(int measureIndex) const;
    static std::optional<int> FirstEndingNumber(const ScoreMeasure& measure);

    std::vector<int> BuildMeasureOrder();
    std::vector<int> BuildItemOrder();
    std::vector<int> GetPage(int page) const;

    // The wait for a length in whole notes at the current tempo and speed,
    // in milliseconds (truncated; clamped to the 32-bit range).
    int WaitMilliseconds(double wholeNotes) const;
    // The tempo of an item: the last mark at or before its start that has a
    // value above 0; nullopt when there is none.
    static std::optional<int> TempoAt(const ScoreMeasure& measure, double start);

    // A null score throws std::invalid_argument, leaving the state unchanged.
    Task<> LoadAsync(std::shared_ptr<const ScoreDocument> score);
    // Plays a page (from 1). Waits for a previous run to end first.
    Task<> PlayAsync(int page);
    Task<> PauseAsync();
    Task<> StopAsync() override;
    Task<> PlayCurrentAsync(bool release);
    Task<> PlayItemAsync(const ScoreItem& item, bool release);
    // Strikes the note now and queues its release after its length less 20 ms.
    void PlayNote(const ScoreNote& note);

    // The page loop, on the run's thread; public for benchmarks.
    void PlayPage(int page, WaitToken& token);

    // The release queue's pending count (tests wait on it).
    std::size_t PendingReleases() const { return releases_.Pending(); }

private:
    std::vector<int> Walk(bool measures);
    // First and one-past-last position of a page's measures in the play order.
    std::pair<std::size_t, std::size_t> PageBounds(int page) const;
    // The length in whole notes of an item: up to the next item of its
    // measure, else its first note's duration.
    double ItemLength(const ScoreItem& item) const;
    static double ItemStart(const ScoreItem& item);
    void BuildTimeline();
    void SetSounding(double songMs, IClock::TimePoint start, double lengthMs);
    void Strike(int key, int staff);
    void Release(int key);
    Task<> EndRunAsync();
    static std::optional<double> NoteLength(const ScoreNote& note);

    std::shared_ptr<IMidiOutput> output_;
    std::shared_ptr<IMidiDeviceService> device_;
    std::shared_ptr<IClock> clock_;
    std::shared_ptr<const ScoreDocument> score_;
    // Per measure index: its first item's index and its number of items,
    // made once per score so lookups over the play order stay linear.
    std::unordered_map<int, std::pair<int, int>> measureItems_;
    std::vector<int> playOrder_;
    // Song time at which each measure of the play order starts, and the end.
    std::vector<double> timeline_;
    // The sounding item: its start in song time, when it started on the
    // clock, and its length in song time (0 while nothing sounds).
    std::atomic<double> positionMs_{0};
    std::atomic<IClock::Duration::rep> itemStart_{0};
    std::atomic<double> itemLengthMs_{0};

    std::atomic<int> playedItems_{0};
    std::atomic<int> pageItemCount_{0};
    int pageSize_ = 100;
    std::atomic<double> speed_{1.0};
    std::atomic<int> playedMeasures_{0};
    std::atomic<int> tempo_{DefaultTempo};
    std::atomic<int> currentIndex_{0};
    bool isPlaying_ = false;
    // The page measures the next run of resumePage_ skips (counted within the
    // page); another page starts from its first measure.
    std::atomic<int> resumeMeasure_{0};
    std::atomic<int> resumePage_{0};
    std::atomic<int> runMeasuresDone_{0};
    std::atomic<bool> walking_{false};

    std::shared_ptr<WaitToken> runToken_;
    std::optional<QFuture<void>> run_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    NoteReleaseQueue releases_;
};

} // namespace Clavern
