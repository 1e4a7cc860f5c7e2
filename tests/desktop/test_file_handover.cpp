// Files handed over from outside: the copy into the import folder, the
// opening, drops on the window and the command line.

#include "desktop/FileHandover.h"

#include <QCoreApplication>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QTemporaryDir>
#include <QUrl>
#include <QWindow>
#include <gtest/gtest.h>

using namespace Clavern::Desktop;
using Kind = ImportResult::Kind;

namespace {

// Each test gets a fresh temporary directory, with the import folder inside it at data/Imported;
// that folder is not created here, and the first import has to create it. The handover's open
// callback records every path and returns true, and its alert callback only counts, so tests read
// `opened` and `alerts`.
class Handover : public ::testing::Test {
protected:
    // Parent folders are made first, so a fresh subfolder such as "a/" can hold a file of the same
    // name as one in "b/"; returns the full path.
    QString Write(const QString& relative, const QByteArray& content) {
        const QString path = dir.filePath(relative);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
        return path;
    }
    static QByteArray Read(const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Callers compare results against canonicalFilePath() of this path, which is empty for a
    // missing file, so those checks also require the copy to exist.
    QString Imported(const QString& name) const { return QDir(folder).filePath(name); }
    // Runs the posted openings.
    static void Settle() { QCoreApplication::processEvents(); }

    QTemporaryDir dir;
    QString folder = dir.filePath(QStringLiteral("data/Imported"));
    QStringList opened;
    int alerts = 0;
    // Members are initialised in declaration order, so `dir` exists before `folder` is derived
    // from it, and `folder` is set before the handover takes it.
    FileHandover handover{folder, [this](const QString& p) { opened << p; return true; }, [this] { ++alerts; }};
};

} // namespace

TEST_F(Handover, CopiesKeepEarlierImportsAndTheImportCopyOpensInPlace) {
    const QString song = Write(QStringLiteral("a/song.mid"), "first");
    const QString sameAgain = Write(QStringLiteral("b/song.mid"), "first");
    const QString otherSong = Write(QStringLiteral("c/song.mid"), "second");
    const QString third = Write(QStringLiteral("d/song.mid"), "third");
    struct Case {
        QString source;
        Kind kind;
        QString name;
    } cases[] = {
        {song, Kind::Copied, QStringLiteral("song.mid")},          // creates the folder
        {song, Kind::Reused, QStringLiteral("song.mid")},          // the same file again
        {sameAgain, Kind::Reused, QStringLiteral("song.mid")},     // same name, same content
        {otherSong, Kind::Copied, QStringLiteral("song-2.mid")}, // never replaces the first
        {third, Kind::Copied, QStringLiteral("song-3.mid")},
        {otherSong, Kind::Reused, QStringLiteral("song-2.mid")},
    };
    // Traced in order: song is copied to song.mid, and re-imports of it or of an equal file are
    // reused; "second" becomes song-2.mid and "third" song-3.mid. Importing otherSong again finds
    // song-2.mid, so reuse matches numbered copies by content, not just the base name.
    for (const Case& c : cases) {
        const ImportResult r = ImportFile(c.source, folder);
        EXPECT_EQ(r.kind, c.kind) << c.source.toStdString() << " " << r.error.toStdString();
        EXPECT_EQ(r.path, QFileInfo(Imported(c.name)).canonicalFilePath()) << c.source.toStdString();
    }
    EXPECT_EQ(Read(Imported(QStringLiteral("song.mid"))), "first");
    EXPECT_EQ(Read(Imported(QStringLiteral("song-2.mid"))), "second");

    // Opening the import copy itself neither copies nor truncates it.
    const ImportResult self = ImportFile(Imported(QStringLiteral("song.mid")), folder);
    EXPECT_EQ(self.kind, Kind::InPlace);
    EXPECT_EQ(Read(self.path), "first");
    // song.mid, song-2.mid and song-3.mid; the in-place case added nothing.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), 3);
}

TEST_F(Handover, BadPathsAreRefusedWithAnAlertAndOpenNothing) {
    Write(QStringLiteral("x/song.mid"), "x");
    const QString cases[] = {
        dir.filePath(QStringLiteral("x/missing.mid")),  // no such file
        dir.filePath(QStringLiteral("x")),               // a folder
        dir.filePath(QStringLiteral("x/.")),
        dir.filePath(QStringLiteral("x/..")),
        dir.filePath(QStringLiteral("x/")),
        QString(),
    };
    for (const QString& path : cases) {
        const ImportResult r = ImportFile(path, folder);
        EXPECT_FALSE(r.Opens()) << path.toStdString();
        // A result may be either Refused or Missing; the test only needs it not to open.
        EXPECT_TRUE(r.kind == Kind::Refused || r.kind == Kind::Missing) << path.toStdString();
    }
    // One alert per bad path (the missing file and "x/.."), and no open callback.
    handover.OpenFiles({cases[0], cases[3]});
    Settle();
    EXPECT_EQ(alerts, 2);
    EXPECT_TRUE(opened.isEmpty());
}

TEST_F(Handover, EachGoodFileIsOpenedFromItsCopyAndABadOneDoesNotStopTheRest) {
    const QString a = Write(QStringLiteral("in/a.mid"), "a");
    const QString b = Write(QStringLiteral("in/b.musicxml"), "<score/>");
    // The missing file sits between two good ones: the test checks that the third is still opened,
    // in order, with one alert.
    handover.OpenFiles({a, dir.filePath(QStringLiteral("in/gone.mid")), b});
    EXPECT_TRUE(opened.isEmpty());  // posted, not run inside the hand-over
    Settle();
    EXPECT_EQ(opened, (QStringList{QFileInfo(Imported(QStringLiteral("a.mid"))).canonicalFilePath(),
                                   QFileInfo(Imported(QStringLiteral("b.musicxml"))).canonicalFilePath()}));
    EXPECT_EQ(alerts, 1);
}

TEST_F(Handover, FilesDroppedOnTheWindowAreOpened) {
    const QString a = Write(QStringLiteral("drop/a.mid"), "a");
    QWindow window;
    FileDropFilter filter(handover);
    window.installEventFilter(&filter);

    QMimeData files;
    // Only the local-file URL is opened; the https one is ignored.
    files.setUrls({QUrl::fromLocalFile(a), QUrl(QStringLiteral("https://example.org/b.mid"))});
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&window, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&window, &drop);
    EXPECT_TRUE(drop.isAccepted());
    Settle();
    EXPECT_EQ(opened, QStringList{QFileInfo(Imported(QStringLiteral("a.mid"))).canonicalFilePath()});

