// The real application on a real X server, started through its own start-up
// (AppDelegate::FinishedLaunching: the real services, sound engine, window,
// page, song library and 3D scene; only the sound engine plays to no device)
// over empty temporary data and settings folders, and driven as a pianist would: clicks at the centres of the
// page's named elements. Each state is saved as a PNG into the screenshot
// folder (CLAVERN_E2E_SHOTS, or build/release/tests/e2e/screenshots) for a
// look by eye; the checks read what the user would see change: the view
// models' and the player's state, and pixels of the window.

#include "app/ServiceRegistry.h"
#include "app/SharedApplication.h"
#include "desktop/AppDelegate.h"
#include "desktop/AudioEngine.h"
#include "desktop/MidiDeviceService.h"
#include "desktop/Shell.h"
#include "framework/SceneHost.h"
#include "models/IMidiOutput.h"
#include "models/IMidiSongPlayer.h"
#include "models/IPianoScene.h"
#include "models/SongFileItem.h"
#include "scene/PartStateRegistry.h"
#include "scene/game/SceneGame.h"
#include "scene/keyboard/Keyboard3D.h"
#include "support/PixelShares.h"
#include "utilities/FactoryRegistry.h"
#include "viewmodels/IScorePracticeModel.h"
#include "viewmodels/LibraryListModels.h"
#include "viewmodels/PianoViewModel.h"
#include "viewmodels/SongListViewModel.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

using namespace Clavern;
using Clavern::Testing::WhiteShare;
using namespace std::chrono_literals;

namespace {

constexpr int StepTimeoutMs = 20000;
// Loading a score starts QtWebEngine's processes: slow on a busy machine.
constexpr int ScoreTimeoutMs = 90000;

// Every item below root (the visual tree, which holds list delegates too)
// with that object name, top to bottom.
std::vector<QQuickItem*> FindItems(QQuickItem* root, const QString& name) {
    std::vector<QQuickItem*> found;
    std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
        if (item->objectName() == name) found.push_back(item);
        for (QQuickItem* child : item->childItems()) walk(child);
    };
    walk(root);
    std::stable_sort(found.begin(), found.end(), [](QQuickItem* a, QQuickItem* b) {
        return a->mapToScene(QPointF()).y() < b->mapToScene(QPointF()).y();
    });
    return found;
}

// Visible, fully faded in and not under way in a slide.
bool Shown(QQuickItem* item) {
    if (!item || !item->isVisible()) return false;
    for (QQuickItem* i = item; i; i = i->parentItem())
        if (i->opacity() < 0.999) return false;
    return true;
}

// The texts of the Text items below root, joined.
QString TextsBelow(QQuickItem* root) {
    QStringList texts;
    std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
        const QVariant text = item->property("text");
        if (text.typeId() == QMetaType::QString && !text.toString().isEmpty()) texts << text.toString();
        for (QQuickItem* child : item->childItems()) walk(child);
    };
    walk(root);
    return texts.join(QLatin1Char('|'));
}

// The first item below root, top to bottom, whose text is exactly that.
QQuickItem* ItemWithText(QQuickItem* root, const QString& text) {
    std::vector<QQuickItem*> found;
    std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
        if (item->isVisible() && item->property("text").toString() == text) found.push_back(item);
        for (QQuickItem* child : item->childItems()) walk(child);
    };
    walk(root);
    return found.empty() ? nullptr : found.front();
}

// Share of sampled pixels in rows [top, bottom) that differ clearly.
double ChangedShare(const QImage& a, const QImage& b, int top, int bottom) {
    int changed = 0, all = 0;
    for (int y = top; y < bottom; y += 2)
        for (int x = 0; x < std::min(a.width(), b.width()); x += 2) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            ++all;
            if (std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q)) > 60)
                ++changed;
        }
    return all ? double(changed) / all : 0;
}

// The application's start with one change: the sound engine renders for no
// audio device, so the test stays silent on a machine with speakers too.
class SilentDelegate : public Desktop::AppDelegate {
protected:
    void RegisterSoundOutput() override {
        FactoryRegistry::Platform().Register<IMidiOutput>(
            [](ServiceContainer&) {
                return std::static_pointer_cast<IMidiOutput>(std::make_shared<Desktop::AudioEngine>(
                    Desktop::AudioEngineOptions{Desktop::AudioEngineOptions::Output::Offline, {}}));
            },
            true);
    }
};

