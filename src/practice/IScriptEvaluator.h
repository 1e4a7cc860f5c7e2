#pragma once
// Runs a script text in the score page and gives back its tagged answer.
// The score view provides one (over QtWebEngine); tests use a fake.

#include "practice/ScriptResult.h"
#include "utilities/Async.h"

#include <QString>

namespace Clavern {

class IScriptEvaluator {
public:
    virtual ~IScriptEvaluator() = default;

    // Callable from any thread (the GUI thread, the MIDI input thread, the
    // score player). The page is touched on the GUI thread only, and the
    // task completes there: a caller on another thread resumes on the GUI
    // thread.
    virtual Task<ScriptResult> EvaluateAsync(QString script) = 0;
};

} // namespace Clavern
