#include "practice/CallbackScriptEvaluator.h"

#include "utilities/Dispatcher.h"

#include <coroutine>

namespace Clavern {

namespace {

// Continues the coroutine on the GUI thread.
struct ResumeOnGuiThread {
    bool await_ready() const noexcept { return Dispatcher::IsGuiThread(); }
    void await_suspend(std::coroutine_handle<> handle) const {
        Dispatcher::Post([handle] { handle.resume(); });
    }
    void await_resume() const noexcept {}
};

} // namespace

struct CallbackScriptEvaluator::Answer {
    CallbackScriptEvaluator* self;
    const QString& script;
    QVariant answer;

    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle);
    QVariant await_resume() { return std::move(answer); }
};

Task<ScriptResult> CallbackScriptEvaluator::EvaluateAsync(QString script) {
    co_await ResumeOnGuiThread{};
    // Named, not built inside the co_await (see the g++ 12 rule).
    Answer wait{this, script, {}};
    QVariant answer = co_await wait;
    co_return ScriptResult::FromPage(answer);
}

void CallbackScriptEvaluator::Answer::await_suspend(std::coroutine_handle<> handle) {
    // The answer may come at once (before Start returns); nothing here is
    // touched after Start.
    self->Start(script, [this, handle](const QVariant& value) {
        answer = value;
        handle.resume();
    });
}

} // namespace Clavern
