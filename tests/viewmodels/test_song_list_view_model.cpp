/*
 * Tests for SongListViewModel and SongLibraryStore, run over LibraryTest, whose Open builds a view
 * model over a temporary data folder, a catalog and a fake file picker. They check first-start
 * seeding, the recent and favourite lists and their saved files, imported songs and their made-up
 * books, the set-aside of damaged user files, ticket-ordered atomic writes, and reading titles
 * from MIDI meta events. The helpers build Standard MIDI File bytes by hand and capture
 * MessageCenter messages, so each test sees exactly what the view model announced.
 */
#include "LibraryFixture.h"
#include "music/MidiBytes.h"
#include "utilities/MessageCenter.h"
#include "viewmodels/BindableListItem.h"

#include <QDirIterator>
#include <QSignalSpy>

using namespace Clavern;
using namespace ClavernTest;

namespace {

// Builds a meta event with zero delta, the marker byte, the given type, a one-byte length and the
// raw text, so the text must be shorter than 256 bytes.
ByteVec Meta(std::uint8_t type, const QByteArray& text) {
    ByteVec e{0x00, 0xFF, type, std::uint8_t(text.size())};
    for (char c : text) e.push_back(std::uint8_t(c));
    return e;
}

// Concatenates the events and closes the body with a fixed four-byte end event, so Track({}) holds
// only that end event.
ByteVec Track(std::initializer_list<ByteVec> events) {
    ByteVec body;
    for (const auto& e : events) body.insert(body.end(), e.begin(), e.end());
    body.insert(body.end(), {0x00, 0xFF, 0x2F, 0x00});
    return body;
}

QByteArray Bytes(const ByteVec& v) { return QByteArray(reinterpret_cast<const char*>(v.data()), qsizetype(v.size())); }

// The songs chosen by the message centre's SongSelectedMessage.
struct SelectedSongs {
    // The handler captures this, so the struct must stay where it was built; the vectors are
    // declared before sub, so they exist before any message can reach the handler.
    SelectedSongs()
        : sub(MessageCenter::Default().Register<SongSelectedMessage>([this](const SongSelectedMessage& m) {
              senders.push_back(m.Sender);
              songs.push_back(m.Song);
          })) {}
    std::vector<const void*> senders;
    std::vector<std::shared_ptr<SongFileItem>> songs;
    Subscription sub;
};

// The import dialog requests sent to the page.
struct DialogRequests {
    // Keeps a copy of every DialogRequestMessage, so a test can run its Execute later.
    DialogRequests()
        : sub(MessageCenter::Default().Register<DialogRequestMessage>(
              [this](const DialogRequestMessage& m) { messages.push_back(m); })) {}
    std::vector<DialogRequestMessage> messages;
    Subscription sub;
};

// Lists only plain files of the import folder, sorted by name, so comparisons don't depend on
// directory order.
QStringList ImportFolderFiles(const SongLibraryPlaces& places) {
    return QDir(places.ImportFolder()).entryList(QDir::Files, QDir::Name);
}

} // namespace

