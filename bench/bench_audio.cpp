// The audio engine's figures: how much faster than real time a dense piano
// passage renders with reverb (per second of CPU time, the sound bank loaded
// once outside the timed part), the worst time one 64-frame block of it
// takes, and how long a NoteOn takes to be heard.
//
// `bench_audio --write-passage=<file.mid>` writes the passage as a Standard
// MIDI File, so FluidSynth's own command-line renderer can play the same
// notes (bench/audio_vs_fluidsynth.sh).

#include "desktop/AudioEngine.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

using Clavern::Desktop::AudioEngine;
using Clavern::Desktop::AudioEngineOptions;

namespace {

constexpr int Rate = AudioEngine::SampleRate;

// A 16-note chord struck every 100 ms for 60 s, each chord released when the
// next is struck: with the release tails this is as dense as piano playing
// gets (about 260 voices at once).
constexpr double PassageSeconds = 60;
constexpr int Strikes = int(PassageSeconds * 10);
constexpr int Chords[2][16] = {{36, 43, 48, 52, 55, 60, 64, 67, 72, 76, 79, 84, 88, 91, 96, 100},
                               {38, 45, 50, 53, 57, 62, 65, 69, 74, 77, 81, 86, 89, 93, 98, 101}};
int Velocity(int strike, int i) { return 70 + (strike * 7 + i * 3) % 50; }

double ThreadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// Renders the passage in blocks of the given size; calls each(seconds of
// wall time, seconds of CPU time) after every block.
template <typename Each>
void RenderPassage(AudioEngine& engine, int block, float& peak, int& peakVoices, Each each) {
    std::vector<float> buffer(2 * std::size_t(block));
    constexpr int strikeFrames = Rate / 10;
    for (int s = 0; s < Strikes; ++s) {
        const int* chord = Chords[s % 2];
        if (s > 0)
            for (int i = 0; i < 16; ++i) engine.NoteOff(Chords[(s - 1) % 2][i], 0);
        for (int i = 0; i < 16; ++i) engine.NoteOn(chord[i], Velocity(s, i), 0);
        for (int done = 0; done < strikeFrames; done += block) {
            const int n = std::min(block, strikeFrames - done);
            const auto start = std::chrono::steady_clock::now();
            const double cpuStart = ThreadCpuSeconds();
            engine.Render(buffer.data(), n);
            const double cpu = ThreadCpuSeconds() - cpuStart;
            each(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), cpu);
            for (int i = 0; i < 2 * n; ++i) peak = std::max(peak, std::abs(buffer[std::size_t(i)]));
            peakVoices = std::max(peakVoices, engine.ActiveVoices());
        }
    }
    for (int i = 0; i < 16; ++i) engine.NoteOff(Chords[(Strikes - 1) % 2][i], 0);
}

// Lets the reverb and the release tails die away between iterations.
void Settle(AudioEngine& engine) {
    engine.AllSoundOff();
    std::vector<float> buffer(2 * 1024);
    for (int i = 0; i < 3 * Rate / 1024; ++i) engine.Render(buffer.data(), 1024);
}

// Real-time factor = seconds of audio per second of CPU time, rendered in the
// blocks a driver of the configured period asks for.
void BM_DensePassage(benchmark::State& state) {
    AudioEngine engine({AudioEngineOptions::Output::Offline, {}});
    engine.SetReverbLevel(int(state.range(0)));
    engine.ApplyReverb();
    float peak = 0;
    int peakVoices = 0;
    double cpu = 0;
    for (auto _ : state) {
        const double start = ThreadCpuSeconds();
        RenderPassage(engine, AudioEngine::PeriodSize, peak, peakVoices, [](double, double) {});
        cpu += ThreadCpuSeconds() - start;
        state.PauseTiming();
        Settle(engine);
        state.ResumeTiming();
    }
    state.counters["realtime_factor_cpu"] = PassageSeconds * double(state.iterations()) / cpu;
    state.counters["peak"] = peak;
    state.counters["peak_voices"] = peakVoices;
}
BENCHMARK(BM_DensePassage)->Arg(0)->Arg(1)->Arg(3)->Unit(benchmark::kMillisecond)->Iterations(3);

