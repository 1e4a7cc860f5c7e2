/*
 * Builds and queries bitmap fonts. FromFile loads a font with QRawFont, lays glyph cells out in
 * rows of a 512-pixel atlas, paints each glyph in white with QPainter, and uploads the atlas as a
 * texture. For each glyph the map records its cell, the offset from the pen to that cell, and its
 * advance. GlyphFor and MeasureString read the map and fall back to the default character; text is
 * decoded from UTF-8 through QString.
 */
#include "framework/graphics/SpriteFont.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QRawFont>
#include <QGlyphRun>

#include <cmath>
#include <stdexcept>

namespace Clavern::Scene {

std::u32string DecodeUtf8(std::string_view text) {
    const QString s = QString::fromUtf8(text.data(), qsizetype(text.size()));
    std::u32string out;
    for (char32_t c : s.toUcs4()) out.push_back(c);
    return out;
}

SpriteFont::SpriteFont(std::shared_ptr<Texture2D> texture, std::map<char32_t, Glyph> glyphs, float lineSpacing,
                       char32_t defaultCharacter)
    : LineSpacing(lineSpacing), DefaultCharacter(defaultCharacter), texture_(std::move(texture)),
      glyphs_(std::move(glyphs)) {}

const SpriteFont::Glyph* SpriteFont::GlyphFor(char32_t c) const {
    auto it = glyphs_.find(c);
    // A missing character falls back to the default character's glyph.
    if (it == glyphs_.end()) it = glyphs_.find(DefaultCharacter);
    return it == glyphs_.end() ? nullptr : &it->second;
}

Vector2 SpriteFont::MeasureString(std::string_view text) const {
    float width = 0, line = 0;
    // Empty text has zero lines and height 0; "a" has one line and "a\n" has two.
    int lines = text.empty() ? 0 : 1;
    for (char32_t c : DecodeUtf8(text)) {
        if (c == U'\r') continue;
        if (c == U'\n') {
            width = std::max(width, line);
            line = 0;
            ++lines;
            continue;
        }
        // Spacing is added after every glyph, including the last: advances 5 and 6 with spacing 1
        // give 13.
        if (const Glyph* g = GlyphFor(c)) line += g->Advance + Spacing;
    }
    return {std::max(width, line), lines * LineSpacing};
}

std::shared_ptr<SpriteFont> SpriteFont::FromFile(GraphicsDevice& device, const QString& fontFile, int pixelSize) {
    if (!QFile::exists(fontFile)) throw std::runtime_error("font file not found: " + fontFile.toStdString());
    QRawFont raw(fontFile, pixelSize);
    if (!raw.isValid()) throw std::runtime_error("font file cannot be read: " + fontFile.toStdString());

    std::u32string characters;
    // Code points 32 to 126, the 95 printable ASCII characters.
    for (char32_t c = 32; c < 127; ++c) characters.push_back(c);
    characters += U"°µ×·…–—€";

    const float ascent = float(raw.ascent()), descent = float(raw.descent());
    // Two extra pixels leave a one-pixel margin above and below, since glyphs are painted one
    // pixel down from the cell top.
    const int cellHeight = int(std::ceil(ascent + descent)) + 2;
    const int atlasWidth = 512;
    struct Placed {
        char32_t Char;
        quint32 Index;
        QRectF Bounds;
        float Advance;
        QRect Cell;
    };
    std::vector<Placed> placed;
    int x = 0, y = 0;
    for (char32_t c : characters) {
        const QList<quint32> indexes = raw.glyphIndexesForString(QString::fromUcs4(&c, 1));
        // Glyph index 0 is the font's missing-glyph entry.
        if (indexes.isEmpty() || indexes[0] == 0) continue; // not in the font
        const quint32 index = indexes[0];
        const QList<QPointF> advances = raw.advancesForGlyphIndexes(indexes);
        const QRectF bounds = raw.boundingRect(index);
        // A negative left bearing widens the cell to the left; a positive one is not cut off.
        const float left = float(std::min(0.0, bounds.left()));
        // The cell spans from that left edge to the larger of advance and right edge, plus 2
        // pixels of margin. Advance 7.3, right 7.0 and left 0 give ceil(7.3) + 2 = 10.
        const int width = int(std::ceil(std::max<double>(advances[0].x(), bounds.right()) - left)) + 2;
        // A cell that would pass the right edge starts a new row.
        if (x + width > atlasWidth) {
            x = 0;
            y += cellHeight;
        }
        placed.push_back({c, index, bounds, float(advances[0].x()), QRect(x, y, width, cellHeight)});
        x += width;
    }
    // The height is the next power of two at or above the last row's bottom: y 40 with cells 20
    // high needs 60, which gives 64.
    int atlasHeight = 1;
    while (atlasHeight < y + cellHeight) atlasHeight *= 2;

    QImage atlas(atlasWidth, atlasHeight, QImage::Format_ARGB32_Premultiplied);
    atlas.fill(Qt::transparent);
    std::map<char32_t, Glyph> glyphs;
    {
        // The painter is scoped so painting has ended before the atlas is uploaded below.
        QPainter painter(&atlas);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        painter.setPen(Qt::white);
        for (const Placed& p : placed) {
            const float left = float(std::min(0.0, p.Bounds.left()));
            QGlyphRun run;
            run.setRawFont(raw);
            run.setGlyphIndexes({p.Index});
            run.setPositions({QPointF(0, 0)});
            // The baseline sits one pixel plus the ascent below the cell top, and the x shift by
            // -left makes room for a negative bearing.
            painter.drawGlyphRun(QPointF(p.Cell.x() + 1 - left, p.Cell.y() + 1 + ascent), run);
            // The offset (left - 1, -1) puts the cell's corner so that the painted glyph origin
            // lands on the pen.
            glyphs[p.Char] = Glyph{Rectangle(p.Cell.x(), p.Cell.y(), p.Cell.width(), p.Cell.height()),
                                   Vector2(left - 1, -1), p.Advance};
        }
    }
    auto texture = Texture2D::FromImage(device, atlas);
    const float lineSpacing = std::ceil(ascent + descent + float(raw.leading()));
    // '?' becomes the default character; if the font lacks it, GlyphFor returns nullptr for other
    // missing characters.
    return std::make_shared<SpriteFont>(texture, std::move(glyphs), lineSpacing, U'?');
}

} // namespace Clavern::Scene