TEST_F(LibraryTest, FirstStartSeedsTheFavouritesAndFillsEveryList) {
    auto vm = Open();
    // The catalog in index order, each song filled by property name and owned by its book.
    ASSERT_EQ(vm->CatalogBooksModel()->Count(), 3);
    // Index 0 is the Classics book, whose two songs are Minuet and then Prelude.
    const auto& classics = vm->CatalogBooksModel()->At(0);
    ASSERT_EQ(classics->Songs.size(), 2u);
    const auto& minuet = classics->Songs[0];
    EXPECT_EQ(minuet->Title(), "Minuet");
    EXPECT_EQ(minuet->MidiPath(), "Books/Classics/minuet.mid");
    EXPECT_EQ(minuet->ScorePath(), "Books/Classics/minuet.musicxml");
    EXPECT_TRUE(minuet->Text1().isNull());
    EXPECT_TRUE(minuet->FileName().isNull()) << "a catalog song leaves FileName unset";
    EXPECT_EQ(minuet->Owner(), classics);

    // Favourites from the defaults, unknown identifiers skipped; the defaults become the user's file.
    EXPECT_EQ(Ids(*vm->FavoriteSongsModel()), (QStringList{"prelude", "lullaby"}));
    EXPECT_EQ(vm->FavoriteSongsModel()->At(0), classics->Songs[1]) << "the catalog's own object";
    // The saved file keeps the unknown identifier even though the list skips it.
    EXPECT_EQ(DataIds(SongLibraryStore::FavoritesFileName), (QStringList{"prelude", "no-such-song", "lullaby"}));
    EXPECT_EQ(vm->RecentSongsModel()->Count(), 0);
    EXPECT_EQ(vm->ImportedSongsModel()->Count(), 0);
    // No recent file is written until a song is chosen.
    EXPECT_FALSE(QFile::exists(DataPath(SongLibraryStore::RecentFileName)));
    EXPECT_EQ(Titles(*vm->AllBooksModel()), (QStringList{"Classics", "Folk Songs", "Studies"}));

    // An empty favourites file is an empty list and is not replaced by the defaults.
    vm.reset();
    WriteData(SongLibraryStore::FavoritesFileName, "");
    vm = Open();
    EXPECT_EQ(vm->FavoriteSongsModel()->Count(), 0);
    // The empty file stays empty: it is read as a list with no songs, not as a missing file.
    EXPECT_EQ(ReadData(SongLibraryStore::FavoritesFileName), "");
}

TEST_F(LibraryTest, ChoosingSongsFillsTheRecentListAndAnnouncesThem) {
    auto vm = Open();
    SelectedSongs selected;
    QSignalSpy changed(vm.get(), &SongListViewModel::SelectedSongChanged);
    // Book 1 is Studies, whose songs have Ids study-1 to study-25 in order.
    const auto& studies = vm->CatalogBooksModel()->At(1)->Songs;

    vm->SetSelectedSong(studies[0]);
    vm->SetSelectedSong(studies[0]); // the same song: nothing
    EXPECT_EQ(changed.count(), 1);
    ASSERT_EQ(selected.songs.size(), 1u);
    EXPECT_EQ(selected.songs[0], studies[0]);
    EXPECT_EQ(selected.senders[0], vm.get());

    vm->SetSelectedSong(nullptr); // announced, nothing sent
    EXPECT_EQ(changed.count(), 2);
    EXPECT_EQ(selected.songs.size(), 1u);

    // 25 songs, then the first one again as another object with the same Id.
    for (const auto& song : studies) vm->SetSelectedSong(song);
    auto again = vm->FindSongById("study-1");
    ASSERT_NE(again, nullptr);
    vm->SetSelectedSong(nullptr);
    auto copy = std::make_shared<SongFileItem>();
    copy->SetId("study-3");
    // A distinct object carrying an Id already in the list replaces the older entry and moves to
    // the front, so the count stays 25 rather than 26.
    vm->SetSelectedSong(copy);
    WaitFor(vm->SaveRecentAsync(SongListViewModel::RecentLimit)); // after the fire-and-forget saves

    EXPECT_EQ(vm->RecentSongsModel()->Count(), 25) << "the list keeps every song of the session";
    EXPECT_EQ(vm->RecentSongsModel()->At(0), copy);
    EXPECT_EQ(vm->RecentSongsModel()->IndexOfId("study-3"), 0);
    QStringList expected{"study-3"};
    // Traced: the list starts with study-3, then counts down from 25, skipping 3, until it holds
    // 20 Ids, so study-25 to study-7 follow and study-6 and below are not saved.
    for (int i = 25; expected.size() < 20; --i) {
        if (i != 3) expected.append(QString("study-%1").arg(i));
    }
    EXPECT_EQ(DataIds(SongLibraryStore::RecentFileName), expected) << "the 20 newest, each once";

    vm.reset();
    vm = Open();
    // Reopening reads the saved file, so the reopened list has only the 20 saved Ids.
    EXPECT_EQ(Ids(*vm->RecentSongsModel()), expected);
}

