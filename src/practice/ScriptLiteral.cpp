/*
 * Builds a double-quoted script string literal from UTF-16 text, escaping code unit by code unit
 * and copying valid surrogate pairs unchanged.
 */
#include "practice/ScriptLiteral.h"

namespace Clavern {

namespace {
void AppendEscape(QString& out, char16_t c) {
    static const char hex[] = "0123456789ABCDEF";
    out += u"\\u";
    for (int shift = 12; shift >= 0; shift -= 4) out += QChar(hex[(c >> shift) & 0xF]);
}
} // namespace

QString ToScriptLiteral(const QString& text) {
    QString out;
    // Room for the text, the two quotes and some escapes.
    out.reserve(text.size() + text.size() / 8 + 2);
    out += u'"';
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = text.at(i).unicode();
        switch (c) {
        case u'"': out += u"\\\""; continue;
        case u'\\': out += u"\\\\"; continue;
        case u'\n': out += u"\\n"; continue;
        case u'\r': out += u"\\r"; continue;
        case u'\t': out += u"\\t"; continue;
        default: break;
        }
        if (c < 0x20 || c == 0x7F || c == 0x2028 || c == 0x2029) {
            AppendEscape(out, c);
        } else if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(text.at(i + 1).unicode())) {
            out += QChar(c);
            out += text.at(++i);
        } else if (QChar::isSurrogate(c)) {
            AppendEscape(out, 0xFFFD);
        } else {
            out += QChar(c);
        }
    }
    out += u'"';
    return out;
}

} // namespace Clavern
