/*
 * Turns a score document into sound. LoadAsync records each measure's first item and item count,
 * walks the items once to unroll repeats into a play order of measure indices, and builds a
 * song-time timeline over that order. PlayAsync runs PlayPage for one page of that order on a
 * QtConcurrent worker, which strikes each item's notes, queues their releases and waits on the
 * injected clock until each item's deadline. The navigation helpers all read the shared
 * currentIndex_, which both the walk and the page loop move. A WaitToken per run lets a newer run,
 * a pause, a stop or destruction end the current one, and the alive_ flag lets awaiting coroutines
 * notice that the player is gone.
 */
#include "practice/ScorePlayer.h"

#include "utilities/Dispatcher.h"

#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorofuture.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <stdexcept>

namespace Clavern {

namespace {
// Keys are numbered 0 to 87, and IsKey guards every strike and release, so no out-of-range key
// becomes a note byte.
constexpr int KeyCount = 88;
// Key 0 becomes MIDI note 21 and key 87 becomes note 108.
constexpr int FirstMidiNote = 21;
bool IsKey(int key) { return key >= 0 && key < KeyCount; }
} // namespace

// releases_ is built from clock_ after clock_ has received the moved-in clock, which relies on
// clock_ being declared before releases_.
ScorePlayer::ScorePlayer(std::shared_ptr<IMidiOutput> output, std::shared_ptr<IMidiDeviceService> deviceService,
                         std::shared_ptr<IClock> clock)
    : output_(std::move(output)), device_(std::move(deviceService)), clock_(std::move(clock)), releases_(clock_) {
    if (!output_) throw std::invalid_argument("output");
    if (!device_) throw std::invalid_argument("deviceService");
}

// alive_ goes first, so coroutines that resume after an await see the player gone. The token
// interrupt makes PlayPage's clock wait return, and the blocking wait keeps the worker, which
// captures this, from outliving the object.
ScorePlayer::~ScorePlayer() {
    alive_.reset();
    if (runToken_) runToken_->Interrupt();
    if (run_) run_->waitForFinished();
}

void ScorePlayer::SetSpeed(double speed) {
    // The negated comparison also rejects NaN, because every comparison with NaN is false. The new
    // speed takes effect at once in WaitMilliseconds and Position.
    if (!(speed > 0.0)) return;
    speed_ = speed;
    OnPropertyChanged(QStringLiteral("Speed"));
}

void ScorePlayer::SetIsPlaying(bool value) {
    isPlaying_ = value;
    OnPropertyChanged(QStringLiteral("IsPlaying"));
    PlayingChanged.Raise();
}

void ScorePlayer::SetCurrentIndex(int value) {
    // exchange stores the value even when nothing will be announced. Only a real change continues
    // past this line.
    if (currentIndex_.exchange(value) == value) return;
    // During the load's walk, the index moves over every item, and each move would otherwise post
    // an event.
    if (walking_) return;
    std::weak_ptr<bool> alive = alive_;
    // The page loop calls this from its worker, so the event is posted to the GUI thread. The weak
    // flag drops the post if the player has been destroyed before it runs.
    Dispatcher::Post([this, alive] {
        if (alive.lock()) CurrentIndexChanged.Raise();
    });
}

double ScorePlayer::Progress() const {
    const int count = pageItemCount_;
    if (count <= 0) return 0.0;
    // The ratio is computed in float and then widened. For example, 30 of 120 items gives 25.0.
    return static_cast<double>(static_cast<float>(playedItems_) / static_cast<float>(count) * 100.0f);
}

// ---- navigation

const ScoreItem* ScorePlayer::CurrentItem() const {
    // The atomic is read once, so the bounds check and the indexing use the same value while the
    // run thread moves it.
    const int i = currentIndex_;
    if (!score_ || i < 0 || i >= static_cast<int>(score_->Items.size())) return nullptr;
    return &score_->Items[static_cast<std::size_t>(i)];
}

int ScorePlayer::CurrentMeasureIndex() const {
    const ScoreItem* item = CurrentItem();
    return item ? item->MeasureIndex : 0;
}

const ScoreMeasure* ScorePlayer::CurrentMeasure() const {
    const ScoreItem* item = CurrentItem();
    if (!item || item->MeasureIndex < 0 || item->MeasureIndex >= static_cast<int>(score_->Measures.size()))
        return nullptr;
    return &score_->Measures[static_cast<std::size_t>(item->MeasureIndex)];
}

const ScoreItem* ScorePlayer::PreviousItem() const {
    const int i = currentIndex_;
    // An index one past the last item is accepted here and yields the last item, which is where
    // the page loop leaves the index after a score's final item.
    if (!score_ || i <= 0 || i > static_cast<int>(score_->Items.size())) return nullptr;
    return &score_->Items[static_cast<std::size_t>(i - 1)];
}

const ScoreItem* ScorePlayer::NextItem() const {
    const int i = currentIndex_;
    // An index of -1 is accepted here and yields item 0.
    if (!score_ || i < -1 || i >= static_cast<int>(score_->Items.size()) - 1) return nullptr;
    return &score_->Items[static_cast<std::size_t>(i + 1)];
}

const ScoreMeasure* ScorePlayer::NextMeasure() const {
    // With no current item, CurrentMeasureIndex gives 0, so this returns measure 1.
    const int m = CurrentMeasureIndex() + 1;
    if (!score_ || m < 0 || m >= static_cast<int>(score_->Measures.size())) return nullptr;
    return &score_->Measures[static_cast<std::size_t>(m)];
}

bool ScorePlayer::MoveNext() {
    // Returns false on the last item and leaves the index unchanged there. This is how Walk's loop
    // ends.
    if (!score_ || currentIndex_ >= static_cast<int>(score_->Items.size()) - 1) return false;
    SetCurrentIndex(currentIndex_ + 1);
    return true;
}

bool ScorePlayer::IsFirstItemOfMeasure() const {
    const ScoreItem* previous = PreviousItem();
    const ScoreItem* current = CurrentItem();
    // Also true at the first item and when there is no current item.
    return !previous || !current || previous->MeasureIndex != current->MeasureIndex;
}

bool ScorePlayer::IsLastItemOfMeasure() const {
    const ScoreItem* next = NextItem();
    const ScoreItem* current = CurrentItem();
    // Also true at the last item and when there is no current item.
    return !next || !current || next->MeasureIndex != current->MeasureIndex;
}

const ScoreItem* ScorePlayer::FindFirstItemOfMeasure(int measureIndex) const {
    // Uses the map filled by LoadAsync. A measure index that has no items gives null.
    const auto it = measureItems_.find(measureIndex);
    if (!score_ || it == measureItems_.end()) return nullptr;
    return &score_->Items[static_cast<std::size_t>(it->second.first)];
}

MeasureItemCount ScorePlayer::CountItemsOfMeasure(int measureIndex) const {
    const auto it = measureItems_.find(measureIndex);
    return {measureIndex, it == measureItems_.end() ? 0 : it->second.second};
}

std::optional<int> ScorePlayer::FirstEndingNumber(const ScoreMeasure& measure) {
    // Only the first ending of the first repeat mark is considered.
    if (measure.RepeatMarks.empty() || measure.RepeatMarks.front().Endings.empty()) return std::nullopt;
    return measure.RepeatMarks.front().Endings.front();
}

// ---- orders and pages

std::vector<int> ScorePlayer::BuildMeasureOrder() {
    // The walk starts from item 0 and leaves currentIndex_ on the last item.
    SetCurrentIndex(0);
    return Walk(true);
}

// Unlike BuildMeasureOrder, this walk starts wherever currentIndex_ stands.
std::vector<int> ScorePlayer::BuildItemOrder() { return Walk(false); }

// Example: four one-item measures, where measure 1 starts a repeat and measure 2 carries a mark
// with one ending and ends the repeat. Item 0 appends 0, and item 1 appends 1. Item 2 appends 2,
// jumps back with passes 1 and appends 1 again. Item 2 is then skipped because its one ending is
// not above passes, and item 3 appends 3, giving 0,1,2,1,3.
std::vector<int> ScorePlayer::Walk(bool measures) {
    std::vector<int> order;
    if (!score_ || score_->Items.empty()) return order;
    int repeatStart = 0;
    int passes = 0;
    bool repeated = false;
    const auto append = [&] {
        if (!measures) {
            order.push_back(currentIndex_);
        } else if (IsFirstItemOfMeasure()) {
            if (const ScoreMeasure* current = CurrentMeasure()) order.push_back(current->Index);
        }
    };
    for (;;) {
        const ScoreMeasure* measure = CurrentMeasure();
        const ScoreRepeatMark* mark =
            measure && !measure->RepeatMarks.empty() ? &measure->RepeatMarks.front() : nullptr;
        const ScoreItem* item = CurrentItem();
        // A start mark resets the repeat state only at its measure's first item. Returning to it
        // through the jump does not reset it, because that append happens inside the jump and
        // MoveNext follows.
        if (mark && mark->Direction == 0 && IsFirstItemOfMeasure()) {
            passes = 0;
            repeatStart = item->Index;
            repeated = false;
        }
        std::optional<int> endings;
        if (mark) endings = static_cast<int>(mark->Endings.size());
        // After a jump back, a measure whose first mark has no more endings than the end measure
        // had is left out of the second pass.
        const bool skipped = repeated && endings && *endings <= passes;
        if (!skipped) {
            // The item closing the section is taken before jumping back, so
            // that the section's last item (a one-item measure's measure)
            // is played on the first pass too.
            append();
            if (!repeated && measure && measure->EndsRepeat && IsLastItemOfMeasure()) {
                repeated = true;
                if (endings) passes = *endings;
                SetCurrentIndex(repeatStart);
                append();
            }
        }
        if (!MoveNext()) break;
    }
    return order;
}

std::pair<std::size_t, std::size_t> ScorePlayer::PageBounds(int page) const {
    // The product is taken in long long so that a large page times pageSize_ cannot overflow int.
    const long long start = static_cast<long long>(page - 1) * pageSize_;
    std::size_t first = 0;
    if (page >= 2) {
        // The search matches the measure index value, not a position. With pageSize_ 100, page 2
        // begins at the first entry holding measure 100. When no entry holds that measure, the
        // page starts at position 0.
        for (std::size_t i = 0; i < playOrder_.size(); ++i)
            if (playOrder_[i] == start) {
                first = i;
                break;
            }
    }
    std::size_t end = first;
    while (end < playOrder_.size() && playOrder_[end] <= start + pageSize_) ++end;
    return {first, end};
}

std::vector<int> ScorePlayer::GetPage(int page) const {
    const auto [first, end] = PageBounds(page);
    return {playOrder_.begin() + static_cast<std::ptrdiff_t>(first),
            playOrder_.begin() + static_cast<std::ptrdiff_t>(end)};
}

int ScorePlayer::ItemAtPageOffset(int page, int offset) const {
    if (!score_ || score_->Items.empty()) return 0;
    // A negative offset counts as 0.
    offset = std::max(0, offset);
    int seen = 0;
    int last = -1;
    // A measure that appears twice in the page counts its items twice. For example, pages [3,4,3]
    // with two items each map offset 4 to measure 3's first item. An empty page returns 0.
    for (int m : GetPage(page)) {
        const ScoreItem* first = FindFirstItemOfMeasure(m);
        if (!first) continue;
        for (auto i = static_cast<std::size_t>(first->Index);
             i < score_->Items.size() && score_->Items[i].MeasureIndex == m; ++i) {
            if (seen++ == offset) return score_->Items[i].Index;
            last = score_->Items[i].Index;
        }
    }
    return std::max(last, 0);
}

// ---- timing

double ScorePlayer::ItemStart(const ScoreItem& item) {
    // An item with no notes starts at 0.
    return item.Notes.empty() ? 0.0 : item.Notes.front().Offset.Value;
}

double ScorePlayer::ItemLength(const ScoreItem& item) const {
    // For example, an item at offset 0.25 followed in its measure by one at 0.5 lasts 0.25,
    // whatever its note durations are. A measure's last item uses its first note's duration
    // instead.
    double length = item.Notes.empty() ? 0.0 : item.Notes.front().Duration.Value;
    const auto next = static_cast<std::size_t>(item.Index) + 1;
    if (score_ && item.Index >= 0 && next < score_->Items.size()) {
        const ScoreItem& following = score_->Items[next];
        if (following.MeasureIndex == item.MeasureIndex && !following.Notes.empty())
            length = following.Notes.front().Offset.Value - ItemStart(item);
    }
    return length;
}

namespace {
// Song time of a length in whole notes at a tempo in quarter notes a minute.
double SongMilliseconds(double wholeNotes, int tempo) {
    // A quarter note is 0.25 of a whole note. At tempo 120, a half note gives 60000 / 120 * 2 =
    // 1000 ms. A tempo of 0 gives infinity and a negative tempo gives a negative value, and both
    // are turned into 0.
    const double ms = 60000.0 / tempo * (wholeNotes / 0.25);
    return std::isfinite(ms) && ms > 0 ? ms : 0.0;
}
} // namespace

void ScorePlayer::BuildTimeline() {
    // The timeline has one entry per play-order position plus the end, so PlayPage can index it by
    // play-order position.
    timeline_.clear();
    timeline_.reserve(playOrder_.size() + 1);
    double t = 0;
    int tempo = DefaultTempo;
    for (int m : playOrder_) {
        // The entry is pushed before the skip, so an itemless measure still takes its place and
        // keeps the positions aligned.
        timeline_.push_back(t);
        const ScoreItem* first = FindFirstItemOfMeasure(m);
        if (!first) continue;
        const ScoreMeasure* measure =
            m >= 0 && m < static_cast<int>(score_->Measures.size()) ? &score_->Measures[static_cast<std::size_t>(m)]
                                                                     : nullptr;
        for (auto i = static_cast<std::size_t>(first->Index);
             i < score_->Items.size() && score_->Items[i].MeasureIndex == m; ++i) {
            const ScoreItem& item = score_->Items[i];
            if (measure)
                if (auto mark = TempoAt(*measure, ItemStart(item))) tempo = *mark;
            t += SongMilliseconds(ItemLength(item), tempo);
        }
    }
    timeline_.push_back(t);
}

void ScorePlayer::SetSounding(double songMs, IClock::TimePoint start, double lengthMs) {
    // The length is cleared before the other stores and set last. This narrows the window in which
    // Position could combine a new start with an old length.
    itemLengthMs_ = 0;
    positionMs_ = songMs;
    itemStart_ = start.time_since_epoch().count();
    itemLengthMs_ = lengthMs;
}

std::chrono::milliseconds ScorePlayer::Position() const {
    const double length = itemLengthMs_;
    double ms = positionMs_;
    if (length > 0) {
        const IClock::TimePoint start{IClock::Duration(itemStart_.load())};
        // For example, an item that starts at 4000 ms of song time with a length of 500, at speed
        // 2 and 100 ms after its start on the clock, gives 4200. The clamp keeps the added time
        // within 0 and the item's length, including when the start is still ahead of the clock.
        const double into = std::chrono::duration<double, std::milli>(clock_->Now() - start).count() * speed_;
        ms += std::clamp(into, 0.0, length);
    }
    return std::chrono::milliseconds(static_cast<std::int64_t>(ms));
}

std::chrono::milliseconds ScorePlayer::Duration() const {
    // The value is 0 before a score is loaded.
    return std::chrono::milliseconds(timeline_.empty() ? 0 : static_cast<std::int64_t>(timeline_.back()));
}

int ScorePlayer::WaitMilliseconds(double wholeNotes) const {
    const auto clamp = [](double v) -> int {
        if (std::isnan(v)) return 0;
        if (v >= static_cast<double>(INT_MAX)) return INT_MAX;
        if (v <= static_cast<double>(INT_MIN)) return INT_MIN;
        return static_cast<int>(v);
    };
    // A tempo that is not above 0 falls back to DefaultTempo.
    const int tempo = tempo_ > 0 ? tempo_.load() : DefaultTempo;
    // Both stages truncate. At tempo 90, a quarter note gives 666.67, which becomes 666, and at
    // speed 1.5 that becomes 444.
    const int w = clamp(60.0 / tempo * 1000.0 * (wholeNotes / 0.25));
    return clamp(w * (1.0 / speed_));
}

std::optional<int> ScorePlayer::TempoAt(const ScoreMeasure& measure, double start) {
    if (!measure.TempoMarks) return std::nullopt;
    const ScoreTempoMark* chosen = nullptr;
    for (const ScoreTempoMark& mark : *measure.TempoMarks)
        if (mark.Offset.Value <= start && (!chosen || mark.Offset.Value >= chosen->Offset.Value)) chosen = &mark;
    if (!chosen || !chosen->Metronome || chosen->Metronome->PerMinute <= 0) return std::nullopt;
    return chosen->Metronome->PerMinute;
}

std::optional<double> ScorePlayer::NoteLength(const ScoreNote& note) {
    double length = note.Duration.Value;
    // Only the first two notes of a tie are summed. For example, a half note tied to a quarter
    // lasts 0.75.
    if (note.Tie && note.Tie->Notes.size() > 1) {
        // A tied note that does not start its tie gives nullopt, so callers neither sound it nor
        // let it shorten the hold.
        if (!note.Tie->IsStart) return std::nullopt;
        length += note.Tie->Notes[1].Duration.Value;
    }
    return length;
}

// ---- sound

void ScorePlayer::Strike(int key, int staff) {
    if (!IsKey(key)) return;
    // Subscribers hear of the note before the output and the device receive it. Both sends use
    // velocity 64, and the output uses channel 0.
    NoteStarted.Raise(ScoreNoteEventArgs{key, staff, Velocity});
    const auto note = static_cast<std::uint8_t>(key + FirstMidiNote);
    output_->NoteOn(note, Velocity, 0);
    device_->NoteOn(note, Velocity);
}

void ScorePlayer::Release(int key) {
    if (!IsKey(key)) return;
    NoteEnded.Raise(ScoreKeyEventArgs{key});
    const auto note = static_cast<std::uint8_t>(key + FirstMidiNote);
    output_->NoteOff(note, 0);
    device_->NoteOff(note);
}

void ScorePlayer::PlayNote(const ScoreNote& note) {
    if (note.IsRest.value_or(false)) return;
    const auto length = NoteLength(note);
    if (!length) return;
    const int w = WaitMilliseconds(*length);
    if (w <= 0 || !note.Pitch.Number) return;
    // For example, a pitch number of 48 gives key 39, which Strike sends as MIDI note 60.
    const int key = *note.Pitch.Number - 9;
    if (!IsKey(key)) return;
    Strike(key, note.Staff.value_or(0));
    // A note whose wait is 20 ms or less is released as soon as the queue runs it.
    const int hold = std::max(0, w - ReleaseLeadMs);
    releases_.Schedule(clock_->Now() + std::chrono::milliseconds(hold), [this, key] { Release(key); });
}

// The hold is the shortest wait among the item's notes, capped at 5000 ms. Rests count toward the
// hold because their length is read before the rest check. An item with no notes waits the full
// 5000 ms.
Task<> ScorePlayer::PlayItemAsync(const ScoreItem& item, bool release) {
    int hold = HoldLimitMs;
    std::vector<int> struck;
    for (const ScoreNote& note : item.Notes) {
        const auto length = NoteLength(note);
        if (!length) continue;
        hold = std::min(hold, WaitMilliseconds(*length));
        if (note.IsRest.value_or(false) || !note.Pitch.Number) continue;
        const int key = *note.Pitch.Number - 9;
        if (!IsKey(key)) continue;
        struck.push_back(key);
        Strike(key, note.Staff.value_or(0));
    }
    auto clock = clock_;
    hold = std::max(0, hold);
    auto wait = [clock, hold] {
        WaitToken token;
        // The token is local and nothing interrupts it, so the wait always runs its full hold.
        clock->WaitFor(std::chrono::milliseconds(hold), token);
    };
    std::weak_ptr<bool> alive = alive_;
    co_await RunOnWorker(std::move(wait));
    if (!alive.lock()) co_return;
    // With release false, the struck keys stay down.
    if (release)
        for (int key : struck) Release(key);
}

Task<> ScorePlayer::PlayCurrentAsync(bool release) {
    const ScoreItem* item = CurrentItem();
    if (!item) co_return;
    // The copy lives in this coroutine's frame, so the reference PlayItemAsync holds stays valid
    // across its await even if LoadAsync replaces score_.
    const ScoreItem copy = *item;
    co_await PlayItemAsync(copy, release);
}

// ---- runs

Task<> ScorePlayer::LoadAsync(std::shared_ptr<const ScoreDocument> score) {
    // The check comes before the running page is ended, so a null score leaves everything as it
    // was.
    if (!score) throw std::invalid_argument("score");
    std::weak_ptr<bool> alive = alive_;
    co_await EndRunAsync();
    if (!alive.lock()) co_return;
    score_ = std::move(score);
    measureItems_.clear();
    for (int i = 0; i < static_cast<int>(score_->Items.size()); ++i) {
        // The first item of a measure is its first in the list; later ones count.
        auto [entry, first] = measureItems_.try_emplace(score_->Items[static_cast<std::size_t>(i)].MeasureIndex, i, 0);
        ++entry->second.second;
    }
    playedItems_ = 0;
    playedMeasures_ = 0;
    resumeMeasure_ = 0;
    resumePage_ = 0;
    // With walking_ set, no CurrentIndexChanged is posted for the walk. currentIndex_ is left on
    // the last item the walk reached.
    walking_ = true;
    playOrder_ = BuildMeasureOrder();
    walking_ = false;
    BuildTimeline();
    // Position reads 0 until a page sounds.
    SetSounding(0, clock_->Now(), 0);
}

void ScorePlayer::PlayPage(int page, WaitToken& token) {
    if (token.IsInterrupted()) return;
    // firstPosition indexes the timeline, which is aligned with the play order.
    const std::size_t firstPosition = PageBounds(page).first;
    const std::vector<int> measures = GetPage(page);
    int count = 0;
    for (int m : measures) count += CountItemsOfMeasure(m).Count;
    pageItemCount_ = count;
    playedItems_ = 0;
    // A resumed page skips the measures already played. For example, pages [10,11,12] interrupted
    // during 11 resume at 11's first item, because an unfinished measure is not counted.
    const int skip = resumePage_ == page ? resumeMeasure_.load() : 0;
    runMeasuresDone_ = 0;
    auto deadline = clock_->Now();
    std::size_t position = firstPosition;
    for (int m : measures) {
        if (token.IsInterrupted()) return;
        // Each measure, skipped ones included, advances the position, so songMs stays on the right
        // timeline entry.
        double songMs = position < timeline_.size() ? timeline_[position] : 0.0;
        ++position;
        if (runMeasuresDone_ < skip) {
            ++runMeasuresDone_;
            continue;
        }
        const ScoreItem* first = FindFirstItemOfMeasure(m);
        if (!first) {
            ++runMeasuresDone_;
            continue;
        }
        SetCurrentIndex(first->Index);
        const ScoreMeasure* measure = CurrentMeasure();
        // The loop ends when the next item belongs to another measure or lies past the score's
        // end.
        for (const ScoreItem* item = CurrentItem(); item && item->MeasureIndex == m; item = CurrentItem()) {
            if (token.IsInterrupted()) return;
            if (measure)
                if (auto tempo = TempoAt(*measure, ItemStart(*item))) tempo_ = *tempo;
            const double length = ItemLength(*item);
            // w is wall time at the current speed, and itemMs is song time without the speed.
            const int w = std::max(0, WaitMilliseconds(length));
            for (const ScoreNote& note : item->Notes) PlayNote(note);
            const double itemMs = SongMilliseconds(length, tempo_ > 0 ? tempo_.load() : DefaultTempo);
            SetSounding(songMs, deadline, itemMs);
            songMs += itemMs;
            // Deadlines add up from the run's start rather than from each wake-up, so late
            // wake-ups do not add drift.
            deadline += std::chrono::milliseconds(w);
            // A false result ends the run. Position is frozen at the interrupted item's song
            // start.
            if (!clock_->WaitUntil(deadline, token)) {
                SetSounding(songMs - itemMs, deadline, 0);
                return;
            }
            SetCurrentIndex(currentIndex_ + 1);
            ++playedItems_;
        }
        ++playedMeasures_;
        ++runMeasuresDone_;
    }
    // After the page's last measure, the position moves to the next measure's entry, or to the
    // full duration at the end.
    SetSounding(position < timeline_.size() ? timeline_[position] : Duration().count(), deadline, 0);
}

Task<> ScorePlayer::EndRunAsync() {
    if (runToken_) runToken_->Interrupt();
    if (run_) {
        // A copy of the future is awaited, so a PlayAsync that replaces run_ meanwhile does not
        // change what this waits for.
        QFuture<void> run = *run_;
        co_await run;
    }
}
// Callers check alive_ after awaiting it: the player may have gone meanwhile.

Task<> ScorePlayer::PlayAsync(int page) {
    // This run's token is in place before the previous run is waited for, so
    // a later call cancels this one even while it waits.
    auto token = std::make_shared<WaitToken>();
    // The new token is stored before the old one is interrupted.
    auto previous = std::exchange(runToken_, token);
    if (previous) previous->Interrupt();
    if (run_) {
        QFuture<void> run = *run_;
        std::weak_ptr<bool> alive = alive_;
        co_await run;
        if (!alive.lock()) co_return;
    }
    // A later PlayAsync, PauseAsync or StopAsync during the wait has interrupted this token.
    if (token->IsInterrupted()) co_return;
    SetIsPlaying(true);
    // Every page starts with the controllers reset and the sustain off.
    output_->ResetAllControllers();
    output_->SustainOn(false);
    QFuture<void> run = QtConcurrent::run([this, page, token] {
        try {
            PlayPage(page, *token);
        } catch (const std::exception& e) {
            qCWarning(lcPlayer) << "The score page run failed:" << e.what();
        }
        // Set before the run counts as ended, so a pause that waited for it
        // sees it: the measures of this page already played, or none when
        // the page ran to its end.
        resumePage_ = page;
        resumeMeasure_ = token->IsInterrupted() ? runMeasuresDone_.load() : 0;
    });
    // Stored so that EndRunAsync and the destructor can wait for this run.
    run_ = run;
    std::weak_ptr<bool> alive = alive_;
    co_await run;
    if (!alive.lock()) co_return;
    // If a newer run has taken the token, it owns IsPlaying and has already set it.
    if (runToken_ == token) SetIsPlaying(false);
}

// The ended run's resume state is kept, so PlayAsync of the same page continues with its first
// unplayed measure.
Task<> ScorePlayer::PauseAsync() {
    std::weak_ptr<bool> alive = alive_;
    co_await EndRunAsync();
    if (!alive.lock()) co_return;
    SetIsPlaying(false);
}

// Unlike a pause, a stop clears the resume state, so the next run starts its page at the first
// measure and Position reads 0.
Task<> ScorePlayer::StopAsync() {
    std::weak_ptr<bool> alive = alive_;
    co_await EndRunAsync();
    if (!alive.lock()) co_return;
    SetIsPlaying(false);
    SetCurrentIndex(0);
    resumeMeasure_ = 0;
    resumePage_ = 0;
    SetSounding(0, clock_->Now(), 0);
}

} // namespace Clavern