TEST_F(LibraryTest, FavouritesMoveToTheFrontAndOnlyChangesAreSaved) {
    auto vm = Open();
    const auto& studies = vm->CatalogBooksModel()->At(1)->Songs;
    // Traced: starting from prelude, lullaby, adding study-5 gives study-5, prelude, lullaby;
    // adding prelude again moves it to the front instead of duplicating it.
    WaitFor(vm->AddFavoriteAsync(studies[4]));
    WaitFor(vm->AddFavoriteAsync(vm->FindSongById("prelude")));
    EXPECT_EQ(Ids(*vm->FavoriteSongsModel()), (QStringList{"prelude", "study-5", "lullaby"}));
    EXPECT_EQ(DataIds(SongLibraryStore::FavoritesFileName), (QStringList{"prelude", "study-5", "lullaby"}));

    // With the file gone, a removal that changes nothing can be seen to write nothing.
    QFile::remove(DataPath(SongLibraryStore::FavoritesFileName));
    WaitFor(vm->RemoveFavoriteAsync(studies[9])); // not a favourite: nothing saved
    EXPECT_FALSE(QFile::exists(DataPath(SongLibraryStore::FavoritesFileName)));
    WaitFor(vm->RemoveFavoriteAsync(studies[4]));
    EXPECT_EQ(DataIds(SongLibraryStore::FavoritesFileName), (QStringList{"prelude", "lullaby"}));
    // A null song is refused with invalid_argument, which is thrown when the task is awaited.
    EXPECT_THROW(WaitFor(vm->AddFavoriteAsync(nullptr)), std::invalid_argument);
}

TEST_F(LibraryTest, ImportedFavouritesAndRecentSongsSurviveARestart) {
    auto vm = Open();
    WaitFor(vm->AddImportedSongAsync("mine.mid", "Mine", "own", "Own Book"));
    const QString id = vm->ImportedSongsModel()->At(0).Id();
    // The generated Id is a UUID without braces, so parsing it and printing it again gives the
    // same text.
    EXPECT_EQ(QUuid::fromString(id).toString(QUuid::WithoutBraces), id);
    auto mine = vm->FindSongById(id);
    ASSERT_NE(mine, nullptr);
    EXPECT_TRUE(mine->IsImported());
    EXPECT_EQ(mine->MidiFileName(), "mine.mid");
    WaitFor(vm->AddFavoriteAsync(mine));
    vm->SetSelectedSong(mine);
    WaitFor(vm->SaveRecentAsync(SongListViewModel::RecentLimit));

    vm.reset();
    vm = Open();
    // The imported favourite, added last, comes first, ahead of the two defaults.
    EXPECT_EQ(Ids(*vm->FavoriteSongsModel()), (QStringList{id, "prelude", "lullaby"}));
    EXPECT_EQ(Ids(*vm->RecentSongsModel()), (QStringList{id}));
    EXPECT_EQ(vm->FavoriteSongsModel()->At(0), vm->RecentSongsModel()->At(0)) << "one pool for both lists";
    EXPECT_EQ(vm->FavoriteSongsModel()->At(0)->Title(), "Mine");

    // A further change keeps the imported favourite in the file.
    WaitFor(vm->RemoveFavoriteAsync(vm->FindSongById("lullaby")));
    EXPECT_EQ(DataIds(SongLibraryStore::FavoritesFileName), (QStringList{id, "prelude"}));
}

