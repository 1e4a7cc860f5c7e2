#pragma once
// The concrete tracks: a property or a field of a target object found by
// name, or a callback that receives every value.

#include "tweening/KeyframeTrack.h"
#include "tweening/MemberRegistry.h"

#include <memory>
#include <utility>

namespace Clavern::Tweening {

namespace Detail {

// Writes a registered member of a target. The target is the most-derived
// object; keepAlive (may be empty) holds it for the life of the track,
// otherwise the caller keeps it alive as long as the track exists.
template <typename T>
class MemberTrack : public KeyframeTrack<T> {
public:
    MemberTrack(void* target, std::shared_ptr<void> keepAlive, MemberInfo member, LerpFunction<T> lerp)
        : KeyframeTrack<T>(std::move(lerp)), Target(target), KeepAlive(std::move(keepAlive)),
          Member(std::move(member)) {
        // Read once: restarts and loops start from this value again.
        this->StartValue = Member.template GetValue<T>(Target);
    }

    void* Target;
    std::shared_ptr<void> KeepAlive;
    MemberInfo Member;

protected:
    void Apply(const T& value) override { Member.SetValue(Target, value); }
};

} // namespace Detail

template <typename T>
class PropertyTween : public Detail::MemberTrack<T> {
public:
    using Detail::MemberTrack<T>::MemberTrack;
    const MemberInfo& Property() const { return this->Member; }
};

template <typename T>
class FieldTween : public Detail::MemberTrack<T> {
public:
    using Detail::MemberTrack<T>::MemberTrack;
    const MemberInfo& Field() const { return this->Member; }
};

template <typename T>
class CallbackTween : public KeyframeTrack<T> {
public:
    CallbackTween(T value, std::function<void(T)> callback, LerpFunction<T> lerp)
        : KeyframeTrack<T>(std::move(lerp)), Callback(std::move(callback)) {
        this->StartValue = std::move(value);
    }

    std::function<void(T)> Callback;

protected:
    void Apply(const T& value) override { Callback(value); }
};

} // namespace Clavern::Tweening
