// The song lists, the book browser and the import dialog over the real song
// library and piano view model.

#include "views/ViewsFixture.h"
#include "viewmodels/BindableListItem.h"

#include <QSignalSpy>

#include <map>

using namespace ClavernTest;
using namespace Clavern;

namespace {

class SongLists : public ViewsTest {
protected:
    QQuickItem* LoadList(const QString& name) {
        // The second argument lists two root bindings, one per line, so every view loaded here
        // sees the same song library and piano objects as the assertions.
        return Load(name, "songListViewModel: songLibrary\n pianoViewModel: piano\n");
    }
    // Read anew on each call, so a test can compare two results to check that the view kept the
    // same list object.
    QObject* List() const { return view->property("list").value<QObject*>(); }
    int Rows() const { return List()->property("count").toInt(); }
    // itemAtIndex gives null for a row whose delegate has not been created yet, so callers run
    // Layout first and assert that the row exists.
    QQuickItem* Row(int index) const {
        QQuickItem* row = nullptr;
        QMetaObject::invokeMethod(List(), "itemAtIndex", Q_RETURN_ARG(QQuickItem*, row), Q_ARG(int, index));
        return row;
    }
    // forceLayout alone may leave delegates pending; processEvents lets them be created before Row
    // is asked for them.
    void Layout() {
        QMetaObject::invokeMethod(List(), "forceLayout");
        QCoreApplication::processEvents();
    }
    SongPtr Catalog(const QString& id) const { return songList->FindSongById(id); }
    SongPtr Favorite(int row) const { return songList->FavoriteSongsModel()->At(row); }
};

TEST_F(SongLists, AClickSelectsTheSongAndMakesItCurrent) {
    ASSERT_TRUE(LoadList("SongListView"));
    EXPECT_EQ(Rows(), 2); // prelude and lullaby; the unknown favourite is dropped
    QSignalSpy chosen(view.get(), SIGNAL(songChosen()));
    // A SongObject wrapping favourite row 1 must select the song, make it the piano's current
    // song, set chosenSong and emit songChosen exactly once.
    Call(view.get(), "choose", QVariant::fromValue(SongObject(Favorite(1))));
    EXPECT_EQ(songList->SelectedSong(), Favorite(1));
    EXPECT_EQ(piano->CurrentSong(), Favorite(1));
    EXPECT_EQ(view->property("chosenSong").value<QObject*>(), Favorite(1).get());
    EXPECT_EQ(chosen.count(), 1);
    // The rows are laid out only now, so the selection flag must come from the model state set by
    // the choice above.
    Layout();
    ASSERT_TRUE(Row(1));
    EXPECT_TRUE(Row(1)->property("isSelected").toBool());
    EXPECT_FALSE(Row(0)->property("isSelected").toBool());
}

TEST_F(SongLists, EachRowNamesItsSongAboveItsRollAndItsDetailsBelow) {
    // The texts are set before the view loads, so the rows are built with them rather than updated
    // later.
    Favorite(0)->SetText1(QStringLiteral("J. S. Bach"));
    Favorite(0)->SetText2(QStringLiteral("A short piece"));
    ASSERT_TRUE(LoadList("SongListView"));
    Layout();
    // With a composer after a dash; without one the title stands alone.
    const QString firstLines[] = {QStringLiteral("Prelude - J. S. Bach"), QStringLiteral("Lullaby")};
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(Row(i));
        SCOPED_TRACE(i);
        QQuickItem* first = Find(Row(i), QStringLiteral("firstLine"));
        QQuickItem* roll = Find(Row(i), QStringLiteral("roll"));
        QQuickItem* second = Find(Row(i), QStringLiteral("secondLine"));
        ASSERT_TRUE(first && roll && second);
        EXPECT_EQ(first->property("text").toString(), firstLines[i]);
        // Mapping all three rectangles into scene space lets edges of separate items be compared
        // directly.
        const QRectF firstRect = first->mapRectToScene(first->boundingRect());
        const QRectF rollRect = roll->mapRectToScene(roll->boundingRect());
        const QRectF secondRect = second->mapRectToScene(second->boundingRect());
        // Without a minimum height, an empty roll would pass both ordering checks below trivially.
        EXPECT_GT(rollRect.height(), 20.0);
        EXPECT_LE(firstRect.bottom(), rollRect.top()) << "the roll covers the title";
        EXPECT_LE(rollRect.bottom(), secondRect.top()) << "the roll covers the details";
    }
}

