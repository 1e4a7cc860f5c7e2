#pragma once
// Draws textured screen-space quads (images and text) in batches. Positions
// are pixels of the viewport with y down. Between Begin and End the sprites
// are collected (or drawn at once in Immediate mode); End draws them grouped
// by texture.

#include "framework/graphics/Effects.h"
#include "framework/graphics/SpriteFont.h"

#include <optional>

namespace Clavern::Scene {

enum class SpriteSortMode { Deferred, Immediate, Texture, BackToFront, FrontToBack };
enum class SpriteEffects { None = 0, FlipHorizontally = 1, FlipVertically = 2 };

class SpriteBatch : public GraphicsResource {
public:
    explicit SpriteBatch(Clavern::Scene::GraphicsDevice& device);

    // Defaults: alpha blending (premultiplied), linear clamp sampling, no
    // depth, counter-clockwise culling (sprites face the viewer), the sprite
    // shader, no transform.
    void Begin(SpriteSortMode sortMode = SpriteSortMode::Deferred, std::optional<BlendState> blend = {},
               std::optional<SamplerState> sampler = {}, std::optional<DepthStencilState> depth = {},
               std::optional<RasterizerState> rasterizer = {}, Effect* effect = nullptr,
               std::optional<Matrix> transform = {});
    void End();
    bool InBeginEnd() const { return inBegin_; }

    void Draw(const Texture2D& texture, const Rectangle& destination, const Color& color);
    void Draw(const Texture2D& texture, const Rectangle& destination, std::optional<Rectangle> source,
              const Color& color);
    void Draw(const Texture2D& texture, Vector2 position, const Color& color);
    void Draw(const Texture2D& texture, Vector2 position, std::optional<Rectangle> source, const Color& color,
              float rotation, Vector2 origin, Vector2 scale, SpriteEffects effects, float layerDepth);
    void DrawString(const SpriteFont& font, std::string_view text, Vector2 position, const Color& color);
    void DrawString(const SpriteFont& font, std::string_view text, Vector2 position, const Color& color,
                    float rotation, Vector2 origin, float scale, SpriteEffects effects, float layerDepth);

private:
    struct Sprite {
        const Texture2D* Texture;
        VertexPositionColorTexture Corners[4]; // top-left, top-right, bottom-left, bottom-right
        float Depth;
    };
    void Add(const Texture2D& texture, Vector2 position, Vector2 size, Rectangle source, const Color& color,
             float rotation, Vector2 origin, SpriteEffects effects, float depth);
    void Flush();
    void DrawRun(std::size_t first, std::size_t count);

    bool inBegin_ = false;
    SpriteSortMode sort_ = SpriteSortMode::Deferred;
    BlendState blend_;
    SamplerState sampler_;
    DepthStencilState depth_;
    RasterizerState rasterizer_;
    Effect* effect_ = nullptr;
    Matrix transform_;
    std::vector<Sprite> sprites_;
    std::vector<VertexPositionColorTexture> vertices_;
    std::vector<std::uint16_t> indices_;
};

} // namespace Clavern::Scene
