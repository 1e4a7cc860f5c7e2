// The library panel and the import dialog in a real window over the built-in
// catalog, one PNG per tab next to the test program for a look by eye, with
// a few checks that each tab shows its content.

#include "views/ViewsFixture.h"
#include "viewmodels/BindableListItem.h"

#include <QImage>
#include <QQuickWindow>
#include <QTest>

using namespace ClavernTest;
using namespace Clavern;

namespace {

// Fixture that opens the library panel in a real, shown 1280 by 720 window so whole frames can be
// grabbed. Tab switches and fades move on the inherited driver, and each saved image goes to
// CLAVERN_SCREENSHOT_DIR.
class LibraryScreens : public ViewsTest {
protected:
    // Takes the resource root from a default-constructed SongLibraryPlaces, so the catalog books
    // read in SetUp come from there.
    void ChoosePlaces() override { places_.ResourceRoot = SongLibraryPlaces{}.ResourceRoot; }

    // The order matters. The base setup comes first, because its view models are used right away.
    // Favourites and recent songs are seeded before the scene exists, so the panel binds to filled
    // models. The window is shown before the panel is opened.
    void SetUp() override {
        ViewsTest::SetUp();
        // A few favourites and recent songs, as after some practice.
        const auto& books = songList->CatalogBooksModel()->Items();
        // Book 1 supplies the favourites and book 0 the recent songs, so at least two books are
        // needed before either is indexed.
        ASSERT_GE(books.size(), 2u);
        // Up to three songs of the second book become favourites. Each add is awaited, so the
        // favourites model is complete before the QML binds to it. A book of two songs stops the
        // loop at two.
        for (std::size_t i = 0; i < 3 && i < books[1]->Songs.size(); ++i) WaitFor(songList->AddFavoriteAsync(books[1]->Songs[i]));
        // Up to four songs of the first book are selected in turn. This stands for the recent list
        // that the fourth tab shows.
        for (std::size_t i = 0; i < 4 && i < books[0]->Songs.size(); ++i) songList->SetSelectedSong(books[0]->Songs[i]);
        QQmlComponent component(engine.get());
        // The inline scene has a backdrop, a bordered strip of 52 cells along the bottom 150 px,
        // the library panel on the left and a hidden dialog in the centre. The panel's isActive
        // follows piano.IsPanelAOpen, and onIsActiveChanged writes back only when the two differ,
        // which stops a loop between them.
        component.setData("import QtQuick\nimport \"qrc:/clavern/views\"\n"
                          "Item {\n"
                          "  width: 1280; height: 720\n"
                          "  Rectangle { anchors.fill: parent\n"
                          "    gradient: Gradient { GradientStop { position: 0; color: \"#2A3A52\" } GradientStop { position: 1; color: \"#0E1118\" } } }\n"
                          "  Rectangle { anchors { left: parent.left; right: parent.right; bottom: parent.bottom } height: 150; color: \"#F4F1EA\"\n"
                          "    Row { Repeater { model: 52; Rectangle { width: 1280 / 52; height: 150; color: \"transparent\"; border.color: \"#888\" } } } }\n"
                          "  LibraryPanelView { objectName: \"Library\"; anchors { left: parent.left; top: parent.top; bottom: parent.bottom }\n"
                          "    songListViewModel: songLibrary; pianoViewModel: piano\n"
                          "    isActive: piano.IsPanelAOpen\n"
                          "    onIsActiveChanged: if (piano.IsPanelAOpen !== isActive) piano.IsPanelAOpen = isActive }\n"
                          "  DialogView { objectName: \"Dialog\"; anchors.centerIn: parent; width: 400; height: implicitHeight; visible: false }\n"
                          "}",
                          QUrl(QStringLiteral("qrc:/clavern/views/Screens.qml")));
        // Context properties must be set before create(), because the bindings to songLibrary and
        // piano are resolved during creation.
        engine->rootContext()->setContextProperty(QStringLiteral("songLibrary"), songList.get());
        engine->rootContext()->setContextProperty(QStringLiteral("piano"), piano.get());
        // qobject_cast yields null if creation failed or the root is not a QQuickItem. The assert
        // then prints the component's errors.
        root.reset(qobject_cast<QQuickItem*>(component.create()));
        ASSERT_TRUE(root) << component.errorString().toStdString();
        window = std::make_unique<QQuickWindow>();
        window->resize(1280, 720);
        // Without a parent item in the window's scene, the root would not be rendered and
        // grabWindow would show nothing of it.
        root->setParentItem(window->contentItem());
        window->show();
        // Grabbing needs an exposed window, so a failure here stops the test before any Shot.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        panel = root->findChild<QQuickItem*>("Library");
        // The panel is opened through the piano flag, which the scene's binding passes to
        // isActive. The 100 ms cover its opening fade.
        piano->SetIsPanelAOpen(true);
        driver.Advance(100);
    }
    // The QML root goes first, then the window it was parented into, then the base fixture's
    // teardown.
    void TearDown() override {
        root.reset();
        window.reset();
        ViewsTest::TearDown();
    }