TEST_F(SongLists, ARowThatIsNotASongDoesNothing) {
    ASSERT_TRUE(LoadList("SongListView"));
    // A valid choice first sets a baseline; the spy is made afterwards so that choice's signal is
    // not counted.
    Call(view.get(), "choose", QVariant::fromValue(SongObject(Favorite(0))));
    QSignalSpy chosen(view.get(), SIGNAL(songChosen()));
    QObject stranger;
    // Five values that are not songs: an empty variant, a null object, a plain QObject, a string
    // and a SongFileItem. None may change the selection or emit songChosen.
    const QVariant items[] = {QVariant(), QVariant::fromValue<QObject*>(nullptr), QVariant::fromValue(&stranger),
                              QVariant(QStringLiteral("prelude")), QVariant::fromValue<QObject*>(new SongFileItem(&stranger))};
    for (const QVariant& item : items) Call(view.get(), "choose", item);
    EXPECT_EQ(chosen.count(), 0);
    EXPECT_EQ(songList->SelectedSong(), Favorite(0));
    EXPECT_EQ(view->property("chosenSong").value<QObject*>(), Favorite(0).get());
}

// An imported favourite whose file is gone is reported in the song alert; the
// list goes on working.
TEST_F(SongLists, AnUnreadableSongShowsTheAlertAndTheListStaysUsable) {
    // Only kept.mid is written; gone.mid never exists on disk, so choosing it must fail to read.
    WriteData("kept.mid", "MThd bytes the fake player takes");
    WaitFor(songList->AddImportedSongAsync(DataPath("gone.mid"), "Gone", "own", "Own Pieces"));
    WaitFor(songList->AddImportedSongAsync(DataPath("kept.mid"), "Kept", "own", "Own Pieces"));
    // The imported book is taken from the end of all books, where the browser test also shows
    // imported books grouped after the catalog.
    const BookPtr own = songList->AllBooksModel()->Items().back();
    ASSERT_EQ(own->Songs.size(), 2u);
    WaitFor(songList->AddFavoriteAsync(own->Songs[0]));
    WaitFor(songList->AddFavoriteAsync(own->Songs[1]));
    ASSERT_TRUE(LoadList("SongListView"));
    // Four rows: the two existing favourites plus the two added here.
    ASSERT_EQ(Rows(), 4);

    // Both songs are located by Id in the favourites model rather than by assuming where new
    // favourites land.
    const SongPtr gone = songList->FavoriteSongsModel()->Items()[songList->FavoriteSongsModel()->IndexOfId(own->Songs[0]->Id())];
    const SongPtr kept = songList->FavoriteSongsModel()->Items()[songList->FavoriteSongsModel()->IndexOfId(own->Songs[1]->Id())];
    Call(view.get(), "choose", QVariant::fromValue(SongObject(gone)));
    // Loading is asynchronous, so the alert is awaited; the player must not have received anything
    // for the missing file.
    ASSERT_TRUE(Eventually([&] { return alerts->shown.size() == 1; }));
    EXPECT_TRUE(player->loaded.empty());

    Call(view.get(), "choose", QVariant::fromValue(SongObject(kept)));
    // After the failure the list still works: the readable song loads and no second alert appears.
    EXPECT_TRUE(Eventually([&] { return player->loaded.size() == 1; }));
    EXPECT_EQ(alerts->shown.size(), 1u);
    EXPECT_EQ(songList->SelectedSong(), kept);
    EXPECT_EQ(piano->CurrentSong(), kept);
}

TEST_F(SongLists, TheRecentListGrowsInPlace) {
    ASSERT_TRUE(LoadList("SongListViewAlt"));
    EXPECT_EQ(Rows(), 0);
    auto* list = List();
    // Growth must come from row inserts; a modelReset would rebuild the delegates, which this test
    // rules out.
    QSignalSpy resets(list->property("model").value<QObject*>(), SIGNAL(modelReset()));
    for (const char* id : {"minuet", "study-3", "prelude"}) {
        // Each selection must move its song to the front of the recent list; the wait checks At(0)
        // so the next selection starts from a settled model.
        songList->SetSelectedSong(Catalog(QString::fromLatin1(id)));
        ASSERT_TRUE(Eventually([&] { return songList->RecentSongsModel()->Count() > 0 && songList->RecentSongsModel()->At(0)->Id() == QLatin1String(id); }));
    }
    EXPECT_EQ(Rows(), 3);
    EXPECT_EQ(resets.count(), 0);
    EXPECT_EQ(list, List()); // the same list view throughout
}

