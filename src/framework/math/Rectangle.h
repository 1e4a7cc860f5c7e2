/*
 * Integer screen rectangles and points with half-open edges: Contains and Intersects treat Right
 * and Bottom as outside, and Intersect and Union build new rectangles from the edge accessors.
 */
#pragma once
// Integer rectangle: X, Y of the top-left corner, Width, Height; y grows
// downwards as on the screen. Right and Bottom are exclusive.

#include "framework/math/Vector2.h"

#include <algorithm>

namespace Clavern::Scene {

struct Point {
    int X = 0, Y = 0;
    constexpr bool operator==(const Point&) const = default;
};

struct Rectangle {
    int X = 0, Y = 0, Width = 0, Height = 0;

    constexpr Rectangle() = default;
    constexpr Rectangle(int x, int y, int width, int height) : X(x), Y(y), Width(width), Height(height) {}
    static constexpr Rectangle Empty() { return {}; }

    constexpr int Left() const { return X; }
    constexpr int Right() const { return X + Width; }
    constexpr int Top() const { return Y; }
    constexpr int Bottom() const { return Y + Height; }
    constexpr Point Location() const { return {X, Y}; }
    // Integer division truncates, so (0, 0, 5, 5) gives (2, 2).
    constexpr Point Center() const { return {X + Width / 2, Y + Height / 2}; }
    // Only the all-zero rectangle counts; (5, 5, 0, 0) contains no point yet is not empty.
    constexpr bool IsEmpty() const { return Width == 0 && Height == 0 && X == 0 && Y == 0; }

    constexpr bool Contains(int x, int y) const { return x >= X && x < Right() && y >= Y && y < Bottom(); }
    constexpr bool Contains(Point p) const { return Contains(p.X, p.Y); }
    bool Contains(Vector2 p) const { return p.X >= X && p.X < Right() && p.Y >= Y && p.Y < Bottom(); }
    constexpr bool Contains(const Rectangle& r) const {
        return r.X >= X && r.Right() <= Right() && r.Y >= Y && r.Bottom() <= Bottom();
    }
    // The tests are strict, so (0, 0, 10, 10) and (10, 0, 5, 5), which share only an edge, do not
    // intersect.
    constexpr bool Intersects(const Rectangle& r) const {
        return r.Left() < Right() && Left() < r.Right() && r.Top() < Bottom() && Top() < r.Bottom();
    }
    void Offset(int dx, int dy) { X += dx; Y += dy; }
    // Moves each side out by h and v; negative values shrink the rectangle and are not clamped.
    void Inflate(int h, int v) { X -= h; Y -= v; Width += 2 * h; Height += 2 * v; }

    // Example: (0, 0, 10, 10) and (5, 5, 10, 10) give (5, 5, 5, 5); touching or disjoint
    // rectangles give Empty().
    static Rectangle Intersect(const Rectangle& a, const Rectangle& b) {
        const int l = std::max(a.Left(), b.Left()), t = std::max(a.Top(), b.Top());
        const int r = std::min(a.Right(), b.Right()), bt = std::min(a.Bottom(), b.Bottom());
        if (r <= l || bt <= t) return Empty();
        return {l, t, r - l, bt - t};
    }
    // Returns the bounding rectangle of both, gap included; an Empty() operand is not skipped, so
    // (5, 5, 2, 2) with Empty() gives (0, 0, 7, 7).
    static Rectangle Union(const Rectangle& a, const Rectangle& b) {
        const int l = std::min(a.Left(), b.Left()), t = std::min(a.Top(), b.Top());
        return {l, t, std::max(a.Right(), b.Right()) - l, std::max(a.Bottom(), b.Bottom()) - t};
    }
    constexpr bool operator==(const Rectangle&) const = default;
    std::size_t GetHashCode() const {
        using MathHelper::HashCombine;
        std::hash<int> h;
        return HashCombine(HashCombine(HashCombine(h(X), h(Y)), h(Width)), h(Height));
    }
};

} // namespace Clavern::Scene
