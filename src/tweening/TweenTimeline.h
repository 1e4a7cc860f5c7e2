#pragma once
// A clock that drives a set of tracks with one shared elapsed time in
// milliseconds. It runs for a fixed duration, or until every track is done.

#include "framework/game/GameTime.h"
#include "tweening/ITweenTrack.h"
#include "tweening/MemberTweens.h"
#include "tweening/TweenPropertyFactory.h"
#include "utilities/Event.h"

#include <cstdint>
#include <memory>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace Clavern::Tweening {

template <typename T>
inline constexpr bool IsSharedPtr = false;
template <typename T>
inline constexpr bool IsSharedPtr<std::shared_ptr<T>> = true;

enum class TimelineState : std::int32_t { Playing = 0, Paused = 1, Stopped = 2 };

class TweenTimeline {
public:
    // Runs until every track reports that it is done.
    TweenTimeline();
    // Runs for a fixed length.
    explicit TweenTimeline(float durationMilliseconds);
    TweenTimeline(const TweenTimeline&) = delete;
    TweenTimeline& operator=(const TweenTimeline&) = delete;

    TimelineState State() const { return state_; }
    // Raises StateChanged after the value changed; an equal value does nothing.
    void SetState(TimelineState value);

    void Play() { SetState(TimelineState::Playing); }
    void Pause() { SetState(TimelineState::Paused); }
    void Stop();
    void Restart();
    // Resets every track, the last one first.
    void ResetTracks();

    void Update(float deltaMilliseconds);
    // Advances by the frame's elapsed game time.
    void Update(const Scene::GameTime& gameTime) {
        Update(static_cast<float>(gameTime.ElapsedMilliseconds()));
    }

    // Binds a registered property (or, when there is no property of that
    // name, field) of exactly type T and appends its track; null when the
    // member is missing or has another type. The target must outlive the
    // track, unless it is passed as a shared pointer, which the track holds.
    template <typename T, typename Target>
        requires(!IsSharedPtr<std::remove_cv_t<Target>>)
    KeyframeTrack<T>* AddMember(Target& target, std::string_view memberName, LerpFunction<T> lerp) {
        return BindMember<T>(Members(target), nullptr, memberName, std::move(lerp));
    }
    template <typename T, typename Target>
    KeyframeTrack<T>* AddMember(const std::shared_ptr<Target>& target, std::string_view memberName,
                                LerpFunction<T> lerp) {
        if (!target) return nullptr;
        return BindMember<T>(Members(*target), target, memberName, std::move(lerp));
    }

    // A callback track over (value, callback, lerp). It is appended to Tracks
    // so that this timeline drives it.
    template <typename T>
    CallbackTween<T>* AddCallback(T value, std::function<void(T)> callback, LerpFunction<T> lerp) {
        auto track = std::make_unique<CallbackTween<T>>(std::move(value), std::move(callback), std::move(lerp));
        auto* result = track.get();
        Tracks.push_back(std::move(track));
        return result;
    }

