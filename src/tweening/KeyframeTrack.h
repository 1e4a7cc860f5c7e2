#pragma once
// A track that animates one value of type T through keyframes sorted by time.
// The easing of a segment is the one stored on the keyframe it ends at; the
// subclass decides where each computed value goes.

#include "tweening/ITweenTrack.h"
#include "tweening/TweenEasing.h"

#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

namespace Clavern::Tweening {

template <typename T>
using LerpFunction = std::function<T(const T& start, const T& end, float amount)>;

template <typename T>
struct Keyframe {
    Keyframe(float time, T value, EasingFunction easing)
        : Time(time), Value(std::move(value)), Easing(std::move(easing)) {}
    float Time;
    T Value;
    EasingFunction Easing;
};

template <typename T>
class KeyframeTrack : public ITweenTrack {
public:
    // The easing of keyframes added without one.
    static float DefaultEasing(float t) { return TweenEasing::Linear(t); }

    KeyframeTrack& Add(float time, T value, EasingFunction easing) {
        Keyframes.emplace_back(time, std::move(value), std::move(easing));
        // Stable: keyframes of equal time keep the order they were added in.
        std::stable_sort(Keyframes.begin(), Keyframes.end(),
                         [](const Keyframe<T>& a, const Keyframe<T>& b) { return a.Time < b.Time; });
        return *this;
    }
    KeyframeTrack& Add(float time, T value) { return Add(time, std::move(value), &DefaultEasing); }

    bool Update(float time) override {
        const Keyframe<T>* previous = nullptr;
        const Keyframe<T>* next = nullptr;
        for (const auto& keyframe : Keyframes) {
            if (keyframe.Time > time) {
                next = &keyframe;
                break;
            }
            previous = &keyframe;
        }
        if (next == nullptr) {
            // At or past the last keyframe: its exact value is written once.
            // A track without keyframes has nothing to write.
            if (!IsDone && previous != nullptr) Apply(previous->Value);
            IsDone = true;
            return false;
        }
        if (previous == nullptr) {
            const float u = time / next->Time;
            Apply(Lerp(StartValue, next->Value, next->Easing(u)));
            return true;
        }
        const float u = (time - previous->Time) / (next->Time - previous->Time);
        Apply(Lerp(previous->Value, next->Value, next->Easing(u)));
        return true;
    }

    // Keeps the done flag and the start value: later passes start from the
    // same value.
    void Reset() override {}

    T StartValue{};
    std::vector<Keyframe<T>> Keyframes;
    LerpFunction<T> Lerp;
    bool IsDone = false;

protected:
    explicit KeyframeTrack(LerpFunction<T> lerp) : Lerp(std::move(lerp)) {}

    virtual void Apply(const T& value) = 0;
};

} // namespace Clavern::Tweening
