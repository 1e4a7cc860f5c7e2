// The library panel: its tabs, its opening and closing, and the road from a
// book to a playing song, with the real markup over real view models.

#include "views/ViewsFixture.h"

#include <QSignalSpy>

using namespace ClavernTest;
using namespace Clavern;

namespace {

class LibraryPanel : public ViewsTest {
protected:
    QQuickItem* panel = nullptr;
    void SetUp() override {
        ViewsTest::SetUp();
        panel = LoadPanel();
        ASSERT_TRUE(panel);
    }
    // The panels set visible, also while the library itself is hidden.
    QString Shown() const {
        QStringList shown;
        for (const char* name : {"BrowsePanel", "ExtendedListPanel", "SongListPanel", "AltListPanel"})
            if (Visible(name)) shown.append(name);
        return shown.join(',');
    }
    bool Visible(const char* name) const {
        const bool hidden = !panel->isVisible();
        panel->setVisible(true);
        const bool visible = Find(name)->isVisible();
        if (hidden) panel->setVisible(false);
        return visible;
    }
    QString Title() const { return panel->property("title").toString(); }
    void Click(const char* handler) { Call(panel, handler); }
    void SetActive(bool on) {
        piano->SetIsPanelAOpen(on); // the page binds the two both ways
        QCoreApplication::processEvents();
    }
    QQuickItem* Root() const { return Find("PanelRoot"); }
    double Shift() const { return Root()->findChild<QObject*>("PanelShift")->property("x").toDouble(); }
    BookPtr Book(const QString& title) const {
        for (const auto& b : songList->AllBooksModel()->Items())
            if (b->Title == title) return b;
        return nullptr;
    }
    void OpenBook(const QString& title) {
        Call(Find("BrowsePanel"), "open", QVariant::fromValue(Book(title)));
    }
};

TEST_F(LibraryPanel, StartsClosedOnTheSongListWithTheSongsTabHighlighted) {
    EXPECT_FALSE(panel->property("isActive").toBool());
    EXPECT_FALSE(panel->isVisible());
    EXPECT_EQ(Shown(), "SongListPanel");
    EXPECT_EQ(Title(), "Song Library");
    EXPECT_FALSE(Visible("BackButton"));
    EXPECT_TRUE(Find("SongsTab")->property("highlighted").toBool());
    EXPECT_FALSE(Find("BrowseTab")->property("highlighted").toBool());
    EXPECT_FALSE(Find("AltListTab")->property("highlighted").toBool());
}

TEST_F(LibraryPanel, TakesTheApplicationsViewModelsUnlessThePageSetsThem) {
    ASSERT_TRUE(Load("LibraryPanelView"));
    EXPECT_EQ(view->property("songListViewModel").value<QObject*>(), songList.get());
    EXPECT_EQ(view->property("pianoViewModel").value<QObject*>(), piano.get());
    ServiceLocator::SetProvider({});
    ASSERT_TRUE(Load("LibraryPanelView"));
    EXPECT_EQ(view->property("songListViewModel").value<QObject*>(), nullptr);
}

// Each step is a click (or an opened book), then the switch runs to its end.
TEST_F(LibraryPanel, TabsAndBooksSwitchThePanelInView) {
    struct Step {
        const char* action;
        const char* shown;
        const char* title;
        bool back;
        int tab;
    };
    const Step steps[] = {
        {"onBrowseTabClicked", "BrowsePanel", "Browse Songs", false, 1},
        {"book", "ExtendedListPanel", "Browse Songs", true, 1},
        {"onSongsTabClicked", "SongListPanel", "Song Library", false, 0},
        {"onBrowseTabClicked", "ExtendedListPanel", "Browse Songs", true, 1}, // the browse tab remembers the book
        {"onBackClicked", "BrowsePanel", "Browse Songs", false, 1},
        {"onAltTabClicked", "AltListPanel", "Recently Played", false, 2},
        {"book", "ExtendedListPanel", "Browse Songs", true, 2}, // an opened book keeps the tab
        {"onAltTabClicked", "AltListPanel", "Recently Played", false, 2},
        {"onBrowseTabClicked", "ExtendedListPanel", "Browse Songs", true, 1},
        {"onBackClicked", "BrowsePanel", "Browse Songs", false, 1},
        {"onSongsTabClicked", "SongListPanel", "Song Library", false, 0},
        {"onBrowseTabClicked", "BrowsePanel", "Browse Songs", false, 1},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.action);
        if (QByteArray(step.action) == "book") OpenBook("Classics");
        else Click(step.action);
        EXPECT_EQ(Title(), step.title); // at once, before the fades
        driver.Advance(80);
        EXPECT_EQ(Shown(), step.shown);
        EXPECT_EQ(Find(step.shown)->opacity(), 1.0);
        EXPECT_EQ(Visible("BackButton"), step.back);
        EXPECT_EQ(panel->property("selectedTab").toInt(), step.tab);
        EXPECT_FALSE(panel->isVisible()); // switching never opens the panel
    }
}

TEST_F(LibraryPanel, TappingTheTabInViewFadesItsPanelInAgain) {
    Click("onSongsTabClicked");
    EXPECT_EQ(Find("SongListPanel")->opacity(), 0.0);
    driver.Advance(40);
    EXPECT_GT(Find("SongListPanel")->opacity(), 0.0);
    EXPECT_LT(Find("SongListPanel")->opacity(), 1.0);
    driver.Advance(40);
    EXPECT_EQ(Find("SongListPanel")->opacity(), 1.0);
}

