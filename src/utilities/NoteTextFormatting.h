#pragma once
// Superscript and subscript digits for octave numbers in note names.

#include <QChar>
#include <QString>

namespace Clavern {

class NoteTextFormatting {
public:
    // Subscript digits; a negative number starts with the subscript minus.
    static QString ToSubscript(int n);
    static QString ToSuperscript(int n);
    // Superscript form of a digit or minus sign; any other character unchanged.
    static QChar SuperscriptChar(QChar c);
    static int DigitValue(QChar c) { return int(c.unicode()) - int(u'0'); }
};

} // namespace Clavern
