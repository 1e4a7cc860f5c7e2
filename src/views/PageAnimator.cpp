#include "views/PageAnimator.h"

#include <QVariant>

#include <algorithm>
#include <cmath>

namespace Clavern::Views {

PageAnimator::PageAnimator(Mode mode, QObject* parent) : QObject(parent), mode_(mode) {
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, &PageAnimator::OnTimer);
    elapsed_.start();
}

PageAnimator::~PageAnimator() {
    timer_.stop();
    for (auto& [object, connection] : watched_) disconnect(connection);
    watched_.clear();
    // Taken out first: the waiters unwind while this object goes away.
    auto animations = std::move(animations_);
    auto delays = std::move(delays_);
    animations_.clear();
    delays_.clear();
    for (auto& [key, a] : animations) a->done.Abandon();
    for (auto& [at, d] : delays) d.done.Abandon();
}

void PageAnimator::Watch(QObject* object) {
    if (!object || watched_.count(object)) return;
    watched_[object] = connect(object, &QObject::destroyed, this, [this, object] { OnDestroyed(object); });
}

void PageAnimator::OnDestroyed(QObject* object) {
    watched_.erase(object);
    // Out of the lists before any waiter runs; the address may be reused.
    std::vector<Completion> abandoned;
    for (auto it = animations_.begin(); it != animations_.end();) {
        if (it->first.first == object) {
            abandoned.push_back(it->second->done);
            it = animations_.erase(it);
        } else {
            ++it;
        }
    }
    for (auto it = delays_.begin(); it != delays_.end();) {
        if (it->second.context == object) {
            abandoned.push_back(it->second.done);
            it = delays_.erase(it);
        } else {
            ++it;
        }
    }
    Schedule();
    for (Completion& c : abandoned) c.Abandon();
}

void PageAnimator::CatchUp() {
    // While nothing runs, virtual time follows the real clock, so a new
    // animation starts now and not at the last tick.
    if (mode_ != Mode::RealTime || !animations_.empty() || !delays_.empty()) return;
    const double real = static_cast<double>(elapsed_.nsecsElapsed()) / 1e6;
    now_ += real - lastTick_;
    lastTick_ = real;
}

Completion PageAnimator::Animate(QObject* target, const QByteArray& property, double to, double lengthMs,
                                 const QEasingCurve& easing) {
    CatchUp();
    const Key key{target, property};
    std::shared_ptr<Animation> older;
    if (auto it = animations_.find(key); it != animations_.end()) {
        older = it->second;
        animations_.erase(it);
    }
    Completion done;
    if (!target) {
        done.Complete();
    } else if (lengthMs <= 0) {
        target->setProperty(property.constData(), to);
        done.Complete();
    } else {
        auto animation = std::make_shared<Animation>();
        animation->target = target;
        animation->property = property;
        animation->from = target->property(property.constData()).toDouble();
        animation->to = to;
        animation->start = now_;
        animation->length = lengthMs;
        animation->easing = easing;
        animation->done = done;
        animations_[key] = animation;
        Watch(target);
        Schedule();
    }
    // The older one ends after the newer one is in place, so whatever its
    // waiter does next sees the newer animation running.
    if (older) older->done.Complete(true);
    return done;
}

Completion PageAnimator::Delay(double ms, QObject* context) {
    CatchUp();
    Completion done;
    if (ms <= 0) {
        done.Complete();
        return done;
    }
    delays_.emplace(now_ + ms, PendingDelay{done, context});
    Watch(context);
    Schedule();
    return done;
}

void PageAnimator::Advance(double ms) {
    const double target = now_ + std::max(0.0, ms);
    // Delays fire and animations end at their own moments, in time order;
    // what they start begins at that moment too.
    for (;;) {
        double next = target;
        if (!delays_.empty()) next = std::min(next, delays_.begin()->first);
        for (const auto& [key, a] : animations_) next = std::min(next, a->start + a->length);
        if (next >= target) break;
        now_ = std::max(now_, next);
        StepAnimations();
        FireDueDelays();
    }
    now_ = target;
    StepAnimations();
    FireDueDelays();
    Schedule();
}

void PageAnimator::FireDueDelays() {
    while (!delays_.empty() && delays_.begin()->first <= now_) {
        Completion due = delays_.begin()->second.done;
        delays_.erase(delays_.begin());
        due.Complete();
    }
}

void PageAnimator::StepAnimations() {
    std::vector<std::shared_ptr<Animation>> finished;
    std::vector<Completion> abandoned;
    for (auto it = animations_.begin(); it != animations_.end();) {
        const auto& a = it->second;
        // Gone without its destruction seen (it is watched from the start,
        // so this is a fallback only).
        if (!a->target) {
            abandoned.push_back(a->done);
            it = animations_.erase(it);
            continue;
        }
        // The end is compared in time, as Advance computes it, so rounding
        // in the progress can never keep an animation from ending.
        const bool ended = now_ >= a->start + a->length;
        const double t = ended ? 1.0 : std::clamp((now_ - a->start) / a->length, 0.0, 1.0);
        const double value = ended ? a->to : a->from + (a->to - a->from) * a->easing.valueForProgress(t);
        a->target->setProperty(a->property.constData(), value);
        if (ended) {
            finished.push_back(a);
            it = animations_.erase(it);
        } else {
            ++it;
        }
    }
    for (auto& a : finished) a->done.Complete();
    for (Completion& c : abandoned) c.Abandon();
}

void PageAnimator::Schedule() {
    if (mode_ != Mode::RealTime) return;
    if (animations_.empty() && delays_.empty()) {
        timer_.stop();
        return;
    }
    double wait = 16;
    if (animations_.empty()) wait = std::max(0.0, delays_.begin()->first - now_);
    if (!timer_.isActive() || timer_.remainingTime() > wait) timer_.start(static_cast<int>(std::ceil(wait)));
}

void PageAnimator::OnTimer() {
    const double nowReal = static_cast<double>(elapsed_.nsecsElapsed()) / 1e6;
    const double step = nowReal - lastTick_;
    lastTick_ = nowReal;
    Advance(step);
}

} // namespace Clavern::Views
