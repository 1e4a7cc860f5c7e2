// Tempo words and note names.

#include "music/MusicTheory.h"

#include <gtest/gtest.h>

#include <set>

using namespace Clavern;

// The phrase table is expected to hold 82 lowercase entries with exactly two repeated pairs, at
// indexes 33/61 and 66/78, so only 80 distinct phrases remain.
TEST(MusicTheory, TablesHaveTheirFixedShape) {
    const QStringList& phrases = MusicTheory::QualifierPhrases();
    // ASSERT rather than EXPECT, so the indexing at 61 and 78 below never runs on a shorter list.
    ASSERT_EQ(phrases.size(), 82);
    EXPECT_EQ(phrases[33], phrases[61]);
    EXPECT_EQ(phrases[66], phrases[78]);
    // Building a std::set drops the repeats: 82 entries minus the two duplicated pairs leaves 80.
    EXPECT_EQ(std::set<QString>(phrases.begin(), phrases.end()).size(), 80u);
    // Each phrase must equal its own lowercase form; the failing phrase is streamed into the
    // message.
    for (const QString& p : phrases) EXPECT_EQ(p, p.toLower()) << p.toStdString();

    // Expected name count for each tempo class, indexed by class minus one; these add up to the 57
    // checked after the loop.
    const int counts[] = {3, 3, 4, 3, 3, 4, 4, 1, 4, 1, 4, 2, 1, 6, 4, 3, 2, 3, 2};
    int expectedClass = 1, total = 0;
    // Iteration must yield the classes as 1, 2, 3 and so on in ascending order with no gaps,
    // because expectedClass steps by one on each pass.
    for (const auto& [tempoClass, names] : MusicTheory::TempoNames()) {
        EXPECT_EQ(tempoClass, expectedClass);
        EXPECT_EQ(names.size(), counts[expectedClass - 1]) << tempoClass;
        total += int(names.size());
        ++expectedClass;
    }
    EXPECT_EQ(total, 57);
    // One name is listed twice, at index 2 of class 3 and index 1 of class 6; the next test
    // depends on this.
    EXPECT_EQ(MusicTheory::TempoNames().at(3)[2], MusicTheory::TempoNames().at(6)[1]);
}

// Each listed name, and its uppercase form where that round-trips, must map back to the class it
// is listed under.
TEST(MusicTheory, EveryTempoNameIsRecognised) {
    // Also shows that no name is swallowed by a qualifier phrase.
    const QString shared = MusicTheory::TempoNames().at(3)[2];
    for (const auto& [tempoClass, names] : MusicTheory::TempoNames())
        for (const QString& name : names) {
            // The expected class for the shared name is 3, even when the loop reaches it in class
            // 6's list.
            const int expected = name == shared ? 3 : tempoClass; // listed under 3 and 6
            EXPECT_EQ(MusicTheory::TempoClassFromText(name), expected) << name.toStdString();
            // The uppercase check is skipped for any name whose case mapping does not return the
            // same text.
            if (name.toUpper().toLower() == name) { // not for ß, which upper-cases to SS
                EXPECT_EQ(MusicTheory::TempoClassFromText(name.toUpper()), expected) << name.toStdString();
            }
        }
}

// A tempo name followed by a known phrase keeps a class, and anything else gives 0. A double space
// inside is accepted, but a trailing space gives 0. "Allegro vivace" gives 15, unlike the 12 of
// the other two Allegro texts, so the class is not always the class of the first word.
TEST(MusicTheory, TempoTextsWithQualifiers) {
    struct Case { const char16_t* text; int tempoClass; };
    const Case cases[] = {
        {u"Allegro ma non troppo", 12}, {u"Andante con moto", 7}, {u"ADAGIO SOSTENUTO", 5},
        {u"Allegretto  grazioso", 11}, {u"Allegretto grazioso ", 0}, {u"Presto Con Fuoco", 16}, {u"Moderato, with expression", 0},
        {u"Lento assai", 3}, {u"Allegro vivace", 15}, {u"Allegro molto", 12},
        {u"Molto allegro", 0}, // qualifiers are recognised at the end only
        {u"dolce", 0}, {u"", 0}, {u"Tempo di valse", 0}, {u"Mäßig", 9},
    };
    // The text goes into the failure message so a failing case can be identified.
    for (const Case& c : cases)
        EXPECT_EQ(MusicTheory::TempoClassFromText(QString::fromUtf16(c.text)), c.tempoClass)
            << QString::fromUtf16(c.text).toStdString();
    // A null QString throws invalid_argument, while the empty string in the table returns 0, so
    // null and empty are told apart.
    EXPECT_THROW(MusicTheory::TempoClassFromText(QString()), std::invalid_argument);
}

// TempoBpm maps class 0, the unrecognised class, to 0, and classes 1 to 19 to strictly rising
// values from 20 to 200.
TEST(MusicTheory, BeatsPerMinute) {
    const int bpm[] = {0, 20, 30, 48, 52, 63, 70, 75, 88, 92, 96, 106, 112, 118, 130, 140, 155, 170, 184, 200};
    for (int c = 0; c <= 19; ++c) EXPECT_EQ(MusicTheory::TempoBpm(c), bpm[c]);
    // Both neighbours of the valid range throw, so exactly 0 to 19 are accepted.
    EXPECT_THROW(MusicTheory::TempoBpm(20), std::out_of_range);
    EXPECT_THROW(MusicTheory::TempoBpm(-1), std::out_of_range);
}

