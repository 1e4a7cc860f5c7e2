#pragma once
// What the score page answers to a script. QtWebEngine gives the same empty
// answer for undefined, null, a thrown exception and a syntax error, so every
// page function answers through one wrapper that tags its result:
// "v" + the value as text, "n" for no value, "e" + the page's error message.

#include <QString>
#include <QVariant>

#include <stdexcept>

namespace Clavern {

// A script failed in the page, or the page could not be asked at all.
class ScriptError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct ScriptResult {
    enum class Kind { Value, Null, Error };

    Kind kind = Kind::Null;
    QString text; // the value, or the error message

    static ScriptResult Value(QString text) { return {Kind::Value, std::move(text)}; }
    static ScriptResult Null() { return {Kind::Null, QString()}; }
    static ScriptResult Error(QString message) { return {Kind::Error, std::move(message)}; }

    // Decodes the tagged answer; an untagged answer (no answer, which is what
    // a syntax error or a call outside the wrapper gives) is an error.
    static ScriptResult FromPage(const QVariant& answer);

    // The value (a null text for no value); throws ScriptError with the
    // page's message for an error.
    QString TextOrThrow() const;

    friend bool operator==(const ScriptResult&, const ScriptResult&) = default;
};

} // namespace Clavern
