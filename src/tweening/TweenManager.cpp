#include "tweening/TweenManager.h"

#include <algorithm>

namespace Clavern::Tweening {

TweenManager& TweenManager::Default() {
    static TweenManager manager;
    return manager;
}

std::shared_ptr<TweenTimeline> TweenManager::Create() {
    auto timeline = std::make_shared<TweenTimeline>();
    Timelines.push_back(timeline);
    return timeline;
}

std::shared_ptr<TweenTimeline> TweenManager::Create(float durationMilliseconds) {
    auto timeline = std::make_shared<TweenTimeline>(durationMilliseconds);
    Timelines.push_back(timeline);
    return timeline;
}

void TweenManager::ClearAll() {
    Timelines.clear();
    OneShots.clear();
    Finished.clear();
}

void TweenManager::UpdateFrame(float delta) {
    // The count is read on every step: timelines created during the update
    // are updated in the same pass. Entries are copied so a track that clears
    // the manager does not destroy the timeline it runs in.
    for (std::size_t i = 0; i < Timelines.size(); ++i) {
        if (auto timeline = Timelines[i]) timeline->Update(delta);
    }
    // One-shots started during this walk are first updated next frame.
    const std::size_t count = OneShots.size();
    for (std::size_t i = 0; i < count && i < OneShots.size(); ++i) {
        auto timeline = OneShots[i];
        if (!timeline) continue;
        timeline->Update(delta);
        if (timeline->State() == TimelineState::Stopped) Finished.push_back(timeline);
    }
    for (const auto& timeline : Finished) {
        auto it = std::find(OneShots.begin(), OneShots.end(), timeline);
        if (it != OneShots.end()) OneShots.erase(it);
    }
    Finished.clear();
}

void TweenManager::Update(float delta) {
    for (std::size_t i = 0; i < Timelines.size(); ++i) {
        if (auto timeline = Timelines[i]) timeline->Update(delta);
    }
}

} // namespace Clavern::Tweening
