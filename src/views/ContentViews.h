#pragma once
// Code-behind of the library's content views: what their lists do on a
// selection and a tap, and what the extended list shows of the opened book.

#include "models/SongFileItem.h"
#include "viewmodels/ISongListModel.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QVariantList>

namespace Clavern {
class SongListViewModel;
class PianoViewModel;
} // namespace Clavern

namespace Clavern::Views {

// Registers the code-behind types in the QML module Clavern (once).
void RegisterContentViewTypes();

// The list events of a song list. A selection loads the song's notes; a tap on
// a song stores it as chosenSong and raises songChosen. A tapped row that is
// not a song changes nothing. Failures are logged; the list stays usable.
class SongListLogic : public QObject {
    Q_OBJECT
    Q_PROPERTY(QObject* pianoViewModel READ PianoObject WRITE SetPianoObject NOTIFY pianoViewModelChanged)
    Q_PROPERTY(Clavern::SongFileItem* chosenSong READ ChosenSong NOTIFY chosenSongChanged)
public:
    explicit SongListLogic(QObject* parent = nullptr);

    QObject* PianoObject() const;
    void SetPianoObject(QObject* piano);
    SongFileItem* ChosenSong() const { return chosen_.get(); }

    Q_INVOKABLE void itemSelected(const QVariant& item);
    Q_INVOKABLE void itemTapped(const QVariant& item);
    // Makes the song the library's selected song; an item that is not a
    // song changes nothing.
    Q_INVOKABLE static void select(QObject* songList, const QVariant& item);
    // Makes the song the selected song of the library and the piano's
    // current song, also when it already is the library's selected song.
    Q_INVOKABLE static void playSong(QObject* songList, QObject* piano, const QVariant& item);

    // The application's song library and piano view models from the service
    // locator, or null when none is registered (the defaults of the views).
    Q_INVOKABLE static QObject* sharedSongList();
    Q_INVOKABLE static QObject* sharedPiano();

    // The song an item of a list stands for, or null.
    static SongPtr SongOf(const QVariant& item);

signals:
    void pianoViewModelChanged();
    void chosenSongChanged();
    void songChosen();

private:
    QPointer<PianoViewModel> piano_;
    SongPtr chosen_;
};

// The opened book of the library as the extended list shows it: its title,
// a line about it and its songs. Follows every opening of a book.
class OpenedBook : public QObject {
    Q_OBJECT
    Q_PROPERTY(QObject* songListViewModel READ SongListObject WRITE SetSongListObject NOTIFY songListViewModelChanged)
    Q_PROPERTY(QString titleText READ TitleText NOTIFY changed)
    Q_PROPERTY(QVariantList songs READ Songs NOTIFY changed)
    Q_PROPERTY(QString bookKey READ BookKey NOTIFY changed)
public:
    explicit OpenedBook(QObject* parent = nullptr);
    QObject* SongListObject() const;
    void SetSongListObject(QObject* songList);
    QString TitleText() const { return title_; }
    QVariantList Songs() const { return songs_; }
    QString BookKey() const { return key_; }

signals:
    void songListViewModelChanged();
    void changed();
    // A book was opened (the library's SelectedBook was set).
    void opened();

private:
    void Refresh();
    QPointer<SongListViewModel> songList_;
    QMetaObject::Connection connection_;
    QString title_, key_;
    QVariantList songs_;
};

} // namespace Clavern::Views
