/*
 * Implements the code-behind of the library's list views: SongListLogic turns a list item (a
 * QVariant holding a SongFileItem) into a shared song pointer and passes it to the piano or song
 * list view model, and OpenedBook copies the song list's selected book into title, key and song
 * properties for QML. Both types are registered once in the Clavern QML module before any page
 * uses them. A song counts only if a shared pointer already owns it, because it is reached through
 * shared_from_this. Exceptions from the view models are logged and swallowed, so a failing call
 * leaves the list usable.
 */
#include "views/ContentViews.h"

#include "utilities/Async.h"
#include "utilities/Log.h"
#include "utilities/ServiceContainer.h"
#include "viewmodels/PianoViewModel.h"
#include "viewmodels/SongListViewModel.h"

#include <QQmlEngine>
#include <QtQml/qqml.h>

#include <exception>
#include <mutex>

namespace Clavern::Views {

void RegisterContentViewTypes() {
    // MainPage::Create calls this for every page it builds; call_once lets only the first call
    // register the types.
    static std::once_flag once;
    std::call_once(once, [] {
        qmlRegisterType<SongListLogic>("Clavern", 1, 0, "SongListLogic");
        qmlRegisterType<OpenedBook>("Clavern", 1, 0, "OpenedBook");
    });
}

// ---- song lists

SongListLogic::SongListLogic(QObject* parent) : QObject(parent) {}

QObject* SongListLogic::PianoObject() const { return piano_.data(); }

// Any QObject that is not a PianoViewModel is stored as null, and setting the same object again
// emits nothing.
void SongListLogic::SetPianoObject(QObject* piano) {
    auto* typed = qobject_cast<PianoViewModel*>(piano);
    if (typed == piano_) return;
    piano_ = typed;
    emit pianoViewModelChanged();
}

namespace {
// Returns null when nothing of that type is registered. Without CppOwnership, the QML engine could
// delete a parentless object it received from an invokable.
template <typename ViewModel>
QObject* Shared() {
    // The container keeps the view model for the application's lifetime; QML
    // must not take it over.
    QObject* object = ServiceLocator::TryResolve<ViewModel>().get();
    if (object) QQmlEngine::setObjectOwnership(object, QQmlEngine::CppOwnership);
    return object;
}
} // namespace

QObject* SongListLogic::sharedSongList() { return Shared<SongListViewModel>(); }
QObject* SongListLogic::sharedPiano() { return Shared<PianoViewModel>(); }

// A variant that holds no QObject, or an object that is not a SongFileItem, gives null.
// shared_from_this throws bad_weak_ptr when no shared_ptr owns the item, so a stray item gives
// null as well.
SongPtr SongListLogic::SongOf(const QVariant& item) {
    auto* song = qobject_cast<SongFileItem*>(item.value<QObject*>());
    if (!song) return nullptr;
    try {
        return song->shared_from_this();
    } catch (const std::bad_weak_ptr&) {
        return nullptr; // not owned by a list: not a song of the library
    }
}

void SongListLogic::itemSelected(const QVariant& item) {
    SongPtr song = SongOf(item);
    // Both a song and a piano view model are needed; the load then runs on its own, and only an
    // exception thrown while starting it is caught here.
    if (!song || !piano_) return;
    try {
        FireAndForget(piano_->LoadSongDataAsync(std::move(song)), "loading a song's notes");
    } catch (const std::exception& e) {
        qCWarning(lcUi) << "a selected song could not be loaded:" << e.what();
    }
}

void SongListLogic::itemTapped(const QVariant& item) {
    SongPtr song = SongOf(item);
    if (!song) return;
    // Both signals are raised even when the same song is tapped again.
    chosen_ = std::move(song);
    emit chosenSongChanged();
    emit songChosen();
}

void SongListLogic::select(QObject* songList, const QVariant& item) {
    auto* list = qobject_cast<SongListViewModel*>(songList);
    SongPtr chosen = SongOf(item);
    if (!list || !chosen) return;
    try {
        list->SetSelectedSong(std::move(chosen));
    } catch (const std::exception& e) {
        qCWarning(lcUi) << "a song could not be selected:" << e.what();
    }
}

void SongListLogic::playSong(QObject* songList, QObject* piano, const QVariant& item) {
    SongPtr chosen = SongOf(item);
    if (!chosen) return;
    try {
        // The song list is optional: a null or mistyped list is skipped, and the piano is still
        // handed the song.
        if (auto* list = qobject_cast<SongListViewModel*>(songList)) list->SetSelectedSong(chosen);
        auto* player = qobject_cast<PianoViewModel*>(piano);
        // The selection's message has made it current unless it was selected
        // already; then it is handed over directly.
        if (player && player->CurrentSong() != chosen) player->OnSongSelected(nullptr, chosen);
    } catch (const std::exception& e) {
        qCWarning(lcUi) << "a chosen song could not be played:" << e.what();
    }
}

// ---- the opened book

OpenedBook::OpenedBook(QObject* parent) : QObject(parent) {}

QObject* OpenedBook::SongListObject() const { return songList_.data(); }

void OpenedBook::SetSongListObject(QObject* songList) {
    auto* typed = qobject_cast<SongListViewModel*>(songList);
    if (typed == songList_) return;
    // The old list's SelectedBookChanged must stop refreshing this object before the new list is
    // stored.
    disconnect(connection_);
    songList_ = typed;
    if (typed)
        connection_ = connect(typed, &SongListViewModel::SelectedBookChanged, this, [this] {
            Refresh();
            emit opened();
        });
    // Refreshing here also clears the title, key and songs when the new list is null.
    Refresh();
    emit songListViewModelChanged();
}

void OpenedBook::Refresh() {
    // With no list or no selected book, the title and key become empty strings and the list
    // becomes empty; changed is emitted in every case.
    const BookPtr book = songList_ ? songList_->SelectedBook() : nullptr;
    title_ = book ? book->Title : QString();
    key_ = book ? book->Key : QString();
    songs_.clear();
    if (book)
        for (const auto& song : book->Songs) songs_.append(QVariant::fromValue(static_cast<QObject*>(song.get())));
    emit changed();
}

} // namespace Clavern::Views
