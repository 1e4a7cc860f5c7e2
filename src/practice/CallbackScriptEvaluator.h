#pragma once
// The evaluator's thread handling over any page API that takes a script and
// calls back with the answer on the GUI thread: QWebEnginePage::runJavaScript
// (ScorePage) or the QML web view's runJavaScript (QmlScorePageHost).

#include "practice/IScriptEvaluator.h"

#include <QVariant>

#include <functional>

namespace Clavern {

class CallbackScriptEvaluator : public IScriptEvaluator {
public:
    using Done = std::function<void(const QVariant& answer)>;

    // Moves to the GUI thread first when called elsewhere; completes there.
    Task<ScriptResult> EvaluateAsync(QString script) override;

protected:
    // Runs on the GUI thread. `done` is called once, on the GUI thread, also
    // when the page goes away before it answers (with no answer).
    virtual void Start(const QString& script, Done done) = 0;

private:
    struct Answer;
};

} // namespace Clavern
