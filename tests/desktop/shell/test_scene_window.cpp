// The piano scene in the application's window on a real X server: the
// piano after the intro, the bars of coming notes, the practice view. Set
// CLAVERN_SCENE_SHOTS=<folder> to keep the frames as PNG files.

#include "desktop/Shell.h"
#include "app/ServiceRegistry.h"
#include "framework/SceneHost.h"
#include "scene/SceneGameFixture.h"
#include "support/PixelShares.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QQuickWindow>
#include <QTest>
#include <gtest/gtest.h>

#include "ShellServices.h"

using namespace Clavern;
using namespace Clavern::Scene;
using namespace std::chrono_literals;
using Clavern::Testing::WhiteShare;

namespace {

struct SceneWindow : ::testing::Test {
    QTemporaryDir dir;
    std::shared_ptr<AppSettings> settings;
    std::shared_ptr<ClavernTest::RecordingOutput> output = std::make_shared<ClavernTest::RecordingOutput>();
    std::shared_ptr<ClavernTest::FakeSongPlayer> player = std::make_shared<ClavernTest::FakeSongPlayer>();
    std::shared_ptr<ClavernTest::LoggingKeyboardRecorder> recorder =
        std::make_shared<ClavernTest::LoggingKeyboardRecorder>();
    std::unique_ptr<Desktop::Shell> shell;
    std::shared_ptr<SceneGame> scene;

    void SetUp() override {
        ASSERT_EQ(QGuiApplication::platformName(), "xcb") << "rendering tests need a real X server";
        PartStateRegistry::Default().Clear();
        InitializeShellServices();
        settings = std::make_shared<AppSettings>(dir.filePath("settings.ini"));
        scene = std::make_shared<SceneGame>(settings, output, player, recorder);
        shell = std::make_unique<Desktop::Shell>();
        SceneHost* host = shell->SceneHost();
        scene->SetLauncher([host](std::shared_ptr<ISceneRenderer> r) { host->SetRenderer(std::move(r)); });
        scene->Start();
        shell->Window()->resize(1280, 720);
        shell->Window()->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(shell->Window()));
    }
    void TearDown() override {
        shell.reset();
        ServiceRegistry::Reset();
    }
    // Frames run until the condition holds and two more frames are drawn.
    bool WaitUntil(const std::function<bool()>& condition) {
        if (!QTest::qWaitFor(condition, 15000)) return false;
        const int frames = shell->SceneHost()->FramesRendered();
        return QTest::qWaitFor([&] { return shell->SceneHost()->FramesRendered() >= frames + 2; }, 5000);
    }
    QImage Grab(const char* name) {
        QImage frame = shell->Window()->grabWindow();
        const QByteArray folder = qgetenv("CLAVERN_SCENE_SHOTS");
        if (!folder.isEmpty()) {
            QDir().mkpath(QString::fromUtf8(folder));
            frame.save(QString::fromUtf8(folder) + "/" + name + ".png");
        }
        return frame;
    }
};

} // namespace

TEST_F(SceneWindow, ShowsThePianoTheComingNotesAndThePracticeView) {
    ASSERT_TRUE(WaitUntil([&] { return shell->SceneHost()->FramesRendered() > 3; }));
    Grab("1-start");
    ASSERT_TRUE(WaitUntil([&] { return scene->Controller() && !scene->CameraBusy; }));
    const QImage home = Grab("2-after-intro");
    const double dpr = home.devicePixelRatio();
    // The white keys fill a band across the middle of the window.
    EXPECT_GT(WhiteShare(home, int(340 * dpr), int(400 * dpr)), 0.3);

    // Bars of two groups over the keys while a song plays.
    std::vector<NoteEvent> notes;
    for (int i = 0; i < 24; ++i) {
        NoteEvent n;
        n.StartMs = 200 * i;
        n.Note = std::uint8_t(40 + 2 * i);
        n.DurationMs = 600;
        n.Group = std::uint8_t(i % 2 + 1);
        notes.push_back(n);
    }
    player->SetNotes(notes);
    scene->KeyDown(39, 1);
    ASSERT_TRUE(WaitUntil([&] { return scene->NotesDrawn() == 24; }));
    const QImage bars = Grab("3-note-bars");
    // The bars stand over the keys and the strings: many pixels there change.
    int changed = 0;
    for (int y = int(150 * dpr); y < int(360 * dpr); y += 2)
        for (int x = 0; x < bars.width(); x += 2) {
            const QRgb a = home.pixel(x, y), b = bars.pixel(x, y);
            if (std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b)) > 120)
                ++changed;
        }
    EXPECT_GT(changed, 300);

    // What the piano view model does on entering the practice mode.
    scene->LockView(true);
    scene->ViewCommand();
    scene->SetView(12, 400);
    ASSERT_TRUE(WaitUntil([&] { return scene->CurrentView == 12 && scene->Controller()->SequenceState() == 2; }));
    const QImage practice = Grab("4-practice-view");
    EXPECT_EQ(scene->NotesDrawn(), 0);
    EXPECT_GT(WhiteShare(practice, 0, practice.height()), 0.05);
}
