// The practice check: the time from the note-on that completes the expected
// chord (as the MIDI thread hands it over) to the request that moves the
// score cursor, with an evaluator that answers at once. Reference in the same
// run: one post to the GUI thread and back, the hand-over alone.

#include "music/RecordingOutput.h"
#include "practice/FakeEvaluator.h"
#include "support/RecordingPianoScene.h"

#include "practice/PracticeKeyboard.h"
#include "utilities/Dispatcher.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>

#include <chrono>

using namespace Clavern;
using namespace Clavern::Testing;

namespace {

void BM_CompletingNoteToCursorMove(benchmark::State& state) {
    auto evaluator = std::make_shared<FakeEvaluator>();
    evaluator->answer = [](const QString&) { return QVariant(QStringLiteral("n")); };
    auto bridge = std::make_shared<ScoreScriptBridge>();
    bridge->SetScriptEvaluator(evaluator);
    PracticeKeyboard keyboard(std::make_shared<RecordingPianoScene>(),
                              std::make_shared<ClavernTest::RecordingOutput>(), nullptr, bridge);
    bool moved = false;
    auto sub = keyboard.CursorMoveRequested.Subscribe([&] { moved = true; });
    for (auto _ : state) {
        state.PauseTiming();
        keyboard.SetExpectedKeys(std::vector<int>{39, 43});
        keyboard.OnMidiMessage(MidiEvent(0x90, 64, 80));
        while (keyboard.IsChecking() || keyboard.PressedKeys().empty()) QCoreApplication::processEvents();
        moved = false;
        state.ResumeTiming();
        keyboard.OnMidiMessage(MidiEvent(0x90, 60, 80));
        while (!moved) QCoreApplication::processEvents();
        state.PauseTiming();
        keyboard.OnMidiMessage(MidiEvent(0x80, 60, 0));
        keyboard.OnMidiMessage(MidiEvent(0x80, 64, 0));
        while (keyboard.IsChecking() || !keyboard.PressedKeys().empty()) QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_CompletingNoteToCursorMove)->Unit(benchmark::kMicrosecond);

void BM_PostToGuiThread(benchmark::State& state) {
    for (auto _ : state) {
        bool done = false;
        Dispatcher::Post([&] { done = true; });
        while (!done) QCoreApplication::processEvents();
    }
}
BENCHMARK(BM_PostToGuiThread)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
