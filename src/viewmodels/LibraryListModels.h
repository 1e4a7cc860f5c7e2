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

// Songs: the roles are the song object itself and the texts a cell shows.
class SongListModel : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(int count READ Count NOTIFY countChanged)
public:
    enum Role { SongRole = Qt::UserRole + 1, IdRole, TitleRole, HasScoreRole };

    explicit SongListModel(QObject* parent = nullptr);

    int Count() const { return int(items_.size()); }
    const SongPtr& At(int row) const { return items_[std::size_t(row)]; }
    const std::vector<SongPtr>& Items() const { return items_; }
    // The row of the first song with this identifier (ordinal), or -1.
    int IndexOfId(const QString& id) const;

    void Insert(int row, SongPtr song);
    void RemoveAt(int row);
    void Append(SongPtr song);
    void Reset(std::vector<SongPtr> songs);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void countChanged();

private:
    std::vector<SongPtr> items_;
};

// Books: key, title, base folder, the songs (as objects) and the book itself
// (an opaque value that OpenBookCommand takes back).
class BookListModel : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(int count READ Count NOTIFY countChanged)
public:
    enum Role { BookRole = Qt::UserRole + 1, KeyRole, TitleRole, BaseFolderRole, SongsRole };

    explicit BookListModel(QObject* parent = nullptr);

    int Count() const { return int(items_.size()); }
    const BookPtr& At(int row) const { return items_[std::size_t(row)]; }
    const std::vector<BookPtr>& Items() const { return items_; }
    void Reset(std::vector<BookPtr> books);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void countChanged();

private:
    std::vector<BookPtr> items_;
};

// Records of imported songs, in import order.
class ImportListModel : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(int count READ Count NOTIFY countChanged)
public:
    enum Role { FileNameRole = Qt::UserRole + 1, TitleRole, BookKeyRole, BookTitleRole, IdRole };

    explicit ImportListModel(QObject* parent = nullptr);

    int Count() const { return int(items_.size()); }
    const FourRefRecord& At(int row) const { return items_[std::size_t(row)]; }
    const std::vector<FourRefRecord>& Items() const { return items_; }
    void Append(FourRefRecord record);
    void Reset(std::vector<FourRefRecord> records);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void countChanged();

private:
    std::vector<FourRefRecord> items_;
};

} // namespace Clavern
