// The falling-notes view: keyboard layout, bar geometry in time, colours,
// repaint and rebinding.

#include "controls/FallingNotesGeometry.h"
#include "controls/FallingNotesView.h"
#include "support/NoteEvents.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace Clavern;
using Clavern::Testing::Note;
using namespace Clavern::Controls;
using namespace Clavern::Controls::FallingNotes;

TEST(FallingNotesLayout, KeysOnAWideSurfaceKeepTheirFullWidthCentred) {
    const KeyboardLayout k = LayoutKeyboard(3000, 1000);
    EXPECT_FLOAT_EQ(k.Width, 2024);
    EXPECT_FLOAT_EQ(k.Left, 1500 - 1012);
    EXPECT_FLOAT_EQ(k.WhiteHeight, 180);
    EXPECT_FLOAT_EQ(k.KeyTop, 820);
    // A0 the first white key, A#0 centred on the boundary of the first two
    // white keys, C8 the 52nd white key ending at the keyboard's right edge.
    EXPECT_FLOAT_EQ(k.Keys[0].X, k.Left);
    EXPECT_FLOAT_EQ(k.Keys[1].X + k.Keys[1].Width / 2, k.Left + k.WhiteWidth);
    EXPECT_FLOAT_EQ(k.Keys[1].Width, 0.6f * k.WhiteWidth);
    EXPECT_FLOAT_EQ(k.Keys[1].Height, 0.6f * k.WhiteHeight);
    EXPECT_FLOAT_EQ(k.Keys[87].X, k.Left + 51 * k.WhiteWidth);
    EXPECT_NEAR(k.Keys[87].Right(), k.Left + 2024, 1e-3);
}

TEST(FallingNotesLayout, NarrowSurfaceFitsAllKeysInItsWidth) {
    for (float w : {1280.0f, 800.0f}) {
        const KeyboardLayout k = LayoutKeyboard(w, 720);
        EXPECT_FLOAT_EQ(k.Keys[0].X, 0) << w;
        EXPECT_NEAR(k.Keys[87].Right(), w, 1e-3) << w;
        EXPECT_FLOAT_EQ(k.WhiteWidth, w / 52) << w;
    }
}

TEST(FallingNotesBars, BarsArriveAtTheKeyLineWhenTheirNoteStarts) {
    const KeyboardLayout k = LayoutKeyboard(2024, 1000);  // key line at 820
    struct Case {
        int start, duration;
        double now;
        bool visible;
        float bottom, top;
    } cases[] = {
        {1000, 500, 1000, true, 820, 760},         // starts now: lower edge on the key line
        {6000, 500, 1000, true, 220, 160},         // 5000 ms ahead: 600 px higher, still drawn
        {6001, 500, 1000, false, 0, 0},            // beyond the look-ahead
        {1000, 500, 1250, true, 850, 790},         // sounding: moved on down through the key line
        {1000, 500, 1500, true, 880, 820},         // ends now: upper edge on the key line
        {1000, 500, 1501, false, 0, 0},            // over
        {999, 0, 1000, false, 0, 0},               // a note of no length that started 1 ms ago
    };
    for (const Case& c : cases) {
        const NoteEvent n = Note(c.start, 60, c.duration);
        EXPECT_EQ(IsVisible(n, c.now), c.visible) << c.start << " at " << c.now;
        if (!c.visible) continue;
        const auto bar = BarRect(k, n, c.now);
        ASSERT_TRUE(bar);
        EXPECT_NEAR(bar->Bottom(), c.bottom, 1e-3) << c.start << " at " << c.now;
        EXPECT_NEAR(bar->Y, c.top, 1e-3) << c.start << " at " << c.now;
    }
}

TEST(FallingNotesBars, BarsSitInsideTheirKeysAndSkipNotesOffTheKeyboard) {
    const KeyboardLayout k = LayoutKeyboard(2024, 1000);
    const auto white = BarRect(k, Note(0, 21, 100), 0);  // A0
    ASSERT_TRUE(white);
    EXPECT_FLOAT_EQ(white->X, k.Keys[0].X + 0.2f * k.WhiteWidth);
    EXPECT_FLOAT_EQ(white->Width, 0.6f * k.WhiteWidth);
    const auto black = BarRect(k, Note(0, 22, 100), 0);  // A#0
    ASSERT_TRUE(black);
    EXPECT_FLOAT_EQ(black->Width, 0.36f * k.WhiteWidth);
    EXPECT_FALSE(BarRect(k, Note(0, 20, 100), 0));
    EXPECT_FALSE(BarRect(k, Note(0, 109, 100), 0));
}

TEST(FallingNotesBars, ColoursByGroupAndKey) {
    EXPECT_EQ(BarColor(Note(0, 60, 1, 1)), QColor(0, 122, 255));
    EXPECT_EQ(BarColor(Note(0, 61, 1, 1)), QColor(0, 97, 204));
    EXPECT_EQ(BarColor(Note(0, 60, 1, 0)), DefaultBarColor);
    const QColor darker = BarColor(Note(0, 61, 1, 0));
    EXPECT_LT(darker.lightness(), DefaultBarColor.lightness());
    EXPECT_EQ(darker.alpha(), 255);
}

namespace {

QImage Render(FallingNotesView& view, int w, int h) {
    view.setSize(QSizeF(w, h));
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    view.paint(&p);
    return image;
}

} // namespace

