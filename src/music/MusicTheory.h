#pragma once
// Small music-notation services: tempo words to tempo classes and beats per
// minute, and note names of pitch numbers in the score model's counting
// (MIDI note - 12, so middle C is 48 and lies in octave 1).

#include "models/NoteSpelling.h"

#include <QString>
#include <QStringList>

#include <map>
#include <vector>

namespace Clavern {

namespace NoteNameStyle {
enum : int { OctaveDigits = 0, OctaveMarks = 1, OctaveNumber = 2 };
}

// Accidental codes of the score model.
namespace AccidentalCode {
enum : int {
    Sharp = 0, Flat = 1, None = 2, Natural = 3, DoubleSharp = 4, DoubleFlat = 5,
    NaturalSharp = 6, NaturalFlat = 7, QuarterSharp = 8, QuarterFlat = 9
};
}

class MusicTheory {
public:
    // Qualifiers removed from the end of a tempo text (all lower case).
    static const QStringList& QualifierPhrases();
    // Tempo class 1 (slowest) to 19 (fastest) and its names (lower case).
    static const std::map<int, QStringList>& TempoNames();
    static const std::vector<int>& NaturalPitchClasses();

    // 0 when no tempo is recognised. Throws std::invalid_argument for a null
    // text.
    static int TempoClassFromText(const QString& text);
    // Throws std::out_of_range outside 0..19.
    static int TempoBpm(int tempoClass);

    // Every black key is spelled as the sharp of the natural below it.
    static NoteSpelling NoteName(int pitchNumber);
    static QString StepLetter(int pitchClass);
    static QString AccidentalText(int code);
    static QString FormatNoteName(int step, int accidental, int octave, int style);
};

} // namespace Clavern