class RealApp : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(QGuiApplication::platformName(), "xcb") << "the application needs a real X server";
        ASSERT_TRUE(home.isValid());
        // The application's own places, under the temporary folder: the test
        // program's test mode would put them elsewhere.
        for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"}) {
            savedEnvironment.emplace_back(name, qgetenv(name));
            qputenv(name, QDir(home.path()).filePath(QString::fromLatin1(name)).toUtf8());
        }
        QStandardPaths::setTestModeEnabled(false);
        QGuiApplication::setApplicationName(QStringLiteral("Clavern"));
        QGuiApplication::setOrganizationName(QStringLiteral("Clavern"));
        ASSERT_TRUE(SongFileItem::ImportFolder().startsWith(home.path())) << SongFileItem::ImportFolder().toStdString();

        // What AppDelegate::Run does around the start, without the
        // single-instance socket.
        Scene::PartStateRegistry::Default().Clear();
        FactoryRegistry::Dependencies().Register<IMidiDeviceService>(
            [](ServiceContainer&) { return std::make_shared<Desktop::MidiDeviceService>(); });
        Desktop::AppDelegate::RegisterScene();
        delegate = std::make_unique<SilentDelegate>();
        delegate->FinishedLaunching();
        window = delegate->GetShell()->Window();
        page = delegate->SharedApp()->MainPage();
        piano = ServiceLocator::Resolve<PianoViewModel>();
        library = ServiceLocator::Resolve<SongListViewModel>();
        player = ServiceLocator::Resolve<IMidiSongPlayer>();
        scene = std::dynamic_pointer_cast<Scene::SceneGame>(ServiceLocator::Resolve<IPianoScene>());
        ASSERT_TRUE(scene) << "the application's piano scene";
        transport = qmlContext(page)->contextProperty(QStringLiteral("transport")).value<QObject*>();
        ASSERT_NE(transport, nullptr);
        const QByteArray chosen = qgetenv("CLAVERN_E2E_SHOTS");
        shots = QDir(chosen.isEmpty() ? QStringLiteral(CLAVERN_E2E_SHOTS_DIR) : QString::fromUtf8(chosen))
                    .filePath(QString::fromUtf8(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        QDir(shots).removeRecursively();
        QDir().mkpath(shots);
    }

    // As the start does once the window is built.
    void Show() {
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    }

    void TearDown() override {
        if (delegate) {
            // As at the end of AppDelegate::Run: the sound output closes first.
            if (auto engine =
                    std::dynamic_pointer_cast<Desktop::AudioEngine>(FactoryRegistry::Platform().Get<IMidiOutput>()))
                engine->Stop();
            scene.reset();
            player.reset();
            library.reset();
            piano.reset();
            delegate.reset();
        }
        Scene::PartStateRegistry::Default().Clear();
        for (const auto& [name, value] : savedEnvironment) {
            if (value.isNull())
                qunsetenv(name);
            else
                qputenv(name, value);
        }
        QStandardPaths::setTestModeEnabled(true);
    }

    // Waits for a condition and then for two more frames on the screen.
    ::testing::AssertionResult Until(const std::function<bool()>& condition, const char* what,
                                     int timeoutMs = StepTimeoutMs) {
        if (!QTest::qWaitFor(condition, timeoutMs)) return ::testing::AssertionFailure() << "never: " << what;
        Frames(2);
        return ::testing::AssertionSuccess();
    }
    void Frames(int count) {
        const int start = delegate->GetShell()->SceneHost()->FramesRendered();
        (void)QTest::qWaitFor([&] { return delegate->GetShell()->SceneHost()->FramesRendered() >= start + count; }, 5000);
    }

    QQuickItem* Item(const QString& name, QQuickItem* below = nullptr) {
        const auto found = FindItems(below ? below : page, name);
        return found.empty() ? nullptr : found.front();
    }

    // A left click at the item's centre, as the user's.
    void Click(QQuickItem* item) {
        ASSERT_NE(item, nullptr);
        ASSERT_TRUE(item->isVisible()) << item->objectName().toStdString() << " is hidden";
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(window, Qt::LeftButton, {}, centre.toPoint());
    }
    void Click(const QString& name) { Click(Item(name)); }

    QImage Shot(const QString& name) {
        QImage frame = window->grabWindow();
        EXPECT_FALSE(frame.isNull());
        EXPECT_TRUE(frame.save(QDir(shots).filePath(name + QStringLiteral(".png")))) << name.toStdString();
        return frame;
    }

    // The keys of the 3D piano pressed, or still on their way up, now.
    std::vector<int> KeysDown() const {
        std::vector<int> keys;
        for (int key = 0; key < Scene::Keyboard3D::KeyCount; ++key)
            if (scene->Piano()->IsKeyPressed(key) || scene->Piano()->GetKeyDepth(key) > 0) keys.push_back(key);
        return keys;
    }

    bool TransportPlaying() const { return transport->property("IsPlaying").toBool(); }
    qint64 Position() const { return player->Position().count(); }

    // Every shown button of the menu has come in and rests in its place.
    bool MenuAtRest() {
        for (int i = 2; i <= 8; ++i) {
            QQuickItem* button = Item(QStringLiteral("MenuButton%1").arg(i));
            if (!button->isVisible()) continue;
            if (!Shown(button) || button->property("tx").toDouble() != 0 || button->property("ty").toDouble() != 0)
                return false;
        }
        return true;
    }

    // The start ends with the intro gone, the menu faded in and the camera
    // at rest over the piano.
    void WaitForTheStart() {
        if (!window->isVisible()) Show();
        ASSERT_TRUE(Until(
            [&] {
                return !Item(QStringLiteral("IntroOverlay"))->isVisible() && MenuAtRest() &&
                       library->IsLoaded() && scene->Controller() && !scene->CameraBusy;
            },
            "the start's end"));
    }

    // Opens the library through the menu; ends with its panel in view.
    void OpenLibrary() {
        Click(QStringLiteral("MenuButton2"));
        ASSERT_TRUE(Until([&] { return piano->IsPanelAOpen() && Shown(Item(QStringLiteral("PanelRoot"))); },
                          "the library panel"));
    }

    // The browse tab of the open library, its panel faded in.
    QQuickItem* ShowBrowser() {
        QQuickItem* panel = Item(QStringLiteral("LibraryPanel"));
        Click(Item(QStringLiteral("BrowseTab"), panel));
        QQuickItem* browser = Item(QStringLiteral("BrowsePanel"), panel);
        EXPECT_TRUE(Until([&] { return Shown(browser) && !FindItems(browser, QStringLiteral("BookRow")).empty(); },
                          "the book list"));
        return browser;
    }

    QTemporaryDir home;
    std::vector<std::pair<const char*, QByteArray>> savedEnvironment;
    std::unique_ptr<Desktop::AppDelegate> delegate;
    QQuickWindow* window = nullptr;
    QQuickItem* page = nullptr;
    QObject* transport = nullptr;
    std::shared_ptr<PianoViewModel> piano;
    std::shared_ptr<SongListViewModel> library;
    std::shared_ptr<IMidiSongPlayer> player;
    std::shared_ptr<Scene::SceneGame> scene;
    QString shots;
};

} // namespace

