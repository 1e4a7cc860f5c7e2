// The score player's timing with the real clock: how late each chord of a
// dense score is struck against its planned time, over 60 s at 100 % speed.
// Reference in the same run: a bare loop of the same clock waits, striking
// nothing, which shows what the clock and the machine alone add.

#include "support/QuietDeviceService.h"
#include "support/SilentOutput.h"
#include "practice/ScorePlayer.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <vector>

using namespace Clavern;
using namespace std::chrono;

namespace {

// Records the time of each note-on; the other calls do nothing.
class StampingOutput : public Clavern::Testing::SilentOutput {
public:
    std::vector<IClock::TimePoint> onTimes;
    std::mutex mutex;
    void NoteOn(std::uint8_t, std::uint8_t, std::uint8_t) override {
        const auto now = SystemClock::Shared()->Now();
        std::lock_guard lock(mutex);
        onTimes.push_back(now);
    }
};

constexpr int ChordNotes = 4;
constexpr double ItemLength = 1.0 / 32; // thirty-seconds: 83 ms at 90 bpm

// Measures of eight four-note chords of thirty-seconds, enough for the time.
std::shared_ptr<const ScoreDocument> DenseScore(int seconds) {
    auto doc = std::make_shared<ScoreDocument>();
    const int items = seconds * 1000 / 83 + 1;
    const int measures = (items + 7) / 8;
    for (int m = 0; m < measures; ++m) {
        ScoreMeasure measure;
        measure.Index = m;
        measure.Number = m + 1;
        doc->Measures.push_back(measure);
        for (int i = 0; i < 8; ++i) {
            ScoreItem item;
            item.MeasureIndex = m;
            item.Index = static_cast<int>(doc->Items.size());
            for (int n = 0; n < ChordNotes; ++n) {
                ScoreNote note;
                note.Pitch.Number = 40 + (i * 3 + n * 4) % 40;
                note.Duration.Value = ItemLength;
                note.Offset.Value = i * ItemLength;
                item.Notes.push_back(note);
            }
            doc->Items.push_back(item);
        }
    }
    return doc;
}

void Report(benchmark::State& state, std::vector<double> lateMs) {
    std::sort(lateMs.begin(), lateMs.end());
    const auto at = [&](double q) {
        return lateMs.empty() ? 0.0 : lateMs[std::min(lateMs.size() - 1, static_cast<std::size_t>(q * lateMs.size()))];
    };
    state.counters["chords"] = static_cast<double>(lateMs.size());
    state.counters["late_median_ms"] = at(0.5);
    state.counters["late_p99_ms"] = at(0.99);
    state.counters["late_max_ms"] = lateMs.empty() ? 0.0 : lateMs.back();
}

void BM_ScorePlayerLateness(benchmark::State& state) {
    const int seconds = static_cast<int>(state.range(0));
    auto score = DenseScore(seconds);
    std::vector<double> late;
    for (auto _ : state) {
        auto output = std::make_shared<StampingOutput>();
        ScorePlayer player(output, std::make_shared<Testing::QuietDeviceService>());
        player.SetPageSize(1 << 20);
        // Loads synchronously: nothing is running yet.
        WaitFor(player.LoadAsync(score));
        const int wait = player.WaitMilliseconds(ItemLength);
        WaitToken token;
        const auto start = SystemClock::Shared()->Now();
        player.PlayPage(1, token);
        std::lock_guard lock(output->mutex);
        for (std::size_t i = 0; i < output->onTimes.size(); i += ChordNotes) {
            const auto planned = start + milliseconds(wait * static_cast<int>(i / ChordNotes));
            late.push_back(duration<double, std::milli>(output->onTimes[i] - planned).count());
        }
    }
    Report(state, std::move(late));
}
BENCHMARK(BM_ScorePlayerLateness)->Arg(60)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

void BM_BareClockLateness(benchmark::State& state) {
    const int seconds = static_cast<int>(state.range(0));
    std::vector<double> late;
    for (auto _ : state) {
        auto clock = SystemClock::Shared();
        WaitToken token;
        const auto start = clock->Now();
        auto deadline = start;
        for (int i = 0; i < seconds * 1000 / 83 + 1; ++i) {
            late.push_back(duration<double, std::milli>(clock->Now() - deadline).count());
            deadline += milliseconds(83);
            clock->WaitUntil(deadline, token);
        }
    }
    Report(state, std::move(late));
}
BENCHMARK(BM_BareClockLateness)->Arg(60)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
