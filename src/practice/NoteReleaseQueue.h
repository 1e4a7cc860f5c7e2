#pragma once
// One thread that runs timed actions (the score player's note releases) at
// their deadlines on an injectable clock, in place of a thread per note.

#include "utilities/Clock.h"

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

namespace Clavern {

class NoteReleaseQueue {
public:
    explicit NoteReleaseQueue(std::shared_ptr<IClock> clock);
    // Runs the actions still queued at once (nothing is left held), then ends
    // the thread.
    ~NoteReleaseQueue();
    NoteReleaseQueue(const NoteReleaseQueue&) = delete;
    NoteReleaseQueue& operator=(const NoteReleaseQueue&) = delete;

    // Runs action on the queue's thread once the clock reaches the deadline;
    // actions with the same deadline run in the order added.
    void Schedule(IClock::TimePoint deadline, std::function<void()> action);
    std::size_t Pending() const;

private:
    void Run();

    std::shared_ptr<IClock> clock_;
    mutable std::mutex mutex_;
    std::multimap<IClock::TimePoint, std::function<void()>> actions_;
    bool stopping_ = false;
    WaitToken wake_;
    std::thread thread_;
};

} // namespace Clavern
