/*
 * Maps each character of the decimal text to its Unicode subscript or superscript form; for
 * example, ToSubscript(-12) gives "₋₁₂".
 */
#include "utilities/NoteTextFormatting.h"

namespace Clavern {

QString NoteTextFormatting::ToSubscript(int n) {
    const QString digits = QString::number(n);
    QString result;
    for (qsizetype i = 0; i < digits.size(); ++i) {
        const QChar c = digits.at(i);
        if (i == 0 && c == u'-')
            result += QChar(0x208B);
        else
            result += QChar(char16_t(c.unicode() + 0x2050));
    }
    return result;
}

QString NoteTextFormatting::ToSuperscript(int n) {
    QString result = QString::number(n);
    for (QChar& c : result) c = SuperscriptChar(c);
    return result;
}

QChar NoteTextFormatting::SuperscriptChar(QChar c) {
    switch (c.unicode()) {
    case u'-': return QChar(0x207B);
    case u'0': return QChar(0x2070);
    // Superscript 1, 2 and 3 lie in Latin-1, while the other digits lie in the U+2070 block, hence
    // the separate cases.
    case u'1': return QChar(0x00B9);
    case u'2': return QChar(0x00B2);
    case u'3': return QChar(0x00B3);
    default:
        if (c >= u'4' && c <= u'9') return QChar(char16_t(0x2074 + (c.unicode() - u'4')));
        return c;
    }
}

} // namespace Clavern