TEST_F(SongLists, TheBrowserGroupsCatalogAndImportedBooks) {
    ASSERT_TRUE(Load("SongBrowserView", "songListViewModel: songLibrary\n"));
    // Records each row that starts a group as its index plus its kind, e.g. "0catalog,3imported"
    // means the catalog group begins at row 0 and the imported group at row 3.
    auto groups = [&] {
        Layout();
        QStringList headers;
        for (int i = 0; i < Rows(); ++i)
            if (Row(i)->property("startsGroup").toBool())
                headers.append(QString::number(i) + (Row(i)->property("imported").toBool() ? "imported" : "catalog"));
        return headers.join(',');
    };
    EXPECT_EQ(groups(), "0catalog");
    WaitFor(songList->AddImportedSongAsync("mine.mid", "Mine", "own", "Own Pieces"));
    // One row per book: the three catalog books, then the newly imported one.
    EXPECT_EQ(Rows(), 4);
    EXPECT_EQ(groups(), "0catalog,3imported");
    EXPECT_EQ(Row(3)->property("bookTitle").toString(), "Own Pieces");

    QSignalSpy opened(songList.get(), SIGNAL(SelectedBookChanged()));
    // Opening row 1's book must emit SelectedBookChanged once and select the book with that row's
    // title.
    Call(view.get(), "open", Row(1)->property("book"));
    EXPECT_EQ(opened.count(), 1);
    EXPECT_EQ(songList->SelectedBook()->Title, Row(1)->property("bookTitle").toString());
}

TEST_F(SongLists, TheExtendedListShowsTheOpenedBookAndLeavesTheSelectionAlone) {
    ASSERT_TRUE(LoadList("SongListViewExtended"));
    EXPECT_EQ(Rows(), 0);
    // With no book opened, the title is empty and the list has no rows.
    EXPECT_EQ(view->property("extendedTitleText").toString(), "");
    songList->SetSelectedBook(songList->AllBooksModel()->At(0));
    EXPECT_EQ(view->property("extendedTitleText").toString(), songList->SelectedBook()->Title);
    EXPECT_EQ(Rows(), int(songList->SelectedBook()->Songs.size()));
    QSignalSpy chosen(view.get(), SIGNAL(songChosen()));
    const SongPtr first = songList->SelectedBook()->Songs[0];
    // Choosing in this view reports the song through chosenSong and songChosen but must leave the
    // library's SelectedSong null.
    Call(view.get(), "choose", QVariant::fromValue(SongObject(first)));
    EXPECT_EQ(chosen.count(), 1);
    EXPECT_EQ(view->property("chosenSong").value<QObject*>(), first.get());
    EXPECT_EQ(songList->SelectedSong(), nullptr);

    // The heading counts the songs, one in the singular.
    const std::map<QString, QString> counts{
        {QStringLiteral("Classics"), QStringLiteral("2 songs")},
        {QStringLiteral("Studies"), QStringLiteral("25 songs")},
        {QStringLiteral("Folk Songs"), QStringLiteral("1 song")}};
    // Every book is visited, and the assert fails for any title missing from the table, so new
    // books need an expected count.
    for (int i = 0; i < int(songList->AllBooksModel()->Items().size()); ++i) {
        songList->SetSelectedBook(songList->AllBooksModel()->At(i));
        const QString title = songList->SelectedBook()->Title;
        ASSERT_TRUE(counts.count(title)) << title.toStdString();
        EXPECT_EQ(view->property("extendedDetailText").toString(), counts.at(title));
    }
}

