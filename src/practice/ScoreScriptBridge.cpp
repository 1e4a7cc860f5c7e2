/*
 * Builds script calls of the form clavern.call("name", arguments) and runs them through the score
 * page's script evaluator. Each result comes back as text, a number or nothing, and a failed
 * evaluation becomes an exception. The evaluator can be swapped at any time; a mutex guards it and
 * each call takes its own copy. Navigations whose URL classifies as a score signal are marked
 * cancelled and raised as SignalReceived.
 */
#include "practice/ScoreScriptBridge.h"

#include "practice/ScriptLiteral.h"

#include <QLocale>

#include <cmath>
#include <stdexcept>

namespace Clavern {

namespace ScoreScriptTexts {

namespace {
// The function name is inserted as it is, with no escaping, so callers pass the string literals
// used in this file. Prefix("zoom") yields clavern.call("zoom", which then gets its arguments and
// Suffix.
QString Prefix(const char* function) {
    return QStringLiteral("clavern.call(\"") + QLatin1String(function) + QStringLiteral("\"");
}
QString BoolText(bool value) { return value ? TrueText : FalseText; }
} // namespace

QString Plain(const char* function) { return Prefix(function) + Suffix; }

QString OneInteger(const char* function, int value) {
    return Prefix(function) + Separator + QString::number(value) + Suffix;
}

QString TwoIntegers(const char* function, int first, int second) {
    return Prefix(function) + Separator + QString::number(first) + Separator + QString::number(second) + Suffix;
}

QString OneBool(const char* function, bool value) { return Prefix(function) + Separator + BoolText(value) + Suffix; }

// QString::number writes in the C locale, so a decimal point is always '.' whatever the user's
// locale is.
QString NumberAndBool(const char* function, double number, bool flag) {
    // A NaN or an infinity would come out as text the script could not read as a number, so it is
    // rejected before any script is built.
    if (!std::isfinite(number)) throw std::invalid_argument("a script number must be finite");
    // Shortest round-trip form: 1.25 becomes 1.25 and 0.1 becomes 0.1, with no trailing digits.
    return Prefix(function) + Separator + QString::number(number, 'g', QLocale::FloatingPointShortest) + Separator +
           BoolText(flag) + Suffix;
}

QString AppendText(const QString& chunk) {
    // This is the one argument that carries outside text, so ToScriptLiteral turns the chunk into
    // a script literal.
    return Prefix("appendText") + Separator + ToScriptLiteral(chunk) + Suffix;
}

QString Position(int itemIndex) { return OneInteger("callScore", itemIndex); }

} // namespace ScoreScriptTexts

// Guarded by mutex_, as is the read in ScriptEvaluator, so a swap cannot race a caller taking its
// copy.
void ScoreScriptBridge::SetScriptEvaluator(std::shared_ptr<IScriptEvaluator> evaluator) {
    std::lock_guard lock(mutex_);
    evaluator_ = std::move(evaluator);
}

// Returns a copy of the shared pointer, so a caller keeps its evaluator alive even if another one
// is set meanwhile.
std::shared_ptr<IScriptEvaluator> ScoreScriptBridge::ScriptEvaluator() const {
    std::lock_guard lock(mutex_);
    return evaluator_;
}

std::shared_ptr<IScriptEvaluator> ScoreScriptBridge::RequireEvaluator() const {
    auto evaluator = ScriptEvaluator();
    if (!evaluator) throw ScriptError("no score view is connected to run the script in");
    return evaluator;
}

// URLs that are not score signals pass through untouched. A signal URL has its navigation marked
// cancelled before the signal is raised.
void ScoreScriptBridge::OnScoreNavigating(ScoreNavigatingArgs& args) {
    const auto signal = ScoreSignals::Classify(args.Url);
    if (!signal) return;
    args.Cancel = true;
    SignalReceived.Raise(*signal);
}

Task<QString> ScoreScriptBridge::TextAsync(QString script) {
    auto evaluator = RequireEvaluator();
    auto evaluation = evaluator->EvaluateAsync(script);
    const ScriptResult result = co_await std::move(evaluation);
    // TextOrThrow turns a failed evaluation into an exception on the awaiting side.
    co_return result.TextOrThrow();
}

Task<> ScoreScriptBridge::NoResultAsync(QString script) {
    auto evaluator = RequireEvaluator();
    auto evaluation = evaluator->EvaluateAsync(script);
    const ScriptResult result = co_await std::move(evaluation);
    // The text is dropped; the call is made only so that a failed evaluation still throws.
    result.TextOrThrow();
}

// Not a coroutine, so both checks throw straight to the caller before any task exists. Index 5
// with a count of 5 throws out_of_range, and a negative count shows as 0 in the message.
Task<QString> ScoreScriptBridge::CallScoreScript(int itemIndex, int itemCount) {
    if (itemIndex < 0 || itemIndex >= itemCount)
        throw std::out_of_range("score item " + std::to_string(itemIndex) + " is outside the score's " +
                                std::to_string(std::max(itemCount, 0)) + " items");
    RequireEvaluator();
    return TextAsync(ScoreScriptTexts::Position(itemIndex));
}

Task<QString> ScoreScriptBridge::CursorToItemScript(int itemIndex) {
    return TextAsync(ScoreScriptTexts::OneInteger("cursorToItem", itemIndex));
}

Task<> ScoreScriptBridge::RenderMeasuresScript(int first, int end) {
    return NoResultAsync(ScoreScriptTexts::TwoIntegers("renderMeasures", first, end));
}

Task<QString> ScoreScriptBridge::SettingsFlag09Script(bool value) {
    return TextAsync(ScoreScriptTexts::OneBool("followCursor", value));
}

Task<> ScoreScriptBridge::ScaleScript(double zoom, bool relative) {
    QString script;
    try {
        script = ScoreScriptTexts::NumberAndBool("scale", zoom, relative);
    } catch (const std::invalid_argument& e) {
        // Fault the task, as every other failure of an operation does.
        return [](std::string message) -> Task<> { throw ScriptError(message); }(e.what());
    }
    return NoResultAsync(script);
}

Task<int> ScoreScriptBridge::MeasureCountScript() {
    auto text = TextAsync(ScoreScriptTexts::Plain("measureCount"));
    const QString value = co_await std::move(text);
    bool ok = false;
    // Text that is not an integer counts as 0 measures instead of an error: "12" gives 12, while
    // an empty result gives 0.
    const int count = value.toInt(&ok);
    co_return ok ? count : 0;
}

Task<QString> ScoreScriptBridge::GetCursorNotesScript() { return TextAsync(ScoreScriptTexts::Plain("cursorNotes")); }
Task<QString> ScoreScriptBridge::CursorNextScript() { return TextAsync(ScoreScriptTexts::Plain("cursorNext")); }
Task<QString> ScoreScriptBridge::CursorPreviousScript() {
    return TextAsync(ScoreScriptTexts::Plain("cursorPrevious"));
}
Task<> ScoreScriptBridge::CursorMovedScript() { return NoResultAsync(ScoreScriptTexts::Plain("cursorMoved")); }
Task<> ScoreScriptBridge::SettingsFlag11OnScript() { return NoResultAsync(ScoreScriptTexts::Plain("showCursor")); }
Task<> ScoreScriptBridge::SettingsFlag11OffScript() { return NoResultAsync(ScoreScriptTexts::Plain("hideCursor")); }
Task<> ScoreScriptBridge::ChordIncompleteScript() {
    return NoResultAsync(ScoreScriptTexts::Plain("chordIncomplete"));
}
Task<> ScoreScriptBridge::ChordCompleteScript() { return NoResultAsync(ScoreScriptTexts::Plain("chordComplete")); }
Task<QString> ScoreScriptBridge::ActionAScript() { return TextAsync(ScoreScriptTexts::Plain("zoomIn")); }
Task<QString> ScoreScriptBridge::ActionBScript() { return TextAsync(ScoreScriptTexts::Plain("zoomOut")); }

Task<double> ScoreScriptBridge::NumberScript() {
    auto text = TextAsync(ScoreScriptTexts::Plain("zoom"));
    const QString value = co_await std::move(text);
    bool ok = false;
    const double number = value.toDouble(&ok);
    // Unlike MeasureCountScript, a non-number is an error here. The message quotes at most the
    // first 40 characters.
    if (!ok) throw ScriptError("score page: '" + value.left(40).toStdString() + "' is not a number");
    co_return number;
}

Task<> ScoreScriptBridge::ClearScoreScript() { return NoResultAsync(ScoreScriptTexts::Plain("clearScore")); }
Task<> ScoreScriptBridge::ResetCursorScript() { return NoResultAsync(ScoreScriptTexts::Plain("resetCursor")); }
Task<QString> ScoreScriptBridge::VersionScript() { return TextAsync(ScoreScriptTexts::Plain("version")); }

// Begin, append and end frame a text that is sent in chunks; this class does not check the order
// in which they are called.
Task<> ScoreScriptBridge::BeginScoreTextScript() { return NoResultAsync(ScoreScriptTexts::Plain("beginText")); }
Task<> ScoreScriptBridge::AppendScoreTextScript(QString chunk) {
    return NoResultAsync(ScoreScriptTexts::AppendText(chunk));
}
Task<> ScoreScriptBridge::EndScoreTextScript() { return NoResultAsync(ScoreScriptTexts::Plain("endText")); }
Task<QString> ScoreScriptBridge::ScoreDocumentScript() {
    return TextAsync(ScoreScriptTexts::Plain("scoreDocument"));
}

} // namespace Clavern
