#pragma once
// Parts of a game that the game loop updates (GameComponent) and also draws
// (DrawableGameComponent), in the order of the game's component collection.

#include "framework/game/GameTime.h"

#include <memory>
#include <vector>

namespace Clavern::Scene {

class Game;
class GraphicsDevice;

class GameComponent {
public:
    explicit GameComponent(Clavern::Scene::Game& game) : game_(&game) {}
    virtual ~GameComponent() = default;
    GameComponent(const GameComponent&) = delete;
    GameComponent& operator=(const GameComponent&) = delete;

    Clavern::Scene::Game& Game() const { return *game_; }
    bool Enabled = true;
    int UpdateOrder = 0;

    virtual void Initialize() {}
    virtual void Update(const GameTime&) {}

private:
    Clavern::Scene::Game* game_;
};

class DrawableGameComponent : public GameComponent {
public:
    using GameComponent::GameComponent;
    bool Visible = true;
    int DrawOrder = 0;

    // Loads content (the device exists by now).
    void Initialize() override;
    virtual void Draw(const GameTime&) {}
    virtual void UnloadContent() {}
    Clavern::Scene::GraphicsDevice* GraphicsDevice() const;

protected:
    virtual void LoadContent() {}

private:
    friend class Clavern::Scene::Game;
    bool loaded_ = false;
};

} // namespace Clavern::Scene
