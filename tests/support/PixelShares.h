#pragma once
// Coarse looks at a grabbed frame, for tests that check what the user sees.

#include <QImage>

namespace Clavern::Testing {

// Share of sampled pixels (every second one) in rows [top, bottom) that are
// bright and not coloured: white keys, white text.
inline double WhiteShare(const QImage& image, int top, int bottom) {
    int white = 0, all = 0;
    for (int y = top; y < bottom; y += 2)
        for (int x = 0; x < image.width(); x += 2) {
            const QRgb p = image.pixel(x, y);
            ++all;
            if (qRed(p) > 170 && qGreen(p) > 170 && qBlue(p) > 170) ++white;
        }
    return all ? double(white) / all : 0;
}

} // namespace Clavern::Testing
