#pragma once
// Time for worker loops: a monotonic clock with interruptible waits. Loops
// take an IClock so tests can run them in virtual time (ManualClock).

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <set>

namespace Clavern {

// Wakes a waiting loop early. Interrupt() stays set until Reset().
class WaitToken {
public:
    void Interrupt();
    void Reset();
    bool IsInterrupted() const;

private:
    friend class SystemClock;
    friend class ManualClock;
    mutable std::mutex mutex_;
    std::condition_variable cv_;
    bool interrupted_ = false;
    std::condition_variable* extra_ = nullptr; // the manual clock's, while waiting on it
    std::mutex* extraMutex_ = nullptr;
};

class IClock {
public:
    using Duration = std::chrono::nanoseconds;
    using TimePoint = std::chrono::time_point<std::chrono::steady_clock, Duration>;
    virtual ~IClock() = default;
    virtual TimePoint Now() const = 0;
    // Waits until the deadline or an interrupt. Returns true when the deadline
    // was reached, false when interrupted.
    virtual bool WaitUntil(TimePoint deadline, WaitToken& token) = 0;
    bool WaitFor(Duration d, WaitToken& token) { return WaitUntil(Now() + d, token); }
};

class SystemClock final : public IClock {
public:
    static std::shared_ptr<SystemClock> Shared();
    TimePoint Now() const override;
    bool WaitUntil(TimePoint deadline, WaitToken& token) override;
};

// Virtual time: Now() moves only by Advance(); waiters wake when their
// deadline has been passed.
class ManualClock final : public IClock {
public:
    TimePoint Now() const override;
    bool WaitUntil(TimePoint deadline, WaitToken& token) override;
    void Advance(Duration d);
    // Blocks until at least n threads wait in WaitUntil (or the timeout ends);
    // returns whether they do.
    bool WaitForWaiters(std::size_t n, std::chrono::milliseconds timeout = std::chrono::seconds(5));
    std::size_t Waiters() const;
    // Blocks until a thread waits for exactly this deadline (or the timeout
    // ends); returns whether one does. Shows when a loop's next step is due
    // without advancing the clock to find out.
    bool WaitForDeadline(TimePoint deadline, std::chrono::milliseconds timeout = std::chrono::seconds(5));

private:
    mutable std::mutex mutex_;
    std::condition_variable cv_;
    TimePoint now_{};
    std::size_t waiters_ = 0;
    std::multiset<TimePoint> deadlines_;
};

} // namespace Clavern
