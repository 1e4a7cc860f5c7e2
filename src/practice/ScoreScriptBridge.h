#pragma once
// The practice model's way into the score page: one method per page
// operation, each building one script text and evaluating it once, and the
// signal path back (OnScoreNavigating). Cursor indexes are indexes into the
// score document's Items; measure numbers given to the page count from 1.
//
// Results: a text result is the page's text (null for no value); an integer
// result is 0 for a text that is no integer; a number result fails for a
// text that is no number. A page error faults the task with the page's
// message (ScriptError); so does a missing evaluator.

#include "practice/IScriptEvaluator.h"
#include "practice/ScoreSignals.h"
#include "utilities/Async.h"
#include "utilities/Event.h"

#include <QString>

#include <memory>
#include <mutex>

namespace Clavern {

// The fixed script texts: "clavern.call(" + the quoted function name, then
// the arguments after the separator, then the shared suffix.
namespace ScoreScriptTexts {
inline const QString Separator = QStringLiteral(", "); // also joins note names
inline const QString Suffix = QStringLiteral(")");
inline const QString TrueText = QStringLiteral("true");
inline const QString FalseText = QStringLiteral("false");

QString Plain(const char* function);
QString OneInteger(const char* function, int value);
QString TwoIntegers(const char* function, int first, int second);
QString OneBool(const char* function, bool value);
// The number in the shortest form that reads back exactly; a number that is
// not finite throws std::invalid_argument (it has no script form).
QString NumberAndBool(const char* function, double number, bool flag);
// The chunk as a strictly escaped string literal.
QString AppendText(const QString& chunk);
// The cursor-position call that CallScoreScript and the score view send.
QString Position(int itemIndex);
} // namespace ScoreScriptTexts

class ScoreScriptBridge {
public:
    ScoreScriptBridge() = default;
    ScoreScriptBridge(const ScoreScriptBridge&) = delete;
    ScoreScriptBridge& operator=(const ScoreScriptBridge&) = delete;

    // Set by the score view; null until then. Safe from any thread.
    void SetScriptEvaluator(std::shared_ptr<IScriptEvaluator> evaluator);
    std::shared_ptr<IScriptEvaluator> ScriptEvaluator() const;

    // Raised (on the GUI thread, where navigations arrive) for each signal.
    Event<ScoreSignal> SignalReceived;
    // Cancels the navigation and raises SignalReceived for a signal address;
    // leaves any other navigation alone.
    void OnScoreNavigating(ScoreNavigatingArgs& args);

    // Moves the cursor to an item. Not a coroutine: an index outside
    // 0..itemCount-1 throws std::out_of_range and a missing evaluator throws
    // ScriptError at once, evaluating nothing.
    Task<QString> CallScoreScript(int itemIndex, int itemCount);

    Task<QString> CursorToItemScript(int itemIndex);
    // Renders measures first..end (counted from 1, both included).
    Task<> RenderMeasuresScript(int first, int end);
    Task<QString> SettingsFlag09Script(bool value); // the view follows the cursor
    Task<> ScaleScript(double zoom, bool relative);
    Task<int> MeasureCountScript();
    Task<QString> GetCursorNotesScript();
    Task<QString> CursorNextScript();     // null at the end of the score
    Task<QString> CursorPreviousScript(); // null at its start
    Task<> CursorMovedScript();
    Task<> SettingsFlag11OnScript();  // shows the cursor
    Task<> SettingsFlag11OffScript(); // hides it
    Task<> ChordIncompleteScript();
    Task<> ChordCompleteScript();
    Task<QString> ActionAScript(); // zooms in; gives the new zoom
    Task<QString> ActionBScript(); // zooms out; gives the new zoom
    Task<double> NumberScript();   // the zoom
    Task<> ClearScoreScript();
    Task<> ResetCursorScript();
    Task<QString> VersionScript(); // the engraver's version

    Task<> BeginScoreTextScript();
    Task<> AppendScoreTextScript(QString chunk);
    // The page reads and renders the text by itself afterwards and signals
    // score-shown, or score-cleared when it cannot.
    Task<> EndScoreTextScript();
    Task<QString> ScoreDocumentScript(); // the score model as JSON

private:
    std::shared_ptr<IScriptEvaluator> RequireEvaluator() const;
    Task<QString> TextAsync(QString script);
    Task<> NoResultAsync(QString script);

    mutable std::mutex mutex_;
    std::shared_ptr<IScriptEvaluator> evaluator_;
};

} // namespace Clavern
