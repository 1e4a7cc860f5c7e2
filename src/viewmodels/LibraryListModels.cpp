#include "viewmodels/LibraryListModels.h"

namespace Clavern {

namespace {
bool Valid(const QModelIndex& index, int count) {
    return index.isValid() && !index.parent().isValid() && index.row() >= 0 && index.row() < count;
}
} // namespace

// ---- songs ----

SongListModel::SongListModel(QObject* parent) : QAbstractListModel(parent) {}

int SongListModel::IndexOfId(const QString& id) const {
    for (std::size_t i = 0; i < items_.size(); ++i) {
        if (items_[i] && items_[i]->Id() == id) return int(i);
    }
    return -1;
}

void SongListModel::Insert(int row, SongPtr song) {
    beginInsertRows({}, row, row);
    items_.insert(items_.begin() + row, std::move(song));
    endInsertRows();
    emit countChanged();
}

void SongListModel::RemoveAt(int row) {
    beginRemoveRows({}, row, row);
    items_.erase(items_.begin() + row);
    endRemoveRows();
    emit countChanged();
}

void SongListModel::Append(SongPtr song) { Insert(Count(), std::move(song)); }

void SongListModel::Reset(std::vector<SongPtr> songs) {
    beginResetModel();
    items_ = std::move(songs);
    endResetModel();
    emit countChanged();
}

int SongListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : Count(); }

QVariant SongListModel::data(const QModelIndex& index, int role) const {
    if (!Valid(index, Count())) return {};
    const SongFileItem* song = items_[std::size_t(index.row())].get();
    if (!song) return {};
    switch (role) {
    case SongRole:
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

BookListModel::BookListModel(QObject* parent) : QAbstractListModel(parent) {}

void BookListModel::Reset(std::vector<BookPtr> books) {
    beginResetModel();
    items_ = std::move(books);
    endResetModel();
    emit countChanged();
}

int BookListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : Count(); }

QVariant BookListModel::data(const QModelIndex& index, int role) const {
    if (!Valid(index, Count())) return {};
    const BookPtr& book = items_[std::size_t(index.row())];
    if (!book) return {};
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

ImportListModel::ImportListModel(QObject* parent) : QAbstractListModel(parent) {}

void ImportListModel::Append(FourRefRecord record) {
    beginInsertRows({}, Count(), Count());
    items_.push_back(std::move(record));
    endInsertRows();
    emit countChanged();
}

void ImportListModel::Reset(std::vector<FourRefRecord> records) {
    beginResetModel();
    items_ = std::move(records);
    endResetModel();
    emit countChanged();
}

int ImportListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : Count(); }

QVariant ImportListModel::data(const QModelIndex& index, int role) const {
    if (!Valid(index, Count())) return {};
    const FourRefRecord& r = items_[std::size_t(index.row())];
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