TEST_F(LibraryPanel, OpensWithAFadeAndClosesAfterAPauseWithASlide) {
    SetActive(true);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(Root()->opacity(), 0.0);
    driver.Advance(80);
    EXPECT_EQ(Root()->opacity(), 1.0);
    EXPECT_EQ(Shift(), 0.0);

    SetActive(false);
    driver.Advance(190);
    EXPECT_EQ(Root()->opacity(), 1.0); // nothing moves during the pause
    EXPECT_TRUE(panel->isVisible());
    driver.Advance(60);
    EXPECT_LT(Shift(), 0.0);
    EXPECT_TRUE(panel->isVisible());
    driver.Advance(60);
    EXPECT_EQ(Shift(), -Find("ContentGrid")->width());
    EXPECT_EQ(Root()->opacity(), 0.0);
    EXPECT_FALSE(panel->isVisible());

    // The next opening slides back in while it fades in.
    SetActive(true);
    driver.Advance(40);
    EXPECT_GT(Shift(), -400.0);
    EXPECT_LT(Shift(), 0.0);
    driver.Advance(40);
    EXPECT_EQ(Shift(), 0.0);
}

TEST_F(LibraryPanel, SettingTheSameStateStartsNothingAndToggleFlipsIt) {
    QSignalSpy ended(panel, SIGNAL(sequenceEnded(QString)));
    SetActive(false);
    driver.Advance(400);
    EXPECT_EQ(ended.count(), 0);
    Call(panel, "toggleActive");
    EXPECT_TRUE(piano->IsPanelAOpen()); // passed on through the page's binding
    driver.Advance(80);
    EXPECT_EQ(Root()->opacity(), 1.0);
    Call(panel, "toggleActive");
    EXPECT_FALSE(piano->IsPanelAOpen());
    driver.Advance(400);
    EXPECT_FALSE(panel->isVisible());
}

// The newest request wins: an older sequence never hides the newer one's
// panel, however the two overlap.
TEST_F(LibraryPanel, QuickRepeatsEndInTheNewestState) {
    struct Case {
        const char* name;
        std::vector<std::pair<bool, int>> requests; // state, then milliseconds until the next
        bool open;
    };
    const Case cases[] = {
        {"close then open in the pause", {{true, 100}, {false, 100}, {true, 0}}, true},
        {"close then open in the slide", {{true, 100}, {false, 250}, {true, 0}}, true},
        {"open then close during the fade", {{true, 30}, {false, 0}}, false},
        {"open, close, open, close", {{true, 20}, {false, 20}, {true, 20}, {false, 0}}, false},
        {"close then open at once", {{true, 100}, {false, 0}, {true, 0}}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& [state, wait] : c.requests) {
            SetActive(state);
            driver.Advance(wait);
        }
        driver.Advance(1000);
        EXPECT_EQ(panel->property("isActive").toBool(), c.open);
        EXPECT_EQ(panel->isVisible(), c.open);
        EXPECT_EQ(Root()->opacity(), c.open ? 1.0 : 0.0);
        if (c.open) {
            EXPECT_EQ(Shift(), 0.0);
        }
        SetActive(false);
        driver.Advance(1000);
    }
}

TEST_F(LibraryPanel, AnOlderSwitchNeverHidesTheNewerOnesPanel) {
    Click("onBrowseTabClicked");
    driver.Advance(40);
    Click("onSongsTabClicked");
    driver.Advance(40); // the browse switch would have ended here
    driver.Advance(200);
    EXPECT_EQ(Shown(), "SongListPanel");
    EXPECT_EQ(Find("SongListPanel")->opacity(), 1.0);
    EXPECT_EQ(Title(), "Song Library");

    OpenBook("Classics"); // a book opened while a tab switch runs
    Click("onAltTabClicked");
    driver.Advance(200);
    EXPECT_EQ(Shown(), "AltListPanel");
    // The book's switch was stopped before it ended: the browse tab still
    // goes to the browser.
    Click("onBrowseTabClicked");
    driver.Advance(80);
    EXPECT_EQ(Shown(), "BrowsePanel");
}

// Book, then song, then the song plays: the panel closes, the song is the
// library's selected song and the piano's current song.
TEST_F(LibraryPanel, ASongChosenInABookClosesThePanelAndBecomesTheCurrentSong) {
    SetActive(true);
    driver.Advance(80);
    Click("onBrowseTabClicked");
    OpenBook("Studies");
    driver.Advance(80);
    auto* extended = Find("ExtendedListPanel");
    EXPECT_EQ(extended->property("extendedTitleText").toString(), "Studies");
    EXPECT_EQ(extended->property("extendedDetailText").toString(), "25 songs");

    const SongPtr study = Book("Studies")->Songs[2];
    Call(extended, "choose", QVariant::fromValue(SongObject(study)));
    EXPECT_FALSE(piano->IsPanelAOpen());
    EXPECT_EQ(songList->SelectedSong(), study);
    EXPECT_EQ(piano->CurrentSong(), study);
    EXPECT_EQ(songList->RecentSongsModel()->Count(), 1);

    // The same song again, after the piano moved on to another song.
    const SongPtr other = Book("Classics")->Songs[0];
    piano->SetCurrentSong(other);
    Call(extended, "choose", QVariant::fromValue(SongObject(study)));
    EXPECT_EQ(piano->CurrentSong(), study);
    // The panel stays on the book for the next opening.
    EXPECT_EQ(Shown(), "ExtendedListPanel");
}

TEST_F(LibraryPanel, ABookOpenedWhileClosedIsShownAtTheNextOpening) {
    OpenBook("Folk Songs");
    driver.Advance(80);
    SetActive(true);
    driver.Advance(80);
    EXPECT_EQ(Shown(), "ExtendedListPanel");
    EXPECT_EQ(panel->property("selectedTab").toInt(), 0); // the highlight stays
    EXPECT_TRUE(Visible("BackButton"));
}

} // namespace