TEST_F(LibraryTest, AllBooksMergesImportedSongsIntoMadeUpBooks) {
    auto vm = Open();
    QSignalSpy allBooks(vm.get(), &SongListViewModel::AllBooksChanged);
    // Keys equal but for spaces form one book with the first non-empty title;
    // a key of a catalog book (any case) adds no book; no title gives the default.
    WaitFor(vm->AddImportedSongAsync("a.mid", "A", " jazz", ""));
    WaitFor(vm->AddImportedSongAsync("b.mid", "B", "jazz ", "Jazz Tunes"));
    WaitFor(vm->AddImportedSongAsync("c.mid", "C", "JAZZ", "Later Title"));
    WaitFor(vm->AddImportedSongAsync("d.mxl", "D", "CLASSICS", "Mine Too"));
    WaitFor(vm->AddImportedSongAsync("e.mid", "E", "zz", ""));
    // AllBooksChanged fires once per import, five in all.
    EXPECT_EQ(allBooks.count(), 5);

    EXPECT_EQ(Titles(*vm->AllBooksModel()), (QStringList{"Classics", "Folk Songs", "Studies", "Jazz Tunes", "My Songs"}));
    const auto& jazz = vm->AllBooksModel()->At(3);
    EXPECT_EQ(jazz->Key, "jazz");
    ASSERT_EQ(jazz->Songs.size(), 3u);
    EXPECT_EQ(jazz->Songs[2]->Title(), "C");
    EXPECT_EQ(jazz->Songs[2]->Owner(), jazz);
    EXPECT_TRUE(jazz->BaseFolder.isNull());
    EXPECT_EQ(vm->AllBooksModel()->At(0)->Songs.size(), 2u) << "the catalog book is not changed";
    EXPECT_EQ(vm->AllBooksModel()->At(4)->Key, "zz");

    // Reading does not rebuild; the imported song is found before the catalog's.
    EXPECT_EQ(vm->AllBooksModel()->At(3), jazz);
    EXPECT_EQ(allBooks.count(), 5);
    // Two lookups of the same imported Id give two distinct objects.
    EXPECT_NE(vm->FindSongById(jazz->Songs[0]->Id()), vm->FindSongById(jazz->Songs[0]->Id()));
    EXPECT_EQ(vm->FindSongById(""), nullptr);
    EXPECT_EQ(vm->FindSongById("nothing"), nullptr);
}

TEST_F(LibraryTest, OpeningABookSelectsItEveryTime) {
    auto vm = Open();
    int notified = 0, raised = 0;
    auto sub = MessageCenter::Default().Register<SongListNotifyMessage>(
        [&](const SongListNotifyMessage& m) { notified += m.Sender == vm.get(); });
    auto bookSub = vm->BookSelected.Subscribe([&](SongListViewModel* sender) { raised += sender == vm.get(); });
    // The book is fetched through the model's BookRole, as a QML delegate would hand it to the
    // command.
    const QVariant book = vm->AllBooksModel()->data(vm->AllBooksModel()->index(1), BookListModel::BookRole);

    vm->OpenBookCommand()->execute(book);
    // Opening the same book a second time still notifies and raises BookSelected, so both counts
    // reach 2.
    vm->OpenBookCommand()->execute(book);
    EXPECT_EQ(vm->SelectedBook(), vm->AllBooksModel()->At(1));
    EXPECT_EQ(notified, 2);
    EXPECT_EQ(raised, 2);
    // A null variant, a number and a string are not books: each clears the selection and still
    // raises BookSelected, so raised goes from 2 to 5.
    for (const QVariant& other : {QVariant(), QVariant(1), QVariant("Folk")}) {
        vm->OpenBookCommand()->execute(other);
        EXPECT_EQ(vm->SelectedBook(), nullptr);
    }
    EXPECT_EQ(raised, 5);
}

