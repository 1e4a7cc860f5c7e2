#pragma once
// A one-time end that coroutines await on the GUI thread: an animation, a
// delay, an answer, a dismissed alert. Copies share one state. Complete
// resumes the waiters at once, on the calling thread, in the order they
// began to wait; Abandon resumes them with WaitAbandoned thrown from their
// co_await. Not for use across threads.
//
// Await a named value (co_await c), never a temporary: g++ 12 destroys
// temporaries built inside a co_await twice.

#include "utilities/Async.h"

#include <coroutine>
#include <memory>
#include <vector>

namespace Clavern {

class Completion {
public:
    Completion();
    static Completion Done();

    bool IsDone() const { return state_->done; }
    // True when it was ended by something newer that took its place (a newer
    // animation of the same property).
    bool WasTakenOver() const { return state_->takenOver; }
    // True when it was abandoned: awaiting it throws WaitAbandoned.
    bool WasAbandoned() const { return state_->abandoned; }
    // Ends it and resumes its waiters; a second call (or one after Abandon)
    // does nothing.
    void Complete(bool takenOver = false);
    // Ends it and resumes its waiters with WaitAbandoned thrown from their
    // co_await; so does every later co_await of it. Does nothing once ended.
    void Abandon();

    bool await_ready() const noexcept { return state_->done; }
    void await_suspend(std::coroutine_handle<> handle) const { state_->waiters.push_back(handle); }
    void await_resume() const;

private:
    void End();

    struct State {
        bool done = false;
        bool takenOver = false;
        bool abandoned = false;
        std::vector<std::coroutine_handle<>> waiters;
    };
    std::shared_ptr<State> state_;
};

} // namespace Clavern
