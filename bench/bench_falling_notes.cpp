// Frame time of the falling-notes view at 1920x1080 with 2,000 bars in view
// (a song of 10,000 notes), painted into a QImage as the view's default
// render target does: the view's own bar filling, and for comparison the same
// frame through QPainter alone; beside them the floor, one fill of an image
// of the same size.

#include "controls/FallingNotesView.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

using namespace Clavern;
using namespace Clavern::Controls;

namespace {

constexpr int Width = 1920, Height = 1080, Visible = 2000, Total = 10000;
constexpr double Now = 60000;

std::vector<NoteEvent> Song() {
    std::mt19937 random(7);
    std::uniform_int_distribution<int> note(21, 108), length(100, 600);
    std::vector<NoteEvent> notes;
    // Visible: starting within the look-ahead; the rest long before.
    for (int i = 0; i < Total; ++i) {
        NoteEvent n;
        n.Note = std::uint8_t(note(random));
        n.DurationMs = std::int16_t(length(random));
        n.Group = std::uint8_t(i % 2);
        n.StartMs = i < Visible ? int(Now) + int(i * (5000.0 / Visible)) : int(Now) - 10000 - i;
        notes.push_back(n);
    }
    return notes;
}

template <bool Plain>
void Paint(benchmark::State& state, QImage::Format format) {
    const std::vector<NoteEvent> notes = Song();
    std::vector<NoteEvent> visible;
    FallingNotesPainter frame;
    QImage image(Width, Height, format);
    for (auto _ : state) {
        // The item's fill colour, as before each of its paints.
        image.fill(FallingNotes::BackgroundColor);
        QPainter painter(&image);
        if (Plain)
            FallingNotesPainter::DrawPlain(painter, Width, Height, &notes, Now, visible);
        else
            frame.Draw(painter, Width, Height, &notes, Now, visible);
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
    if (visible.size() != std::size_t(Visible)) state.SkipWithError("wrong number of visible bars");
}

void BM_FallingNotesPaint2000Bars(benchmark::State& state) {
    Paint<false>(state, QImage::Format_ARGB32_Premultiplied);
}
void BM_FallingNotesPaint2000BarsRgba(benchmark::State& state) {
    Paint<false>(state, QImage::Format_RGBA8888_Premultiplied);
}
// The same frame through QPainter's own rounded rectangles.
void BM_FallingNotesPaint2000BarsPlainPainter(benchmark::State& state) {
    Paint<true>(state, QImage::Format_ARGB32_Premultiplied);
}

void BM_ImageFillFloor(benchmark::State& state) {
    QImage image(Width, Height, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        image.fill(FallingNotes::BackgroundColor);
        benchmark::DoNotOptimize(image.constBits());
    }
}

} // namespace

BENCHMARK(BM_ImageFillFloor)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_FallingNotesPaint2000Bars)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_FallingNotesPaint2000BarsRgba)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_FallingNotesPaint2000BarsPlainPainter)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