TEST_F(LibraryTest, DamagedUserFilesAreSetAsideAndStartUpGoesOn) {
    struct Case {
        QString file;
        QByteArray content;
    };
    const std::vector<Case> cases = {
        {SongLibraryStore::FavoritesFileName, "[\"prelude\", "},
        {SongLibraryStore::RecentFileName, "{\"not\": \"a list\"}"},
        {SongLibraryStore::ImportedFileName, "[{\"FileName\": "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        // Each case starts from an empty data folder, so only the one damaged file is present.
        QDir(data_.path()).removeRecursively();
        QDir().mkpath(data_.path());
        WriteData(c.file, c.content);
        LibraryWarnings warnings;
        auto vm = Open();
        // A damaged favourites file gives an empty list; when another file is the damaged one, the
        // favourites are seeded with the two defaults.
        EXPECT_EQ(vm->FavoriteSongsModel()->Count(), 0 + (c.file != SongLibraryStore::FavoritesFileName ? 2 : 0));
        EXPECT_EQ(vm->RecentSongsModel()->Count(), 0);
        EXPECT_EQ(vm->ImportedSongsModel()->Count(), 0);
        EXPECT_FALSE(QFile::exists(DataPath(c.file)));
        // The damaged file is renamed with a ".damaged-" suffix, so exactly one such file must
        // exist.
        const QStringList aside = QDir(data_.path()).entryList({c.file + ".damaged-*"});
        ASSERT_EQ(aside.size(), 1);
        EXPECT_EQ(ReadData(aside[0]), c.content) << "nothing is lost";
        const QStringList lines = warnings.Take();
        ASSERT_EQ(lines.size(), 1);
        // The single warning names the file that was set aside.
        EXPECT_TRUE(lines[0].contains(aside[0])) << lines[0].toStdString();
    }
}

TEST_F(LibraryTest, ImportRecordsWithUnsafeFileNamesAreLeftOut) {
    // Of six entries only the first is kept: the path escape, "..", the empty name, the backslash
    // path and the non-record are each left out with a warning, which makes five.
    WriteData(SongLibraryStore::ImportedFileName, R"([
        {"FileName": "good.mid", "Title": "Good", "BookKey": "k", "BookTitle": "K", "Id": "1"},
        {"FileName": "../../escape.mid", "Title": "Bad", "Id": "2"},
        {"FileName": "..", "Id": "3"},
        {"FileName": "", "Id": "4"},
        {"FileName": "sub\\x.mid", "Id": "5"},
        "not a record"])");
    LibraryWarnings warnings;
    auto vm = Open();
    ASSERT_EQ(vm->ImportedSongsModel()->Count(), 1);
    EXPECT_EQ(vm->ImportedSongsModel()->At(0).FileName(), "good.mid");
    EXPECT_EQ(vm->ImportedSongsModel()->At(0).BookTitle(), "K");
    // Because records were dropped, the original file is set aside once, as a damaged file would
    // be.
    EXPECT_EQ(QDir(data_.path()).entryList({"*.damaged-*"}).size(), 1) << "the original is kept aside";
    EXPECT_EQ(warnings.Take().size(), 5);
}

TEST_F(LibraryTest, WritesAreAtomicAndAnOlderSnapshotNeverLandsLast) {
    SongLibraryStore store(places_);
    // Tickets are ordered by when they were taken, so a write holding the older ticket must not
    // overwrite one written with the newer.
    const auto older = store.Ticket();
    const auto newer = store.Ticket();
    EXPECT_TRUE(store.Write("list.json", "[\"new\"]", newer));
    // The older snapshot is refused and Write returns false, leaving the newer content in place.
    EXPECT_FALSE(store.Write("list.json", "[\"old\"]", older));
    EXPECT_TRUE(store.Write("other.json", "[]", older)) << "tickets order each file on its own";
    EXPECT_EQ(ReadData("list.json"), "[\"new\"]");
    EXPECT_EQ(QDir(data_.path()).entryList(QDir::Files), (QStringList{"list.json", "other.json"}))
        << "no temporary file is left";

    // Many saves in flight: the file ends with the last change's snapshot.
    auto vm = Open();
    std::vector<Task<>> saves;
    // All 25 saves are started before any is awaited, so their writes overlap; the last favourite
    // added, study-25, must end up at the front of the file.
    for (const auto& song : vm->CatalogBooksModel()->At(1)->Songs) saves.push_back(vm->AddFavoriteAsync(song));
    for (auto& save : saves) WaitFor(std::move(save));
    EXPECT_EQ(DataIds(SongLibraryStore::FavoritesFileName).first(), "study-25");
    EXPECT_EQ(DataIds(SongLibraryStore::FavoritesFileName), Ids(*vm->FavoriteSongsModel()));

    // A failed write is reported through the task.
    QFile::remove(DataPath(SongLibraryStore::RecentFileName));
    // A folder standing at the recent file's path makes the write fail, and the failure comes out
    // of WaitFor as runtime_error.
    QDir(data_.path()).mkdir(SongLibraryStore::RecentFileName);
    EXPECT_THROW(WaitFor(vm->AddRecentAsync(vm->FindSongById("minuet"))), std::runtime_error);
}

