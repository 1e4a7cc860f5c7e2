// The whole piano scene through the OpenGL backend at 1280x720: one frame
// with 200 bars of coming notes against the same frame without bars, and
// the time from a routed note-on to the frame that draws its key moving.
// Needs an X server (run under xvfb-run); each frame ends with glFinish so
// the rasteriser's (here llvmpipe's) work is counted.

#include "support/NullRecorder.h"
#include "support/SilentOutput.h"
#include "framework/GraphicsConfig.h"
#include "framework/graphics/GlBackend.h"
#include "models/AppSettings.h"
#include "models/IKeyboardRecorder.h"
#include "models/IMidiSongPlayer.h"
#include "scene/game/SceneGame.h"
#include "support/OffscreenGl.h"

#include <QGuiApplication>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <chrono>

using namespace Clavern;
using namespace Clavern::Scene;

namespace {

constexpr int Width = 1280, Height = 720;

using Clavern::Testing::SilentOutput;

// A song of 200 notes inside the scene's 8-second window.
class WindowPlayer : public IMidiSongPlayer {
public:
    std::vector<NoteEvent> Notes;
    double Speed() const override { return 1; }
    void SetSpeed(double) override {}
    Milliseconds Position() const override { return Milliseconds(0); }
    Milliseconds Duration() const override { return Milliseconds(10000); }
    bool IsPlaying() const override { return true; }
    std::shared_ptr<IMidiOutput> Output() const override { return nullptr; }
    Task<> PlayAsync() override { co_return; }
    Task<> PauseAsync() override { co_return; }
    Task<> StopAsync() override { co_return; }
    Task<> SeekAsync(Milliseconds) override { co_return; }
    Task<bool> LoadAsync(QByteArray) override { co_return false; }
    std::vector<NoteEvent> GetNotesInWindow(Milliseconds, Milliseconds) const override { return Notes; }
};

struct Rig {
    Clavern::Testing::OffscreenGl glContext;
    QTemporaryDir dir;
    std::shared_ptr<WindowPlayer> player = std::make_shared<WindowPlayer>();
    std::shared_ptr<SceneGame> scene;
    QOpenGLFunctions* gl = nullptr;

    explicit Rig(int bars) {
        gl = glContext.context.functions();
        for (int i = 0; i < bars; ++i) {
            NoteEvent n;
            n.StartMs = i * 40;
            n.Note = std::uint8_t(21 + (i * 7) % 88);
            n.DurationMs = 300;
            n.Group = std::uint8_t(i % 2 + 1);
            player->Notes.push_back(n);
        }
        scene = std::make_shared<SceneGame>(std::make_shared<AppSettings>(dir.filePath("settings.ini")),
                                            std::make_shared<SilentOutput>(), player,
                                            std::make_shared<Testing::NullRecorder>());
        scene->Run(std::make_unique<GlBackend>(), Width, Height);
        Frame(1.0 / 30);
        Frame(4.0); // past the intro: the home view
    }
    ~Rig() { scene->Shutdown(); }
    void Frame(double seconds) {
        scene->Tick(seconds);
        gl->glFinish();
    }
};

void RunFrames(benchmark::State& state, int bars) {
    Rig rig(bars);
    for (auto _ : state) rig.Frame(1.0 / 30);
    if (rig.scene->NotesDrawn() != bars) state.SkipWithError("not every bar was drawn");
    state.counters["bars"] = rig.scene->NotesDrawn();
    state.counters["frames_per_s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.SetLabel(reinterpret_cast<const char*>(rig.gl->glGetString(GL_RENDERER)));
}

void BM_SceneFrame200Bars(benchmark::State& state) { RunFrames(state, 200); }
void BM_SceneFrameNoBars(benchmark::State& state) { RunFrames(state, 0); }

// From the song player's routed note-on to the end of the first frame that
// draws the key moving (waiting for the frame's turn not counted: at 1/30 s
// pacing that adds up to 33 ms).
void BM_RoutedNoteOnToKeyDrawn(benchmark::State& state) {
    Rig rig(0);
    int key = 0;
    double frames = 0;
    for (auto _ : state) {
        state.PauseTiming();
        rig.scene->ReleaseAllKeys();
        rig.Frame(0.5);
        key = (key + 5) % 88;
        state.ResumeTiming();
        rig.player->MessageRouted.Raise(TimedMidiMessage(0, MidiEvent(0x90, std::uint8_t(21 + key), 90), 1, 0));
        int n = 0;
        do {
            rig.Frame(1.0 / 30);
            ++n;
        } while (rig.scene->Piano()->GetKeyDepth(key) <= 0 && n < 10);
        frames += n;
    }
    state.counters["frames_to_key_down"] = frames / double(state.iterations());
}

} // namespace

BENCHMARK(BM_SceneFrameNoBars)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
BENCHMARK(BM_SceneFrame200Bars)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
BENCHMARK(BM_RoutedNoteOnToKeyDrawn)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

int main(int argc, char** argv) {
    Clavern::Scene::ConfigureGraphics();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "xcb");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
