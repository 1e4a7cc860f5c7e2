#pragma once
// Where the falling-notes view draws its keyboard and its bars, as plain
// functions over the surface size and the song position, so that the drawing
// is checked without a display. Lengths are surface pixels, single precision.

#include "models/NoteEvent.h"

#include <QColor>

#include <array>
#include <optional>
#include <vector>

namespace Clavern::Controls {

struct RectF {
    float X = 0, Y = 0, Width = 0, Height = 0;
    float Right() const { return X + Width; }
    float Bottom() const { return Y + Height; }
    friend bool operator==(const RectF&, const RectF&) = default;
};

namespace FallingNotes {

inline constexpr float FullKeyboardWidth = 2024.0f;
inline constexpr int WhiteKeyCount = 52;
inline constexpr int KeyCount = 88;
inline constexpr double LookAheadMs = 5000.0;
// Bars move 120 pixels per second of song time.
inline constexpr float PixelsPerMs = 0.12f;
inline constexpr float KeyCornerRadius = 5.0f;
inline constexpr float BarCornerRadius = 8.0f;
inline constexpr float WhiteKeyOutlineWidth = 2.0f;

inline const QColor BackgroundColor{34, 34, 34};
inline const QColor WhiteKeyColor{255, 255, 255};
inline const QColor OutlineColor{128, 128, 128};
inline const QColor BlackKeyColor{10, 10, 10};
inline const QColor LaneColor{128, 128, 128, 25};
inline const QColor PlayedNoteColor{0, 122, 255};
inline const QColor DefaultBarColor{255, 165, 0};

// The keyboard along the bottom edge of a surface of this size.
struct KeyboardLayout {
    float Left = 0;      // left edge of the first white key
    float Width = 0;     // the whole keyboard
    float WhiteWidth = 0, WhiteHeight = 0;
    float BlackWidth = 0, BlackHeight = 0;
    float KeyTop = 0;    // the key line: top edge of every key
    std::array<RectF, KeyCount> Keys{};  // by key index, 0 = A0
};

// The keyboard is 2024 pixels wide, centred, on a surface at least that wide;
// on a narrower surface it takes the surface's width so that all 88 keys show.
float KeyboardWidth(float surfaceWidth);
KeyboardLayout LayoutKeyboard(float surfaceWidth, float surfaceHeight);

// True while any part of the note's bar is on its way or still sounding:
// from 5000 ms before its start until its end, both ends included.
bool IsVisible(const NoteEvent& note, double nowMs);

// The bar of a note at song position nowMs: its lower edge reaches the key
// line when the note starts, its upper edge when the note ends. Empty for a
// note outside the 88 keys.
std::optional<RectF> BarRect(const KeyboardLayout& layout, const NoteEvent& note, double nowMs);

// Group 1 (notes the player plays) in blue, others in orange; bars over black
// keys are a fifth darker.
QColor BarColor(const NoteEvent& note);

} // namespace FallingNotes
} // namespace Clavern::Controls