// An import while a book of imports is open rebuilds that book: the opened
// book becomes the rebuilt one, with the new song, and keeps its songs alive.
TEST_F(LibraryTest, AnOpenedBookOfImportsFollowsItsRebuild) {
    auto vm = Open();
    WaitFor(vm->AddImportedSongAsync("a.mid", "A", "jazz", "Jazz Tunes"));
    // The made-up jazz book comes after the catalog books, so it is the last item.
    const BookPtr opened = vm->AllBooksModel()->Items().back();
    ASSERT_EQ(opened->Key, "jazz");
    vm->OpenBookCommand()->execute(QVariant::fromValue(opened));
    // Holding a shared pointer to the song, as a view would, lets the test check it after the
    // rebuild.
    const SongPtr shown = opened->Songs.at(0);

    // "JAZZ" has the same key, so the jazz book is rebuilt as a new object, and the selection
    // moves to that new book.
    WaitFor(vm->AddImportedSongAsync("b.mid", "B", "JAZZ", ""));
    ASSERT_NE(vm->SelectedBook(), nullptr);
    EXPECT_NE(vm->SelectedBook(), opened);
    EXPECT_EQ(vm->SelectedBook(), vm->AllBooksModel()->Items().back());
    ASSERT_EQ(vm->SelectedBook()->Songs.size(), 2u);
    EXPECT_EQ(vm->SelectedBook()->Songs[1]->Title(), "B");
    EXPECT_EQ(shown->Title(), "A") << "a song the view held is still there";
}

TEST_F(LibraryTest, ImportProposesTitlesAndFilesTheSongWhenConfirmed) {
    auto vm = Open();
    DialogRequests dialogs;
    // A format 1 file with a division of 480 and two tracks; the expectations show the title and
    // book key come from the first track's 0x03 and 0x01 texts, and the second track's texts are
    // not used.
    const QByteArray midi = Bytes(Smf(1, 480, {Track({Meta(0x01, "Album"), Meta(0x03, "Sonatina in G")}),
                                               Track({Meta(0x03, "Right Hand"), Meta(0x01, "ignored")})}));
    // The picker has no pick prepared yet, so it counts the call and reports a cancel, and no
    // dialog follows.
    vm->ImportSongCommand()->execute(); // cancelled at once
    EXPECT_EQ(picker_->picks, 1);
    picker_->next = PickedFile{"sonatina.MID", "/somewhere/sonatina.MID", midi};
    WaitFor(vm->ImportSongAsync());
    // Three file-type filters are offered: MIDI first and the .mxl pattern third.
    ASSERT_EQ(picker_->offered.size(), 3);
    EXPECT_EQ(picker_->offered[0].ToNameFilter(), "MIDI (*.mid)");
    EXPECT_EQ(picker_->offered[2].Patterns, QStringList{"*.mxl"});
    ASSERT_EQ(dialogs.messages.size(), 1u);
    const DialogRequestMessage& m = dialogs.messages[0];
    EXPECT_EQ(m.Notification(), DialogRequestMessage::ImportDialogText);
    EXPECT_EQ(m.FileName(), "sonatina.MID");
    EXPECT_EQ(m.Title(), "Sonatina in G");
    EXPECT_EQ(m.BookKey(), "Album");
    EXPECT_EQ(m.BookTitle(), "");

    // Dismissed: nothing copied or added.
    WaitFor(m.Execute(std::nullopt));
    EXPECT_EQ(vm->ImportedSongsModel()->Count(), 0);
    EXPECT_FALSE(QDir(places_.ImportFolder()).exists());

    // Confirmed with an empty book: the default key and title, shown as a made-up book.
    WaitFor(m.Execute(ImportDialogResult{"", "", ""}));
    ASSERT_EQ(vm->ImportedSongsModel()->Count(), 1);
    const FourRefRecord& r = vm->ImportedSongsModel()->At(0);
    EXPECT_EQ(r.FileName(), "sonatina.MID");
    EXPECT_EQ(r.Title(), "") << "the title as the dialog returned it";
    EXPECT_EQ(r.BookKey(), SongListViewModel::DefaultBookKey());
    EXPECT_EQ(r.BookTitle(), SongListViewModel::DefaultBookTitle);
    EXPECT_EQ(Titles(*vm->AllBooksModel()).last(), SongListViewModel::DefaultBookTitle);
    QFile copied(places_.ImportFolder() + "/sonatina.MID");
    ASSERT_TRUE(copied.open(QIODevice::ReadOnly));
    // The picked bytes are copied into the import folder unchanged.
    EXPECT_EQ(copied.readAll(), midi);
    EXPECT_EQ(QJsonDocument::fromJson(ReadData(SongLibraryStore::ImportedFileName)).array().size(), 1);
}

