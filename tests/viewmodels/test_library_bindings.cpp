// What QML reaches of the song library: the list models by name, choosing a
// song from a list's row, opening a book from its row, and the file dialog
// picker that the page serves.

#include "LibraryFixture.h"
#include "viewmodels/FileDialogPicker.h"

#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>

using namespace Clavern;
using namespace ClavernTest;

// LibraryTest's data gives two favourites and three books; the choose function sets the selected
// song from row 1 of the favourites and opens the book in row 2 of the book list.
TEST_F(LibraryTest, QmlBindsTheListsAndChoosesFromTheirRows) {
    auto vm = Open();
    QQmlEngine engine;
    engine.rootContext()->setContextProperty("library", vm.get());
    QQmlComponent component(&engine);
    component.setData(R"(
        import QtQml
        QtObject {
            property int favourites: library.FavoriteSongs.count
            property int books: library.AllBooks.count
            property string firstBook: library.AllBooks.data(library.AllBooks.index(0, 0), 258)
            function choose() {
                library.SelectedSong = library.FavoriteSongs.data(library.FavoriteSongs.index(1, 0), 257)
                library.OpenBookCommand.execute(library.AllBooks.data(library.AllBooks.index(2, 0), 257))
            }
        })",
                      QUrl());
    std::unique_ptr<QObject> root(component.create());
    ASSERT_NE(root, nullptr) << component.errorString().toStdString();
    EXPECT_EQ(root->property("favourites").toInt(), 2);
    EXPECT_EQ(root->property("books").toInt(), 3);
    EXPECT_EQ(root->property("firstBook").toString(), "classics");

    QMetaObject::invokeMethod(root.get(), "choose");
    ASSERT_NE(vm->SelectedSong(), nullptr);
    EXPECT_EQ(vm->SelectedSong()->Id(), "lullaby");
    // Selecting a song also puts it at the head of the recent songs.
    EXPECT_EQ(vm->RecentSongsModel()->IndexOfId("lullaby"), 0);
    EXPECT_EQ(vm->SelectedBook(), vm->AllBooksModel()->At(2));

    // Adding a favourite from C++ after the QML object exists checks that its bound count updates
    // with the model rather than being read once.
    WaitFor(vm->AddFavoriteAsync(vm->FindSongById("minuet")));
    EXPECT_EQ(root->property("favourites").toInt(), 3) << "the count follows the inserted row";
}

TEST_F(LibraryTest, TheFileDialogPickerReadsThePickedFile) {
    FileDialogPicker picker;
    // With nothing connected to openRequested no page can answer the pick, and PickAsync fails
    // with runtime_error.
    EXPECT_THROW(WaitFor(picker.PickAsync({})), std::runtime_error) << "no page serves the dialog";

    WriteData("piece.mid", "MThd bytes");
    QStringList filters;
    bool accept = true;
    QObject::connect(&picker, &FileDialogPicker::openRequested, [&](const QStringList& f) {
        filters = f;
        // The page answers later, from its event loop.
        QMetaObject::invokeMethod(
            &picker, [&] { accept ? picker.accept(QUrl::fromLocalFile(DataPath("piece.mid"))) : picker.reject(); },
            Qt::QueuedConnection);
    });
    // The filters sent with openRequested are the import file types, and the result carries the
    // file's name, full path and the bytes read from disk.
    auto picked = WaitFor(picker.PickAsync(SongListViewModel::ImportFileTypes()));
    ASSERT_TRUE(picked.has_value());
    EXPECT_EQ(picked->FileName, "piece.mid");
    EXPECT_EQ(picked->FullPath, DataPath("piece.mid"));
    EXPECT_EQ(picked->Data, "MThd bytes");
    EXPECT_EQ(filters, (QStringList{"MIDI (*.mid)", "MusicXML (*.musicxml *.xml)", "Compressed MusicXML (*.mxl)"}));

    // The same handler now rejects, and a rejected pick gives nullopt rather than an error.
    accept = false;
    EXPECT_EQ(WaitFor(picker.PickAsync({})), std::nullopt);
}