TEST(FallingNotesView, DrawsTheSongsVisibleNotesAndNothingWithoutASong) {
    FallingNotesView view;
    EXPECT_EQ(Render(view, 400, 300).pixelColor(200, 290), QColor(Qt::transparent)); // no song: undrawn

    SongFileItem song;
    view.SetSong(&song);
    const QImage keysOnly = Render(view, 400, 300);
    EXPECT_EQ(keysOnly.pixelColor(4, 290), QColor(Qt::white));  // the first white key
    EXPECT_TRUE(view.VisibleNotes().empty());

    song.SetNotes(std::make_shared<std::vector<NoteEvent>>(
        std::vector<NoteEvent>{Note(0, 60, 1000), Note(2000, 64, 500), Note(9000, 67, 500)}));
    view.SetCurrentTime(500);
    Render(view, 400, 300);
    ASSERT_EQ(view.VisibleNotes().size(), 2u);
    EXPECT_EQ(view.VisibleNotes()[0].Note, 60);  // still sounding
    EXPECT_EQ(view.VisibleNotes()[1].Note, 64);
}

TEST(FallingNotesView, ARequestForNotesGoesOutOnceForASongWithoutNotes) {
    std::vector<SongFileItem*> asked;
    FallingNotesView::SetNotesLoader([&](SongFileItem& s) { asked.push_back(&s); });
    SongFileItem empty, loaded;
    loaded.SetNotes(std::make_shared<std::vector<NoteEvent>>(std::vector<NoteEvent>{Note(0, 60, 10)}));
    FallingNotesView view;
    view.SetSong(&empty);
    view.SetSong(&loaded);
    FallingNotesView::SetNotesLoader({});
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], &empty);
}

TEST(FallingNotesView, AReboundViewLetsGoOfThePreviousSong) {
    auto first = std::make_unique<SongFileItem>();
    SongFileItem second;
    FallingNotesView view;
    view.SetSong(first.get());
    EXPECT_EQ(first->PropertyChanged.HandlerCount(), 1u);
    view.SetSong(&second);
    EXPECT_EQ(first->PropertyChanged.HandlerCount(), 0u);
    EXPECT_EQ(second.PropertyChanged.HandlerCount(), 1u);
    view.SetSong(nullptr);
    EXPECT_EQ(second.PropertyChanged.HandlerCount(), 0u);
    // A song that goes away while bound leaves the view undrawn, not dangling.
    view.SetSong(first.get());
    first.reset();
    EXPECT_EQ(view.Song(), nullptr);
    EXPECT_EQ(Render(view, 100, 100).pixelColor(50, 95), QColor(Qt::transparent));
}

TEST(FallingNotesView, SameTimeAsksForNoRepaint) {
    FallingNotesView view;
    int changes = 0;
    QObject::connect(&view, &FallingNotesView::CurrentTimeChanged, [&] { ++changes; });
    view.SetCurrentTime(100);
    view.SetCurrentTime(100);
    view.SetCurrentTime(133);
    EXPECT_EQ(changes, 2);
}

TEST(FallingNotesPainter, DirectBarFillingMatchesThePlainPainter) {
    // Long, short, zero-length and overlapping bars on white and black keys,
    // some running off the top and bottom, notes off the keyboard.
    std::vector<NoteEvent> notes;
    for (int i = 0; i < 300; ++i) notes.push_back(Note(i * 37 % 5200 - 900, 15 + i * 7 % 100, 40 + i * 53 % 900, i % 2));
    notes.push_back(Note(0, 60, 30000));
    notes.push_back(Note(1000, 61, 0));
    const int w = 1100, h = 640;
    auto render = [&](QImage::Format format, bool plain) {
        QImage image(w, h, format);
        image.fill(FallingNotes::BackgroundColor);
        QPainter p(&image);
        std::vector<NoteEvent> visible;
        FallingNotesPainter painter;
        if (plain)
            FallingNotesPainter::DrawPlain(p, w, h, &notes, 1000, visible);
        else
            painter.Draw(p, w, h, &notes, 1000, visible);
        p.end();
        return image.convertToFormat(QImage::Format_ARGB32);
    };
    const QImage fast = render(QImage::Format_ARGB32_Premultiplied, false);
    const QImage plain = render(QImage::Format_ARGB32_Premultiplied, true);
    EXPECT_EQ(render(QImage::Format_RGBA8888_Premultiplied, false), fast);
    int largest = 0, differing = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const QRgb a = fast.pixel(x, y), b = plain.pixel(x, y);
            const int d = std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                    std::abs(qBlue(a) - qBlue(b))});
            largest = std::max(largest, d);
            if (d > 16) ++differing;
        }
    // Only the anti-aliasing of bar corners may differ.
    EXPECT_LE(largest, 64);
    EXPECT_LT(differing, w * h / 1000) << differing;
}

TEST(FallingNotesPainter, OnADenseScreenTheKeyboardCountsImagePixels) {
    // A 1100x600 item at device pixel ratio 2: the image is 2200 pixels wide,
    // wide enough for the full 2024-pixel keyboard, centred.
    QImage image(2200, 1200, QImage::Format_ARGB32_Premultiplied);
    image.fill(FallingNotes::BackgroundColor);
    QPainter p(&image);
    p.scale(2, 2);
    FallingNotesPainter painter;
    std::vector<NoteEvent> visible;
    painter.Draw(p, 1100, 600, nullptr, 0, visible);
    p.end();
    const int keyRow = 1190;
    EXPECT_EQ(image.pixelColor(85, keyRow), FallingNotes::BackgroundColor);
    EXPECT_EQ(image.pixelColor(95, keyRow), QColor(Qt::white));
    EXPECT_EQ(image.pixelColor(2200 - 85, keyRow), FallingNotes::BackgroundColor);
}
