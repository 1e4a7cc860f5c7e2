// Loading a format-1 Standard MIDI File of 1,000,000 notes into the song's
// messages and notes, beside libsmf reading the same bytes and a minimal
// scan that only pairs notes (the floor of any reader).
//
// The figure a user feels is the first load in a new process, where the
// lists land in memory never touched before; the BM_FirstLoad cases run one
// load each and are meant to be run one per process, alternating
// (bench/first_loads.sh does that and prints medians).
//
// Counters: notes/s (rate; a note is two messages), bytes of heap per message kept after loading
// (Messages and Notes together, and Messages alone), and the peak heap per
// message while loading.

#include "music/midi/LargeLists.h"
#include "music/midi/NotePairing.h"
#include "music/midi/StandardMidiFile.h"

#include <benchmark/benchmark.h>
#include <smf.h>

#include <algorithm>
#include <atomic>
#include <iterator>
#include <malloc.h>
#include <cstdlib>
#include <new>
#include <sys/resource.h>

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
// Aligned allocations (the huge-page lists) are counted at the size asked
// for, rounded up to the alignment: the memory they may touch.
namespace {
struct Aligned {
    void* p;
    std::size_t size;
};
Aligned aligned[256];
} // namespace

void* operator new(std::size_t size, std::align_val_t align) {
    const std::size_t a = std::size_t(align);
    const std::size_t rounded = (size + a - 1) / a * a;
    void* p = std::aligned_alloc(a, rounded);
    if (!p) throw std::bad_alloc();
    for (Aligned& slot : aligned)
        if (!slot.p) {
            slot = {p, rounded};
            Count(std::int64_t(rounded));
            break;
        }
    return p;
}
void operator delete(void* p, std::align_val_t) noexcept {
    if (!p) return;
    for (Aligned& slot : aligned)
        if (slot.p == p) {
            Count(-std::int64_t(slot.size));
            slot = {nullptr, 0};
        }
    std::free(p);
}
void operator delete(void* p, std::size_t, std::align_val_t align) noexcept { operator delete(p, align); }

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

long MinorFaults() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

void BM_ClavernLoad(benchmark::State& state) {
    const auto& bytes = File();
    std::size_t messages = 0, notes = 0;
    double keptPerMessage = 0, messagesPerMessage = 0, peakPerMessage = 0;
    const long faults = MinorFaults();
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
    state.counters["faults"] = benchmark::Counter(double(MinorFaults() - faults), benchmark::Counter::kAvgIterations);
    state.counters["notes/s"] = benchmark::Counter(double(notes), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["B/msg kept"] = keptPerMessage;
    state.counters["B/msg Messages"] = messagesPerMessage;
    state.counters["B/msg peak"] = peakPerMessage;
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(bytes.size()));
}
BENCHMARK(BM_ClavernLoad)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(BM_ClavernLoad)->Name("BM_FirstLoad/clavern")->Unit(benchmark::kMillisecond)->Iterations(1);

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

// libsmf: the load (which also turns ticks into seconds through the tempo
// map) and one pass over the events in playing order. smf_delete is not
// timed: it takes time quadratic in the number of events (most of a minute
// for this file), so each song is left to the end of the process.
void BM_LibsmfLoad(benchmark::State& state) {
    const auto& bytes = File();
    std::size_t events = 0;
    const long faults = MinorFaults();
    for (auto _ : state) {
        smf_t* smf = smf_load_from_memory(bytes.data(), int(bytes.size()));
        if (!smf) {
            state.SkipWithError("libsmf could not load the file");
            return;
        }
        events = 0;
        double last = 0;
        while (smf_event_t* e = smf_get_next_event(smf)) {
            ++events;
            last = e->time_seconds + e->midi_buffer[0];
        }
        benchmark::DoNotOptimize(last);
    }
    state.counters["events"] = double(events);
    state.counters["faults"] = benchmark::Counter(double(MinorFaults() - faults), benchmark::Counter::kAvgIterations);
    state.counters["notes/s"] = benchmark::Counter(1e6, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_LibsmfLoad)->Name("BM_FirstLoad/libsmf")->Unit(benchmark::kMillisecond)->Iterations(1);

// The floor: one pass over each track that only pairs note-ons with their
// note-offs into 12-byte records (start tick, length in ticks, key, velocity,
// channel, track). No tempo map, no merge, no other events, no checks beyond
// staying inside the input.
struct ScanNote {
    std::uint32_t Start;
    std::uint32_t Length;
    std::uint8_t Key, Velocity, Channel, Track;
};
static_assert(sizeof(ScanNote) == 12);

std::size_t Scan(const std::vector<std::uint8_t>& bytes, std::vector<ScanNote>& notes) {
    const std::uint8_t* d = bytes.data();
    const std::size_t size = bytes.size();
    Midi::ReserveLarge(notes, size / 6);
    std::uint32_t open[16 * 128];
    std::uint8_t openVelocity[16 * 128];
    std::size_t pos = 8 + ((std::size_t(d[4]) << 24) | (d[5] << 16) | (d[6] << 8) | d[7]);
    std::uint8_t track = 0;
    while (pos + 8 <= size) {
        const std::size_t length = (std::size_t(d[pos + 4]) << 24) | (d[pos + 5] << 16) | (d[pos + 6] << 8) | d[pos + 7];
        std::size_t p = pos + 8;
        const std::size_t end = std::min(size, p + length);
        std::fill(std::begin(open), std::end(open), ~0u);
        std::uint32_t tick = 0;
        std::uint8_t running = 0;
        while (p < end) {
            std::uint32_t delta = 0;
            while (p < end && (d[p] & 0x80)) delta = (delta << 7) | (d[p++] & 0x7F);
            if (p >= end) break;
            tick += (delta << 7) | d[p++];
            if (p >= end) break;
            std::uint8_t b = d[p];
            if (b == 0xFF || b == 0xF0 || b == 0xF7) {
                p += b == 0xFF ? 2 : 1;
                std::uint32_t len = 0;
                while (p < end && (d[p] & 0x80)) len = (len << 7) | (d[p++] & 0x7F);
                if (p < end) len = (len << 7) | d[p++];
                p += len;
                continue;
            }
            if (b & 0x80) running = b, ++p;
            const std::uint8_t type = running & 0xF0;
            if (type == 0xC0 || type == 0xD0) {
                ++p;
                continue;
            }
            if (p + 2 > end) break;
            const std::uint8_t key = d[p], velocity = d[p + 1];
            p += 2;
            const std::size_t slot = std::size_t(running & 0x0F) * 128 + (key & 0x7F);
            if (type == 0x90 && velocity) {
                open[slot] = tick;
                openVelocity[slot] = velocity;
            } else if ((type == 0x80 || type == 0x90) && open[slot] != ~0u) {
                notes.push_back({open[slot], tick - open[slot], key, openVelocity[slot], std::uint8_t(running & 0x0F), track});
                open[slot] = ~0u;
            }
        }
        pos = pos + 8 + length;
        ++track;
    }
    return notes.size();
}

void BM_Scan(benchmark::State& state) {
    const auto& bytes = File();
    std::size_t count = 0;
    const long faults = MinorFaults();
    for (auto _ : state) {
        std::vector<ScanNote> notes;
        count = Scan(bytes, notes);
        benchmark::DoNotOptimize(notes.data());
    }
    state.counters["notes"] = double(count);
    state.counters["faults"] = benchmark::Counter(double(MinorFaults() - faults), benchmark::Counter::kAvgIterations);
    state.counters["notes/s"] = benchmark::Counter(double(count), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_Scan)->Name("BM_FirstLoad/scan")->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
