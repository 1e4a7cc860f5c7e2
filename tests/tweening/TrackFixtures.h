#pragma once
// Tracks that record what the timeline does to them.

#include "tweening/KeyframeTrack.h"
#include "tweening/TweenPropertyFactory.h"

#include <string>
#include <vector>

namespace Clavern::Tweening::Testing {

// A float track that records every written value.
class RecordingTrack : public KeyframeTrack<float> {
public:
    RecordingTrack() : KeyframeTrack<float>(TweenPropertyFactory::FloatLerp) {}
    std::vector<float> Written;

protected:
    void Apply(const float& value) override { Written.push_back(value); }
};

// A track that logs its updates and resets into a shared journal.
class JournalTrack : public ITweenTrack {
public:
    JournalTrack(std::string name, std::vector<std::string>& journal, bool busy = true)
        : busy_(busy), name_(std::move(name)), journal_(journal) {}
    bool Update(float elapsed) override {
        journal_.push_back(name_ + " update " + std::to_string(static_cast<int>(elapsed)));
        return busy_;
    }
    void Reset() override { journal_.push_back(name_ + " reset"); }
    bool busy_;

private:
    std::string name_;
    std::vector<std::string>& journal_;
};

} // namespace Clavern::Tweening::Testing
