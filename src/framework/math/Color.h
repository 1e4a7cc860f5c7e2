/*
 * An RGBA colour of four bytes, built from ints, floats, vectors or a packed 32-bit value, with
 * blending, scaling, hashing and named constants. Every construction path ends in the int
 * constructor or in clamping, so components always stay 0..255.
 */
#pragma once
// 8-bit RGBA colour. PackedValue holds R in the lowest byte, then G, B, A.
// Float constructors take 0..1, clamp, and round to the nearest byte.

#include "framework/math/Vector3.h"
#include "framework/math/Vector4.h"

#include <cstdint>

namespace Clavern::Scene {

struct Color {
    std::uint8_t R = 0, G = 0, B = 0, A = 0;

    constexpr Color() = default;
    // Out-of-range ints clamp rather than wrap: 300 becomes 255 and -4 becomes 0.
    constexpr Color(int r, int g, int b, int a = 255) : R(ClampByte(r)), G(ClampByte(g)), B(ClampByte(b)), A(ClampByte(a)) {}
    static Color FromFloats(float r, float g, float b, float a = 1.0f) {
        return {FloatToByte(r), FloatToByte(g), FloatToByte(b), FloatToByte(a)};
    }
    static Color FromVector(const Vector3& v) { return FromFloats(v.X, v.Y, v.Z); }
    static Color FromVector(const Vector4& v) { return FromFloats(v.X, v.Y, v.Z, v.W); }
    // Inverse of PackedValue: byte 0 becomes R and byte 3 becomes A.
    static constexpr Color FromPacked(std::uint32_t packed) {
        return Color(int(packed & 0xff), int((packed >> 8) & 0xff), int((packed >> 16) & 0xff), int(packed >> 24));
    }
    // Colour with premultiplied alpha from straight components.
    static Color FromNonPremultiplied(int r, int g, int b, int a) { return {r * a / 255, g * a / 255, b * a / 255, a}; }

    // Example: Red() packs to 0xFF0000FF, with A in the top byte and R in the bottom byte.
    constexpr std::uint32_t PackedValue() const {
        return std::uint32_t(R) | (std::uint32_t(G) << 8) | (std::uint32_t(B) << 16) | (std::uint32_t(A) << 24);
    }
    Vector3 ToVector3() const { return {R / 255.0f, G / 255.0f, B / 255.0f}; }
    Vector4 ToVector4() const { return {R / 255.0f, G / 255.0f, B / 255.0f, A / 255.0f}; }

    static Color Lerp(const Color& a, const Color& b, float amount) {
        // The amount is clamped to 0..1 and each channel rounds to the nearest integer. Example: R
        // going from 0 to 255 at 0.5 gives 127.5, which rounds to 128.
        auto l = [amount](int x, int y) { return int(std::lround(x + (y - x) * MathHelper::Clamp(amount, 0, 1))); };
        return {l(a.R, b.R), l(a.G, b.G), l(a.B, b.B), l(a.A, b.A)};
    }
    // Every component scaled (fading a premultiplied colour).
    Color operator*(float s) const {
        // Alpha scales together with the colour channels. Results above 255 or below 0 are clamped
        // by the constructor.
        auto m = [s](int x) { return int(std::lround(x * s)); };
        return {m(R), m(G), m(B), m(A)};
    }
    constexpr bool operator==(const Color&) const = default;
    // Equal colours have equal packed values, so they hash alike.
    std::size_t GetHashCode() const { return std::hash<std::uint32_t>{}(PackedValue()); }

    static constexpr Color Transparent() { return {0, 0, 0, 0}; }
    static constexpr Color White() { return {255, 255, 255}; }
    static constexpr Color Black() { return {0, 0, 0}; }
    static constexpr Color Red() { return {255, 0, 0}; }
    static constexpr Color Green() { return {0, 128, 0}; }
    static constexpr Color Lime() { return {0, 255, 0}; }
    static constexpr Color Blue() { return {0, 0, 255}; }
    static constexpr Color Yellow() { return {255, 255, 0}; }
    static constexpr Color Cyan() { return {0, 255, 255}; }
    static constexpr Color Magenta() { return {255, 0, 255}; }
    static constexpr Color Orange() { return {255, 165, 0}; }
    static constexpr Color Gray() { return {128, 128, 128}; }
    static constexpr Color DarkGray() { return {169, 169, 169}; }
    static constexpr Color LightGray() { return {211, 211, 211}; }
    static constexpr Color CornflowerBlue() { return {100, 149, 237}; }

private:
    static constexpr std::uint8_t ClampByte(int v) { return std::uint8_t(v < 0 ? 0 : (v > 255 ? 255 : v)); }
    // Example: 0.5 gives 127.5, which rounds to 128; 1.2 clamps to 1 and gives 255.
    static int FloatToByte(float f) { return int(std::lround(MathHelper::Clamp(f, 0.0f, 1.0f) * 255.0f)); }
};

} // namespace Clavern::Scene