// The octave is floor(pitch / 12) - 3. For example, 48 gives 1, 47 gives 0, 9 gives -3, -1 gives
// -4 and -13 gives -5. Black keys are spelt as the lower step with accidental 0: 49 gives step 0
// and 58 gives step 9.
TEST(MusicTheory, NoteNames) {
    struct Case { int pitch; int step; int accidental; int octave; };
    const Case cases[] = {{48, 0, 2, 1}, {49, 0, 0, 1}, {47, 11, 2, 0}, {-1, -2, 0, -4},
                          {9, 9, 2, -3}, {96, 0, 2, 5}, {58, 9, 0, 1}, {-12, 0, 2, -4}, {-13, -2, 0, -5}};
    for (const Case& c : cases) {
        const NoteSpelling s = MusicTheory::NoteName(c.pitch);
        EXPECT_EQ(s.Step, c.step) << c.pitch;
        EXPECT_EQ(s.Accidental, c.accidental) << c.pitch;
        EXPECT_EQ(s.Octave, c.octave) << c.pitch;
        // NoteName leaves both optional extras unset for every pitch in the table.
        EXPECT_FALSE(s.ExtraNumber.has_value());
        EXPECT_FALSE(s.ExtraValue.has_value());
    }
}

// StepLetter gives letters only for the seven natural pitch classes; black-key classes and indexes
// outside 0 to 11 give an empty string.
TEST(MusicTheory, LettersAndAccidentals) {
    const char* letters[] = {"C", "", "D", "", "E", "F", "", "G", "", "A", "", "B"};
    for (int pc = 0; pc < 12; ++pc) EXPECT_EQ(MusicTheory::StepLetter(pc), QString::fromLatin1(letters[pc]));
    EXPECT_TRUE(MusicTheory::StepLetter(12).isEmpty());
    EXPECT_TRUE(MusicTheory::StepLetter(-1).isEmpty());
    // Accidental code 0 is the sharp sign U+266F, the form NoteName uses for black keys.
    EXPECT_EQ(MusicTheory::AccidentalText(0), QString::fromUtf16(u"\u266F"));
    // Code 2, the one NoteName gives to natural notes, renders as nothing, and so does code 10,
    // which lies past the table.
    EXPECT_TRUE(MusicTheory::AccidentalText(2).isEmpty());
    EXPECT_TRUE(MusicTheory::AccidentalText(10).isEmpty());
    // Codes 0 to 9 other than 2 must give nine distinct non-empty texts.
    std::set<QString> texts;
    for (int code = 0; code <= 9; ++code)
        if (code != 2) texts.insert(MusicTheory::AccidentalText(code));
    EXPECT_EQ(texts.size(), 9u);
    EXPECT_EQ(texts.count(QString()), 0u);
}

// OctaveNumber prints octave + 3, so 1 gives "C4" and -3 gives "A0". OctaveMarks writes octave 0
// lowercase and -1 uppercase. Octave 2 gets two marks after the letter and octave -3 gets two on
// an uppercase letter. OctaveDigits writes 12 as the superscripts of 1 and 2 and -3 as a subscript
// 2. The accidental comes last, except in OctaveNumber, where it comes before the number.
TEST(MusicTheory, FormattedNoteNames) {
    using S = const char16_t*;
    struct Case { int step, accidental, octave, style; S expected; };
    const Case cases[] = {
        {0, 2, 1, NoteNameStyle::OctaveNumber, u"C4"},
        {0, 0, 1, NoteNameStyle::OctaveNumber, u"C\u266F4"},
        {9, 2, -3, NoteNameStyle::OctaveNumber, u"A0"},
        {0, 2, 0, NoteNameStyle::OctaveMarks, u"c"},
        {0, 0, 0, NoteNameStyle::OctaveMarks, u"c\u266F"},
        {0, 2, -1, NoteNameStyle::OctaveMarks, u"C"},
        {5, 0, 2, NoteNameStyle::OctaveMarks, u"f''\u266F"},
        {9, 2, -3, NoteNameStyle::OctaveMarks, u"A''"},
        {0, 2, 1, NoteNameStyle::OctaveDigits, u"c\u00B9"},
        {0, 2, 0, NoteNameStyle::OctaveDigits, u"c"},
        {7, 0, 12, NoteNameStyle::OctaveDigits, u"g\u00B9\u00B2\u266F"},
        {9, 2, -3, NoteNameStyle::OctaveDigits, u"A\u2082"},
        {2, 0, 3, 7, u"d"},
    };
    // On failure, the message shows the step, octave and style of the case.
    for (const Case& c : cases)
        EXPECT_EQ(MusicTheory::FormatNoteName(c.step, c.accidental, c.octave, c.style),
                  QString::fromUtf16(c.expected))
            << c.step << " " << c.octave << " " << c.style;
    // Extreme octaves are written without overflow.
    EXPECT_EQ(MusicTheory::FormatNoteName(0, 2, 2147483647, NoteNameStyle::OctaveNumber), u"C2147483650");
}
