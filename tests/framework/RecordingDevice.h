#pragma once
// A graphics device over the recording backend, and a game run on one.

#include "framework/game/Game.h"
#include "framework/graphics/RecordingBackend.h"

#include <memory>

namespace Clavern::Scene::Testing {

struct RecordingDevice {
    RecordingBackend* Backend;
    std::unique_ptr<GraphicsDevice> Device;

    explicit RecordingDevice(int width = 640, int height = 480) {
        auto backend = std::make_unique<RecordingBackend>();
        Backend = backend.get();
        Device = std::make_unique<GraphicsDevice>(std::move(backend), width, height);
    }
};

// Runs a game over a recording backend; Backend() shows what it drew.
inline RecordingBackend* RunOnRecorder(Game& game, int width = 640, int height = 480) {
    auto backend = std::make_unique<RecordingBackend>();
    RecordingBackend* raw = backend.get();
    game.Run(std::move(backend), width, height);
    return raw;
}

} // namespace Clavern::Scene::Testing
