/*
 * LibraryTest's SetUp writes a resource root holding index.json, which names three books, the
 * books themselves under books/ and favorites.json, next to an empty data folder. Open builds a
 * SongListViewModel over picker_ and places_ and blocks until LoadedAsync completes. The other
 * helpers read and write data files and list ids and titles. LibraryWarnings swaps in a
 * process-wide Qt message handler for as long as it lives.
 */
#pragma once
// A song library in temporary folders: a small catalog written as files (read
// through the same resource-name scheme as the built-in one), an empty data
// folder, a document picker that answers what the test set, and a capture of
// the library's warnings.

#include "models/IDocumentPicker.h"
#include "utilities/Async.h"
#include "viewmodels/SongListViewModel.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <mutex>

namespace ClavernTest {

using namespace Clavern;

// Each pick is counted and its filters recorded, and it answers a copy of next, which stays set
// for later picks.
class FakePicker : public IDocumentPicker {
public:
    Task<std::optional<PickedFile>> PickAsync(QList<FileTypeFilter> types) override {
        ++picks;
        offered = types;
        std::optional<PickedFile> answer = next; // the task's return takes what it is given
        co_return answer;
    }
    std::optional<PickedFile> next;
    QList<FileTypeFilter> offered;
    int picks = 0;
};

// Warnings of the library's log category.
class LibraryWarnings {
public:
    // Clears the shared lines under the lock before installing the handler, so Take only returns
    // warnings from this object's lifetime. Lines and Mutex are function statics because the
    // installed handler is a plain function pointer with no object.
    LibraryWarnings() {
        std::lock_guard lock(Mutex());
        Lines().clear();
        previous_ = qInstallMessageHandler(&LibraryWarnings::Handle);
    }
    // Puts back whatever handler was installed when this object was made.
    ~LibraryWarnings() { qInstallMessageHandler(previous_); }
    QStringList Take() {
        std::lock_guard lock(Mutex());
        // Empties the list under the lock and returns it, so each Take yields only the warnings
        // since the previous one.
        return std::exchange(Lines(), {});
    }

private:
    static void Handle(QtMsgType type, const QMessageLogContext& context, const QString& text) {
        // Keeps the text of messages in the clavern.library category whose type is not below
        // QtWarningMsg. Nothing is passed on to the previous handler.
        if (type < QtWarningMsg || QLatin1String(context.category) != QLatin1String("clavern.library")) return;
        std::lock_guard lock(Mutex());
        Lines().append(text);
    }
    static std::mutex& Mutex() {
        static std::mutex m;
        return m;
    }
    static QStringList& Lines() {
        static QStringList lines;
        return lines;
    }
    QtMessageHandler previous_ = nullptr;
};

class LibraryTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(data_.isValid() && resources_.isValid());
        places_.DataFolder = data_.path();
        // The resource root keeps a trailing slash, while the data folder does not.
        places_.ResourceRoot = resources_.path() + "/";
        QDir(resources_.path()).mkpath("books");
        WriteResource("index.json", R"(["classics.json", "studies.json", "folk.json"])");
        // The first song has a null Text1 and an extra field, and the second has no ScoreFileName.
        WriteResource("books/classics.json", R"({"Key": "classics", "Title": "Classics", "BaseFolder": "Books/Classics",
            "Songs": [{"Id": "minuet", "Title": "Minuet", "MidiFileName": "minuet.mid",
                       "ScoreFileName": "minuet.musicxml", "Text1": null, "NotAProperty": 5},
                      {"Id": "prelude", "Title": "Prelude", "MidiFileName": "prelude.mid"}]})");
        QJsonArray studies;
        // Builds 25 songs, study-1 to study-25, each with its own MIDI file name.
        for (int i = 1; i <= 25; ++i) {
            studies.append(QJsonObject{{"Id", QString("study-%1").arg(i)}, {"Title", QString("Study %1").arg(i)},
                                       {"MidiFileName", QString("study%1.mid").arg(i)}});
        }
        WriteResource("books/studies.json",
                      QJsonDocument(QJsonObject{{"Key", "studies"}, {"Title", "Studies"},
                                                {"BaseFolder", "Books/Studies"}, {"Songs", studies}})
                          .toJson());
        // This book's Key starts with a capital letter, unlike the other two.
        WriteResource("books/folk.json", R"({"Key": "Folk", "Title": "Folk Songs", "BaseFolder": "Books/Folk",
            "Songs": [{"Id": "lullaby", "Title": "Lullaby", "MidiFileName": "lullaby.mid"}]})");
        // With a byte-order mark, which the reader drops.
        WriteResource("favorites.json", "\xEF\xBB\xBF" R"(["prelude", "no-such-song", "lullaby"])");
        picker_ = std::make_shared<FakePicker>();
    }

    void WriteResource(const QString& name, const QByteArray& text) { WriteFile(resources_.path() + "/" + name, text); }
    void WriteData(const QString& name, const QByteArray& text) { WriteFile(DataPath(name), text); }
    QString DataPath(const QString& name) const { return data_.path() + "/" + name; }
    QByteArray ReadData(const QString& name) const {
        QFile f(DataPath(name));
        // A missing file reads as empty. DataIds then yields an empty list, because the parsed
        // document has no array.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QStringList DataIds(const QString& name) const {
        QStringList ids;
        for (const QJsonValue& v : QJsonDocument::fromJson(ReadData(name)).array()) ids.append(v.toString());
        return ids;
    }
    static void WriteFile(const QString& path, const QByteArray& bytes) {
        QFile f(path);
        // ASSERT in a void helper returns only from this helper, and the test itself goes on.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
        f.write(bytes);
    }

    // A library over the folders, loaded.
    std::shared_ptr<SongListViewModel> Open() {
        auto vm = std::make_shared<SongListViewModel>(picker_, places_);
        // Blocks until loading has finished, so callers receive a library that is already loaded.
        WaitFor(vm->LoadedAsync());
        return vm;
    }

    static QStringList Ids(const SongListModel& list) {
        QStringList ids;
        for (const auto& s : list.Items()) ids.append(s->Id());
        return ids;
    }
    static QStringList Titles(const BookListModel& books) {
        QStringList titles;
        for (const auto& b : books.Items()) titles.append(b->Title);
        return titles;
    }

    QTemporaryDir data_;
    QTemporaryDir resources_;
    SongLibraryPlaces places_;
    std::shared_ptr<FakePicker> picker_;
};

} // namespace ClavernTest
