/*
 * Maps tempo text to one of 19 tempo classes and those to beats per minute, and spells and formats
 * note names for pitch numbers. TempoClassFromText strips at most one trailing qualifier from
 * QualifierPhrases, then looks the rest up in TempoNames, and TempoBpm turns the class into a
 * rate. NoteName splits a pitch number into octave and pitch class using NaturalPitchClasses, and
 * FormatNoteName builds text from such a spelling through StepLetter and AccidentalText. The lists
 * are function-local statics, built once on first call and shared by every caller.
 */
#include "music/MusicTheory.h"

#include "utilities/NoteTextFormatting.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <stdexcept>
#include <string>

namespace Clavern {

using namespace Qt::StringLiterals;

const QStringList& MusicTheory::QualifierPhrases() {
    // Longer phrases stand before the shorter ones they end with, so the
    // first match removes the whole qualifier.
    static const QStringList phrases{
        u"ma non troppo"_s, u"ma non tanto"_s, u"ma non molto"_s, u"non troppo"_s,
        u"non tanto"_s, u"poco a poco"_s, u"e cantabile"_s, u"e grazioso"_s,
        u"e sostenuto"_s, u"e maestoso"_s, u"e espressivo"_s, u"molto espressivo"_s,
        u"molto cantabile"_s, u"molto sostenuto"_s, u"più mosso"_s, u"meno mosso"_s,
        u"un poco"_s, u"con brio"_s, u"con fuoco"_s, u"con spirito"_s,
        u"con anima"_s, u"con grazia"_s, u"con espressione"_s, u"con forza"_s,
        u"con passione"_s, u"con dolcezza"_s, u"con sentimento"_s, u"con delicatezza"_s,
        u"con eleganza"_s, u"con energia"_s, u"con calore"_s, u"con tenerezza"_s,
        u"con gioia"_s, u"con moto"_s, u"cantabile"_s, u"sostenuto"_s,
        u"maestoso"_s, u"espressivo"_s, u"grazioso"_s, u"giocoso"_s,
        u"scherzando"_s, u"agitato"_s, u"energico"_s, u"tranquillo"_s,
        u"dolce"_s, u"semplice"_s, u"risoluto"_s, u"marcato"_s,
        u"pesante"_s, u"leggiero"_s, u"leggero"_s, u"appassionato"_s,
        u"misterioso"_s, u"lamentoso"_s, u"pastorale"_s, u"pomposo"_s,
        u"mosso"_s, u"molto"_s, u"assai"_s, u"poco"_s,
        u"quasi"_s, u"con moto"_s, u"sempre"_s, u"but not too fast"_s,
        u"not too fast"_s, u"not too slow"_s, u"with expression"_s, u"with movement"_s,
        u"with motion"_s, u"with spirit"_s, u"with feeling"_s, u"with energy"_s,
        u"gently"_s, u"expressively"_s, u"smoothly"_s, u"lightly"_s,
        u"steadily"_s, u"freely"_s, u"with expression"_s, u"very"_s,
        u"somewhat"_s, u"a little"_s,
    };
    return phrases;
}

// Keys run in ascending order, and TempoClassFromText relies on that: a name listed under two
// classes, such as "lent" under 3 and 6, resolves to the lower one.
const std::map<int, QStringList>& MusicTheory::TempoNames() {
    static const std::map<int, QStringList> names{
        {1, {u"larghissimo"_s, u"gravissimo"_s, u"extremely slow"_s}},
        {2, {u"grave"_s, u"solenne"_s, u"very slow"_s}},
        {3, {u"largo"_s, u"lento"_s, u"lent"_s, u"slow"_s}},
        {4, {u"larghetto"_s, u"adagissimo"_s, u"rather slow"_s}},
        {5, {u"adagio"_s, u"langsam"_s, u"slowly"_s}},
        {6, {u"adagietto"_s, u"lent"_s, u"assez lent"_s, u"fairly slow"_s}},
        {7, {u"andante"_s, u"andante moderato"_s, u"walking"_s, u"gehend"_s}},
        {8, {u"andantino"_s}},
        {9, {u"moderato"_s, u"marcia moderato"_s, u"moderately"_s, u"mäßig"_s}},
        {10, {u"allegretto moderato"_s}},
        {11, {u"allegretto"_s, u"allegro moderato"_s, u"moderately fast"_s, u"etwas bewegt"_s}},
        {12, {u"allegro"_s, u"fast"_s}},
        {13, {u"animato"_s}},
        {14, {u"vivace"_s, u"lively"_s, u"bewegt"_s, u"schnell"_s, u"rasch"_s, u"vif"_s}},
        {15, {u"vivacissimo"_s, u"allegrissimo"_s, u"allegro vivace"_s, u"very lively"_s}},
        {16, {u"presto"_s, u"very fast"_s, u"sehr schnell"_s}},
        {17, {u"prestissimo"_s, u"extremely fast"_s}},
        {18, {u"velocissimo"_s, u"as fast as possible"_s, u"so schnell wie möglich"_s}},
        {19, {u"furioso"_s, u"fastest"_s}},
    };
    return names;
}

const std::vector<int>& MusicTheory::NaturalPitchClasses() {
    // These are the pitch classes of C D E F G A B; NoteName spells any other class as a sharp.
    static const std::vector<int> classes{0, 2, 4, 5, 7, 9, 11};
    return classes;
}

int MusicTheory::TempoClassFromText(const QString& text) {
    if (text.isNull()) throw std::invalid_argument("TempoClassFromText: text is null");
    // Example: "Allegro ma non troppo" lowers to "allegro ma non troppo". The first phrase, "ma
    // non troppo", matches, the trailing space is chopped, and "allegro" gives class 12.
    QString working = text.toLower();
    for (const QString& phrase : QualifierPhrases()) {
        if (working.endsWith(phrase, Qt::CaseInsensitive)) {
            working.remove(phrase, Qt::CaseSensitive);
            while (!working.isEmpty() && working.back().isSpace()) working.chop(1);
            // Only one qualifier is taken off, so "allegro molto con brio" becomes "allegro
            // molto", matches no name and yields 0.
            break;
        }
    }
    for (const auto& [tempoClass, names] : TempoNames())
        for (const QString& name : names)
            if (name.toLower() == working) return tempoClass;
    return 0;
}

int MusicTheory::TempoBpm(int tempoClass) {
    // The table is indexed by tempo class. Entry 0 serves the unrecognised class and gives 0;
    // class 7 (andante) gives 75 and class 12 (allegro) gives 112.
    static constexpr std::array<int, 20> bpm{0,  20, 30,  48,  52,  63,  70,  75,  88,  92,
                                             96, 106, 112, 118, 130, 140, 155, 170, 184, 200};
    if (tempoClass < 0 || tempoClass > 19)
        throw std::out_of_range("tempoClass: " + std::to_string(tempoClass) + " is outside 0..19");
    return bpm[std::size_t(tempoClass)];
}

NoteSpelling MusicTheory::NoteName(int pitchNumber) {
    // Pitch number 48 gives floor(4.0) - 3 = octave 1 and class 0, a natural C. Pitch number 61
    // gives octave 2 and class 1, spelled as step 0 with a sharp.
    const int octave = int(std::floor(pitchNumber / 12.0)) - 3;
    const int pc = pitchNumber % 12;
    const auto& naturals = NaturalPitchClasses();
    const bool natural = std::find(naturals.begin(), naturals.end(), pc) != naturals.end();
    NoteSpelling spelling;
    spelling.Step = natural ? pc : pc - 1;
    spelling.Accidental = natural ? AccidentalCode::None : AccidentalCode::Sharp;
    spelling.Octave = octave;
    return spelling;
}

QString MusicTheory::StepLetter(int pitchClass) {
    switch (pitchClass) {
    case 0: return u"C"_s;
    case 2: return u"D"_s;
    case 4: return u"E"_s;
    case 5: return u"F"_s;
    case 7: return u"G"_s;
    case 9: return u"A"_s;
    case 11: return u"B"_s;
    // A non-natural class gives a null string, so FormatNoteName then has no letter.
    default: return QString();
    }
}

QString MusicTheory::AccidentalText(int code) {
    switch (code) {
    case AccidentalCode::Sharp: return u"\u266F"_s;
    case AccidentalCode::Flat: return u"\u266D"_s;
    case AccidentalCode::Natural: return u"\u266E"_s;
    case AccidentalCode::DoubleSharp: return QString::fromUtf8("\U0001D12A");
    case AccidentalCode::DoubleFlat: return QString::fromUtf8("\U0001D12B");
    case AccidentalCode::NaturalSharp: return u"\u266E\u266F"_s;
    case AccidentalCode::NaturalFlat: return u"\u266E\u266D"_s;
    case AccidentalCode::QuarterSharp: return QString::fromUtf8("\U0001D132");
    case AccidentalCode::QuarterFlat: return QString::fromUtf8("\U0001D133");
    default: return QString(); // none, or not an accidental
    }
}

QString MusicTheory::FormatNoteName(int step, int accidental, int octave, int style) {
    QString letter = StepLetter(step);
    const QString sign = AccidentalText(accidental);
    // Scientific numbering prints the model's octave 1 as 4, giving C4 for middle C. Widening to
    // qint64 keeps the +3 from overflowing.
    if (style == NoteNameStyle::OctaveNumber)
        return u"%1%2%3"_s.arg(letter, sign, QString::number(qint64(octave) + 3));
    int count;
    // Octaves 0 and up use lower-case letters and count their octave. Negative octaves keep upper
    // case and count from -1, so octave -1 gets no mark and -2 gets one.
    if (octave >= 0) {
        letter = letter.toLower();
        count = octave;
    } else {
        count = std::abs(octave + 1);
    }
    // The sign follows the marks: a sharp C in octave 2 gives c'' then the sharp sign, and octave
    // -2 gives C'.
    if (style == NoteNameStyle::OctaveMarks) return letter + QString(u'\'').repeated(count) + sign;
    if (style == NoteNameStyle::OctaveDigits) {
        // Octaves 0 and -1 print only the letter and sign. Otherwise the count is a superscript
        // for octaves above 0 and a subscript below, so octave -3 gives C with a subscript 2.
        if (count == 0) return letter + sign;
        const QString digits = octave >= 0 ? NoteTextFormatting::ToSuperscript(count)
                                           : NoteTextFormatting::ToSubscript(count);
        return letter + digits + sign;
    }
    // An unknown style gives the bare letter, dropping both octave and accidental.
    return letter;
}

} // namespace Clavern
