/*
 * Turns Qt touch, mouse and wheel events into per-frame touch states and gesture samples. The
 * event handlers only queue raw inputs or add up wheel steps. BeginFrame, called once per frame,
 * applies the raw inputs in arrival order to the live touches, publishes a state for each touch,
 * runs recognition, and then drops released touches. Recognise derives taps, free drags, pinches
 * and their completions, and turns wheel steps into a synthetic pinch. Gestures that are not
 * enabled are dropped when queued.
 */
#include "framework/input/TouchPanel.h"

#include <QInputDevice>
#include <QMouseEvent>
#include <QTouchEvent>
#include <QWheelEvent>

#include <algorithm>
#include <stdexcept>

namespace Clavern::Scene {

namespace {
// Left-button mouse input is tracked as a touch under this fixed raw id.
constexpr int MouseRawId = -1;
// Half the distance between the two synthetic wheel-pinch points before any steps are applied.
constexpr float WheelBaseSpread = 100.0f;
// The scale converts Qt event coordinates into the panel's units.
Vector2 ToVector(QPointF p, float scale) { return {float(p.x()) * scale, float(p.y()) * scale}; }
} // namespace

void TouchPanel::TouchBegan(int rawId, Vector2 position, double time) { raw_.push_back({RawKind::Began, rawId, position, time}); }
void TouchPanel::TouchMoved(int rawId, Vector2 position, double time) { raw_.push_back({RawKind::Moved, rawId, position, time}); }
void TouchPanel::TouchEnded(int rawId, Vector2 position, double time) { raw_.push_back({RawKind::Ended, rawId, position, time}); }

// Steps add up until the next recognition; the last position wins and the time is ignored.
void TouchPanel::Wheel(Vector2 position, float steps, double) {
    wheelSteps_ += steps;
    wheelPosition_ = position;
}

void TouchPanel::HandleTouchEvent(const QTouchEvent& e, double time, float scale) {
    for (const QEventPoint& p : e.points()) {
        const Vector2 pos = ToVector(p.position(), scale);
        // Point states other than pressed, updated and released are ignored.
        switch (p.state()) {
        case QEventPoint::Pressed: TouchBegan(p.id(), pos, time); break;
        case QEventPoint::Updated: TouchMoved(p.id(), pos, time); break;
        case QEventPoint::Released: TouchEnded(p.id(), pos, time); break;
        default: break;
        }
    }
}

void TouchPanel::HandleMouseEvent(const QMouseEvent& e, double time, float scale) {
    // Mouse events made up from touches would count the touch twice.
    if (e.device() && e.device()->type() == QInputDevice::DeviceType::TouchScreen) return;
    const Vector2 pos = ToVector(e.position(), scale);
    switch (e.type()) {
    case QEvent::MouseButtonPress:
        if (e.button() == Qt::LeftButton) TouchBegan(MouseRawId, pos, time);
        break;
    case QEvent::MouseMove:
        // buttons() is the set of held buttons, so moves without the left button held are ignored.
        if (e.buttons() & Qt::LeftButton) TouchMoved(MouseRawId, pos, time);
        break;
    case QEvent::MouseButtonRelease:
        if (e.button() == Qt::LeftButton) TouchEnded(MouseRawId, pos, time);
        break;
    default: break;
    }
}

void TouchPanel::HandleWheelEvent(const QWheelEvent& e, double time, float scale) {
    // 120 angle units make one step: 240 gives 2 and -120 gives -1. Horizontal scrolling yields 0
    // and queues nothing.
    const float steps = float(e.angleDelta().y()) / 120.0f;
    if (steps != 0) Wheel(ToVector(e.position(), scale), steps, time);
}

void TouchPanel::Enqueue(GestureType type, double time, Vector2 p1, Vector2 p2, Vector2 d1, Vector2 d2) {
    // The gesture's bit must be set in EnabledGestures, or the sample is dropped.
    if ((int(EnabledGestures) & int(type)) == 0) return;
    GestureSample s;
    s.GestureType = type;
    s.Timestamp = time;
    s.Position = p1;
    s.Position2 = p2;
    s.Delta = d1;
    s.Delta2 = d2;
    gestures_.push_back(s);
}

GestureSample TouchPanel::ReadGesture() {
    // Throws std::logic_error when no gesture is queued; otherwise returns the oldest.
    if (gestures_.empty()) throw std::logic_error("no gesture available");
    GestureSample s = gestures_.front();
    gestures_.pop_front();
    return s;
}

void TouchPanel::BeginFrame(double time) {
    state_.clear();
    // Each touch's previous position becomes the position it had last frame before this frame's
    // input is applied.
    for (Touch& t : touches_) {
        t.New = false;
        t.Moved = false;
        t.PreviousPosition = t.Position;
    }
    auto held = [this](int rawId) {
        return std::find_if(touches_.begin(), touches_.end(),
                            [rawId](const Touch& t) { return t.RawId == rawId && !t.Ended; });
    };
    for (const RawInput& in : raw_) {
        auto it = held(in.RawId);
        if (in.Kind == RawKind::Began) {
            // A new press for a raw id that is still held ends the old touch and starts a separate
            // one.
            if (it != touches_.end()) it->Ended = true; // its release was lost: end it first
            // Each touch gets a new id from nextId_, so a raw id that is reused still produces
            // distinct touch ids.
            touches_.push_back(Touch{in.RawId, nextId_++, in.Position, in.Position, in.Position, in.Time});
        } else if (it != touches_.end()) {
            it->Position = in.Position;
            it->Moved = true;
            // A release also counts as movement to its final position.
            if (in.Kind == RawKind::Ended) it->Ended = true;
        }
    }
    raw_.clear();

    for (const Touch& t : touches_) {
        // New takes precedence over Ended.
        const TouchLocationState s = t.New     ? TouchLocationState::Pressed
                                     : t.Ended ? TouchLocationState::Released
                                               : TouchLocationState::Moved;
        state_.push_back({t.Id, s, t.Position, t.PreviousPosition});
    }

    // Recognition runs before released touches are erased, so it still sees them.
    Recognise(time);

    // Released touches leave; a touch pressed and ended within this frame
    // stays one more frame to be reported released.
    std::erase_if(touches_, [](const Touch& t) { return t.Ended && !t.New; });
}

void TouchPanel::Recognise(double time) {
    std::vector<Touch*> down;
    std::vector<Touch*> released;
    for (Touch& t : touches_) {
        // A touch pressed and released in the same frame counts as down this frame.
        if (t.Ended && !t.New) released.push_back(&t);
        else down.push_back(&t);
    }

    // Only the first two down touches, in list order, drive the pinch.
    if (down.size() >= 2) {
        Touch& a = *down[0];
        Touch& b = *down[1];
        if (dragging_) {
            // A second finger ends any drag in progress.
            Enqueue(GestureType::DragComplete, time, a.Position);
            dragging_ = false;
        }
        for (Touch* t : down) t->Dragging = false;
        const bool moved = a.Position != a.PreviousPosition || b.Position != b.PreviousPosition;
        // The first frame of a pinch always queues a sample; after that, only frames with movement
        // do.
        if (!pinching_ || moved)
            Enqueue(GestureType::Pinch, time, a.Position, b.Position, a.Position - a.PreviousPosition,
                    b.Position - b.PreviousPosition);
        pinching_ = true;
        // Touches of a pinch neither tap nor drag afterwards.
        for (Touch* t : down) t->InPinch = true;
    } else if (pinching_) {
        // PinchComplete is reported at the remaining touch, or at the zero vector when none is
        // left.
        const Vector2 p = down.empty() ? Vector2() : down[0]->Position;
        Enqueue(GestureType::PinchComplete, time, p);
        pinching_ = false;
    } else if (down.size() == 1) {
        Touch& t = *down[0];
        // Dragging starts once the touch is more than DragThreshold from where it began, and never
        // for a touch that took part in a pinch.
        if (!t.InPinch && !t.Dragging && Vector2::Distance(t.Position, t.StartPosition) > DragThreshold) {
            t.Dragging = true;
            dragging_ = true;
        }
        // FreeDrag is queued only in frames where the touch moved.
        if (t.Dragging && t.Position != t.PreviousPosition)
            Enqueue(GestureType::FreeDrag, time, t.Position, {}, t.Position - t.PreviousPosition);
    }

    for (Touch* t : released) {
        if (t->Dragging) {
            Enqueue(GestureType::DragComplete, time, t->Position);
            dragging_ = false;
        } else if (!t->InPinch && !pinching_ && time - t->StartTime <= TapMaxSeconds &&
                   Vector2::Distance(t->Position, t->StartPosition) <= DragThreshold) {
            Enqueue(GestureType::Tap, time, t->Position);
        }
    }

    if (wheelSteps_ != 0) {
        // Steps change the spread by 10% each, with a floor of 10. Two steps give 120, so the
        // points sit ±120 from the wheel position with deltas -20 and +20. Minus ten steps give 0,
        // which is raised to 10.
        const float spread = std::max(10.0f, WheelBaseSpread * (1.0f + 0.1f * wheelSteps_));
        const Vector2 offset(spread, 0), change(spread - WheelBaseSpread, 0);
        Enqueue(GestureType::Pinch, time, wheelPosition_ - offset, wheelPosition_ + offset, -change, change);
        wheelSteps_ = 0;
        wheelPinching_ = true;
    } else if (wheelPinching_) {
        Enqueue(GestureType::PinchComplete, time, wheelPosition_);
        wheelPinching_ = false;
    }
}

bool KeyboardState::IsKeyDown(int key) const { return std::find(keys_.begin(), keys_.end(), key) != keys_.end(); }

void Keyboard::KeyDown(int key) {
    // A key that is already held is not added again, so KeyUp needs to remove only one entry.
    if (std::find(down_.begin(), down_.end(), key) == down_.end()) down_.push_back(key);
}

void Keyboard::KeyUp(int key) { down_.erase(std::remove(down_.begin(), down_.end(), key), down_.end()); }

} // namespace Clavern::Scene
