/*
 * Maps the rows of the three list models to QML roles. Each data() first goes through ItemAt, so
 * an invalid, nested or out-of-range index yields an empty QVariant, as do a null song or book and
 * any unknown role. Qt::DisplayRole and TitleRole give the same title in every model. Song rows
 * give the song as a QObject pointer, book rows the shared pointer itself plus their songs as
 * QObject pointers, import rows only texts.
 */
#include "viewmodels/LibraryListModels.h"

namespace Clavern {

// ---- songs ----

int SongListModel::IndexOfId(const QString& id) const {
    // Linear scan from row 0, so with duplicate identifiers the lowest row wins; null entries are
    // skipped.
    for (int i = 0; i < Count(); ++i) {
        if (At(i) && At(i)->Id() == id) return i;
    }
    return -1;
}

QVariant SongListModel::data(const QModelIndex& index, int role) const {
    const SongPtr* item = ItemAt(index);
    const SongFileItem* song = item ? item->get() : nullptr;
    if (!song) return {};
    switch (role) {
    case SongRole:
        // The const_cast is needed because QVariant holds a non-const QObject pointer; the list
        // keeps its shared pointer to the song.
        return QVariant::fromValue(static_cast<QObject*>(const_cast<SongFileItem*>(song)));
    case IdRole:
        return song->Id();
    case Qt::DisplayRole:
    case TitleRole:
        return song->Title();
    case HasScoreRole:
        return song->HasScore();
    default:
        return {};
    }
}

QHash<int, QByteArray> SongListModel::roleNames() const {
    return {{SongRole, "Song"}, {IdRole, "Id"}, {TitleRole, "Title"}, {HasScoreRole, "HasScore"}};
}

// ---- books ----

QVariant BookListModel::data(const QModelIndex& index, int role) const {
    const BookPtr* item = ItemAt(index);
    if (!item || !*item) return {};
    const BookPtr& book = *item;
    switch (role) {
    case BookRole:
        return QVariant::fromValue(book);
    case KeyRole:
        return book->Key;
    case Qt::DisplayRole:
    case TitleRole:
        return book->Title;
    case BaseFolderRole:
        return book->BaseFolder;
    case SongsRole: {
        QVariantList songs;
        songs.reserve(qsizetype(book->Songs.size()));
        for (const auto& s : book->Songs) songs.append(QVariant::fromValue(static_cast<QObject*>(s.get())));
        return songs;
    }
    default:
        return {};
    }
}

QHash<int, QByteArray> BookListModel::roleNames() const {
    return {{BookRole, "Book"}, {KeyRole, "Key"}, {TitleRole, "Title"}, {BaseFolderRole, "BaseFolder"},
            {SongsRole, "Songs"}};
}

// ---- imported records ----

QVariant ImportListModel::data(const QModelIndex& index, int role) const {
    const FourRefRecord* item = ItemAt(index);
    if (!item) return {};
    const FourRefRecord& r = *item;
    switch (role) {
    case FileNameRole:
        return r.FileName();
    case Qt::DisplayRole:
    case TitleRole:
        return r.Title();
    case BookKeyRole:
        return r.BookKey();
    case BookTitleRole:
        return r.BookTitle();
    case IdRole:
        return r.Id();
    default:
        return {};
    }
}

QHash<int, QByteArray> ImportListModel::roleNames() const {
    return {{FileNameRole, "FileName"}, {TitleRole, "Title"}, {BookKeyRole, "BookKey"},
            {BookTitleRole, "BookTitle"}, {IdRole, "Id"}};
}

} // namespace Clavern