TEST_F(LibraryTest, ImportCollisionsGetANumberedNameAndTheSameBytesReuseTheFile) {
    auto vm = Open();
    DialogRequests dialogs;
    // Each import picks the named file and confirms the dialog with key k and title K.
    auto import = [&](const QString& name, const QByteArray& bytes) {
        picker_->next = PickedFile{name, "/x/" + name, bytes};
        WaitFor(vm->ImportSongAsync());
        WaitFor(dialogs.messages.back().Execute(ImportDialogResult{name, "k", "K"}));
    };
    import("song.musicxml", "<first/>");
    import("song.musicxml", "<first/>");
    import("song.musicxml", "<second/>");
    import("song.musicxml", "<third/>");
    import("song.musicxml", "<second/>");
    import("README", "no extension");
    import("README", "other");

    QStringList names;
    for (const auto& r : vm->ImportedSongsModel()->Items()) names.append(r.FileName());
    // Traced: the repeated "<first/>" reuses song.musicxml; "<second/>" and "<third/>" take song-2
    // and song-3; the second "<second/>" reuses song-2; README with different bytes becomes
    // README-2, since a name without an extension gets the number at its end.
    EXPECT_EQ(names, (QStringList{"song.musicxml", "song.musicxml", "song-2.musicxml", "song-3.musicxml",
                                  "song-2.musicxml", "README", "README-2"}));
    // Seven imports leave five files, because the two matching-byte imports reuse an existing
    // file.
    EXPECT_EQ(ImportFolderFiles(places_),
              (QStringList{"README", "README-2", "song-2.musicxml", "song-3.musicxml", "song.musicxml"}));
    QFile first(places_.ImportFolder() + "/song.musicxml");
    ASSERT_TRUE(first.open(QIODevice::ReadOnly));
    EXPECT_EQ(first.readAll(), "<first/>") << "the earlier import keeps its own file";
}

TEST_F(LibraryTest, UnsafeOrUnreadablePicksEndTheImportWithoutADialog) {
    auto vm = Open();
    DialogRequests dialogs;
    LibraryWarnings warnings;
    // A null name, ".", "..", a slash path and a backslash parent path are each refused before any
    // dialog.
    for (const QString& name : {QString(), QString("."), QString(".."), QString("a/b.mid"), QString("..\\up.mid")}) {
        picker_->next = PickedFile{name, "/x", "MThd"};
        WaitFor(vm->ImportSongAsync());
    }
    picker_->next = PickedFile{"broken.mid", "/x", "not midi"};
    WaitFor(vm->ImportSongAsync());
    picker_->next = std::nullopt; // cancelled
    WaitFor(vm->ImportSongAsync());
    EXPECT_TRUE(dialogs.messages.empty());
    // Six warnings: one for each of the five unsafe names and one for the unreadable bytes; the
    // cancelled pick warns nothing.
    EXPECT_EQ(warnings.Take().size(), 6);
    EXPECT_FALSE(QDir(places_.ImportFolder()).exists());

    // The store refuses such names on its own too.
    SongLibraryStore store(places_);
    // The store refuses the parent-path name itself with UnsafeFileName, and nothing is written
    // beside the data folder.
    EXPECT_THROW(store.StoreImport("../x.mid", "x"), UnsafeFileName);
    EXPECT_FALSE(QFile::exists(data_.path() + "/x.mid"));
}

