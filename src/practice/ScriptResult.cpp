/*
 * Decodes the page's tagged answers into a ScriptResult and turns a result into text or a
 * ScriptError.
 */
#include "practice/ScriptResult.h"

namespace Clavern {

ScriptResult ScriptResult::FromPage(const QVariant& answer) {
    if (answer.typeId() != QMetaType::QString)
        return Error(QStringLiteral("the score page gave no answer (a script error outside its functions)"));
    const QString text = answer.toString();
    if (text.isEmpty()) return Error(QStringLiteral("the score page gave an empty answer"));
    switch (text.front().unicode()) {
    case 'v': return Value(text.mid(1));
    case 'n':
        // Only a bare "n" means no value; "n" followed by more text falls through to the untagged
        // error.
        if (text.size() == 1) return Null();
        break;
    case 'e': return Error(text.size() > 1 ? text.mid(1) : QStringLiteral("the score page failed without a message"));
    default: break;
    }
    return Error(QStringLiteral("the score page gave an untagged answer"));
}

QString ScriptResult::TextOrThrow() const {
    switch (kind) {
    // A value's text is kept non-null even when empty, so callers can tell "v" with an empty value
    // from "n".
    case Kind::Value: return text.isNull() ? QStringLiteral("") : text;
    case Kind::Null: return QString();
    case Kind::Error: break;
    }
    throw ScriptError("score page: " + text.toStdString());
}

} // namespace Clavern
