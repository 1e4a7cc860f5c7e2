#pragma once
// The page's description of the notes under the cursor, a small XML text:
//
//   <notes>
//     <note>
//       <pitch><step>0</step><accidental>2</accidental><number>48</number><octave>1</octave></pitch>
//       <rest>false</rest><staff>1</staff>
//       <length><numerator>1</numerator><denominator>4</denominator></length>
//       <start><value>0</value></start>
//     </note>
//   </notes>
//
// step is the pitch class of the written natural, accidental a code of
// MusicTheory::AccidentalText, number the score model's pitch number (MIDI
// note - 12, so key index = number - 9), octave in MusicTheory's counting
// (middle C is 1); length in whole notes; start is where the note begins.

#include "models/IMidiOutput.h"
#include "models/IPianoScene.h"
#include "utilities/Async.h"
#include "utilities/Clock.h"

#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace pugi {
class xml_document;
}

namespace Clavern {

struct PracticeNoteRecord {
    PracticeNoteRecord(int key, int staff) : Key(key), Staff(staff) {}
    int Key;   // key index 0..87 (A0 = 0)
    int Staff; // staff number
    friend bool operator==(const PracticeNoteRecord&, const PracticeNoteRecord&) = default;
};

struct ScoreNoteNames {
    QString Upper; // notes of every staff but staff 1
    QString Lower; // notes of staff 1
    friend bool operator==(const ScoreNoteNames&, const ScoreNoteNames&) = default;
};

namespace CursorNotes {

inline constexpr const char* NotePath = "/notes/note";

// Throws FormatError for text that is not well-formed XML.
std::unique_ptr<pugi::xml_document> LoadXmlDocument(const QString& text);

// The names of the pitched notes, joined by the argument separator, in the
// given MusicTheory name style; a null text gives two empty texts. Notes
// whose rest flag, step, accidental, octave or staff do not parse are left
// out. Throws FormatError for text that is not XML.
ScoreNoteNames ParseScoreNotes(const QString& text, int nameStyle);

// The keys of the notes that are not rests, in note order. Every number is
// read strictly: a note without its children or with a text that is no
// integer throws FormatError, and so does text that is not XML.
std::vector<PracticeNoteRecord> ReadCursorKeys(const QString& text);

// The same for callers that start the reading without awaiting it (the
// practice check on the MIDI thread): a failure is written to the log with
// the caller's name and gives nothing, so it stays at the call that
// started it.
std::optional<ScoreNoteNames> TryParseScoreNotes(const QString& text, int nameStyle, const char* caller);
std::optional<std::vector<PracticeNoteRecord>> TryReadCursorKeys(const QString& text, const char* caller);

// The wait of a note length (numerator / denominator whole notes) at a fixed
// 90 beats per minute, truncated to whole milliseconds.
int FixedTempoWaitMs(double numerator, double denominator);

// Plays the notes under the cursor once: each pitched note is marked on the
// scene and struck (velocity 64, channel 0); after the shortest length among
// all notes, rests included (at most 2000 ms, waited on `clock`), release
// mode 1 or 3 releases the scene's keys and 1 or 2 ends the notes; mode 0
// leaves both. A note whose start or length is no number fails the call
// before anything sounds.
Task<> PlayCursorNotesAsync(QString text, int releaseMode, IPianoScene& scene, IMidiOutput& output,
                            std::shared_ptr<IClock> clock);

} // namespace CursorNotes

} // namespace Clavern
