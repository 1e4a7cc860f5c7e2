#pragma once
// The rectangle of the render target that the clip volume maps onto, in
// pixels with y down, and its depth range.

#include "framework/math/Matrix.h"
#include "framework/math/Rectangle.h"

namespace Clavern::Scene {

struct Viewport {
    int X = 0, Y = 0, Width = 0, Height = 0;
    float MinDepth = 0, MaxDepth = 1;

    constexpr Viewport() = default;
    constexpr Viewport(int x, int y, int width, int height) : X(x), Y(y), Width(width), Height(height) {}
    constexpr explicit Viewport(const Rectangle& r) : X(r.X), Y(r.Y), Width(r.Width), Height(r.Height) {}

    float AspectRatio() const { return Height == 0 ? 0.0f : float(Width) / float(Height); }
    constexpr Rectangle Bounds() const { return {X, Y, Width, Height}; }

    // World point to screen (x, y in pixels, z the depth in MinDepth..MaxDepth).
    Vector3 Project(const Vector3& source, const Matrix& projection, const Matrix& view, const Matrix& world) const;
    // Screen point (pixels, depth 0 = near plane, 1 = far plane) back to world.
    Vector3 Unproject(const Vector3& source, const Matrix& projection, const Matrix& view, const Matrix& world) const;

    constexpr bool operator==(const Viewport&) const = default;
};

} // namespace Clavern::Scene
