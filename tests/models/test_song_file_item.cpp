/*
 * Checks SongFileItem through its public setters. It covers how SetFileName sorts a name into a
 * MIDI or a score name by extension and when PropertyChanged fires. It also covers how paths are
 * built from the owning SongBook's folder, which fields Equals and GetHashCode weigh, and how
 * imported files are opened only inside ImportFolder. The import test runs in QStandardPaths test
 * mode and removes the two files it writes at its end.
 */
#include "models/SongFileItem.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <gtest/gtest.h>

using namespace Clavern;

TEST(SongFileItem, FileNameFilesMidiAndScoreNamesByExtension) {
    struct Case {
        std::vector<QString> names; // set in this order
        QString midi, score;
    };
    // Extensions match regardless of case. A name with another extension sets neither name, and a
    // later empty name leaves the earlier MIDI name in place while FileName returns the last one
    // set.
    const std::vector<Case> cases = {
        {{"Song.MID"}, "Song.MID", {}},
        {{"a.musicxml"}, {}, "a.musicxml"},
        {{"a.Mxl"}, {}, "a.Mxl"},
        {{"notes.txt"}, {}, {}},
        {{"a.mid", "b.xml"}, "a.mid", "b.xml"},
        {{"a.mid", ""}, "a.mid", {}},
    };
    for (const auto& c : cases) {
        SongFileItem song;
        int notified = 0;
        // SetFileName is expected to raise no PropertyChanged in any case.
        auto sub = song.PropertyChanged.Subscribe([&](const QString&) { ++notified; });
        for (const auto& n : c.names) song.SetFileName(n);
        EXPECT_EQ(song.MidiFileName(), c.midi) << c.names.front().toStdString();
        EXPECT_EQ(song.ScoreFileName(), c.score) << c.names.front().toStdString();
        EXPECT_EQ(song.FileName(), c.names.back());
        EXPECT_EQ(notified, 0);
        EXPECT_EQ(song.HasScore(), !c.score.isEmpty());
    }
}

TEST(SongFileItem, NotesAnnounceOnlyAnotherList) {
    SongFileItem song;
    std::vector<QString> names;
    auto sub = song.PropertyChanged.Subscribe([&](const QString& n) { names.push_back(n); });
    auto list = std::make_shared<const std::vector<NoteEvent>>(1);
    song.SetNotes(list);
    // Setting the same pointer again raises nothing.
    song.SetNotes(list);
    // A new list with equal content still counts as another list and is announced, as is clearing
    // to null: four calls give three events.
    song.SetNotes(std::make_shared<const std::vector<NoteEvent>>(1));
    song.SetNotes(nullptr);
    EXPECT_EQ(names, (std::vector<QString>{"Notes", "Notes", "Notes"}));
}

TEST(SongFileItem, PathsEqualityAndHash) {
    SongFileItem a, b;
    a.SetMidiFileName("x.mid");
    // Without an owner, the MIDI path is the name after a slash, and ScorePath stays null because
    // no score name was set.
    EXPECT_EQ(a.MidiPath(), "/x.mid");
    EXPECT_TRUE(a.ScorePath().isNull());
    a.SetOwner(std::make_shared<SongBook>(SongBook{"k", "t", "Books/Classic"}));
    // With an owner, its folder prefixes the name.
    EXPECT_EQ(a.MidiPath(), "Books/Classic/x.mid");

    for (SongFileItem* s : {&a, &b}) {
        s->SetTitle("Title");
        s->SetText1("one");
        s->SetFileName("x.mid");
    }
    b.SetOwner(a.Owner());
    a.SetId("1");
    b.SetId("2");
    a.SetText2("differs but does not count");
    a.SetFlag1(true);
    // Id, Text2 and Flag1 differ, yet the two items are equal and have equal hashes, so Equals and
    // GetHashCode skip those fields.
    EXPECT_TRUE(a.Equals(b));
    EXPECT_EQ(a.GetHashCode(), b.GetHashCode());
    b.SetText4("other");
    // Text4 does count.
    EXPECT_FALSE(a.Equals(b));
    b.SetText4({});
    // Dropping the owner changes MidiPath, which both Equals and the hash take into account.
    b.SetOwner(nullptr); // MidiPath differs
    EXPECT_FALSE(a.Equals(b));
    EXPECT_NE(a.GetHashCode(), b.GetHashCode());
}

TEST(SongFileItem, OpensImportedFilesOnlyInsideTheImportFolder) {
    QStandardPaths::setTestModeEnabled(true);
    const QString folder = SongFileItem::ImportFolder();
    ASSERT_TRUE(QDir().mkpath(folder));
    QFile inside(folder + "/in.mid");
    ASSERT_TRUE(inside.open(QIODevice::WriteOnly));
    inside.write("MThd");
    inside.close();
    QFile outside(folder + "/../out.mid");
    ASSERT_TRUE(outside.open(QIODevice::WriteOnly));
    outside.close();

    struct Case {
        QString name;
        bool opens;
    };
    // Names are resolved against the import folder and the result must lie inside it. A name
    // through sub/.. opens, and so does a detour out and back in through the folder's own name. A
    // sibling whose name merely starts the same does not open, and neither does a missing file.
    const std::vector<Case> cases = {
        {"in.mid", true},
        {"sub/../in.mid", true},
        {"../out.mid", false},
        {"../ImportedSongs/in.mid", true},
        {"../ImportedSongsX/in.mid", false},
        {"missing.mid", false},
        {QFileInfo(inside).absoluteFilePath(), true}, // a full path is taken as it stands
    };
    for (const auto& c : cases) {
        SongFileItem song;
        song.SetIsImported(true);
        song.SetMidiFileName(c.name);
        std::unique_ptr<QIODevice> stream;
        EXPECT_EQ(song.TryOpenMidiStream(stream), c.opens) << c.name.toStdString();
        if (c.opens) {
            EXPECT_EQ(stream->readAll(), "MThd");
        }
    }
    // JoinInside returns empty for the folder itself and for its parent, so neither counts as a
    // file inside.
    EXPECT_TRUE(SongFileItem::JoinInside(folder, "..").isEmpty());
    EXPECT_TRUE(SongFileItem::JoinInside(folder, ".").isEmpty());

    SongFileItem builtIn;
    builtIn.SetMidiFileName("no-such-song.mid");
    // A song that is not imported and has an unknown name yields no MIDI stream and no score
    // stream.
    EXPECT_EQ(builtIn.OpenMidiStream(), nullptr);
    std::unique_ptr<QIODevice> stream;
    EXPECT_FALSE(builtIn.TryOpenScoreStream(stream));
    QFile::remove(folder + "/in.mid");
    QFile::remove(folder + "/../out.mid");
}

TEST(NoteEvent, KeyIndexAndBlackKeys) {
    NoteEvent n;
    // KeyIndex counts from note 21: 21 gives 0, 108 gives 87 and 20 gives -1.
    n.Note = 21;
    EXPECT_EQ(n.KeyIndex(), 0);
    EXPECT_FALSE(n.IsBlackKey());
    n.Note = 108;
    EXPECT_EQ(n.KeyIndex(), 87);
    n.Note = 22;
    EXPECT_TRUE(n.IsBlackKey());
    n.Note = 20;
    EXPECT_EQ(n.KeyIndex(), -1);
    EXPECT_THROW(n.IsBlackKey(), std::out_of_range);
}
