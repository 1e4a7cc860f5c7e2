// Loading a format-1 Standard MIDI File of 1,000,000 notes into the song's
// messages and notes, beside libsmf reading the same bytes.
//
// Counters: notes/s (rate; a note is two messages), bytes of heap per message kept after loading
// (Messages and Notes together, and Messages alone), and the peak heap per
// message while loading.

#include "music/midi/NotePairing.h"
#include "music/midi/StandardMidiFile.h"

#include <benchmark/benchmark.h>
#include <smf.h>

#include <atomic>
#include <malloc.h>
#include <cstdlib>
#include <new>

namespace {

// Heap accounting for the memory counters.
std::atomic<std::int64_t> liveBytes{0};
std::atomic<std::int64_t> peakBytes{0};

void Count(std::int64_t delta) {
    const std::int64_t now = liveBytes.fetch_add(delta) + delta;
    std::int64_t peak = peakBytes.load();
    while (now > peak && !peakBytes.compare_exchange_weak(peak, now)) {
    }
}

} // namespace

void* operator new(std::size_t size) {
    void* p = std::malloc(size + 16);
    if (!p) throw std::bad_alloc();
    *static_cast<std::size_t*>(p) = size;
    Count(std::int64_t(size));
    return static_cast<char*>(p) + 16;
}
void operator delete(void* p) noexcept {
    if (!p) return;
    char* base = static_cast<char*>(p) - 16;
    Count(-std::int64_t(*reinterpret_cast<std::size_t*>(base)));
    std::free(base);
}
void operator delete(void* p, std::size_t) noexcept { operator delete(p); }

namespace {

using namespace Clavern;

constexpr int NoteTracks = 16;
constexpr int NotesPerTrack = 62500; // 1,000,000 notes in all

void PutVarLen(std::vector<std::uint8_t>& out, std::uint32_t v) {
    std::uint8_t buf[4];
    int n = 0;
    buf[n++] = v & 0x7F;
    while ((v >>= 7) != 0) buf[n++] = std::uint8_t(0x80 | (v & 0x7F));
    while (n > 0) out.push_back(buf[--n]);
}

void PutTrack(std::vector<std::uint8_t>& out, const std::vector<std::uint8_t>& body) {
    out.insert(out.end(), {'M', 'T', 'r', 'k'});
    for (int i = 3; i >= 0; --i) out.push_back(std::uint8_t(body.size() >> (8 * i)));
    out.insert(out.end(), body.begin(), body.end());
}

const std::vector<std::uint8_t>& File() {
    static const std::vector<std::uint8_t> file = [] {
        std::vector<std::uint8_t> out = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, NoteTracks + 1, 0x01, 0xE0};
        std::vector<std::uint8_t> tempo;
        for (int i = 0; i < 200; ++i) { // a tempo change every 16 bars
            PutVarLen(tempo, i == 0 ? 0 : 480 * 64);
            const std::uint32_t t = 400000 + std::uint32_t(i % 7) * 20000;
            tempo.insert(tempo.end(), {0xFF, 0x51, 0x03, std::uint8_t(t >> 16), std::uint8_t(t >> 8), std::uint8_t(t)});
        }
        tempo.insert(tempo.end(), {0x00, 0xFF, 0x2F, 0x00});
        PutTrack(out, tempo);
        std::uint32_t seed = 12345;
        for (int t = 0; t < NoteTracks; ++t) {
            std::vector<std::uint8_t> body = {0x00, 0xFF, 0x03, 0x01, 'x', 0x00, std::uint8_t(0xC0 | t), 0x00};
            bool first = true; // running status after the first note-on
            for (int i = 0; i < NotesPerTrack; ++i) {
                seed = seed * 1664525u + 1013904223u;
                const std::uint8_t note = std::uint8_t(36 + (seed >> 24) % 60);
                PutVarLen(body, (seed >> 8) % 240);
                if (first) body.push_back(std::uint8_t(0x90 | t));
                first = false;
                body.insert(body.end(), {note, std::uint8_t(40 + (seed >> 16) % 80)});
                PutVarLen(body, 30 + (seed >> 4) % 200);
                body.insert(body.end(), {note, 0}); // note-on with velocity 0 ends it
            }
            body.insert(body.end(), {0x00, 0xFF, 0x2F, 0x00});
            PutTrack(out, body);
        }
        return out;
    }();
    return file;
}

void BM_ClavernLoad(benchmark::State& state) {
    const auto& bytes = File();
    std::size_t messages = 0, notes = 0;
    double keptPerMessage = 0, messagesPerMessage = 0, peakPerMessage = 0;
    for (auto _ : state) {
        const std::int64_t before = liveBytes.load();
        peakBytes.store(before);
        std::vector<TimedMidiMessage> list;
        {
            const Midi::MidiFile file = Midi::ReadStandardMidiFile(bytes);
            list = Midi::PlayThrough(file);
        }
        const std::int64_t afterMessages = liveBytes.load();
        const std::vector<NoteEvent> noteList = Midi::PairNotes(list, false);
        const std::int64_t after = liveBytes.load();
        messages = list.size();
        notes = noteList.size();
        keptPerMessage = double(after - before) / double(messages);
        messagesPerMessage = double(afterMessages - before) / double(messages);
        peakPerMessage = double(peakBytes.load() - before) / double(messages);
        benchmark::DoNotOptimize(list.data());
        benchmark::DoNotOptimize(noteList.data());
    }
    state.counters["notes"] = double(notes);
    state.counters["notes/s"] = benchmark::Counter(double(notes), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["B/msg kept"] = keptPerMessage;
    state.counters["B/msg Messages"] = messagesPerMessage;
    state.counters["B/msg peak"] = peakPerMessage;
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(bytes.size()));
}
BENCHMARK(BM_ClavernLoad)->Unit(benchmark::kMillisecond)->MinTime(3.0);

// The same with the allocator keeping freed memory, so the lists land in
// pages already mapped: the cost of reading without the first-touch page
// faults of ~110 MB of fresh memory (as when a song was loaded before).
// Runs after BM_ClavernLoad; the setting holds for the rest of the process.
void BM_ClavernLoadWarmHeap(benchmark::State& state) {
    mallopt(M_MMAP_MAX, 0);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    BM_ClavernLoad(state);
}
BENCHMARK(BM_ClavernLoadWarmHeap)->Unit(benchmark::kMillisecond)->MinTime(3.0);

void BM_LibsmfLoad(benchmark::State& state) {
    const auto& bytes = File();
    for (auto _ : state) {
        smf_t* smf = smf_load_from_memory(bytes.data(), int(bytes.size()));
        if (!smf) {
            state.SkipWithError("libsmf could not load the file");
            return;
        }
        benchmark::DoNotOptimize(smf);
        smf_delete(smf);
    }
    state.counters["notes/s"] = benchmark::Counter(1e6, benchmark::Counter::kIsIterationInvariantRate);
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(bytes.size()));
}
BENCHMARK(BM_LibsmfLoad)->Unit(benchmark::kMillisecond)->MinTime(3.0);

} // namespace

BENCHMARK_MAIN();
