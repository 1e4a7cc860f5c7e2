#pragma once
// Owns the scene's timelines and advances them once per frame. Managed
// timelines stay until ClearAll; one-shot tweens are dropped once they stop.

#include "tweening/TweenTimeline.h"

#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace Clavern::Tweening {

class TweenManager {
public:
    // The manager the scene uses.
    static TweenManager& Default();

    // An open-ended timeline (runs until its tracks are done).
    std::shared_ptr<TweenTimeline> Create();
    std::shared_ptr<TweenTimeline> Create(float durationMilliseconds);

    // Fire-and-forget tween of one member to an end value. Throws
    // std::invalid_argument when the target has no member of that name and
    // exactly type T; nothing is registered then.
    template <typename T, typename Target>
    void Tween(Target&& target, std::string_view memberName, T endValue, float timeMilliseconds,
               LerpFunction<T> lerp) {
        auto timeline = std::make_shared<TweenTimeline>();
        auto* track = timeline->AddMember<T>(std::forward<Target>(target), memberName, std::move(lerp));
        if (track == nullptr)
            throw std::invalid_argument("No tweenable member '" + std::string(memberName) + "' of the requested type");
        track->Add(timeMilliseconds, std::move(endValue));
        OneShots.push_back(std::move(timeline));
    }

    void ClearAll();

    // One frame: every managed timeline, then the one-shots, dropping those
    // that stopped.
    void Update(const Scene::GameTime& gameTime) {
        UpdateFrame(static_cast<float>(gameTime.ElapsedMilliseconds()));
    }
    void UpdateFrame(float deltaMilliseconds);
    // The managed timelines only.
    void Update(float deltaMilliseconds);

    std::vector<std::shared_ptr<TweenTimeline>> Timelines;
    std::vector<std::shared_ptr<TweenTimeline>> OneShots;
    std::vector<std::shared_ptr<TweenTimeline>> Finished;
};

} // namespace Clavern::Tweening
