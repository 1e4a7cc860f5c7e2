/*
 * Declares the value types passed to the graphics device: enums for primitives, buffers,
 * comparisons, blending, culling and filtering; the blend, depth-stencil, rasterizer and sampler
 * state structs, each with member-wise equality and named presets; clear flags; and the vertex
 * layouts. Each vertex struct has a static accessor returning a VertexDeclaration with the element
 * offsets and the stride. The static_asserts fix the struct sizes, which code that copies vertices
 * as raw bytes at a stride depends on.
 */
#pragma once
// Value types of the graphics device: primitive kinds, the predefined
// pipeline states and the vertex formats with their declarations.
//
// Winding: front faces run clockwise as seen on the screen (y up); the
// default rasterizer state culls counter-clockwise triangles.

#include "framework/math/Color.h"
#include "framework/math/Vector2.h"
#include "framework/math/Vector3.h"

#include <cstdint>
#include <vector>

namespace Clavern::Scene {

enum class PrimitiveType { TriangleList, TriangleStrip, LineList, LineStrip };
enum class BufferUsage { None, WriteOnly };
enum class SetDataOptions { None, Discard, NoOverwrite };
// Sixteen bits is the only index size; the recording backend and the sprite batch both treat
// indices as std::uint16_t.
enum class IndexElementSize { SixteenBits };

// Vertices needed for a number of primitives of a kind.
int VertexCountOf(PrimitiveType type, int primitiveCount);

// Compare functions; the numbers are part of the interface (alpha test).
enum class CompareFunction : int {
    // The sprite batch sets Always as its alpha function, so no pixel is rejected by the alpha
    // test.
    Always = 0, Never = 1, Less = 2, LessEqual = 3, Equal = 4, GreaterEqual = 5, Greater = 6, NotEqual = 7
};

enum class Blend { Zero, One, SourceColor, InverseSourceColor, SourceAlpha, InverseSourceAlpha, DestinationAlpha,
                   InverseDestinationAlpha, DestinationColor, InverseDestinationColor };
enum class BlendFunction { Add, Subtract, ReverseSubtract, Min, Max };

// With One, Zero and Add the result equals the source colour, so the defaults replace whatever is
// already in the target.
struct BlendState {
    Blend ColorSourceBlend = Blend::One, ColorDestinationBlend = Blend::Zero;
    Blend AlphaSourceBlend = Blend::One, AlphaDestinationBlend = Blend::Zero;
    BlendFunction ColorBlendFunction = BlendFunction::Add, AlphaBlendFunction = BlendFunction::Add;
    // The defaulted comparison checks all six blend fields, so two states are equal only when
    // every factor and function matches.
    bool operator==(const BlendState&) const = default;

    static const BlendState Opaque;
    // Premultiplied alpha: One, InverseSourceAlpha.
    static const BlendState AlphaBlend;
    static const BlendState Additive;
    static const BlendState NonPremultiplied;
};

// By default the depth test and depth writes are on, and a fragment passes when its depth is less
// than or equal to the stored depth.
struct DepthStencilState {
    bool DepthBufferEnable = true;
    bool DepthBufferWriteEnable = true;
    CompareFunction DepthBufferFunction = CompareFunction::LessEqual;
    bool operator==(const DepthStencilState&) const = default;

    static const DepthStencilState None;
    static const DepthStencilState Default;
    static const DepthStencilState DepthRead;
};

enum class CullMode { None, CullClockwiseFace, CullCounterClockwiseFace };
enum class FillMode { Solid, WireFrame };

struct RasterizerState {
    // Culling counter-clockwise faces by default keeps clockwise triangles, which is the order the
    // sprite batch emits its quads in.
    Clavern::Scene::CullMode CullMode = Clavern::Scene::CullMode::CullCounterClockwiseFace;
    Clavern::Scene::FillMode FillMode = Clavern::Scene::FillMode::Solid;
    bool ScissorTestEnable = false;
    bool operator==(const RasterizerState&) const = default;

