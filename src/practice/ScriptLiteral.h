#pragma once
// Text placed into a script as a JavaScript string literal. Nothing in the
// text can end the literal or start an escape of its own: quotes,
// backslashes, every control character, U+2028 and U+2029 are escaped, and a
// lone surrogate (text that was no valid Unicode) becomes U+FFFD.

#include <QString>

namespace Clavern {

QString ToScriptLiteral(const QString& text);

} // namespace Clavern
