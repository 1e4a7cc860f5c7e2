// The score page in QtWebEngine without a window, as the score view drives
// it: the time from the end-of-text script to the page's score-shown signal
// for a 150-measure two-staff piano score (beside a one-measure score in the
// same run), one cursor step with its notes read (beside a script round trip
// that does nothing), and the page's memory. The first benchmark is the
// first score the fresh process shows.
//
// Run: build/release/bench/bench_score_page --benchmark_repetitions=3

#include "scorepage/GeneratedScore.h"
#include "scorepage/PageHarness.h"

#include "practice/CursorNotes.h"

#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <benchmark/benchmark.h>

#include <memory>

namespace {

using namespace Clavern;
using namespace Clavern::Testing;

std::unique_ptr<PageHarness> harness;

// Everything but the end of the text; then the end, timed to score-shown.
double ShowSeconds(const QString& score) {
    WaitFor(harness->bridge.BeginScoreTextScript());
    for (const QString& chunk : ScoreFiles::SplitIntoChunks(score)) WaitFor(harness->bridge.AppendScoreTextScript(chunk));
    QElapsedTimer timer;
    timer.start();
    WaitFor(harness->bridge.EndScoreTextScript());
    if (harness->WaitForScore(60000) != ScoreSignal::ScoreShown) throw std::runtime_error("the score was not shown");
    return double(timer.nsecsElapsed()) / 1e9;
}

double RendererMegabytes() {
    QFile status(QStringLiteral("/proc/%1/status").arg(harness->page.renderProcessPid()));
    if (!status.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    return 0;
}

double ScriptHeapMegabytes() {
    const ScriptResult r = WaitFor(harness->page.Evaluator()->EvaluateAsync(
        QStringLiteral("'v' + (performance.memory ? performance.memory.usedJSHeapSize : 0)")));
    return r.text.toDouble() / (1024.0 * 1024.0);
}

void ScoreShown(benchmark::State& state) {
    const QString score = PianoScore(int(state.range(0)));
    for (auto _ : state) state.SetIterationTime(ShowSeconds(score));
    state.counters["renderer_MB"] = RendererMegabytes();
    state.counters["script_heap_MB"] = ScriptHeapMegabytes();
}

void BM_FirstScoreShown(benchmark::State& state) { ScoreShown(state); }
BENCHMARK(BM_FirstScoreShown)->Arg(150)->Iterations(1)->Repetitions(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_ScoreShown(benchmark::State& state) { ScoreShown(state); }
BENCHMARK(BM_ScoreShown)->Arg(150)->Arg(1)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

// One step of the practice check: the cursor moves on and its notes are
// read; at the end of the score it starts again.
void BM_CursorStep(benchmark::State& state) {
    ShowSeconds(PianoScore(150));
    std::size_t keys = 0;
    for (auto _ : state) {
        QString notes = WaitFor(harness->bridge.CursorNextScript());
        if (notes.isNull()) {
            WaitFor(harness->bridge.ResetCursorScript());
            notes = WaitFor(harness->bridge.GetCursorNotesScript());
        }
        keys += CursorNotes::ReadCursorKeys(notes).size();
    }
    benchmark::DoNotOptimize(keys);
}
BENCHMARK(BM_CursorStep)->Unit(benchmark::kMillisecond);

// A script that does nothing: the price of the trip through QtWebEngine.
void BM_ScriptRoundTrip(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(WaitFor(harness->bridge.MeasureCountScript()));
}
BENCHMARK(BM_ScriptRoundTrip)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    // Chromium's sandbox does not start as root; nothing is drawn on screen.
    if (qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX")) qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("QTWEBENGINE_CHROMIUM_FLAGS")) qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu --enable-precise-memory-info");
    benchmark::Initialize(&argc, argv);
    QGuiApplication app(argc, argv);
    harness = std::make_unique<PageHarness>();
    if (!harness->WaitUntilReady()) return 1;
    benchmark::AddCustomContext("page_ready_renderer_MB", std::to_string(RendererMegabytes()));
    benchmark::RunSpecifiedBenchmarks();
    harness.reset();
    benchmark::Shutdown();
    return 0;
}