    static const RasterizerState CullNone;
    static const RasterizerState CullClockwise;
    static const RasterizerState CullCounterClockwise;
};

enum class TextureFilter { Linear, Point };
enum class TextureAddressMode { Wrap, Clamp, Mirror };

struct SamplerState {
    TextureFilter Filter = TextureFilter::Linear;
    TextureAddressMode AddressU = TextureAddressMode::Wrap, AddressV = TextureAddressMode::Wrap;
    bool operator==(const SamplerState&) const = default;

    static const SamplerState LinearWrap;
    static const SamplerState LinearClamp;
    static const SamplerState PointWrap;
    static const SamplerState PointClamp;
};

// Each option is its own bit (1, 2, 4), and All is their union, 7.
enum class ClearOptions : int { Target = 1, DepthBuffer = 2, Stencil = 4, All = 7 };
// Combining flags can produce values that have no enumerator, e.g. Target | DepthBuffer is 3; a
// fixed underlying int allows that.
inline ClearOptions operator|(ClearOptions a, ClearOptions b) { return ClearOptions(int(a) | int(b)); }
// True when any bit is shared: HasFlag(All, Stencil) is 7 & 4, so true, and HasFlag(Target, All)
// is also true because bit 1 overlaps.
inline bool HasFlag(ClearOptions set, ClearOptions flag) { return (int(set) & int(flag)) != 0; }

enum class SurfaceFormat { Color };
enum class DepthFormat { None, Depth16, Depth24, Depth24Stencil8 };

// ---- Vertex formats ----

enum class VertexElementFormat { Single, Vector2, Vector3, Vector4, Color };
enum class VertexElementUsage { Position, Normal, Color, TextureCoordinate };

struct VertexElement {
    int Offset = 0;
    VertexElementFormat Format = VertexElementFormat::Vector3;
    VertexElementUsage Usage = VertexElementUsage::Position;
    int UsageIndex = 0;
    bool operator==(const VertexElement&) const = default;
};

// Layout of one vertex; shared, immutable instances per vertex type.
class VertexDeclaration {
public:
    // The element list is taken by value and moved in, so the declaration owns its own copy.
    VertexDeclaration(int stride, std::vector<VertexElement> elements)
        : stride_(stride), elements_(std::move(elements)) {}
    int VertexStride() const { return stride_; }
    const std::vector<VertexElement>& GetVertexElements() const { return elements_; }

private:
    int stride_;
    std::vector<VertexElement> elements_;
};

struct VertexPosition {
    Vector3 Position;
    static const VertexDeclaration& GetVertexDeclaration();
};

struct VertexPositionColor {
    Vector3 Position;
    Clavern::Scene::Color Color;
    static const VertexDeclaration& GetVertexDeclaration();
};

struct VertexPositionTexture {
    Vector3 Position;
    Vector2 TextureCoordinate;
    static const VertexDeclaration& GetVertexDeclaration();
};

struct VertexPositionNormalTexture {
    Vector3 Position;
    Vector3 Normal;
    Vector2 TextureCoordinate;
    static const VertexDeclaration& GetVertexDeclaration();
};

struct VertexPositionColorTexture {
    Vector3 Position;
    Clavern::Scene::Color Color;
    Vector2 TextureCoordinate;
    static const VertexDeclaration& GetVertexDeclaration();
};

// Sizes in bytes: 12 is three floats and 16 adds a 4-byte Color; 20 adds two floats for the
// texture coordinate, 32 is 12 + 12 + 8, and 24 is 12 + 4 + 8. Any padding or a change in Color's
// size fails the build here.
static_assert(sizeof(VertexPosition) == 12);
static_assert(sizeof(VertexPositionColor) == 16);
static_assert(sizeof(VertexPositionTexture) == 20);
static_assert(sizeof(VertexPositionNormalTexture) == 32);
static_assert(sizeof(VertexPositionColorTexture) == 24);

} // namespace Clavern::Scene