TEST_F(RealApp, PlaysACatalogSongPausesItAndPractisesIt) {
    WaitForTheStart();
    const QImage start = Shot(QStringLiteral("01-start"));
    // The piano's white keys across the window's middle.
    EXPECT_GT(WhiteShare(start, int(start.height() * 0.48), int(start.height() * 0.54)), 0.2);
    EXPECT_FALSE(Item(QStringLiteral("TransportBar"))->opacity() > 0) << "no song: no transport bar";

    OpenLibrary();
    Shot(QStringLiteral("02-library"));

    // The catalog book First Pieces, then its first song.
    QQuickItem* panel = Item(QStringLiteral("LibraryPanel"));
    QQuickItem* browser = ShowBrowser();
    Shot(QStringLiteral("03-books"));
    QQuickItem* firstPieces = nullptr;
    for (QQuickItem* row : FindItems(browser, QStringLiteral("BookRow")))
        if (TextsBelow(row).startsWith(QStringLiteral("First Pieces|"))) firstPieces = row;
    ASSERT_NE(firstPieces, nullptr) << TextsBelow(browser).toStdString();
    Click(firstPieces);
    QQuickItem* bookList = Item(QStringLiteral("ExtendedListPanel"), panel);
    ASSERT_TRUE(Until(
        [&] {
            return Shown(bookList) && Item(QStringLiteral("ExtendedTitle"), bookList)->property("text") == "First Pieces";
        },
        "the first book's songs"));
    QQuickItem* songs = Item(QStringLiteral("SongsList"), bookList);
    ASSERT_NE(songs, nullptr);
    ASSERT_TRUE(Until([&] { return TextsBelow(songs).contains(QStringLiteral("Hot Cross Buns")); }, "the song rows"));
    Shot(QStringLiteral("04-book"));

    std::vector<QQuickItem*> rows;
    for (QQuickItem* row : songs->property("contentItem").value<QQuickItem*>()->childItems())
        if (row->property("song").value<QObject*>()) rows.push_back(row);
    std::sort(rows.begin(), rows.end(), [](QQuickItem* a, QQuickItem* b) { return a->y() < b->y(); });
    ASSERT_FALSE(rows.empty());
    Click(rows.front());
    ASSERT_TRUE(Until(
        [&] {
            return piano->CurrentSong() && piano->CurrentSong()->Title() == "Hot Cross Buns" && !panel->isVisible() &&
                   Shown(Item(QStringLiteral("TransportBar"))) && player->Duration() > 0ms;
        },
        "the chosen song, ready to play"));
    EXPECT_TRUE(piano->HasScore());
    Shot(QStringLiteral("05-song-chosen"));

    // Play: the player runs, the falling bars and the pressed keys move.
    Click(QStringLiteral("TransportButton3"));
    ASSERT_TRUE(Until([&] { return TransportPlaying() && Position() > 500 && scene->NotesDrawn() > 0; },
                      "the song playing"));
    ASSERT_TRUE(Until([&] { return !KeysDown().empty(); }, "a key of the 3D piano going down"));
    const QImage playing = Shot(QStringLiteral("06-playing"));
    const qint64 earlier = Position();
    ASSERT_TRUE(Until([&] { return Position() > earlier + 600; }, "the song going on"));
    const QImage later = Shot(QStringLiteral("07-playing-later"));
    const double dpr = playing.devicePixelRatio();
    // Between the menu and the transport bar: the bars over the keys and the keys.
    const int top = int(80 * dpr), bottom = int((window->height() - 90) * dpr);
    EXPECT_GT(ChangedShare(playing, later, top, bottom), 0.002) << "nothing moved while the song played";
    EXPECT_GT(ChangedShare(start, playing, top, bottom), 0.002) << "playing looks like the start";

    // Pause: the player stops, the button offers to play again.
    Click(QStringLiteral("TransportButton3"));
    ASSERT_TRUE(Until([&] { return !TransportPlaying() && !player->IsPlaying(); }, "the pause"));
    EXPECT_GT(Position(), earlier);
    EXPECT_TRUE(Item(QStringLiteral("TransportButton3"))->property("source").toString().endsWith(u"/play.svg"));
    Shot(QStringLiteral("08-paused"));

    // Settings, and closed again.
    Click(QStringLiteral("MenuButton7"));
    QQuickItem* settings = Item(QStringLiteral("SettingsPanel"));
    ASSERT_TRUE(Until(
        [&] { return piano->IsPanelBOpen() && Shown(settings) && settings->property("tx").toDouble() == 0; },
        "the settings panel"));
    // Nothing of the page's corner shows through the panel.
    for (const char* name : {"MenuButton1", "SongMarkButton", "SideActionsGrid"})
        EXPECT_FALSE(Item(QString::fromLatin1(name))->isVisible()) << name << " over the settings panel";
    Shot(QStringLiteral("09-settings"));
    Click(QStringLiteral("MenuButton7"));
    ASSERT_TRUE(Until([&] { return !piano->IsPanelBOpen() && !settings->isVisible(); }, "the settings closed"));

    // Practice mode: the score of the song over the scene.
    QQuickItem* practiceButton = Item(QStringLiteral("MenuButton5"));
    ASSERT_TRUE(practiceButton->isEnabled());
    Click(practiceButton);
    auto practice = ServiceLocator::Resolve<IScorePracticeModel>();
    ASSERT_TRUE(Until(
        [&] {
            return piano->IsPracticeMode() && !piano->IsLoading() && practice->IsScoreActive() &&
                   Shown(Item(QStringLiteral("ScorePanel"))) && MenuAtRest();
        },
        "the practice mode with the score", ScoreTimeoutMs));
    Shot(QStringLiteral("10-practice"));

    // And back to listening.
    Click(practiceButton);
    ASSERT_TRUE(Until(
        [&] {
            return !piano->IsPracticeMode() && !Item(QStringLiteral("ScorePanel"))->isVisible() &&
                   MenuAtRest() && Shown(Item(QStringLiteral("TransportBar"))) &&
                   !scene->CameraBusy;
        },
        "the practice mode left"));
    // Nothing plays: the keys the score expected have come up.
    EXPECT_TRUE(Until([&] { return KeysDown().empty(); }, "every key up after leaving practice"))
        << "keys still down: " << ::testing::PrintToString(KeysDown());
    Shot(QStringLiteral("11-practice-left"));
}