    // Runs the switch to its end, lets the rows load their notes and saves
    // the frame.
    QImage Shot(const char* name) {
        // The window's render loop may drive the animations itself.
        Eventually([&] {
            // Read on every pass, because the shown panel changes while a switch runs.
            auto* shown = panel->property("shownPanel").value<QQuickItem*>();
            driver.Advance(20);
            int visible = 0;
            // Counts how many of the four sub panels are visible. A settled switch leaves exactly
            // one.
            for (const char* p : {"BrowsePanel", "ExtendedListPanel", "SongListPanel", "AltListPanel"})
                visible += panel->findChild<QQuickItem*>(p)->isVisible() ? 1 : 0;
            // PanelRoot at full opacity means the opening fade has ended.
            const bool open = panel->findChild<QQuickItem*>("PanelRoot")->opacity() == 1.0;
            // A hidden library (as in the import dialog test) needs no waiting. Otherwise the test
            // waits for a finished fade, one sub panel shown and that panel fully opaque.
            return !panel->isVisible() || (open && visible == 1 && shown->opacity() == 1.0);
        });
        // A favourite whose Notes() is still null has not finished loading, so its row would be
        // grabbed without its notes.
        Eventually([&] {
            for (const auto& s : songList->FavoriteSongsModel()->Items())
                if (!s->Notes()) return false;
            return true;
        });
        // Lets pending events and scene updates run before the frame is taken.
        for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
        QImage frame = window->grabWindow();
        // For example, Shot("2_browse") writes library_2_browse.png.
        frame.save(QStringLiteral(CLAVERN_SCREENSHOT_DIR "/library_%1.png").arg(QLatin1String(name)));
        return frame;
    }
    // Samples every second column and row and counts gray levels above 180. For QRect(10, 130,
    // 380, 450), x runs 10..389 and y runs 130..579, giving 190 × 225 = 42750 samples.
    static int BrightPixels(const QImage& frame, QRect area) {
        int bright = 0;
        for (int y = area.top(); y <= area.bottom(); y += 2)
            for (int x = area.left(); x <= area.right(); x += 2)
                if (qGray(frame.pixel(x, y)) > 180) ++bright;
        return bright;
    }

    std::unique_ptr<QQuickWindow> window;
    std::unique_ptr<QQuickItem> root;
    QQuickItem* panel = nullptr;
};

TEST_F(LibraryScreens, EachTabShowsItsContent) {
    // The area of the list rows. A tab whose rows stay empty gives no more than 400 bright
    // samples.
    const QRect rows(10, 130, 380, 450);
    const int emptyish = 400;
    EXPECT_GT(BrightPixels(Shot("1_favourites"), rows), emptyish);
    // Calls the panel's QML handler by name, as a click on the tab would.
    QMetaObject::invokeMethod(panel, "onBrowseTabClicked");
    EXPECT_GT(BrightPixels(Shot("2_browse"), rows), emptyish);
    // With the browser shown, the first catalog book is selected and gets its own shot.
    songList->SetSelectedBook(songList->CatalogBooksModel()->At(0));
    EXPECT_GT(BrightPixels(Shot("3_book"), rows), emptyish);
    QMetaObject::invokeMethod(panel, "onAltTabClicked");
    EXPECT_GT(BrightPixels(Shot("4_recent"), rows), emptyish);
}

TEST_F(LibraryScreens, TheImportDialog) {
    // Closes the library first. 400 ms outlasts the closing pause and slide, so Shot sees a hidden
    // panel and skips the panel wait.
    piano->SetIsPanelAOpen(false);
    driver.Advance(400);
    // The callbacks do nothing. The item lives on the stack until the test ends, which is longer
    // than the dialog uses it.
    BindableListItem item("Clair de lune (arr).mid", "Clair de lune", "debussy", "Debussy Favourites", [] {}, [] {});
    auto* dialog = root->findChild<QQuickItem*>("Dialog");
    dialog->setProperty("model", QVariant::fromValue<QObject*>(&item));
    dialog->setVisible(true);
    const QImage frame = Shot("5_import_dialog");
    // The 400-wide dialog sits centred in the 1280 window, so its left edge is at (1280 − 400) / 2
    // = 440.
    EXPECT_GT(BrightPixels(frame, QRect(440, 200, 400, 300)), 200);
}

} // namespace
