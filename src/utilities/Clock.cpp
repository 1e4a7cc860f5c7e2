/*
 * Implements interruptible waits. SystemClock blocks on the token's own condition variable against
 * the steady clock. ManualClock blocks on its own condition variable and records that variable and
 * its mutex in the token, so Interrupt can wake a virtual-time wait too. ManualClock also counts
 * waiters and keeps their deadlines, which WaitForWaiters and WaitForDeadline watch on the same
 * condition variable.
 */
#include "utilities/Clock.h"

namespace Clavern {

void WaitToken::Interrupt() {
    // The clock's pointers are copied under the token lock and used after it is released, so the
    // token lock is never held while the clock mutex is taken.
    std::condition_variable* extra = nullptr;
    std::mutex* extraMutex = nullptr;
    {
        std::lock_guard lock(mutex_);
        interrupted_ = true;
        extra = extra_;
        extraMutex = extraMutex_;
    }
    cv_.notify_all();
    if (extra) {
        // Holding the clock mutex while notifying means a waiter that has checked its predicate
        // but not yet blocked cannot miss this wake-up, because it holds that mutex in between.
        std::lock_guard lock(*extraMutex);
        extra->notify_all();
    }
}

void WaitToken::Reset() {
    std::lock_guard lock(mutex_);
    interrupted_ = false;
}

bool WaitToken::IsInterrupted() const {
    std::lock_guard lock(mutex_);
    return interrupted_;
}

std::shared_ptr<SystemClock> SystemClock::Shared() {
    // A function-local static is built once, on the first call; every caller then gets the same
    // instance.
    static auto clock = std::make_shared<SystemClock>();
    return clock;
}

IClock::TimePoint SystemClock::Now() const {
    return std::chrono::time_point_cast<Duration>(std::chrono::steady_clock::now());
}

bool SystemClock::WaitUntil(TimePoint deadline, WaitToken& token) {
    std::unique_lock lock(token.mutex_);
    // The predicate guards against spurious wake-ups; the wait ends at the deadline or on an
    // interrupt.
    token.cv_.wait_until(lock, deadline, [&] { return token.interrupted_; });
    // An interrupt that lands together with the deadline still reports false.
    return !token.interrupted_;
}

IClock::TimePoint ManualClock::Now() const {
    std::lock_guard lock(mutex_);
    return now_;
}

bool ManualClock::WaitUntil(TimePoint deadline, WaitToken& token) {
    std::unique_lock lock(mutex_);
    {
        std::lock_guard tokenLock(token.mutex_);
        // An already interrupted token returns at once and registers nothing.
        if (token.interrupted_) return false;
        token.extra_ = &cv_;
        token.extraMutex_ = &mutex_;
    }
    ++waiters_;
    // A multiset lets two threads wait for the same deadline, and erasing by iterator later
    // removes only this thread's entry.
    const auto entry = deadlines_.insert(deadline);
    // Wakes WaitForWaiters and WaitForDeadline callers so they see the new waiter.
    cv_.notify_all();
    // Only Advance or Interrupt can end this wait: with now 0 and a 10 ms deadline, Advance(5 ms)
    // leaves it blocked, and a second Advance(5 ms) releases it.
    cv_.wait(lock, [&] { return now_ >= deadline || token.IsInterrupted(); });
    --waiters_;
    deadlines_.erase(entry);
    std::lock_guard tokenLock(token.mutex_);
    // Clearing the pointers stops a later Interrupt from notifying this clock.
    token.extra_ = nullptr;
    token.extraMutex_ = nullptr;
    return !token.interrupted_;
}

void ManualClock::Advance(Duration d) {
    {
        std::lock_guard lock(mutex_);
        now_ += d;
    }
    cv_.notify_all();
}

bool ManualClock::WaitForWaiters(std::size_t n, std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    // The result is the predicate's value when the wait ends, so a timeout gives false.
    return cv_.wait_for(lock, timeout, [&] { return waiters_ >= n; });
}

bool ManualClock::WaitForDeadline(TimePoint deadline, std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    // The deadline must match exactly; a later or earlier one does not count.
    return cv_.wait_for(lock, timeout, [&] { return deadlines_.count(deadline) > 0; });
}

std::size_t ManualClock::Waiters() const {
    std::lock_guard lock(mutex_);
    return waiters_;
}

} // namespace Clavern
