#pragma once
// Touch input of the scene as a per-frame snapshot plus recognised gestures.
//
// Raw input (Qt touch events; the left mouse button as one touch; the wheel
// as a pinch) is queued as it arrives and turned into the frame's state by
// BeginFrame, which the game loop calls once before every Update. The frame's
// touches: ids start at 1 (no touch has id 0); a new touch is Pressed in its
// first frame, Moved in every later frame it is held (even without motion),
// and Released in the frame after it ends; a touch that begins and ends
// between two frames is still reported Pressed and then Released.
//
// Gestures (only the enabled kinds are queued): Tap (a short touch that did
// not move beyond the drag threshold), FreeDrag (each frame a single touch
// moved, with the delta), DragComplete, Pinch (each frame two touches are
// down and one moved: both positions and deltas), PinchComplete (when the
// pinch ends). A wheel step is a pinch about the cursor whose spread grows
// (up) or shrinks (down) by 10 %, completed in the next frame without wheel
// input.

#include "framework/math/Vector2.h"

#include <chrono>
#include <deque>
#include <optional>
#include <vector>

class QTouchEvent;
class QMouseEvent;
class QWheelEvent;

namespace Clavern::Scene {

enum class TouchLocationState { Invalid = 0, Moved = 1, Pressed = 2, Released = 3 };

struct TouchLocation {
    int Id = 0;
    TouchLocationState State = TouchLocationState::Invalid;
    Vector2 Position;
    Vector2 PreviousPosition;
    bool operator==(const TouchLocation&) const = default;
};

using TouchCollection = std::vector<TouchLocation>;

// Gesture kinds as flags.
enum class GestureType : int {
    None = 0,
    Tap = 0x1,
    DragComplete = 0x2,
    Flick = 0x4,
    FreeDrag = 0x8,
    Hold = 0x10,
    HorizontalDrag = 0x20,
    Pinch = 0x40,
    PinchComplete = 0x80,
    DoubleTap = 0x100,
    VerticalDrag = 0x200,
};
inline GestureType operator|(GestureType a, GestureType b) { return GestureType(int(a) | int(b)); }

struct GestureSample {
    Clavern::Scene::GestureType GestureType = Clavern::Scene::GestureType::None;
    double Timestamp = 0; // seconds of the touch panel's clock
    Vector2 Position, Position2;
    Vector2 Delta, Delta2;
};

class TouchPanel {
public:
    // Pixels a touch must move before it drags rather than taps.
    static constexpr float DragThreshold = 8.0f;
    // Longest press that still counts as a tap, in seconds.
    static constexpr double TapMaxSeconds = 0.5;

    GestureType EnabledGestures = GestureType::None;
    int DisplayWidth = 0, DisplayHeight = 0;

    // Raw input, in pixels of the scene (Qt logical coordinates times the
    // device pixel ratio are the caller's choice; all positions alike).
    void TouchBegan(int rawId, Vector2 position, double time);
    void TouchMoved(int rawId, Vector2 position, double time);
    void TouchEnded(int rawId, Vector2 position, double time);
    void Wheel(Vector2 position, float steps, double time);

    // Qt event adapters (positions scaled by the factor).
    void HandleTouchEvent(const QTouchEvent& e, double time, float scale = 1);
    void HandleMouseEvent(const QMouseEvent& e, double time, float scale = 1);
    void HandleWheelEvent(const QWheelEvent& e, double time, float scale = 1);

    // Builds the frame's touches and gestures from the queued input.
    void BeginFrame(double time);
    const TouchCollection& GetState() const { return state_; }
    bool IsGestureAvailable() const { return !gestures_.empty(); }
    // The oldest queued gesture; throws std::logic_error when none is queued.
    GestureSample ReadGesture();

private:
    enum class RawKind { Began, Moved, Ended };
    struct RawInput {
        RawKind Kind;
        int RawId;
        Vector2 Position;
        double Time;
    };
    struct Touch {
        int RawId;
        int Id;
        Vector2 Position, PreviousPosition, StartPosition;
        double StartTime;
        bool New = true, Ended = false, Moved = false, Dragging = false, InPinch = false;
    };
    void Enqueue(GestureType type, double time, Vector2 p1, Vector2 p2 = {}, Vector2 d1 = {}, Vector2 d2 = {});
    void Recognise(double time);

    std::vector<RawInput> raw_;
    std::vector<Touch> touches_; // in the order they began (ids ascending)
    TouchCollection state_;
    std::deque<GestureSample> gestures_;
    int nextId_ = 1;
    bool pinching_ = false;
    bool dragging_ = false;
    // Wheel pinch.
    float wheelSteps_ = 0;
    Vector2 wheelPosition_;
    bool wheelPinching_ = false;
};

// Keys held down, as Qt key codes.
class KeyboardState {
public:
    KeyboardState() = default;
    explicit KeyboardState(std::vector<int> keys) : keys_(std::move(keys)) {}
    bool IsKeyDown(int key) const;
    bool IsKeyUp(int key) const { return !IsKeyDown(key); }
    const std::vector<int>& GetPressedKeys() const { return keys_; }

private:
    std::vector<int> keys_;
};

// Collects key presses and releases; GetState is the snapshot of the moment.
class Keyboard {
public:
    void KeyDown(int key);
    void KeyUp(int key);
    void ReleaseAll() { down_.clear(); }
    KeyboardState GetState() const { return KeyboardState(down_); }

private:
    std::vector<int> down_;
};

// Game controllers are not read on Linux yet: the state says "not connected".
struct GamePadState {
    bool IsConnected = false;
    Vector2 LeftThumbStick, RightThumbStick;
    float LeftTrigger = 0, RightTrigger = 0;
};

} // namespace Clavern::Scene
