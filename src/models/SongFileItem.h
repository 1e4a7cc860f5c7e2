#pragma once
// One song of the library: its display texts, its MIDI and score files, how
// their content is opened, and its notes once loaded.

#include "models/NoteEvent.h"
#include "models/SongBook.h"
#include "utilities/NotifyObject.h"

#include <QIODevice>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

namespace Clavern {

using NoteList = std::shared_ptr<const std::vector<NoteEvent>>;

// Lists hold songs by shared pointer; a song handed to C++ from QML finds its
// owning pointer again through shared_from_this.
class SongFileItem : public NotifyObject, public std::enable_shared_from_this<SongFileItem> {
    Q_OBJECT
    Q_PROPERTY(QString Id READ Id WRITE SetId)
    Q_PROPERTY(QString Title READ Title WRITE SetTitle)
    Q_PROPERTY(QString Text1 READ Text1 WRITE SetText1)
    Q_PROPERTY(QString Text2 READ Text2 WRITE SetText2)
    Q_PROPERTY(QString MidiFileName READ MidiFileName WRITE SetMidiFileName)
    Q_PROPERTY(QString ScoreFileName READ ScoreFileName WRITE SetScoreFileName)
    Q_PROPERTY(QString Text3 READ Text3 WRITE SetText3)
    Q_PROPERTY(QString Text4 READ Text4 WRITE SetText4)
    Q_PROPERTY(QString FileName READ FileName WRITE SetFileName)
    Q_PROPERTY(bool Flag1 READ Flag1 WRITE SetFlag1)
    Q_PROPERTY(bool Flag2 READ Flag2 WRITE SetFlag2)
    Q_PROPERTY(bool IsImported READ IsImported WRITE SetIsImported)

public:
    static inline const QString MidiExtension = QStringLiteral(".mid");
    static inline const QString ScoreExtensions[3] = {QStringLiteral(".musicxml"), QStringLiteral(".xml"),
                                                      QStringLiteral(".mxl")};
    static inline const QString Separator = QStringLiteral("/");
    // Imported songs live in this folder of the application's data folder;
    // the song library announces its imported songs under the same name.
    static inline const QString ImportFolderName = QStringLiteral("ImportedSongs");

    explicit SongFileItem(QObject* parent = nullptr);

#define CLAVERN_PLAIN(Type, Name, field)                    \
    const Type& Name() const { return field; }              \
    void Set##Name(const Type& value) { field = value; }
    CLAVERN_PLAIN(QString, Id, id_)
    CLAVERN_PLAIN(QString, Title, title_)
    CLAVERN_PLAIN(QString, Text1, text1_)
    CLAVERN_PLAIN(QString, Text2, text2_)
    CLAVERN_PLAIN(QString, MidiFileName, midiFileName_)
    CLAVERN_PLAIN(QString, ScoreFileName, scoreFileName_)
    CLAVERN_PLAIN(QString, Text3, text3_)
    CLAVERN_PLAIN(QString, Text4, text4_)
    CLAVERN_PLAIN(std::shared_ptr<SongBook>, Owner, owner_)
    CLAVERN_PLAIN(bool, Flag1, flag1_)
    CLAVERN_PLAIN(bool, Flag2, flag2_)
    CLAVERN_PLAIN(bool, IsImported, isImported_)
#undef CLAVERN_PLAIN

    const NoteList& Notes() const { return notes_; }
    // Announces "Notes" unless the list is the one already held.
    void SetNotes(NoteList notes);

    const QString& FileName() const { return fileName_; }
    // Also files the name as the MIDI or score file name by its extension.
    void SetFileName(const QString& value);

    QString MidiPath() const { return PathOf(midiFileName_); }
    QString ScorePath() const { return PathOf(scoreFileName_); }
    bool HasScore() const { return !scoreFileName_.isEmpty(); }

    // Null when the file cannot be found or opened.
    std::unique_ptr<QIODevice> OpenMidiStream() const;
    std::unique_ptr<QIODevice> OpenScoreStream() const;
    bool TryOpenMidiStream(std::unique_ptr<QIODevice>& stream) const;
    bool TryOpenScoreStream(std::unique_ptr<QIODevice>& stream) const;

    // The folder imported songs are kept in.
    static QString ImportFolder();
    // folder/name when that stays inside folder; empty otherwise (a name
    // from outside may hold "..").
    static QString JoinInside(const QString& folder, const QString& name);

    // Equal songs are the same song to every list of songs.
    bool Equals(const SongFileItem& other) const;
    std::int32_t GetHashCode() const;

private:
    QString PathOf(const QString& name) const;
    std::unique_ptr<QIODevice> Open(const QString& name, const QString& path) const;

    QString id_, title_, text1_, text2_, midiFileName_, scoreFileName_, text3_, text4_;
    std::shared_ptr<SongBook> owner_;
    NoteList notes_;
    QString fileName_;
    bool flag1_ = false;
    bool flag2_ = false;
    bool isImported_ = false;
};

} // namespace Clavern
