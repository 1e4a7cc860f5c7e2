#pragma once
// Timed animations of the main page's elements, awaitable from coroutines,
// on one clock that tests step by hand.
//
// An animation moves one numeric property of an object from its current
// value to a target over a length in milliseconds. A newer animation of the
// same property takes over: the older one stops where it is and its
// completion ends at once, marked as taken over. Delays run on the same
// clock, so a sequence of waits and animations keeps its exact timing when
// the clock is advanced in one step.

#include <QByteArray>
#include <QEasingCurve>
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <coroutine>
#include <map>
#include <memory>
#include <vector>

namespace Clavern::Views {

// The end of an animation or a delay. Copies share one state. Await a named
// value (co_await c), never a temporary: g++ 12 destroys temporaries built
// inside a co_await twice.
class Completion {
public:
    Completion();
    static Completion Done();

    bool IsDone() const { return state_->done; }
    // True when a newer animation of the same property ended this one.
    bool WasTakenOver() const { return state_->takenOver; }
    // Ends it and resumes its waiters; a second call does nothing.
    void Complete(bool takenOver = false);

    bool await_ready() const noexcept { return state_->done; }
    void await_suspend(std::coroutine_handle<> handle) const { state_->waiters.push_back(handle); }
    void await_resume() const noexcept {}

private:
    struct State {
        bool done = false;
        bool takenOver = false;
        std::vector<std::coroutine_handle<>> waiters;
    };
    std::shared_ptr<State> state_;
};

class PageAnimator : public QObject {
    Q_OBJECT
public:
    enum class Mode { RealTime, Manual };
    explicit PageAnimator(Mode mode = Mode::RealTime, QObject* parent = nullptr);

    // Milliseconds since the animator was made (virtual time in Manual mode).
    double Now() const { return now_; }
    // Moves time on, running every delay and animation step on the way in
    // time order.
    void Advance(double ms);

    Completion Animate(QObject* target, const QByteArray& property, double to, double lengthMs,
                       const QEasingCurve& easing = QEasingCurve(QEasingCurve::Linear));
    Completion Delay(double ms);

    // The animations and delays not ended yet (tests).
    int RunningAnimations() const { return static_cast<int>(animations_.size()); }
    int PendingDelays() const { return static_cast<int>(delays_.size()); }

private:
    struct Animation {
        QPointer<QObject> target;
        QByteArray property;
        double from = 0;
        double to = 0;
        double start = 0;
        double length = 0;
        QEasingCurve easing;
        Completion done;
    };
    using Key = std::pair<QObject*, QByteArray>;

    void CatchUp();
    void StepAnimations();
    void FireDueDelays();
    void Schedule();
    void OnTimer();

    Mode mode_;
    double now_ = 0;
    std::map<Key, std::shared_ptr<Animation>> animations_;
    std::multimap<double, Completion> delays_;
    QTimer timer_;
    QElapsedTimer elapsed_;
    double lastTick_ = 0;
};

} // namespace Clavern::Views
