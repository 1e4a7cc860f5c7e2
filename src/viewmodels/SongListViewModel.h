#pragma once
// The song library: the catalog's books, the user's imported songs, the
// favourites and the recently chosen songs, the merged list of all books, the
// chosen song and book, and the import of a song from a file.
//
// The constructor starts loading on workers and returns at once, so the
// window never waits for the library; IsLoaded turns true when every list is
// filled (LoadedAsync waits for it). Changes wait for the load, so a save
// never writes a list that has not been read yet.

#include "models/FourRefRecord.h"
#include "models/IDocumentPicker.h"
#include "models/SongBook.h"
#include "models/SongFileItem.h"
#include "utilities/Async.h"
#include "utilities/Command.h"
#include "utilities/Event.h"
#include "viewmodels/BaseViewModel.h"
#include "viewmodels/DialogRequestMessage.h"
#include "viewmodels/ISongListModel.h"
#include "viewmodels/LibraryListModels.h"
#include "viewmodels/SongLibraryStore.h"

#include <QVariant>

#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace Clavern {

// Sent through the message centre every time a book is opened.
struct SongListNotifyMessage {
    const void* Sender = nullptr;
};

class SongListViewModel : public BaseViewModel, public ISongListModel {
    Q_OBJECT
    Q_PROPERTY(Clavern::SongListModel* RecentSongs READ RecentSongsModel NOTIFY RecentSongsChanged)
    Q_PROPERTY(Clavern::ImportListModel* ImportedSongs READ ImportedSongsModel NOTIFY ImportedSongsChanged)
    Q_PROPERTY(Clavern::BookListModel* CatalogBooks READ CatalogBooksModel NOTIFY CatalogBooksChanged)
    Q_PROPERTY(Clavern::SongListModel* FavoriteSongs READ FavoriteSongsModel NOTIFY FavoriteSongsChanged)
    Q_PROPERTY(Clavern::BookListModel* AllBooks READ AllBooksModel NOTIFY AllBooksChanged)
    Q_PROPERTY(QVariant SelectedBook READ SelectedBookValue WRITE SetSelectedBookValue NOTIFY SelectedBookChanged)
    Q_PROPERTY(Clavern::SongFileItem* SelectedSong READ SelectedSongObject WRITE SetSelectedSongObject NOTIFY
                   SelectedSongChanged)
    Q_PROPERTY(Clavern::Command* ImportSongCommand READ ImportSongCommand CONSTANT)
    Q_PROPERTY(Clavern::Command* OpenBookCommand READ OpenBookCommand CONSTANT)
    Q_PROPERTY(bool IsLoaded READ IsLoaded NOTIFY IsLoadedChanged)

public:
    // The title of a book made up from imported songs that name none.
    static inline const QString DefaultBookTitle = QStringLiteral("My Songs");
    // The key of such a book: the default of the settings' default book key.
    static QString DefaultBookKey();
    // The three file types the import offers.
    static QList<FileTypeFilter> ImportFileTypes();

    explicit SongListViewModel(std::shared_ptr<IDocumentPicker> picker,
                               SongLibraryPlaces places = SongLibraryPlaces::Default(), QObject* parent = nullptr);
    ~SongListViewModel() override;

    // Raised after SelectedBook was set, with this view model.
    Event<SongListViewModel*> BookSelected;

    // The lists as the views bind them (under the names without "Model").
    SongListModel* RecentSongsModel() const { return recent_; }
    ImportListModel* ImportedSongsModel() const { return imported_; }
    BookListModel* CatalogBooksModel() const { return catalog_; }
    SongListModel* FavoriteSongsModel() const { return favorites_; }
    // The catalog's books by title, then one book per book key of the
    // imported songs that no catalog book has; rebuilt when imports change.
    BookListModel* AllBooksModel() const { return allBooks_; }
    std::vector<SongPtr> FavoriteSongs() const override { return favorites_->Items(); }
    Command* ImportSongCommand() const { return importSongCommand_; }
    Command* OpenBookCommand() const { return openBookCommand_; }
    bool IsLoaded() const { return loaded_; }
    // Completes when every list has been loaded.
    Task<> LoadedAsync();

    const std::shared_ptr<SongBook>& SelectedBook() const { return selectedBook_; }
    // Always stores, announces, sends SongListNotifyMessage and raises
    // BookSelected, also for the same book.
    void SetSelectedBook(std::shared_ptr<SongBook> book);
    const std::shared_ptr<SongFileItem>& SelectedSong() const { return selectedSong_; }
    // For another song: announces it, adds it to the recent songs and sends
    // SongSelectedMessage through the message centre (not for null).
    void SetSelectedSong(std::shared_ptr<SongFileItem> song);

    Task<> AddFavoriteAsync(std::shared_ptr<SongFileItem> song) override;
    Task<> RemoveFavoriteAsync(std::shared_ptr<SongFileItem> song) override;
    Task<> AddRecentAsync(std::shared_ptr<SongFileItem> song);
    // An imported song (a new object each call) before a catalog song.
    std::shared_ptr<SongFileItem> FindSongById(const QString& id) const override;

    // The savers: each takes its snapshot now, on the calling (GUI) thread,
    // and writes on a worker; the task ends when the file is written.
    Task<> SaveImportedAsync();
    Task<> SaveFavoritesAsync();
    Task<> SaveRecentAsync(int limit);
    static constexpr int RecentLimit = 20;

    Task<> AddImportedSongAsync(QString fileName, QString title, QString bookKey, QString bookTitle);
    // Picks a file, reads its titles and asks the page for the import dialog.
    Task<> ImportSongAsync();
    // (title, book key, book title) proposed for a picked file.
    static Task<ImportDialogResult> ReadMidiInfoAsync(std::optional<PickedFile> file);
    // The books made up from imported songs, one per book key (trimmed,
    // compared without case), titled by their first record with a book title.
    static std::vector<BookPtr> MakeBooks(const std::vector<FourRefRecord>& imported);
    // The dialog's answer: copies the file into the import folder and records it.
    Task<> OnImportDialogClosedAsync(PickedFile file, std::optional<ImportDialogResult> result);

signals:
    void RecentSongsChanged();
    void ImportedSongsChanged();
    void CatalogBooksChanged();
    void FavoriteSongsChanged();
    void AllBooksChanged();
    void SelectedBookChanged();
    void SelectedSongChanged();
    void IsLoadedChanged();

private:
    struct Loaded;
    Task<> LoadAsync();
    void Apply(Loaded&& data);
    void RebuildAllBooks(std::vector<BookPtr> madeUp);
    void OpenBook(const QVariant& parameter);

    QVariant SelectedBookValue() const;
    void SetSelectedBookValue(const QVariant& value);
    SongFileItem* SelectedSongObject() const { return selectedSong_.get(); }
    void SetSelectedSongObject(SongFileItem* song);

    std::shared_ptr<IDocumentPicker> picker_;
    std::shared_ptr<SongLibraryStore> store_;
    SongListModel* recent_;
    ImportListModel* imported_;
    BookListModel* catalog_;
    SongListModel* favorites_;
    BookListModel* allBooks_;
    Command* importSongCommand_ = nullptr;
    Command* openBookCommand_ = nullptr;
    std::shared_ptr<SongBook> selectedBook_;
    std::shared_ptr<SongFileItem> selectedSong_;
    std::vector<std::shared_ptr<SongBook>> madeUpBooks_;
    bool loaded_ = false;
};

} // namespace Clavern