// SetUp loads DialogView once; its ASSERT ends the test before any body runs if loading fails.
class Dialog : public ViewsTest {
protected:
    void SetUp() override {
        ViewsTest::SetUp();
        ASSERT_TRUE(Load("DialogView"));
    }
    // The accept callback reads the fixture's current item when it fires, not the item it was
    // built with, so it records the texts as edited at that moment. The cancel callback records
    // "cancel".
    std::unique_ptr<BindableListItem> Item() {
        return std::make_unique<BindableListItem>(
            "etude.mid", "Etude", "own", "Own Pieces",
            [this, item = &current] { answers.push_back("import:" + (*item)->Title() + "|" + (*item)->BookKey() + "|" + (*item)->BookTitle()); },
            [this] { answers.push_back("cancel"); });
    }
    // current is set before the model is assigned so callbacks fired by the new model see the
    // right item.
    void Show(BindableListItem* item) {
        current = item;
        view->setProperty("model", QVariant::fromValue<QObject*>(item));
        QCoreApplication::processEvents();
    }
    // A disabled button is skipped rather than clicked, as a user could not press it; the tests
    // rely on this for repeated presses.
    void Press(const char* button) {
        auto* b = Find(button);
        ASSERT_TRUE(b);
        if (b->isEnabled()) QMetaObject::invokeMethod(b, "clicked");
        QCoreApplication::processEvents();
    }
    // Invoking textEdited after setting the text makes the view react as it would to typing, not
    // only to a property change.
    void Edit(const char* field, const QString& text) {
        auto* f = Find(field);
        f->setProperty("text", text);
        QMetaObject::invokeMethod(f, "textEdited");
        QCoreApplication::processEvents();
    }
    BindableListItem* current = nullptr;
    std::vector<QString> answers;
};

TEST_F(Dialog, ShowsTheRequestAndImportsTheEditedTextsOnce) {
    auto item = Item();
    Show(item.get());
    EXPECT_EQ(Find("DialogMessage")->property("text").toString(), "etude.mid");
    EXPECT_EQ(Find("DialogFieldTitle")->property("text").toString(), "Etude");
    // The edited title and the cleared book title must reach the import answer, giving "Etude in
    // C|own|".
    Edit("DialogFieldTitle", "Etude in C");
    Edit("DialogFieldBookTitle", "");
    Press("DialogAccept");
    // The second Accept and the Cancel must add nothing, since the request was already answered.
    Press("DialogAccept");
    Press("DialogCancel");
    EXPECT_EQ(answers, std::vector<QString>{"import:Etude in C|own|"});
    EXPECT_FALSE(Find("DialogAccept")->isEnabled());
    // A call that bypasses the buttons is refused too.
    EXPECT_FALSE(Call(view.get(), "answer", true).toBool());
    // The refused direct call leaves exactly the one recorded answer.
    EXPECT_EQ(answers.size(), 1u);
}

TEST_F(Dialog, CancelAnswersOnceAndTheNextRequestCanBeAnswered) {
    auto first = Item();
    Show(first.get());
    Edit("DialogFieldTitle", "Changed");
    Press("DialogCancel");
    // After cancelling, Accept must not add an import answer.
    Press("DialogAccept");
    EXPECT_EQ(answers, std::vector<QString>{"cancel"});
    auto second = Item();
    Show(second.get());
    // A new request shows its own title again, not the "Changed" edit from the previous one.
    EXPECT_EQ(Find("DialogFieldTitle")->property("text").toString(), "Etude");
    Press("DialogAccept");
    EXPECT_EQ(answers, (std::vector<QString>{"cancel", "import:Etude|own|Own Pieces"}));
}

TEST_F(Dialog, ALongTextShowsFromItsStart) {
    const QString title = QStringLiteral("A very long title that runs far beyond the width of the field it is shown in");
    BindableListItem item("long.mid", title, "own", "Own Pieces", [] {}, [] {});
    Show(&item);
    QQuickItem* field = Find("DialogFieldTitle");
    EXPECT_EQ(field->property("text").toString(), title);
    // Cursor position 0 keeps the field scrolled to the start of a text wider than the field.
    EXPECT_EQ(field->property("cursorPosition").toInt(), 0);
}

TEST_F(Dialog, WithoutARequestTheButtonsDoNothing) {
    // With no model set, Accept is disabled and a direct answer call returns false without
    // recording anything.
    EXPECT_FALSE(Find("DialogAccept")->isEnabled());
    EXPECT_FALSE(Call(view.get(), "answer", false).toBool());
    EXPECT_TRUE(answers.empty());
}

} // namespace
