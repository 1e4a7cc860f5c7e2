#pragma once

#include <QString>

namespace Clavern {

// One imported song: its file, title and the book it was filed under.
class FourRefRecord {
public:
    FourRefRecord(QString fileName, QString title, QString bookKey, QString bookTitle)
        : fileName_(std::move(fileName)), title_(std::move(title)), bookKey_(std::move(bookKey)),
          bookTitle_(std::move(bookTitle)) {}

    const QString& FileName() const { return fileName_; }
    const QString& Title() const { return title_; }
    const QString& BookKey() const { return bookKey_; }
    const QString& BookTitle() const { return bookTitle_; }
    const QString& Id() const { return id_; }
    void SetId(const QString& id) { id_ = id; }

private:
    QString fileName_;
    QString title_;
    QString bookKey_;
    QString bookTitle_;
    QString id_;
};

} // namespace Clavern
