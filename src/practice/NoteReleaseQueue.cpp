/*
 * Runs timed actions on one worker thread: Schedule files each action in a multimap keyed by
 * deadline under the mutex and wakes the thread only when the new deadline comes first; Run takes
 * the due actions out under the lock, runs them outside it, then sleeps on the clock until the
 * next deadline. Once the destructor sets stopping_, Run runs everything left, whatever its
 * deadline, and returns.
 */
#include "practice/NoteReleaseQueue.h"

#include "utilities/Log.h"

#include <chrono>
#include <exception>
#include <utility>
#include <vector>

namespace Clavern {

NoteReleaseQueue::NoteReleaseQueue(std::shared_ptr<IClock> clock) : clock_(std::move(clock)) {
    thread_ = std::thread([this] { Run(); });
}

NoteReleaseQueue::~NoteReleaseQueue() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.Interrupt();
    thread_.join();
}

void NoteReleaseQueue::Schedule(IClock::TimePoint deadline, std::function<void()> action) {
    bool earliest = false;
    {
        std::lock_guard lock(mutex_);
        // Only a new head changes when the thread must wake; a later deadline is met by the wait
        // already under way.
        earliest = actions_.empty() || deadline < actions_.begin()->first;
        actions_.emplace(deadline, std::move(action));
    }
    if (earliest) wake_.Interrupt();
}

std::size_t NoteReleaseQueue::Pending() const {
    std::lock_guard lock(mutex_);
    return actions_.size();
}

void NoteReleaseQueue::Run() {
    // Far enough for an empty queue; an added action interrupts the wait.
    constexpr auto idle = std::chrono::hours(24);
    for (;;) {
        std::vector<std::function<void()>> due;
        IClock::TimePoint next;
        bool stopping = false;
        {
            std::lock_guard lock(mutex_);
            stopping = stopping_;
            const auto now = clock_->Now();
            while (!actions_.empty() && (stopping || actions_.begin()->first <= now)) {
                due.push_back(std::move(actions_.begin()->second));
                actions_.erase(actions_.begin());
            }
            next = actions_.empty() ? now + idle : actions_.begin()->first;
            // Reset while still locked: an Interrupt from Schedule after the lock is released
            // stays set, so the wait below returns at once instead of missing the new action.
            wake_.Reset();
        }
        for (auto& action : due) {
            try {
                action();
            } catch (const std::exception& e) {
                qCWarning(lcPlayer) << "A note release failed:" << e.what();
            }
        }
        if (stopping) return;
        if (!due.empty()) continue;
        clock_->WaitUntil(next, wake_);
    }
}

} // namespace Clavern
