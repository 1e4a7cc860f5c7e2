/*
 * Collects sprites between Begin and End, each as four corner vertices already positioned in
 * viewport pixels. Flush sorts them by the chosen mode, sets the stored states on the device, and
 * draws each run of consecutive sprites that share a texture as one indexed triangle list. Draw,
 * DrawString and End throw std::logic_error when used outside Begin and End, and Begin throws when
 * called twice. In Immediate mode each added sprite is drawn at once. DrawRun uses either each
 * pass of the caller's effect or the built-in sprite shader.
 */
#include "framework/graphics/SpriteBatch.h"

#include <algorithm>

namespace Clavern::Scene {

namespace {
constexpr std::size_t MaxSpritesPerDraw = 2048; // 8192 vertices, within 16-bit indices
}

SpriteBatch::SpriteBatch(Clavern::Scene::GraphicsDevice& device) : GraphicsResource(device) {}

void SpriteBatch::Begin(SpriteSortMode sortMode, std::optional<BlendState> blend, std::optional<SamplerState> sampler,
                        std::optional<DepthStencilState> depth, std::optional<RasterizerState> rasterizer,
                        Effect* effect, std::optional<Matrix> transform) {
    if (inBegin_) throw std::logic_error("SpriteBatch.Begin called twice without End");
    inBegin_ = true;
    sort_ = sortMode;
    // Unset options fall back to the presets; value_or copies them, so the batch keeps its own
    // copies until the next Begin.
    blend_ = blend.value_or(BlendState::AlphaBlend);
    sampler_ = sampler.value_or(SamplerState::LinearClamp);
    depth_ = depth.value_or(DepthStencilState::None);
    rasterizer_ = rasterizer.value_or(RasterizerState::CullCounterClockwise);
    effect_ = effect;
    transform_ = transform.value_or(Matrix::Identity());
    // Sprites from an earlier batch are discarded.
    sprites_.clear();
}

void SpriteBatch::End() {
    if (!inBegin_) throw std::logic_error("SpriteBatch.End without Begin");
    // The flag is cleared before drawing so the next Begin is accepted.
    inBegin_ = false;
    Flush();
}

void SpriteBatch::Draw(const Texture2D& texture, const Rectangle& destination, const Color& color) {
    Draw(texture, destination, std::nullopt, color);
}

void SpriteBatch::Draw(const Texture2D& texture, const Rectangle& destination, std::optional<Rectangle> source,
                       const Color& color) {
    // No source rectangle means the whole texture.
    const Rectangle src = source.value_or(texture.Bounds());
    // The quad takes the destination's position and size, so the source region is stretched to
    // fill it, with no rotation and a zero origin.
    Add(texture, Vector2(float(destination.X), float(destination.Y)),
        Vector2(float(destination.Width), float(destination.Height)), src, color, 0, {}, SpriteEffects::None, 0);
}

void SpriteBatch::Draw(const Texture2D& texture, Vector2 position, const Color& color) {
    // Draws the whole texture at its own size.
    Add(texture, position, Vector2(float(texture.Width()), float(texture.Height())), texture.Bounds(), color, 0, {},
        SpriteEffects::None, 0);
}

void SpriteBatch::Draw(const Texture2D& texture, Vector2 position, std::optional<Rectangle> source,
                       const Color& color, float rotation, Vector2 origin, Vector2 scale, SpriteEffects effects,
                       float layerDepth) {
    const Rectangle src = source.value_or(texture.Bounds());
    // Size and origin are both scaled because Add subtracts the origin in output pixels. A 32×16
    // source at scale (2,2) with origin (16,8) becomes a 64×32 quad centred on the position.
    Add(texture, position, Vector2(float(src.Width) * scale.X, float(src.Height) * scale.Y), src, color, rotation,
        origin * scale, effects, layerDepth);
}

void SpriteBatch::DrawString(const SpriteFont& font, std::string_view text, Vector2 position, const Color& color) {
    DrawString(font, text, position, color, 0, {}, 1, SpriteEffects::None, 0);
}

void SpriteBatch::DrawString(const SpriteFont& font, std::string_view text, Vector2 position, const Color& color,
                             float rotation, Vector2 origin, float scale, SpriteEffects effects, float layerDepth) {
    // Checked here as well, because text that adds no quads (empty text, only spaces) would
    // otherwise never reach the check in Add.
    if (!inBegin_) throw std::logic_error("SpriteBatch.DrawString outside Begin and End");
    const float c = std::cos(rotation), s = std::sin(rotation);
    // The pen is kept in unscaled font pixels relative to the string's origin, and is scaled when
    // each glyph is placed.
    Vector2 pen(0, 0);
    for (char32_t ch : DecodeUtf8(text)) {
        // Carriage returns are skipped; a line feed returns the pen to x 0 and moves it down one
        // LineSpacing.
        if (ch == U'\r') continue;
        if (ch == U'\n') {
            pen = Vector2(0, pen.Y + font.LineSpacing);
            continue;
        }
        const SpriteFont::Glyph* g = font.GlyphFor(ch);
        // A character with neither its own glyph nor the default glyph is skipped and does not
        // move the pen.
        if (!g) continue;
        // A space moves the pen but adds no quad.
        if (ch != U' ') {
            // Glyph corner relative to the string's origin, scaled and rotated.
            const Vector2 local = (pen + g->Offset - origin) * scale;
            // Rotating each glyph's offset around the string position and then rotating the glyph
            // by the same angle around its own corner keeps the line straight. At a quarter turn,
            // an offset of (10,0) becomes (0,10).
            const Vector2 rotated(local.X * c - local.Y * s, local.X * s + local.Y * c);
            Add(font.Texture(), position + rotated,
                Vector2(float(g->Source.Width), float(g->Source.Height)) * scale, g->Source, color, rotation, {},
                effects, layerDepth);
        }
        pen.X += g->Advance + font.Spacing;
    }
}

// Converts the source rectangle from pixels to texture coordinates and builds the four rotated
// corners.
void SpriteBatch::Add(const Texture2D& texture, Vector2 position, Vector2 size, Rectangle source, const Color& color,
                      float rotation, Vector2 origin, SpriteEffects effects, float depth) {
    if (!inBegin_) throw std::logic_error("SpriteBatch.Draw outside Begin and End");
    const float tw = float(texture.Width()), th = float(texture.Height());
    // A source at x 32, 32 wide, on a 128-wide texture gives u0 0.25 and u1 0.5.
    float u0 = float(source.X) / tw, u1 = float(source.Right()) / tw;
    float v0 = float(source.Y) / th, v1 = float(source.Bottom()) / th;
    // Flipping swaps texture coordinates, not positions, so the quad stays in place and shows a
    // mirrored image.
    if (int(effects) & int(SpriteEffects::FlipHorizontally)) std::swap(u0, u1);
    if (int(effects) & int(SpriteEffects::FlipVertically)) std::swap(v0, v1);
    const float c = std::cos(rotation), s = std::sin(rotation);
    // Each corner is offset from the origin, rotated by the sprite's angle, and moved to the
    // position; z is always 0.
    auto corner = [&](float x, float y) {
        const float lx = x - origin.X, ly = y - origin.Y;
        return Vector3(position.X + lx * c - ly * s, position.Y + lx * s + ly * c, 0);
    };
    // Corner order is top-left, top-right, bottom-left, bottom-right, which the index pattern in
    // DrawRun relies on.
    Sprite sprite{&texture,
                  {{corner(0, 0), color, {u0, v0}},
                   {corner(size.X, 0), color, {u1, v0}},
                   {corner(0, size.Y), color, {u0, v1}},
                   {corner(size.X, size.Y), color, {u1, v1}}},
                  depth};
    sprites_.push_back(sprite);
    // Immediate mode draws this sprite now with the states from Begin.
    if (sort_ == SpriteSortMode::Immediate) Flush();
}

void SpriteBatch::Flush() {
    // An empty batch sets no device state and draws nothing.
    if (sprites_.empty()) return;
    switch (sort_) {
    case SpriteSortMode::Texture:
        // Stable sorting keeps the order of submission among sprites with equal keys.
        std::stable_sort(sprites_.begin(), sprites_.end(),
                         [](const Sprite& a, const Sprite& b) { return a.Texture->Id() < b.Texture->Id(); });
        break;
    case SpriteSortMode::BackToFront:
        std::stable_sort(sprites_.begin(), sprites_.end(), [](const Sprite& a, const Sprite& b) { return a.Depth > b.Depth; });
        break;
    case SpriteSortMode::FrontToBack:
        std::stable_sort(sprites_.begin(), sprites_.end(), [](const Sprite& a, const Sprite& b) { return a.Depth < b.Depth; });
        break;
    // Deferred and Immediate keep the order of submission.
    default: break;
    }
    Clavern::Scene::GraphicsDevice& device = *GraphicsDevice();
    // States are set once per flush and apply to every run below.
    device.BlendState = blend_;
    device.SamplerStates[0] = sampler_;
    device.DepthStencilState = depth_;
    device.RasterizerState = rasterizer_;
    std::size_t first = 0;
    // Only neighbouring sprites are merged: textures A A B A give the runs (0,2), (2,1) and (3,1).
    while (first < sprites_.size()) {
        std::size_t count = 1;
        // Runs are also cut at MaxSpritesPerDraw, so long runs of one texture still fit in 16-bit
        // indices.
        while (first + count < sprites_.size() && count < MaxSpritesPerDraw &&
               sprites_[first + count].Texture == sprites_[first].Texture)
            ++count;
        DrawRun(first, count);
        first += count;
    }
    sprites_.clear();
}

void SpriteBatch::DrawRun(std::size_t first, std::size_t count) {
    Clavern::Scene::GraphicsDevice& device = *GraphicsDevice();
    // clear keeps the vectors' capacity, so later runs do not reallocate.
    vertices_.clear();
    indices_.clear();
    for (std::size_t i = 0; i < count; ++i) {
        const Sprite& s = sprites_[first + i];
        // Sprite i of the run starts at vertex 4i; at most 2047 × 4 = 8188, which fits in uint16.
        const auto base = std::uint16_t(vertices_.size());
        vertices_.insert(vertices_.end(), std::begin(s.Corners), std::end(s.Corners));
        // Clockwise on the screen: top-left, top-right, bottom-left; then
        // top-right, bottom-right, bottom-left.
        for (std::uint16_t k : {0, 1, 2, 1, 3, 2}) indices_.push_back(std::uint16_t(base + k));
    }
    // Every sprite in the run shares this texture.
    const Texture2D& texture = *sprites_[first].Texture;
    const Viewport& vp = device.Viewport();
    const Matrix projection =
        transform_ * Matrix::CreateOrthographicOffCenter(0, float(vp.Width), float(vp.Height), 0, 0, 1);
    auto draw = [&] {
        device.DrawUserIndexedPrimitives<VertexPositionColorTexture>(
            PrimitiveType::TriangleList, vertices_, 0, int(vertices_.size()), indices_, 0, int(count * 2));
    };
    if (effect_) {
        // Each pass is applied and then draws the same vertices; the states set in Flush stay
        // unless a pass changes them.
        for (EffectPass& pass : effect_->CurrentTechnique()->Passes) {
            pass.Apply();
            draw();
        }
        return;
    }
    ShaderParameters p;
    p.Kind = ShaderKind::Sprite;
    p.Projection = projection;
    p.VertexColorEnabled = true;
    p.TextureEnabled = true;
    p.Texture = texture.Id();
    p.TextureBottomUp = texture.IsBottomUp();
    // Always means the alpha test rejects no pixel.
    p.AlphaFunction = CompareFunction::Always;
    device.SetShader(p);
    draw();
}

} // namespace Clavern::Scene