TEST_F(RealApp, ImportsAMidiFileThroughTheDialogsIntoTheLibrary) {
    // A file of the corpus, alone in a folder of the user's.
    const QString corpusFile =
        QDir(QStringLiteral(CLAVERN_CORPUS_DIR)).filePath(QStringLiteral("midi-edge/midi/test-c-major-scale.mid"));
    ASSERT_TRUE(QDir(home.path()).mkpath(QStringLiteral("Music")));
    const QString source = QDir(home.path()).filePath(QStringLiteral("Music/test-c-major-scale.mid"));
    ASSERT_TRUE(QFile::copy(corpusFile, source)) << corpusFile.toStdString();
    WaitForTheStart();
    OpenLibrary();

    // The library's picker opens the page's file dialog; the test answers
    // it as the user would, with the file chosen in it.
    QObject* fileDialog = page->findChild<QObject*>(QStringLiteral("SongFileDialog"));
    ASSERT_NE(fileDialog, nullptr);
    // The dialog Qt Quick draws in the window (the one a machine without a
    // desktop's platform theme shows anyway), not a desktop's own.
    constexpr int DontUseNativeDialog = 0x10;  // QFileDialogOptions, a Qt platform header
    ASSERT_TRUE(fileDialog->setProperty("options", fileDialog->property("options").toInt() | DontUseNativeDialog));
    ASSERT_TRUE(fileDialog->property("options").toInt() & DontUseNativeDialog);
    Click(QStringLiteral("ImportButton"));
    ASSERT_TRUE(Until([&] { return fileDialog->property("visible").toBool(); }, "the file dialog"));
    EXPECT_TRUE(fileDialog->property("nameFilters").toStringList().join(' ').contains(QStringLiteral("*.mid")));
    Shot(QStringLiteral("01-file-dialog"));
    // The user's steps in the dialog: the folder, a click on the file, Open.
    fileDialog->setProperty("currentFolder", QUrl::fromLocalFile(QFileInfo(source).absolutePath()));
    QQuickItem* fileRow = nullptr;
    ASSERT_TRUE(Until(
        [&] {
            fileRow = ItemWithText(window->contentItem(), QFileInfo(source).fileName());
            return fileRow && fileRow->isVisible();
        },
        "the file in the dialog's list"));
    Click(fileRow);
    QQuickItem* open = ItemWithText(window->contentItem(), QStringLiteral("Open"));
    ASSERT_TRUE(Until([&] { return open && open->isEnabled(); }, "the dialog's Open button enabled"));
    Shot(QStringLiteral("02-file-chosen"));
    Click(open);

    // The import dialog with the file's name and the title from its track name.
    QQuickItem* dialog = Item(QStringLiteral("MessageDialog"));
    ASSERT_TRUE(Until([&] { return Shown(dialog) && !fileDialog->property("visible").toBool(); },
                      "the import dialog"));
    EXPECT_TRUE(TextsBelow(dialog).contains(QStringLiteral("test-c-major-scale.mid"))) << TextsBelow(dialog).toStdString();
    const QString title = Item(QStringLiteral("DialogFieldTitle"), dialog)->property("text").toString();
    EXPECT_EQ(title, QStringLiteral("C Major Scale Test"));
    // The file's long text shows from its start.
    QQuickItem* longField = Item(QStringLiteral("DialogFieldBookKey"), dialog);
    EXPECT_GT(longField->property("text").toString().size(), 40);
    EXPECT_EQ(longField->property("cursorPosition").toInt(), 0);
    Shot(QStringLiteral("03-import-dialog"));
    Click(Item(QStringLiteral("DialogAccept"), dialog));
    ASSERT_TRUE(Until([&] { return !dialog->isVisible() && library->ImportedSongsModel()->Items().size() == 1; },
                      "the imported song"));

    // A copy in the import folder, and the song under its book in the library.
    const FourRefRecord imported = library->ImportedSongsModel()->Items().front();
    EXPECT_EQ(imported.Title(), title);
    QFile copy(QDir(SongFileItem::ImportFolder()).filePath(QStringLiteral("test-c-major-scale.mid")));
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    QFile original(source);
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), original.readAll());

    if (!piano->IsPanelAOpen()) OpenLibrary();
    QQuickItem* browser = ShowBrowser();
    const auto books = FindItems(browser, QStringLiteral("BookRow"));
    QQuickItem* importedBook = nullptr;
    for (QQuickItem* row : books)
        if (TextsBelow(row).contains(imported.BookTitle())) importedBook = row;
    ASSERT_NE(importedBook, nullptr) << "no book row " << imported.BookTitle().toStdString() << " among "
                                     << TextsBelow(browser).toStdString();
    Shot(QStringLiteral("04-library-with-import"));
    Click(importedBook);
    QQuickItem* bookList = Item(QStringLiteral("ExtendedListPanel"), Item(QStringLiteral("LibraryPanel")));
    ASSERT_TRUE(Until([&] { return Shown(bookList) && TextsBelow(bookList).contains(imported.Title()); },
                      "the imported song in its book"));
    EXPECT_EQ(Item(QStringLiteral("ExtendedDetail"), bookList)->property("text").toString(), QStringLiteral("1 song"));
    Shot(QStringLiteral("05-imported-book"));
}

