#include "utilities/Completion.h"

#include <utility>

namespace Clavern {

Completion::Completion() : state_(std::make_shared<State>()) {}

Completion Completion::Done() {
    Completion c;
    c.state_->done = true;
    return c;
}

void Completion::Complete(bool takenOver) {
    if (state_->done) return;
    state_->takenOver = takenOver;
    End();
}

void Completion::Abandon() {
    if (state_->done) return;
    state_->abandoned = true;
    End();
}

void Completion::End() {
    state_->done = true;
    // A resumed coroutine may add waiters to other completions, never to
    // this one (it is done), so the list can be taken out first. The state
    // is held here: a resumed waiter may drop the last other copy.
    const std::shared_ptr<State> state = state_;
    auto waiters = std::move(state->waiters);
    state->waiters.clear();
    for (auto handle : waiters) handle.resume();
}

void Completion::await_resume() const {
    if (state_->abandoned) throw WaitAbandoned("what it waited for went away");
}

} // namespace Clavern
