/*
 * Builds a MusicXML partwise document as one string: a fixed header, then for each measure the
 * right-hand quarters on staff 1, a backup, and the left-hand halves on staff 2, then the closing
 * tags. With zero or fewer measures, the part holds no measure and no attributes.
 */
#pragma once
// A piano score of any length: two staves, 4/4, in the right hand four
// quarter notes per measure (every first beat a three-note chord), in the
// left hand two half notes.

#include <QString>

namespace Clavern::Testing {

inline QString PianoScore(int measures) {
    // Pitches cycle through these seven steps by modulo, so any measure count stays in range.
    static const char* steps[] = {"C", "D", "E", "F", "G", "A", "B"};
    QString xml = QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<score-partwise version=\"4.0\">\n"
        "<work><work-title>Generated</work-title></work>\n"
        "<part-list><score-part id=\"P1\"><part-name>Piano</part-name></score-part></part-list>\n<part id=\"P1\">\n");
    // When chord is true, the chord tag makes this note sound with the previous note instead of
    // advancing time.
    auto note = [](const char* step, int octave, int duration, const char* type, int staff, int voice, bool chord) {
        return QStringLiteral("<note>%1<pitch><step>%2</step><octave>%3</octave></pitch><duration>%4</duration>"
                              "<voice>%5</voice><type>%6</type><staff>%7</staff></note>\n")
            .arg(chord ? QStringLiteral("<chord/>") : QString(), QLatin1String(step), QString::number(octave),
                 QString::number(duration), QString::number(voice), QLatin1String(type), QString::number(staff));
    };
    for (int m = 0; m < measures; ++m) {
        xml += QStringLiteral("<measure number=\"%1\">\n").arg(m + 1);
        // Only the first measure carries divisions, time and clefs; with divisions 1, a quarter
        // lasts 1 and a half lasts 2.
        if (m == 0)
            xml += QStringLiteral("<attributes><divisions>1</divisions><time><beats>4</beats><beat-type>4</beat-type>"
                                  "</time><staves>2</staves><clef number=\"1\"><sign>G</sign><line>2</line></clef>"
                                  "<clef number=\"2\"><sign>F</sign><line>4</line></clef></attributes>\n");
        for (int beat = 0; beat < 4; ++beat) {
            const char* step = steps[(m + beat) % 7];
            xml += note(step, 4, 1, "quarter", 1, 1, false);
            if (beat == 0) {
                // For measure 0, the chord is C, E, G (steps 0, 2 and 4).
                xml += note(steps[(m + beat + 2) % 7], 4, 1, "quarter", 1, 1, true);
                xml += note(steps[(m + beat + 4) % 7], 4, 1, "quarter", 1, 1, true);
            }
        }
        // The four quarters advanced time to 4; backing up 4 starts the left hand at the measure's
        // beginning.
        xml += QStringLiteral("<backup><duration>4</duration></backup>\n");
        xml += note(steps[m % 7], 3, 2, "half", 2, 2, false);
        xml += note(steps[(m + 3) % 7], 2, 2, "half", 2, 2, false);
        xml += QStringLiteral("</measure>\n");
    }
    return xml + QStringLiteral("</part>\n</score-partwise>\n");
}

} // namespace Clavern::Testing
