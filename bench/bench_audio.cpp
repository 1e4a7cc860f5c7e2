// The audio engine's figures: how much faster than real time a dense piano
// passage renders with reverb, and how long a NoteOn takes to be heard.

#include "desktop/AudioEngine.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

using Clavern::Desktop::AudioEngine;
using Clavern::Desktop::AudioEngineOptions;

namespace {

constexpr int Rate = AudioEngine::SampleRate;

// A 16-note chord struck every 100 ms for 60 s, reverb on, rendered in the
// blocks a driver would ask for. Real-time factor = audio time / CPU time.
void BM_DensePassage(benchmark::State& state) {
    const int level = static_cast<int>(state.range(0));
    constexpr double seconds = 60;
    constexpr int strikeFrames = Rate / 10;
    constexpr int block = AudioEngine::PeriodSize;
    std::vector<float> buffer(2 * block);
    const int chords[2][16] = {{36, 43, 48, 52, 55, 60, 64, 67, 72, 76, 79, 84, 88, 91, 96, 100},
                               {38, 45, 50, 53, 57, 62, 65, 69, 74, 77, 81, 86, 89, 93, 98, 101}};
    float peak = 0;
    for (auto _ : state) {
        AudioEngine engine({AudioEngineOptions::Output::Offline, {}});
        engine.SetReverbLevel(level);
        engine.ApplyReverb();
        const int strikes = static_cast<int>(seconds * 10);
        for (int s = 0; s < strikes; ++s) {
            const int* chord = chords[s % 2];
            for (int i = 0; i < 16; ++i) engine.NoteOn(chord[i], 70 + (s * 7 + i * 3) % 50, 0);
            for (int done = 0; done < strikeFrames; done += block) {
                const int n = std::min(block, strikeFrames - done);
                engine.Render(buffer.data(), n);
                for (int i = 0; i < 2 * n; ++i) peak = std::max(peak, std::abs(buffer[i]));
            }
            for (int i = 0; i < 16; ++i) engine.NoteOff(chord[i], 0);
        }
    }
    state.counters["audio_s"] = seconds;
    state.counters["realtime_factor"] =
        benchmark::Counter(seconds, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["peak"] = peak;
}
BENCHMARK(BM_DensePassage)->Arg(0)->Arg(1)->Arg(3)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// Call-to-sound: the synthesizer's own onset (a NoteOn rendered offline until
// the first sample above -60 dBFS), plus the buffering of the driver settings
// the application uses (period size x periods plus the synthesizer's block).
void BM_CallToSound(benchmark::State& state) {
    constexpr float audible = 0.001f; // -60 dBFS
    constexpr int block = 64;
    std::vector<float> buffer(2 * block);
    double onsetMs = 0;
    double configuredMs = 0;
    for (auto _ : state) {
        AudioEngine engine({AudioEngineOptions::Output::Offline, {}});
        configuredMs = engine.ConfiguredLatencyMs();
        engine.NoteOn(60, 100, 0);
        int frames = 0;
        bool heard = false;
        while (!heard && frames < Rate) {
            engine.Render(buffer.data(), block);
            for (int i = 0; i < block && !heard; ++i) {
                if (std::abs(buffer[2 * i]) > audible || std::abs(buffer[2 * i + 1]) > audible) {
                    heard = true;
                    frames += i;
                }
            }
            if (!heard) frames += block;
        }
        onsetMs = 1000.0 * frames / Rate;
    }
    state.counters["buffers_ms"] = configuredMs;
    state.counters["onset_ms"] = onsetMs;
    state.counters["call_to_sound_ms"] = configuredMs + onsetMs;
}
BENCHMARK(BM_CallToSound)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
