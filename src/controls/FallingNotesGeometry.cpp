/*
 * Stateless layout arithmetic for the falling-notes view. It computes the key rectangles from the
 * surface size, the time window in which a note is drawn, each bar's rectangle and its colour.
 */
#include "controls/FallingNotesGeometry.h"

#include "utilities/MathHelpers.h"

#include <algorithm>

namespace Clavern::Controls::FallingNotes {

// Clamped to 0..2024: a 1000-pixel surface gives 1000, a 3000-pixel one gives 2024, and a negative
// width gives 0.
float KeyboardWidth(float surfaceWidth) { return std::max(0.0f, std::min(FullKeyboardWidth, surfaceWidth)); }

KeyboardLayout LayoutKeyboard(float surfaceWidth, float surfaceHeight) {
    KeyboardLayout k;
    k.Width = KeyboardWidth(surfaceWidth);
    // On a 3000-pixel surface Left = 1500 - 1012 = 488, and each white key is then 2024 / 52,
    // about 38.9 pixels wide.
    k.Left = surfaceWidth / 2.0f - k.Width / 2.0f;
    k.WhiteWidth = k.Width / float(WhiteKeyCount);
    k.WhiteHeight = 0.18f * surfaceHeight;
    k.BlackWidth = 0.6f * k.WhiteWidth;
    k.BlackHeight = 0.6f * k.WhiteHeight;
    k.KeyTop = surfaceHeight - k.WhiteHeight;
    // white counts the white keys placed so far. A black key therefore sits at the right edge of
    // the last white key, shifted left by half its own width.
    int white = 0;
    for (int key = 0; key < KeyCount; ++key) {
        if (MathHelpers::IsBlackKey(key)) {
            // Centred on the boundary between the white keys to either side.
            k.Keys[key] = {k.Left + float(white) * k.WhiteWidth - k.BlackWidth / 2.0f, k.KeyTop, k.BlackWidth,
                           k.BlackHeight};
        } else {
            k.Keys[key] = {k.Left + float(white) * k.WhiteWidth, k.KeyTop, k.WhiteWidth, k.WhiteHeight};
            ++white;
        }
    }
    return k;
}

bool IsVisible(const NoteEvent& note, double nowMs) {
    const double start = double(note.StartMs);
    const double end = start + double(std::max<std::int16_t>(note.DurationMs, 0));
    return start <= nowMs + LookAheadMs && end >= nowMs;
}

std::optional<RectF> BarRect(const KeyboardLayout& layout, const NoteEvent& note, double nowMs) {
    const int key = note.KeyIndex();
    if (key < 0 || key >= KeyCount) return std::nullopt;
    const RectF& rect = layout.Keys[key];
    const float keyWidth = rect.Width;
    // Bars move 120 pixels per second: a 500 ms note is 60 pixels tall, and a note starting 1000
    // ms from now has its lower edge 120 pixels above the key line.
    const float height = float(std::max<std::int16_t>(note.DurationMs, 0)) / 1000.0f * 120.0f;
    const float lowerEdge = layout.KeyTop - (float(note.StartMs) - float(nowMs)) / 1000.0f * 120.0f;
    return RectF{rect.X + 0.2f * keyWidth, lowerEdge - height, 0.6f * keyWidth, height};
}

QColor BarColor(const NoteEvent& note) {
    QColor c = note.Group == 1 ? PlayedNoteColor : DefaultBarColor;
    const int key = note.KeyIndex();
    if (key >= 0 && key < KeyCount && MathHelpers::IsBlackKey(key))
        c = QColor(int(float(c.red()) * 0.8f), int(float(c.green()) * 0.8f), int(float(c.blue()) * 0.8f), 255);
    return c;
}

} // namespace Clavern::Controls::FallingNotes