    template <typename Target>
    KeyframeTrack<float>* AddFloat(Target&& target, std::string_view memberName) {
        return AddMember<float>(std::forward<Target>(target), memberName, TweenPropertyFactory::FloatLerp);
    }
    CallbackTween<float>* AddFloatCallback(float value, std::function<void(float)> callback) {
        return AddCallback<float>(value, std::move(callback), TweenPropertyFactory::FloatLerp);
    }
    template <typename Target>
    KeyframeTrack<Vector2>* AddVector2(Target&& target, std::string_view memberName) {
        return AddMember<Vector2>(std::forward<Target>(target), memberName, TweenPropertyFactory::Vector2Lerp);
    }
    CallbackTween<Vector2>* AddVector2Callback(Vector2 value, std::function<void(Vector2)> callback) {
        return AddCallback<Vector2>(value, std::move(callback), TweenPropertyFactory::Vector2Lerp);
    }
    template <typename Target>
    KeyframeTrack<Vector3>* AddVector3(Target&& target, std::string_view memberName) {
        return AddMember<Vector3>(std::forward<Target>(target), memberName, TweenPropertyFactory::Vector3Lerp);
    }
    CallbackTween<Vector3>* AddVector3Callback(Vector3 value, std::function<void(Vector3)> callback) {
        return AddCallback<Vector3>(value, std::move(callback), TweenPropertyFactory::Vector3Lerp);
    }
    template <typename Target>
    KeyframeTrack<Vector4>* AddVector4(Target&& target, std::string_view memberName) {
        return AddMember<Vector4>(std::forward<Target>(target), memberName, TweenPropertyFactory::Vector4Lerp);
    }
    CallbackTween<Vector4>* AddVector4Callback(Vector4 value, std::function<void(Vector4)> callback) {
        return AddCallback<Vector4>(value, std::move(callback), TweenPropertyFactory::Vector4Lerp);
    }
    template <typename Target>
    KeyframeTrack<Color>* AddColor(Target&& target, std::string_view memberName) {
        return AddMember<Color>(std::forward<Target>(target), memberName, TweenPropertyFactory::ColorLerp);
    }
    CallbackTween<Color>* AddColorCallback(Color value, std::function<void(Color)> callback) {
        return AddCallback<Color>(value, std::move(callback), TweenPropertyFactory::ColorLerp);
    }
    template <typename Target>
    KeyframeTrack<Quaternion>* AddQuaternion(Target&& target, std::string_view memberName) {
        return AddMember<Quaternion>(std::forward<Target>(target), memberName, TweenPropertyFactory::QuaternionLerp);
    }
    CallbackTween<Quaternion>* AddQuaternionCallback(Quaternion value, std::function<void(Quaternion)> callback) {
        return AddCallback<Quaternion>(value, std::move(callback), TweenPropertyFactory::QuaternionLerp);
    }
    template <typename Target>
    KeyframeTrack<Rectangle>* AddRectangle(Target&& target, std::string_view memberName) {
        return AddMember<Rectangle>(std::forward<Target>(target), memberName, TweenPropertyFactory::RectangleLerp);
    }
    CallbackTween<Rectangle>* AddRectangleCallback(Rectangle value, std::function<void(Rectangle)> callback) {
        return AddCallback<Rectangle>(value, std::move(callback), TweenPropertyFactory::RectangleLerp);
    }

    Event<TweenTimeline&> StateChanged;
    std::vector<std::unique_ptr<ITweenTrack>> Tracks;
    float Elapsed = 0.0f;
    bool Loop = false;
    float Duration = 0.0f;
    bool RunUntilTracksDone = false;

private:
    // The member tables of the target: by its run-time type and that type's
    // registered bases; when the run-time type is not registered (a subclass
    // nobody told the registry about), by the type the caller holds it as.
    template <typename Target>
    static std::vector<MemberRegistry::Level> Members(Target& target) {
        auto [type, object] = RuntimeObject(target);
        auto chain = MemberRegistry::Default().Chain(type, object);
        if (chain.empty() && type != std::type_index(typeid(Target)))
            chain = MemberRegistry::Default().Chain(std::type_index(typeid(Target)),
                                                    const_cast<void*>(static_cast<const void*>(std::addressof(target))));
        return chain;
    }

    template <typename T>
    KeyframeTrack<T>* BindMember(const std::vector<MemberRegistry::Level>& chain, std::shared_ptr<void> keepAlive,
                                 std::string_view memberName, LerpFunction<T> lerp) {
        const MemberNameMatcher matcher(memberName);
        // The class's own members first, then its registered bases'.
        for (const auto& level : chain) {
            for (const auto& property : level.Members->Properties) {
                if (!matcher.MatchesProperty(property)) continue;
                // A property of that name decides, even if a field would fit.
                if (!property.template HasType<T>()) return nullptr;
                return Append(std::make_unique<PropertyTween<T>>(level.Object, std::move(keepAlive), property,
                                                                 std::move(lerp)));
            }
        }
        for (const auto& level : chain) {
            for (const auto& field : level.Members->Fields) {
                if (!matcher.MatchesField(field)) continue;
                if (!field.template HasType<T>()) return nullptr;
                return Append(
                    std::make_unique<FieldTween<T>>(level.Object, std::move(keepAlive), field, std::move(lerp)));
            }
        }
        return nullptr;
    }

    template <typename Track>
    Track* Append(std::unique_ptr<Track> track) {
        auto* result = track.get();
        Tracks.push_back(std::move(track));
        return result;
    }

    TimelineState state_ = TimelineState::Playing;
};

} // namespace Clavern::Tweening
