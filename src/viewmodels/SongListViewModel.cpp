/*
 * Holds the song lists of the library view. At construction it loads the catalog, imported
 * records, favourites, recent songs and books of imports on a worker, then hands them to its list
 * models on the GUI thread and announces each one. Imported songs are grouped into books by book
 * key and listed after the sorted catalog books, unless a catalog book has the same key. Changes
 * to favourites and recent songs wait for loading, edit the model, then save a snapshot through
 * the store with a ticket taken first. Importing picks a file, reads MIDI meta texts as
 * suggestions, asks a dialog through the message center, then copies the file and appends a
 * record. QPointer checks stop steps that finish after destruction.
 */
#include "viewmodels/SongListViewModel.h"

#include "models/AppSettings.h"
#include "music/midi/StandardMidiFile.h"
#include "utilities/Log.h"
#include "utilities/MessageCenter.h"

#include <QHash>
#include <QJSEngine>
#include <QPointer>
#include <QUuid>
#include <qcoro/qcorosignal.h>

#include <algorithm>
#include <utility>
#include <span>
#include <stdexcept>

namespace Clavern {

namespace {

// An already finished task, returned by the dialog callback when the view model is gone.
Task<> Done() { co_return; }

// Book lists are ordered by title, equal titles keeping their order.
void SortByTitle(std::vector<BookPtr>& books) {
    std::stable_sort(books.begin(), books.end(), [](const BookPtr& a, const BookPtr& b) {
        // localeAwareCompare orders titles by the user's locale rather than by code points.
        return QString::localeAwareCompare(a->Title, b->Title) < 0;
    });
}

// Identifiers in list order, each once.
QStringList UniqueIds(const SongListModel& list, int limit) {
    // The limit counts distinct identifiers: for the list A, B, A, C with limit 2, the result is
    // A, B.
    QStringList ids;
    QSet<QString> seen;
    for (const SongPtr& song : list.Items()) {
        if (ids.size() >= limit) break;
        if (seen.contains(song->Id())) continue;
        seen.insert(song->Id());
        ids.append(song->Id());
    }
    return ids;
}

// Lets go of books whose songs point back at them.
void Release(std::vector<BookPtr>& books) {
    // Every dropped set of books goes through this, so each book's song list is emptied before the
    // vector is cleared.
    for (const BookPtr& book : books) book->Songs.clear();
    books.clear();
}

} // namespace

// Everything the worker loads, handed back to the GUI thread in one move.
struct SongListViewModel::Loaded {
    std::vector<BookPtr> Catalog;
    std::vector<FourRefRecord> Imported;
    std::vector<SongPtr> Favorites;
    std::vector<SongPtr> Recent;
    std::vector<BookPtr> MadeUpBooks;
};

QString SongListViewModel::DefaultBookKey() { return QString::fromLatin1(AppSettings::DefaultBookKey); }

QList<FileTypeFilter> SongListViewModel::ImportFileTypes() {
    // Each filter pairs a label shown by the picker with its file patterns.
    return {{QStringLiteral("MIDI"), {QStringLiteral("*.mid")}},
            {QStringLiteral("MusicXML"), {QStringLiteral("*.musicxml"), QStringLiteral("*.xml")}},
            {QStringLiteral("Compressed MusicXML"), {QStringLiteral("*.mxl")}}};
}

SongListViewModel::SongListViewModel(std::shared_ptr<IDocumentPicker> picker, SongLibraryPlaces places,
                                     QObject* parent)
    : BaseViewModel(parent), picker_(std::move(picker)),
      store_(std::make_shared<SongLibraryStore>(std::move(places))), recent_(new SongListModel(this)),
      imported_(new ImportListModel(this)), catalog_(new BookListModel(this)), favorites_(new SongListModel(this)),
      allBooks_(new BookListModel(this)) {
    if (!picker_) throw std::invalid_argument("SongListViewModel needs a document picker");
    // Owned by the service container, never by a script that was handed it.
    QJSEngine::setObjectOwnership(this, QJSEngine::CppOwnership);
    // The load is started here without being awaited, so IsLoaded stays false for a while; the add
    // and remove methods wait for it through LoadedAsync.
    FireAndForget(LoadAsync(), "loading the song library");
    // OpenBook selects only a BookPtr parameter; any other value clears the selection.
    openBookCommand_ = new Command([this](const QVariant& p) { OpenBook(p); }, {}, this);
    importSongCommand_ = Command::Plain([this] { FireAndForget(ImportSongAsync(), "importing a song"); }, {}, this);
}

SongListViewModel::~SongListViewModel() {
    // The catalog books and the books of imports empty their song lists before the models go away.
    std::vector<BookPtr> catalog = catalog_->Items();
    Release(catalog);
    Release(madeUpBooks_);
}

// ---- loading ----

Task<> SongListViewModel::LoadAsync() {
    QPointer<SongListViewModel> self(this);
    // The worker holds its own shared pointer to the store, so the store outlives the view model
    // if that is destroyed mid-load.
    auto store = store_;
    auto load = [store] {
        Loaded data;
        try {
            data.Catalog = store->LoadCatalog();
        } catch (const std::exception& e) {
            qCCritical(lcLibrary) << "the song catalog cannot be read:" << e.what();
        }
        data.Imported = store->LoadImported();
        // The pool refers to data.Imported and data.Catalog, which are declared before it and
        // outlast it within this lambda.
        SongPool pool(data.Imported, data.Catalog);
        try {
            data.Favorites = store->LoadFavorites(pool);
        } catch (const std::exception& e) {
            qCWarning(lcLibrary) << "the favourites cannot be read:" << e.what();
        }
        try {
            data.Recent = store->LoadRecent(pool);
        } catch (const std::exception& e) {
            qCWarning(lcLibrary) << "the recent songs cannot be read:" << e.what();
        }
        data.MadeUpBooks = MakeBooks(data.Imported);
        return data;
    };
    Loaded data = co_await RunOnWorker(std::move(load));
    // Destroyed while loading: no model took the books, so they are released here.
    if (!self) {
        Release(data.Catalog);
        Release(data.MadeUpBooks);
        co_return;
    }
    Apply(std::move(data));
}

void SongListViewModel::Apply(Loaded&& data) {
    // The catalog must be in its model before RebuildAllBooks, which reads catalog_->Items().
    catalog_->Reset(std::move(data.Catalog));
    OnPropertyChanged(QStringLiteral("CatalogBooks"));
    imported_->Reset(std::move(data.Imported));
    // The import folder has the same name.
    OnPropertyChanged(SongFileItem::ImportFolderName);
    favorites_->Reset(std::move(data.Favorites));
    OnPropertyChanged(QStringLiteral("FavoriteSongs"));
    recent_->Reset(std::move(data.Recent));
    OnPropertyChanged(QStringLiteral("RecentSongs"));
    RebuildAllBooks(std::move(data.MadeUpBooks));
    // Set and announced last, so anything waiting for IsLoadedChanged finds every list filled.
    loaded_ = true;
    OnPropertyChanged(QStringLiteral("IsLoaded"));
}

Task<> SongListViewModel::LoadedAsync() {
    if (loaded_) co_return;
    // Waits for the next IsLoadedChanged only when loading has not finished yet.
    co_await qCoro(this, &SongListViewModel::IsLoadedChanged);
}

// ---- books ----

std::vector<BookPtr> SongListViewModel::MakeBooks(const std::vector<FourRefRecord>& imported) {
    // One book per book key (trimmed, compared without case), in order of
    // first appearance, its songs in import order.
    std::vector<BookPtr> books;
    // Example: the keys "Jazz", " jazz " and "Folk" give two books, keyed "Jazz" (the first
    // spelling, trimmed) and "Folk". All records with an empty key share one book. A book's title
    // is the first non-empty book title among its records, or else DefaultBookTitle.
    QHash<QString, std::size_t> groupOf;
    for (const FourRefRecord& record : imported) {
        const QString key = record.BookKey().trimmed();
        const QString folded = key.toLower();
        auto it = groupOf.constFind(folded);
        BookPtr book;
        if (it == groupOf.constEnd()) {
            book = std::make_shared<SongBook>();
            book->Key = key;
            groupOf.insert(folded, books.size());
            books.push_back(book);
        } else {
            book = books[*it];
        }
        if (book->Title.isEmpty()) book->Title = record.BookTitle();
        auto song = SongFromRecord(record);
        song->SetOwner(book);
        book->Songs.push_back(std::move(song));
    }
    for (const BookPtr& book : books) {
        if (book->Title.isEmpty()) book->Title = DefaultBookTitle;
    }
    return books;
}

void SongListViewModel::RebuildAllBooks(std::vector<BookPtr> madeUp) {
    // Catalog books come first, sorted. A book of imports is appended only when no listed book has
    // its key ignoring case, so a catalog book "Pop" hides an imported book "pop".
    std::vector<BookPtr> result = catalog_->Items();
    SortByTitle(result);
    // madeUpBooks_ takes the unsorted copy and keeps the order of MakeBooks; only the local list
    // is sorted.
    std::vector<BookPtr> old = std::exchange(madeUpBooks_, madeUp);
    SortByTitle(madeUp);
    for (const BookPtr& book : madeUp) {
        const QString key = book->Key.toLower();
        const bool known = std::any_of(result.begin(), result.end(),
                                       [&](const BookPtr& b) { return b->Key.toLower() == key; });
        if (!known) result.push_back(book);
    }
    allBooks_->Reset(std::move(result));
    OnPropertyChanged(QStringLiteral("AllBooks"));
    // An opened book of imports is followed to its rebuilt self (the same
    // key) before the old books let go of their songs, which the view of
    // the opened book still shows.
    if (selectedBook_ && std::find(old.begin(), old.end(), selectedBook_) != old.end()) {
        const QString key = selectedBook_->Key.toLower();
        const auto rebuilt = std::find_if(madeUpBooks_.begin(), madeUpBooks_.end(),
                                          [&](const BookPtr& b) { return b->Key.toLower() == key; });
        // If no rebuilt book has that key, the selection is cleared.
        SetSelectedBook(rebuilt != madeUpBooks_.end() ? *rebuilt : nullptr);
    }
    Release(old);
}

void SongListViewModel::OpenBook(const QVariant& parameter) {
    BookPtr book;
    // Any other parameter type, such as a null from markup, leaves no book selected.
    if (parameter.metaType() == QMetaType::fromType<BookPtr>()) book = parameter.value<BookPtr>();
    SetSelectedBook(std::move(book));
}

void SongListViewModel::SetSelectedBook(std::shared_ptr<SongBook> book) {
    selectedBook_ = std::move(book);
    OnPropertyChanged(QStringLiteral("SelectedBook"));
    // The message and the event go out on every call, even when the same book is chosen again.
    MessageCenter::Default().Send(SongListNotifyMessage{this});
    BookSelected.Raise(this);
}

QVariant SongListViewModel::SelectedBookValue() const {
    return selectedBook_ ? QVariant::fromValue(selectedBook_) : QVariant();
}

void SongListViewModel::SetSelectedBookValue(const QVariant& value) { OpenBook(value); }

// ---- songs ----

void SongListViewModel::SetSelectedSong(std::shared_ptr<SongFileItem> song) {
    // Choosing the current song again does nothing: no recent save and no message. Clearing the
    // song announces the change but leaves the recent list alone.
    if (song == selectedSong_) return;
    selectedSong_ = song;
    OnPropertyChanged(QStringLiteral("SelectedSong"));
    if (!song) return;
    // The recent list is updated without being awaited; a failure is reported under this
    // description.
    FireAndForget(AddRecentAsync(song), "saving the recent songs");
    MessageCenter::Default().Send(SongSelectedMessage{this, song});
}

void SongListViewModel::SetSelectedSongObject(SongFileItem* song) {
    if (!song) {
        SetSelectedSong(nullptr);
        return;
    }
    // weak_from_this yields an owner only for songs held by shared pointers, which turns a raw
    // pointer from markup back into its shared owner.
    auto owned = song->weak_from_this().lock();
    if (!owned) {
        qCWarning(lcLibrary) << "a song that no list holds cannot be chosen:" << song->Id();
        return;
    }
    SetSelectedSong(std::move(owned));
}

Task<> SongListViewModel::AddFavoriteAsync(std::shared_ptr<SongFileItem> song) {
    if (!song) throw std::invalid_argument("song");
    co_await LoadedAsync();
    // An existing favourite is removed by identifier before being put on top, so each identifier
    // appears once.
    if (const int row = favorites_->IndexOfId(song->Id()); row >= 0) favorites_->RemoveAt(row);
    favorites_->Insert(0, song);
    co_await SaveFavoritesAsync();
}

Task<> SongListViewModel::RemoveFavoriteAsync(std::shared_ptr<SongFileItem> song) {
    if (!song) throw std::invalid_argument("song");
    co_await LoadedAsync();
    const int row = favorites_->IndexOfId(song->Id());
    // A song that is not a favourite leaves the file untouched.
    if (row < 0) co_return;
    favorites_->RemoveAt(row);
    co_await SaveFavoritesAsync();
}

Task<> SongListViewModel::AddRecentAsync(std::shared_ptr<SongFileItem> song) {
    if (!song) throw std::invalid_argument("song");
    co_await LoadedAsync();
    if (const int row = recent_->IndexOfId(song->Id()); row >= 0) recent_->RemoveAt(row);
    recent_->Insert(0, song);
    // The model itself is not trimmed; only the first RecentLimit distinct identifiers are saved.
    co_await SaveRecentAsync(RecentLimit);
}

std::shared_ptr<SongFileItem> SongListViewModel::FindSongById(const QString& id) const {
    if (id.isEmpty()) return nullptr;
    // Imported records are searched before the catalog. An imported match yields a new object on
    // each call, not the one the lists share.
    for (const FourRefRecord& record : imported_->Items()) {
        if (record.Id() == id) return SongFromRecord(record);
    }
    for (const BookPtr& book : catalog_->Items()) {
        for (const SongPtr& song : book->Songs) {
            if (song->Id() == id) return song;
        }
    }
    return nullptr;
}

// ---- saving ----

Task<> SongListViewModel::SaveImportedAsync() {
    auto store = store_;
    // The ticket and the snapshot are taken on the GUI thread before the worker hop, so a later
    // change carries a larger ticket and an older write that lands after it is dropped.
    const std::uint64_t ticket = store->Ticket();
    auto write = [store, records = imported_->Items(), ticket] {
        store->Write(SongLibraryStore::ImportedFileName, SongLibraryStore::RecordsToJson(records), ticket);
    };
    co_await RunOnWorker(std::move(write));
}

Task<> SongListViewModel::SaveFavoritesAsync() {
    auto store = store_;
    const std::uint64_t ticket = store->Ticket();
    // The limit is the list's count, so every distinct favourite is saved.
    auto write = [store, ids = UniqueIds(*favorites_, favorites_->Count()), ticket] {
        store->Write(SongLibraryStore::FavoritesFileName, SongLibraryStore::IdsToJson(ids), ticket);
    };
    co_await RunOnWorker(std::move(write));
}

Task<> SongListViewModel::SaveRecentAsync(int limit) {
    auto store = store_;
    const std::uint64_t ticket = store->Ticket();
    auto write = [store, ids = UniqueIds(*recent_, limit), ticket] {
        store->Write(SongLibraryStore::RecentFileName, SongLibraryStore::IdsToJson(ids), ticket);
    };
    co_await RunOnWorker(std::move(write));
}

// ---- import ----

Task<> SongListViewModel::AddImportedSongAsync(QString fileName, QString title, QString bookKey, QString bookTitle) {
    // Waiting keeps the appended record from being replaced when Apply resets the model.
    co_await LoadedAsync();
    FourRefRecord record(fileName, title, bookKey, bookTitle);
    // A fresh identifier for every import, so importing the same file twice gives two records.
    record.SetId(QUuid::createUuid().toString(QUuid::WithoutBraces));
    imported_->Append(std::move(record));
    // All books of imports are rebuilt from the whole record list each time.
    RebuildAllBooks(MakeBooks(imported_->Items()));
    co_await SaveImportedAsync();
}

Task<> SongListViewModel::ImportSongAsync() {
    QPointer<SongListViewModel> self(this);
    try {
        // Copies held in locals, so the pick does not need `this` while it is suspended.
        auto picker = picker_;
        auto types = ImportFileTypes();
        auto pick = picker->PickAsync(std::move(types));
        std::optional<PickedFile> picked = co_await std::move(pick);
        // A cancelled pick ends quietly.
        if (!picked) co_return;
        CheckBaseName(picked->FileName);
        auto read = ReadMidiInfoAsync(picked);
        const ImportDialogResult info = co_await std::move(read);
        // Only this point is checked, because the dialog request below needs a live view model.
        if (!self) co_return;
        // The callback holds a QPointer and a copy of the picked file, so the dialog may close
        // after the view model is gone; then it returns a finished task.
        DialogRequestMessage::Callback callback = [self, file = *picked](std::optional<ImportDialogResult> result) {
            if (!self) return Done();
            return self->OnImportDialogClosedAsync(file, std::move(result));
        };
        DialogRequestMessage message(DialogRequestMessage::ImportDialogText, std::move(callback), picked->FileName,
                                     info.Title, info.BookKey, info.BookTitle);
        MessageCenter::Default().Send(std::move(message));
    } catch (const std::exception& e) {
        qCWarning(lcLibrary) << "the import ended:" << e.what();
    }
}

Task<ImportDialogResult> SongListViewModel::ReadMidiInfoAsync(std::optional<PickedFile> file) {
    if (!file) throw std::invalid_argument("file");
    if (file->Data.isNull()) throw std::runtime_error("file");
    // By default the title is the file name and the book fields are empty. Files without the MIDI
    // extension (in any case) get this without being parsed.
    ImportDialogResult info{file->FileName, QString(), QString()};
    if (!file->FileName.endsWith(SongFileItem::MidiExtension, Qt::CaseInsensitive)) co_return info;
    auto read = [bytes = file->Data] {
        const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.constData());
        const Midi::MidiFile song = Midi::ReadStandardMidiFile(std::span(data, std::size_t(bytes.size())));
        // Texts of meta types 3 and 1 are collected on the worker; only these two kinds feed the
        // suggestions below.
        return std::pair(SongLibraryStore::CollectMetaTexts(&song, 3), SongLibraryStore::CollectMetaTexts(&song, 1));
    };
    const auto texts = co_await RunOnWorker(std::move(read));
    const auto& [names, words] = texts;
    // Only the first text of each type counts; if it is empty, the suggestion stays as it is even
    // when later texts are not.
    if (names && !names->isEmpty() && !names->first().isEmpty()) info.Title = names->first();
    if (words && !words->isEmpty() && !words->first().isEmpty()) info.BookKey = words->first();
    co_return info;
}

Task<> SongListViewModel::OnImportDialogClosedAsync(PickedFile file, std::optional<ImportDialogResult> result) {
    // A dismissed dialog stores nothing.
    if (!result) co_return;
    QPointer<SongListViewModel> self(this);
    try {
        auto store = store_;
        // The copy runs on a worker under the store's lock, and the stored name may differ from
        // the picked one.
        auto copy = [store, name = file.FileName, data = file.Data] { return store->StoreImport(name, data); };
        const QString stored = co_await RunOnWorker(std::move(copy));
        if (!self) co_return;
        // Empty answers fall back to the default book key and title; e.g. a blank book key files
        // the song under DefaultBookKey().
        const QString key = result->BookKey.isEmpty() ? DefaultBookKey() : result->BookKey;
        const QString bookTitle = result->BookTitle.isEmpty() ? DefaultBookTitle : result->BookTitle;
        auto add = AddImportedSongAsync(stored, result->Title, key, bookTitle);
        co_await std::move(add);
    } catch (const std::exception& e) {
        qCWarning(lcLibrary).noquote() << "importing" << file.FileName << "failed:" << e.what();
    }
}

} // namespace Clavern