TEST_F(RealApp, TheFirstFrameShowsThePageOverThePiano) {
    // The frame on the screen when the first one is swapped, taken at once,
    // and whether the scene drew into it.
    QImage first;
    int sceneFrames = -1;
    double menuOpacity = -1;
    QObject::connect(window, &QQuickWindow::frameSwapped, window, [&] {
        if (sceneFrames >= 0) return;
        sceneFrames = delegate->GetShell()->SceneHost()->FramesRendered();
        for (int i = 1; i <= 8; ++i)
            menuOpacity = std::max(menuOpacity, Item(QStringLiteral("MenuButton%1").arg(i))->opacity());
        QMetaObject::invokeMethod(window, [&] { first = window->grabWindow(); }, Qt::QueuedConnection);
    });
    Show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !first.isNull(); }, StepTimeoutMs));
    ASSERT_TRUE(first.save(QDir(shots).filePath(QStringLiteral("01-first-frame.png"))));
    EXPECT_GE(sceneFrames, 1) << "the first frame came without the scene";
    EXPECT_EQ(menuOpacity, 0.0) << "the menu shows before its entrance";
    // The intro starts close under the piano: its dark body fills the
    // middle of the window between the intro's two bars.
    int lit = 0, all = 0;
    for (int y = int(first.height() * 0.2); y < int(first.height() * 0.5); y += 4)
        for (int x = 0; x < first.width(); x += 4, ++all) {
            const QRgb p = first.pixel(x, y);
            if (qRed(p) + qGreen(p) + qBlue(p) > 40) ++lit;
        }
    EXPECT_GT(double(lit) / all, 0.5);
    const QRgb bar = first.pixel(first.width() / 4, first.height() - int(8 * first.devicePixelRatio()));
    EXPECT_LT(std::abs(qRed(bar) - 0x11) + std::abs(qGreen(bar) - 0x11) + std::abs(qBlue(bar) - 0x11), 12)
        << "the intro's bar: " << std::hex << bar;
}