    QMimeData text;
    text.setText(QStringLiteral("not a file"));
    QDragEnterEvent refused(QPoint(5, 5), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    // The event starts refused, so the check proves the filter leaves a text-only drag unaccepted.
    refused.setAccepted(false);
    QCoreApplication::sendEvent(&window, &refused);
    EXPECT_FALSE(refused.isAccepted());
}

TEST(CommandLineFiles, PathsBecomeAbsoluteAndOptionsAreLeftOut) {
    const QString cwd = QDir::currentPath();
    // The first argument is the program and is skipped: "song.mid" is resolved against the current
    // folder, "--verbose" is dropped, an absolute path stays, and the file URL becomes a local
    // path with %20 decoded to a space.
    EXPECT_EQ(CommandLineFiles({QStringLiteral("clavern"), QStringLiteral("song.mid"), QStringLiteral("--verbose"),
                                QStringLiteral("/tmp/a b.mxl"), QStringLiteral("file:///tmp/c%20d.mid")}),
              (QStringList{QDir(cwd).filePath(QStringLiteral("song.mid")), QStringLiteral("/tmp/a b.mxl"),
                           QStringLiteral("/tmp/c d.mid")}));
    // The program name alone yields no files.
    EXPECT_TRUE(CommandLineFiles({QStringLiteral("clavern")}).isEmpty());
}
