#pragma once
// The song library's lists as list models for QML list views. Each change is
// reported as the rows it inserts or removes, so a bound view updates in
// place instead of rebuilding; whole-list replacement is a model reset.

#include "models/FourRefRecord.h"
#include "models/SongBook.h"
#include "models/SongFileItem.h"
#include "viewmodels/ISongListModel.h"

#include <QAbstractListModel>

#include <memory>
#include <vector>

Q_DECLARE_METATYPE(std::shared_ptr<Clavern::SongBook>)

namespace Clavern {

using BookPtr = std::shared_ptr<SongBook>;

// What the three lists share: a count for QML, announced with every change.
class ListModelBase : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(int count READ Count NOTIFY countChanged)
public:
    using QAbstractListModel::QAbstractListModel;
    virtual int Count() const = 0;
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : Count(); }

signals:
    void countChanged();
};

// A list model over a vector of items; subclasses give the roles.
template <typename Item>
class VectorListModel : public ListModelBase {
public:
    using ListModelBase::ListModelBase;

    int Count() const override { return int(items_.size()); }
    const Item& At(int row) const { return items_[std::size_t(row)]; }
    const std::vector<Item>& Items() const { return items_; }

    void Insert(int row, Item item) {
        beginInsertRows({}, row, row);
        items_.insert(items_.begin() + row, std::move(item));
        endInsertRows();
        emit countChanged();
    }
    void RemoveAt(int row) {
        beginRemoveRows({}, row, row);
        items_.erase(items_.begin() + row);
        endRemoveRows();
        emit countChanged();
    }
    void Append(Item item) { Insert(Count(), std::move(item)); }
    void Reset(std::vector<Item> items) {
        beginResetModel();
        items_ = std::move(items);
        endResetModel();
        emit countChanged();
    }

protected:
    // The item of a valid row of this list, else null.
    const Item* ItemAt(const QModelIndex& index) const {
        if (!index.isValid() || index.parent().isValid() || index.row() < 0 || index.row() >= Count()) return nullptr;
        return &items_[std::size_t(index.row())];
    }

private:
    std::vector<Item> items_;
};

// Songs: the roles are the song object itself and the texts a cell shows.
class SongListModel : public VectorListModel<SongPtr> {
    Q_OBJECT
public:
    enum Role { SongRole = Qt::UserRole + 1, IdRole, TitleRole, HasScoreRole };

    explicit SongListModel(QObject* parent = nullptr) : VectorListModel(parent) {}

    // The row of the first song with this identifier (ordinal), or -1.
    int IndexOfId(const QString& id) const;

    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
};

// Books: key, title, base folder, the songs (as objects) and the book itself
// (an opaque value that OpenBookCommand takes back).
class BookListModel : public VectorListModel<BookPtr> {
    Q_OBJECT
public:
    enum Role { BookRole = Qt::UserRole + 1, KeyRole, TitleRole, BaseFolderRole, SongsRole };

    explicit BookListModel(QObject* parent = nullptr) : VectorListModel(parent) {}

    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
};

// Records of imported songs, in import order.
class ImportListModel : public VectorListModel<FourRefRecord> {
    Q_OBJECT
public:
    enum Role { FileNameRole = Qt::UserRole + 1, TitleRole, BookKeyRole, BookTitleRole, IdRole };

    explicit ImportListModel(QObject* parent = nullptr) : VectorListModel(parent) {}

    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
};

} // namespace Clavern
