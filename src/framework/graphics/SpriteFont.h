#pragma once
// A bitmap font: glyphs of a TrueType font rendered once with QPainter into
// an atlas texture, with their advances, for the sprite batch.

#include "framework/graphics/GraphicsDevice.h"

#include <QString>

#include <map>
#include <memory>
#include <string_view>

namespace Clavern::Scene {

class SpriteFont {
public:
    struct Glyph {
        Rectangle Source;   // cell in the atlas
        Vector2 Offset;     // cell's top-left relative to the pen at the top of the line
        float Advance = 0;  // pen movement after the glyph
    };

    SpriteFont(std::shared_ptr<Texture2D> texture, std::map<char32_t, Glyph> glyphs, float lineSpacing,
               char32_t defaultCharacter);

    // Renders the printable ASCII range and a few symbols from the font file
    // at the pixel size. Throws std::runtime_error when the file cannot be
    // used.
    static std::shared_ptr<SpriteFont> FromFile(GraphicsDevice& device, const QString& fontFile, int pixelSize);

    const Texture2D& Texture() const { return *texture_; }
    std::shared_ptr<Texture2D> TexturePtr() const { return texture_; }
    float LineSpacing = 0;
    float Spacing = 0;
    char32_t DefaultCharacter;

    // The glyph drawn for a character (the default character's when the font
    // lacks it; nullptr when it lacks both).
    const Glyph* GlyphFor(char32_t c) const;
    bool HasCharacter(char32_t c) const { return glyphs_.count(c) != 0; }
    // Width of the widest line and height of all lines, in pixels. Text is UTF-8.
    Vector2 MeasureString(std::string_view text) const;

private:
    std::shared_ptr<Texture2D> texture_;
    std::map<char32_t, Glyph> glyphs_;
};

// The code points of a UTF-8 string (invalid bytes become U+FFFD).
std::u32string DecodeUtf8(std::string_view text);

} // namespace Clavern::Scene
