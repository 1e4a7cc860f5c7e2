// Frame time of the whole 3D keyboard (case, legs, lyre and braces, 88 keys
// with their strings, 71 dampers with wires and levers, 88 hammers, three
// pedals: 126 draws, the repeated parts in batches) at 1280x720 through the OpenGL backend,
// seen from the scene's home camera with a chord held and the sustain
// pedal down. Run under xvfb-run beside bench_scene_draws (600 lit cubes);
// each frame ends with glFinish so llvmpipe's rasterising counts.

#include "framework/GraphicsConfig.h"
#include "framework/graphics/GlBackend.h"
#include "scene/content/PianoContent.h"
#include "scene/gl/KeyboardView.h"
#include "scene/keyboard/Keyboard3D.h"
#include "support/NullRecorder.h"
#include "support/SilentOutput.h"
#include "support/OffscreenGl.h"

#include <QGuiApplication>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <benchmark/benchmark.h>

using namespace Clavern::Scene;

namespace {

constexpr int Width = 1280, Height = 720;

using Clavern::Testing::SilentOutput;

using Context = Clavern::Testing::OffscreenGl;

void BM_KeyboardFrame(benchmark::State& state) {
    Context gl;
    SilentOutput output;
    Clavern::Testing::NullRecorder recorder;
    Testing::KeyboardGame game(output, recorder, Width, Height);
    game.Run(std::make_unique<GlBackend>(), Width, Height);
    for (int key : {39, 43, 46, 51}) game.Keyboard->KeyDown(key, -1);
    game.Keyboard->SetSustainPressed(true);
    QOpenGLFunctions* f = gl.context.functions();
    for (int i = 0; i < 3; ++i) game.Tick(1.0 / 60);
    f->glFinish();
    int draws = 0;
    for (auto _ : state) {
        game.Tick(1.0 / 60);
        f->glFinish();
        draws = game.GraphicsDevice().DrawCallCount();
    }
    state.counters["draws_per_frame"] = draws;
    state.counters["frames_per_s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.SetLabel(reinterpret_cast<const char*>(f->glGetString(GL_RENDERER)));
    game.Shutdown();
}


} // namespace

BENCHMARK(BM_KeyboardFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

int main(int argc, char** argv) {
    Clavern::Scene::ConfigureGraphics();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "xcb");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