// The worst time of one 64-frame block (the synthesizer's own block) through
// the passage with the longest reverb. The passage plays several times and
// each block keeps its shortest wall time of the runs, which leaves out what
// other programs on a shared machine cost it (a virtual machine counts time
// taken by the host as CPU time too); the worst of those is the engine's own
// worst block. The raw worst wall time of any run is reported beside it. A
// driver period of 64 frames is safe when the worst stays well under the
// period (1.45 ms).
void BM_WorstBlock(benchmark::State& state) {
    AudioEngine engine({AudioEngineOptions::Output::Offline, {}});
    engine.SetReverbLevel(0);
    engine.ApplyReverb();
    float peak = 0;
    int peakVoices = 0;
    std::vector<double> best; // per block, the shortest wall time of the runs
    std::vector<double> all;  // every block of every run
    for (auto _ : state) {
        std::size_t i = 0;
        RenderPassage(engine, 64, peak, peakVoices, [&](double wall, double) {
            if (i == best.size()) best.push_back(wall);
            best[i] = std::min(best[i], wall);
            ++i;
            all.push_back(wall);
        });
        state.PauseTiming();
        Settle(engine);
        state.ResumeTiming();
    }
    std::sort(best.begin(), best.end());
    std::sort(all.begin(), all.end());
    auto at = [](const std::vector<double>& v, double q) {
        return 1000 * v[std::min(v.size() - 1, std::size_t(q * double(v.size())))];
    };
    state.counters["worst_ms"] = 1000 * best.back();
    state.counters["p99.9_ms"] = at(best, 0.999);
    state.counters["median_ms"] = at(best, 0.5);
    state.counters["raw_worst_ms"] = 1000 * all.back();
    state.counters["raw_p99.9_ms"] = at(all, 0.999);
    state.counters["blocks"] = double(best.size());
    state.counters["peak_voices"] = peakVoices;
}
BENCHMARK(BM_WorstBlock)->Unit(benchmark::kMillisecond)->Iterations(5);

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

void PutVarLen(std::vector<unsigned char>& out, unsigned v) {
    unsigned char buf[4];
    int n = 0;
    buf[n++] = v & 0x7F;
    while ((v >>= 7) != 0) buf[n++] = static_cast<unsigned char>(0x80 | (v & 0x7F));
    while (n > 0) out.push_back(buf[--n]);
}

// The passage as a format-0 file: 1000 ticks per quarter note at 60 bpm, so a
// tick is a millisecond.
bool WritePassage(const char* path) {
    std::vector<unsigned char> body = {0x00, 0xFF, 0x51, 0x03, 0x0F, 0x42, 0x40};
    unsigned delta = 0;
    for (int s = 0; s < Strikes; ++s) {
        if (s > 0)
            for (int i = 0; i < 16; ++i) {
                PutVarLen(body, delta);
                delta = 0;
                body.insert(body.end(), {0x80, static_cast<unsigned char>(Chords[(s - 1) % 2][i]), 0});
            }
        for (int i = 0; i < 16; ++i) {
            PutVarLen(body, delta);
            delta = 0;
            body.insert(body.end(), {0x90, static_cast<unsigned char>(Chords[s % 2][i]),
                                     static_cast<unsigned char>(Velocity(s, i))});
        }
        delta = 100;
    }
    for (int i = 0; i < 16; ++i) {
        PutVarLen(body, delta);
        delta = 0;
        body.insert(body.end(), {0x80, static_cast<unsigned char>(Chords[(Strikes - 1) % 2][i]), 0});
    }
    body.insert(body.end(), {0x00, 0xFF, 0x2F, 0x00});
    std::vector<unsigned char> file = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0x03, 0xE8, 'M', 'T', 'r', 'k'};
    for (int i = 3; i >= 0; --i) file.push_back(static_cast<unsigned char>(body.size() >> (8 * i)));
    file.insert(file.end(), body.begin(), body.end());
    std::FILE* f = std::fopen(path, "wb");
    if (!f) return false;
    const bool ok = std::fwrite(file.data(), 1, file.size(), f) == file.size();
    return std::fclose(f) == 0 && ok;
}

} // namespace

int main(int argc, char** argv) {
    constexpr const char* write = "--write-passage=";
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], write, std::strlen(write)) == 0) return WritePassage(argv[i] + std::strlen(write)) ? 0 : 1;
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
