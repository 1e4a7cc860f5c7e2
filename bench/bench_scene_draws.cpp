// Frame time of 600 lit mesh draws (the basic effect, default lighting) at
// 1280x720 through the OpenGL backend, the load of the 3D keyboard, which
// draws about that many models a frame. Needs an X server (run under
// xvfb-run); each frame ends with glFinish so the GPU's (here llvmpipe's)
// work is counted.

#include "scene/PrimitiveMesh.h"
#include "framework/GraphicsConfig.h"
#include "framework/game/Game.h"
#include "framework/graphics/GlBackend.h"

#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <benchmark/benchmark.h>

#include <cstdio>

using namespace Clavern::Scene;

namespace {

constexpr int Width = 1280, Height = 720, Draws = 600;

class DrawsGame : public Game {
public:
    bool PerPixel = false;
    std::unique_ptr<RenderTarget2D> Target;
    std::unique_ptr<CubeMesh> Cube;

protected:
    void LoadContent() override {
        Target = std::make_unique<RenderTarget2D>(GraphicsDevice(), Width, Height);
        Cube = std::make_unique<CubeMesh>(GraphicsDevice(), 1.0f);
    }
    void UnloadContent() override {
        Cube.reset();
        Target.reset();
    }
    void Draw(const GameTime&) override {
        Clavern::Scene::GraphicsDevice& d = GraphicsDevice();
        d.SetRenderTarget(Target.get());
        d.Clear(Color::Black());
        d.BlendState = BlendState::Opaque;
        d.DepthStencilState = DepthStencilState::Default;
        d.RasterizerState = RasterizerState::CullCounterClockwise;
        Cube->Effect()->PreferPerPixelLighting = PerPixel;
        const Matrix view = Matrix::CreateLookAt({0, 20, 60}, {0, 0, 0}, Vector3::Up());
        const Matrix projection =
            Matrix::CreatePerspectiveFieldOfView(MathHelper::PiOver4, float(Width) / Height, 0.1f, 1000);
        // A 30 x 20 grid of keys-sized boxes.
        for (int i = 0; i < Draws; ++i) {
            const float x = float(i % 30) * 2.2f - 33, z = float(i / 30) * 2.2f - 22;
            const Matrix world = Matrix::CreateScale(2, 1, 2) * Matrix::CreateRotationY(0.01f * i) *
                                 Matrix::CreateTranslation(x, 0, z);
            Cube->Draw(world, view, projection, Color(200, 180 + i % 50, 160, 255));
        }
    }
};

struct Context {
    QOffscreenSurface surface;
    QOpenGLContext context;
    Context() {
        surface.setFormat(QSurfaceFormat::defaultFormat());
        surface.create();
        context.setFormat(QSurfaceFormat::defaultFormat());
        if (!context.create() || !context.makeCurrent(&surface)) throw std::runtime_error("no OpenGL context");
    }
};

void RunFrames(benchmark::State& state, bool perPixel) {
    Context gl;
    DrawsGame game;
    game.PerPixel = perPixel;
    game.Run(std::make_unique<GlBackend>(), Width, Height);
    QOpenGLFunctions* f = gl.context.functions();
    for (int i = 0; i < 3; ++i) game.Tick(1.0 / 60); // compile shaders, warm caches
    f->glFinish();
    for (auto _ : state) {
        game.Tick(1.0 / 60);
        f->glFinish();
    }
    state.counters["draws_per_frame"] = Draws;
    state.counters["frames_per_s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.SetLabel(reinterpret_cast<const char*>(f->glGetString(GL_RENDERER)));
    game.Shutdown();
}

void BM_SceneDraws600VertexLit(benchmark::State& state) { RunFrames(state, false); }
void BM_SceneDraws600PixelLit(benchmark::State& state) { RunFrames(state, true); }

} // namespace

BENCHMARK(BM_SceneDraws600VertexLit)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_SceneDraws600PixelLit)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

int main(int argc, char** argv) {
    Clavern::Scene::ConfigureGraphics();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "xcb");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
