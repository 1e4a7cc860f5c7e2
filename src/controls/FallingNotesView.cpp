/*
 * FallingNotesView is a painted item bound to one SongFileItem. Binding subscribes to the song's
 * changes and, if the song has no notes yet, hands it to the process-wide loader; a Notes change
 * or a new position then schedules a repaint. paint passes the size, the notes and the position to
 * FallingNotesPainter::Draw. Draw either paints everything with QPainter or, for a matching 32-bit
 * image at uniform scale, copies a cached keyboard image row by row and writes each bar's pixels
 * itself with FillBar and per-radius corner masks. visibleNotes_ is scratch space that every frame
 * reuses.
 */
#include "controls/FallingNotesView.h"

#include "utilities/Log.h"
#include "utilities/MathHelpers.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>
#include <mutex>

namespace Clavern::Controls {

namespace {
// The shared loader is read and replaced only under this lock.
std::mutex loaderMutex;
FallingNotesView::NotesLoader& Loader() {
    static FallingNotesView::NotesLoader loader;
    return loader;
}
} // namespace

// Takes effect for the next song bound without notes; songs already bound are not asked again.
void FallingNotesView::SetNotesLoader(NotesLoader loader) {
    std::lock_guard lock(loaderMutex);
    Loader() = std::move(loader);
}

FallingNotesView::FallingNotesView(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setFillColor(FallingNotes::BackgroundColor);
    // Declares every pixel covered: the fill colour and DrawPlain's first fill cover the whole
    // surface.
    setOpaquePainting(true);
}

void FallingNotesView::SetSong(QObject* object) {
    // Anything that is not a SongFileItem gives null, which unbinds the view.
    auto* song = qobject_cast<SongFileItem*>(object);
    if (song == song_) return;
    // A rebound view hears nothing more from the song it showed before.
    songSubscription_.Reset();
    song_ = song;
    if (song) {
        songSubscription_ = song->PropertyChanged.Subscribe([this](const QString& name) {
            // The notes may be set on another thread: repaint on the item's.
            if (name == QLatin1String("Notes")) QMetaObject::invokeMethod(this, [this] { update(); });
        });
        // Asked after subscribing, so notes that arrive at once are seen.
        if (!song->Notes()) {
            // The loader is copied under the lock and called outside it. A slow loader then does
            // not block SetNotesLoader, and a loader that calls SetNotesLoader does not lock the
            // non-recursive mutex twice.
            NotesLoader loader;
            {
                std::lock_guard lock(loaderMutex);
                loader = Loader();
            }
            // A throwing loader is only logged. The song stays bound, and the view shows the
            // keyboard alone until notes arrive and the subscription repaints.
            try {
                if (loader) loader(*song);
            } catch (const std::exception& e) {
                qCWarning(lcUi) << "the song's notes could not be requested:" << e.what();
            }
        }
    }
    emit SongChanged();
    update();
}

void FallingNotesView::SetCurrentTime(double ms) {
    // Only a changed position signals and repaints; the comparison is exact.
    if (ms == currentTimeMs_) return;
    currentTimeMs_ = ms;
    emit CurrentTimeChanged();
    update();
}

void FallingNotesView::paint(QPainter* painter) {
    // Without a song, nothing is drawn over the fill colour.
    if (!song_) return;
    const NoteList notes = song_->Notes();
    painter_.Draw(*painter, float(width()), float(height()), notes.get(), currentTimeMs_, visibleNotes_);
}

// Each edge is rounded on its own rather than the width. X 10.4 with width 10.4 gives left 10 and
// right lround(20.8) = 21, so width 11, and bars that touch share an edge.
QRect FallingNotesPainter::PixelRect(const RectF& bar) {
    const int left = int(std::lround(bar.X)), top = int(std::lround(bar.Y));
    return QRect(left, top, int(std::lround(bar.Right())) - left, int(std::lround(bar.Bottom())) - top);
}

// Draws the whole frame with the painter: the background, the white keys, the black keys over them
// with a translucent lane rising from each, then the bars of the visible notes. It serves every
// target Draw cannot write directly and also builds the cached keyboard image.
void FallingNotesPainter::DrawPlain(QPainter& painter, float width, float height,
                                    const std::vector<NoteEvent>* notes, double nowMs,
                                    std::vector<NoteEvent>& visible) {
    using namespace FallingNotes;
    const KeyboardLayout k = LayoutKeyboard(width, height);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.fillRect(QRectF(0, 0, width, height), BackgroundColor);

    QPen outline(OutlineColor, WhiteKeyOutlineWidth);
    for (int key = 0; key < KeyCount; ++key) {
        if (MathHelpers::IsBlackKey(key)) continue;
        const RectF& r = k.Keys[key];
        const QRectF rect(r.X, r.Y, r.Width, r.Height);
        // Each white key is filled and then outlined as a second rounded rectangle, so the outline
        // lies over the key's own edge.
        painter.setPen(Qt::NoPen);
        painter.setBrush(WhiteKeyColor);
        painter.drawRoundedRect(rect, KeyCornerRadius, KeyCornerRadius);
        painter.setPen(outline);
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(rect, KeyCornerRadius, KeyCornerRadius);
    }
    painter.setPen(Qt::NoPen);
    for (int key = 0; key < KeyCount; ++key) {
        if (!MathHelpers::IsBlackKey(key)) continue;
        const RectF& r = k.Keys[key];
        painter.setBrush(BlackKeyColor);
        painter.drawRoundedRect(QRectF(r.X, r.Y, r.Width, r.Height), KeyCornerRadius, KeyCornerRadius);
        painter.fillRect(QRectF(r.X, 0, r.Width, k.KeyTop), LaneColor);
    }

    if (!notes || notes->empty()) return;
    visible.clear();
    for (const NoteEvent& n : *notes)
        if (IsVisible(n, nowMs)) visible.push_back(n);
    for (const NoteEvent& n : visible) {
        const auto bar = BarRect(k, n, nowMs);
        if (!bar) continue;
        painter.setBrush(BarColor(n));
        // A bar shorter or narrower than its corners gets round ends.
        const QRect rect = PixelRect(*bar);
        // A 20 by 6 bar gets radius 3; a 40 by 100 bar gets the full 8.
        const qreal radius = std::min({qreal(BarCornerRadius), rect.width() / 2.0, rect.height() / 2.0});
        painter.drawRoundedRect(rect, radius, radius);
    }
}

void FallingNotesPainter::Draw(QPainter& painter, float width, float height, const std::vector<NoteEvent>* notes,
                               double nowMs, std::vector<NoteEvent>& visible) {
    // Null unless the painter's device is a QImage; any other device takes the plain path.
    auto* image = dynamic_cast<QImage*>(painter.device());
    // The image of the item, at its device pixel ratio: lengths are then
    // counted in the image's own pixels.
    const QTransform t = painter.transform();
    const bool uniformScale =
        t.type() <= QTransform::TxScale && t.m11() == t.m22() && t.dx() == 0 && t.dy() == 0 && t.m11() > 0;
    const bool rgba = image && image->format() == QImage::Format_RGBA8888_Premultiplied;
    // Writing pixels directly must match what the painter would draw. That needs a 32-bit
    // premultiplied image, no rotation, shear or offset, no clip smaller than the item, normal
    // blending, and an image exactly the item's size times the scale. For example, an 800 by 600
    // item at scale 2 needs a 1600 by 1200 image.
    const bool direct = image && (image->format() == QImage::Format_ARGB32_Premultiplied || rgba) && uniformScale &&
                        (!painter.hasClipping() ||
                         painter.clipBoundingRect().contains(QRectF(0, 0, qreal(width), qreal(height)))) &&
                        painter.compositionMode() == QPainter::CompositionMode_SourceOver &&
                        image->width() == qRound(width * t.m11()) && image->height() == qRound(height * t.m11());
    if (!direct) {
        DrawPlain(painter, width, height, notes, nowMs, visible);
        return;
    }
    width = float(image->width());
    height = float(image->height());
    using namespace FallingNotes;
    // The keyboard depends only on size and format, so it is drawn once into keyboard_ and reused.
    // The inner painter p ends its painting when it goes out of scope, before the rows are copied
    // below.
    if (keyboard_.size() != image->size() || keyboard_.format() != image->format()) {
        keyboard_ = QImage(image->size(), image->format());
        keyboard_.fill(BackgroundColor);
        QPainter p(&keyboard_);
        std::vector<NoteEvent> none;
        DrawPlain(p, width, height, nullptr, nowMs, none);
    }
    // The painter draws nothing itself here: its image is written directly.
    const qsizetype rowBytes = qsizetype(image->width()) * 4;
    uchar* target = image->bits();
    const uchar* source = keyboard_.constBits();
    // Both formats use 4 bytes per pixel. Rows are copied one at a time because bytesPerLine may
    // include padding, and together they overwrite the whole previous frame.
    for (int y = 0; y < image->height(); ++y)
        std::memcpy(target + image->bytesPerLine() * y, source + keyboard_.bytesPerLine() * y, std::size_t(rowBytes));

    if (!notes || notes->empty()) return;
    visible.clear();
    for (const NoteEvent& n : *notes)
        if (IsVisible(n, nowMs)) visible.push_back(n);
    const KeyboardLayout k = LayoutKeyboard(width, height);
    for (const NoteEvent& n : visible) {
        const auto bar = BarRect(k, n, nowMs);
        if (!bar) continue;
        // The bar colours are opaque, so premultiplied and plain values agree. Swapping red and
        // blue turns orange 0xFFFFA500 into 0xFF00A5FF for an RGBA8888 image.
        const QRgb argb = BarColor(n).rgba();
        // The same colour in the byte order of an RGBA8888 image.
        const QRgb colour =
            rgba ? ((argb & 0xff00ff00u) | ((argb & 0x00ff0000u) >> 16) | ((argb & 0x000000ffu) << 16)) : argb;
        FillBar(*image, PixelRect(*bar), colour);
    }
}

// Masks are kept per radius rounded to a quarter pixel and found by a linear scan. Radius 8 is key
// 32; radius 2.6 is key 10, built at 2.5 with a 3-pixel square.
const FallingNotesPainter::CornerMask& FallingNotesPainter::Mask(float radius) {
    // Quarter-pixel steps of the radius are enough to tell masks apart.
    const int key = int(std::lround(radius * 4.0f));
    for (const auto& [k, mask] : masks_)
        if (k == key) return mask;
    const float r = float(key) / 4.0f;
    CornerMask mask;
    mask.size = int(std::ceil(r));
    mask.a.resize(std::size_t(mask.size * mask.size));
    // Coverage of each pixel of the top-left corner square by the quarter
    // disc centred at (r, r), from 4x4 samples per pixel.
    for (int y = 0; y < mask.size; ++y)
        for (int x = 0; x < mask.size; ++x) {
            int inside = 0;
            for (int sy = 0; sy < 4; ++sy)
                for (int sx = 0; sx < 4; ++sx) {
                    const float px = float(x) + (float(sx) + 0.5f) / 4.0f, py = float(y) + (float(sy) + 0.5f) / 4.0f;
                    const float dx = std::max(0.0f, r - px), dy = std::max(0.0f, r - py);
                    if (dx * dx + dy * dy <= r * r) ++inside;
                }
            // 16 samples map to 0..255 with rounding: 8 inside gives (2040 + 8) / 16 = 128.
            mask.a[std::size_t(y * mask.size + x)] = std::uint8_t((inside * 255 + 8) / 16);
        }
    // In each row, [0, first) is uncovered, [first, full) needs blending and [full, size) is fully
    // covered, because coverage grows towards the disc centre.
    for (int y = 0; y < mask.size; ++y) {
        const std::uint8_t* row = mask.a.data() + std::size_t(y * mask.size);
        int first = 0, full = mask.size;
        while (first < mask.size && row[first] == 0) ++first;
        while (full > first && row[full - 1] == 255) --full;
        mask.first.push_back(first);
        mask.full.push_back(full);
    }
    masks_.emplace_back(key, std::move(mask));
    return masks_.back().second;
}

namespace {

// src (opaque) over dst at coverage a, premultiplied ARGB.
inline QRgb Blend(QRgb src, QRgb dst, std::uint32_t a) {
    if (a == 255) return src;
    const std::uint32_t ia = 255 - a;
    // Red and blue, then alpha and green, are blended two at a time in 16-bit lanes. Adding 0x80
    // and then taking (x + (x >> 8)) >> 8 divides by 255 with rounding. At a = 128, a channel of
    // 255 over 0 gives 255 * 128 + 128 = 32768, then (32768 + 128) >> 8 = 128.
    const std::uint32_t rb = ((src & 0x00ff00ffu) * a + (dst & 0x00ff00ffu) * ia + 0x00800080u);
    const std::uint32_t ag = (((src >> 8) & 0x00ff00ffu) * a + ((dst >> 8) & 0x00ff00ffu) * ia + 0x00800080u);
    const std::uint32_t rb2 = ((rb + ((rb >> 8) & 0x00ff00ffu)) >> 8) & 0x00ff00ffu;
    // ag already sits one byte up, so masking with 0xff00ff00 puts alpha and green back in place
    // without a shift.
    const std::uint32_t ag2 = (ag + ((ag >> 8) & 0x00ff00ffu)) & 0xff00ff00u;
    return rb2 | ag2;
}

} // namespace

// Writes a bar over the half-open pixels [x0, x1) by [y0, y1), clipped to the image, with rounded
// corners blended over what is already there.
void FallingNotesPainter::FillBar(QImage& image, const QRect& rect, QRgb colour) {
    if (rect.width() <= 0 || rect.height() <= 0) return;
    const float radius = std::min({FallingNotes::BarCornerRadius, float(rect.width()) / 2.0f,
                                   float(rect.height()) / 2.0f});
    const CornerMask& mask = Mask(radius);
    const int x0 = rect.left(), x1 = rect.left() + rect.width();  // [x0, x1)
    const int y0 = rect.top(), y1 = rect.top() + rect.height();
    const int cx0 = std::max(x0, 0), cx1 = std::min(x1, image.width());
    if (cx0 >= cx1) return;
    const int rowFrom = std::max(y0, 0), rowTo = std::min(y1, image.height());
    // Solid spans are copied from one row of the colour: short copies run
    // far faster than a pixel loop.
    if (int(solid_.size()) < cx1 - cx0) solid_.resize(std::size_t(cx1 - cx0));
    std::fill(solid_.begin(), solid_.begin() + (cx1 - cx0), colour);
    uchar* bits = image.bits();
    const qsizetype stride = image.bytesPerLine();
    // inner0 and inner1 keep the left and right corner regions from overlapping: with x0 100, x1
    // 116 and an 8-pixel mask, both are 108.
    const int inner0 = std::min(x0 + mask.size, x1), inner1 = std::max(x1 - mask.size, inner0);
    for (int y = rowFrom; y < rowTo; ++y) {
        auto* line = reinterpret_cast<QRgb*>(bits + stride * y);
        // Corner row: its index into the mask from the nearer end.
        const int fromTop = y - y0, fromBottom = y1 - 1 - y;
        // The mask row is counted from the nearer edge, top first, and is -1 for a straight middle
        // row. With y0 50, y1 70 and size 8, row 52 uses mask row 2, row 68 uses row 1, and row 60
        // uses none.
        const int m = fromTop < mask.size ? fromTop : (fromBottom < mask.size ? fromBottom : -1);
        if (m < 0) {
            std::memcpy(line + cx0, solid_.data(), std::size_t(cx1 - cx0) * sizeof(QRgb));
            continue;
        }
        // Corner row: blend the partly covered pixels at both ends, copy
        // the rest of the row's span.
        const std::uint8_t* coverage = mask.a.data() + std::size_t(m * mask.size);
        const int first = mask.first[std::size_t(m)], full = mask.full[std::size_t(m)];
        const int blend0 = std::max(x0 + first, cx0), blend0End = std::min({x0 + full, inner0, cx1});
        // Pixels left of x0 + first have zero coverage and stay untouched.
        for (int x = blend0; x < blend0End; ++x) line[x] = Blend(colour, line[x], coverage[x - x0]);
        const int span0 = std::max(std::min(x0 + full, inner0), cx0);
        const int span1 = std::min(std::max(x1 - full, inner1), cx1);
        if (span0 < span1) std::memcpy(line + span0, solid_.data(), std::size_t(span1 - span0) * sizeof(QRgb));
        const int blend1 = std::max({x1 - full, inner1, cx0}), blend1End = std::min(x1 - first, cx1);
        // The right end reads the same mask row mirrored, counting from x1 - 1.
        for (int x = blend1; x < blend1End; ++x) line[x] = Blend(colour, line[x], coverage[x1 - 1 - x]);
    }
}

} // namespace Clavern::Controls