TEST(SongLibraryMidiInfo, TitlesComeFromMetaEventsOfMidiFilesOnly) {
    const QByteArray latin1 = QByteArray("Pr\xe9lude");
    struct Case {
        QString name;
        QByteArray bytes;
        QString title, bookKey;
    };
    // A file with no meta texts, or whose first 0x03 text is empty, is titled by its file name,
    // since the later "Second" is not used; a non-MIDI .mxl file is not read at all.
    const std::vector<Case> cases = {
        {"plain.mid", Bytes(Smf(0, 96, {Track({})})), "plain.mid", ""},
        {"u.mid", Bytes(Smf(0, 96, {Track({Meta(0x03, "Étude"), Meta(0x01, "Bücher")})})), "Étude", "Bücher"},
        {"l.mid", Bytes(Smf(0, 96, {Track({Meta(0x03, latin1)})})), "Prélude", ""},
        {"empty-name.mid", Bytes(Smf(0, 96, {Track({Meta(0x03, ""), Meta(0x03, "Second")})})), "empty-name.mid", ""},
        {"score.mxl", "PK not read", "score.mxl", ""},
    };
    for (const Case& c : cases) {
        const auto info = WaitFor(SongListViewModel::ReadMidiInfoAsync(PickedFile{c.name, {}, c.bytes}));
        EXPECT_EQ(info.Title, c.title) << c.name.toStdString();
        EXPECT_EQ(info.BookKey, c.bookKey) << c.name.toStdString();
        EXPECT_EQ(info.BookTitle, "");
    }
    // No pick is invalid_argument, empty bytes are runtime_error, and a header cut short after its
    // marker throws some std::exception.
    EXPECT_THROW(WaitFor(SongListViewModel::ReadMidiInfoAsync(std::nullopt)), std::invalid_argument);
    EXPECT_THROW(WaitFor(SongListViewModel::ReadMidiInfoAsync(PickedFile{"x.mid", {}, {}})), std::runtime_error);
    EXPECT_THROW(WaitFor(SongListViewModel::ReadMidiInfoAsync(PickedFile{"x.mid", {}, "MThd"})), std::exception);
    // A null input yields nullopt rather than an empty list.
    EXPECT_EQ(SongLibraryStore::CollectMetaTexts(nullptr, 3), std::nullopt);
}

TEST(BindableListItem, HoldsTheDialogTextsAndRunsItsActionsEachTime) {
    int primary = 0, secondary = 0;
    // A null QString book key stays null rather than becoming empty.
    BindableListItem item("song.mid", "Title", QString(), "Book", [&] { ++primary; }, [&] { ++secondary; });
    EXPECT_EQ(item.FileName(), "song.mid");
    EXPECT_TRUE(item.BookKey().isNull());
    EXPECT_EQ(item.Choices().size(), 2);
    QSignalSpy title(&item, &BindableListItem::TitleChanged);
    item.SetTitle("Edited");
    EXPECT_EQ(title.count(), 1);
    // Both commands run their action and return true on every call, so each action runs twice.
    for (int i = 0; i < 2; ++i) {
        EXPECT_TRUE(item.PrimaryCommand()->execute());
        EXPECT_TRUE(item.SecondaryCommand()->execute());
    }
    EXPECT_EQ(primary, 2);
    EXPECT_EQ(secondary, 2);
}

// The catalog built into the application, read the way the library reads it.
TEST_F(LibraryTest, TheBuiltInCatalogLoadsAndItsDefaultFavouritesResolve) {
    // Without the built-in catalog resource there is nothing to load, so the test is skipped.
    if (!QFile::exists(":/catalog/index.json")) GTEST_SKIP() << "this build has no built-in catalog";
    // The real resource root replaces the fixture's test catalog.
    places_.ResourceRoot = SongLibraryPlaces().ResourceRoot;
    auto vm = Open();
    ASSERT_GT(vm->CatalogBooksModel()->Count(), 0);
    for (const auto& book : vm->CatalogBooksModel()->Items()) {
        EXPECT_FALSE(book->Key.isEmpty());
        for (const auto& song : book->Songs) {
            EXPECT_EQ(song->Owner(), book);
            EXPECT_FALSE(song->Id().isEmpty());
            EXPECT_NE(song->OpenMidiStream(), nullptr) << song->MidiPath().toStdString();
            if (song->HasScore()) {
                EXPECT_NE(song->OpenScoreStream(), nullptr) << song->ScorePath().toStdString();
            }
        }
    }
    SongLibraryStore store(places_);
    const auto defaults = QJsonDocument::fromJson(store.ReadResourceText("favorites.json").toUtf8()).array();
    // The counts match only if each default favourite is found in the catalog.
    EXPECT_EQ(vm->FavoriteSongsModel()->Count(), defaults.size()) << "every default favourite is a catalog song";
}
