#pragma once
// Timed animations of the main page's elements, awaitable from coroutines,
// on one clock that tests step by hand.
//
// An animation moves one numeric property of an object from its current
// value to a target over a length in milliseconds. A newer animation of the
// same property takes over: the older one stops where it is and its
// completion ends at once, marked as taken over, and its waiters run on.
// Delays run on the same clock, so a sequence of waits and animations keeps
// its exact timing when the clock is advanced in one step.
//
// Every wait ends, none is left hanging (a hanging wait keeps its coroutine's
// frame, and the frames of the coroutines awaiting it, for ever). A wait that
// can no longer end the ordinary way is abandoned: its waiters resume at once
// with WaitAbandoned thrown from the co_await, so the sequence unwinds there
// and runs nothing after the wait, which would touch what went away. That
// happens to
//   - the animations of a target that is destroyed (a page element, the page),
//   - the delays given a context object that is destroyed (the page passes
//     itself, so no delay resumes a page that is gone),
//   - every animation and delay still pending when the animator is destroyed.
// A coroutine unwinding from an abandoned wait must not start new waits.
#include "utilities/Completion.h"

#include <QByteArray>
#include <QEasingCurve>
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace Clavern::Views {

// The end of an animation or a delay.
using Clavern::Completion;

class PageAnimator : public QObject {
    Q_OBJECT
public:
    enum class Mode { RealTime, Manual };
    explicit PageAnimator(Mode mode = Mode::RealTime, QObject* parent = nullptr);
    // Abandons every animation and delay still pending.
    ~PageAnimator() override;

    // Milliseconds since the animator was made (virtual time in Manual mode).
    double Now() const { return now_; }
    // Moves time on, running every delay and animation step on the way in
    // time order.
    void Advance(double ms);

    // Abandoned when the target is destroyed before it ends.
    Completion Animate(QObject* target, const QByteArray& property, double to, double lengthMs,
                       const QEasingCurve& easing = QEasingCurve(QEasingCurve::Linear));
    // Abandoned when the context (if any) is destroyed before it ends.
    Completion Delay(double ms, QObject* context = nullptr);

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
    struct PendingDelay {
        Completion done;
        QObject* context = nullptr;
    };

    // Abandons what waits on the object when it is destroyed.
    void Watch(QObject* object);
    void OnDestroyed(QObject* object);
    void CatchUp();
    void StepAnimations();
    void FireDueDelays();
    void Schedule();
    void OnTimer();

    Mode mode_;
    double now_ = 0;
    std::map<Key, std::shared_ptr<Animation>> animations_;
    std::multimap<double, PendingDelay> delays_;
    std::map<QObject*, QMetaObject::Connection> watched_;
    QTimer timer_;
    QElapsedTimer elapsed_;
    double lastTick_ = 0;
};

} // namespace Clavern::Views
