// The drawn views in a real window: falling notes over the keyboard, the two
// previews and the ring. Each frame is saved as a PNG next to the test
// program for a look by eye, and checked at a few telling pixels.

#include "controls/Controls.h"
#include "controls/FallingNotesGeometry.h"
#include "controls/FallingNotesView.h"
#include "controls/PianoRollView.h"
#include "controls/RingVisualizer.h"
#include "models/SongFileItem.h"
#include "support/NoteEvents.h"

#include <QImage>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

using namespace Clavern;
using Clavern::Testing::Note;
using namespace Clavern::Controls;

namespace {


// A rising scale in two hands, a chord, and notes on black keys.
NoteList DemoNotes() {
    auto notes = std::make_shared<std::vector<NoteEvent>>();
    for (int i = 0; i < 16; ++i) {
        notes->push_back(Note(i * 300, 48 + i * 2, 280, 1));
        notes->push_back(Note(i * 300 + 150, 72 + i, 200, 0));
    }
    for (int n : {60, 64, 67, 61, 66}) notes->push_back(Note(1000, n, 900, n % 2));
    return notes;
}

bool Near(QColor a, QColor b, int tolerance = 8) {
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

class ViewsRender : public ::testing::Test {
protected:
    void SetUp() override {
        Controls::RegisterQmlTypes();
        song.SetNotes(DemoNotes());
        song.SetTitle(QStringLiteral("Scale"));
        song.SetText1(QStringLiteral("Two Hands"));
        song.SetText2(QStringLiteral("Exercise"));
        engine.rootContext()->setContextProperty(QStringLiteral("demoSong"), &song);
    }
    QImage Show(const QByteArray& qml, int w, int h, const char* name) {
        QQmlComponent component(&engine);
        component.setData("import QtQuick\nimport Clavern\n" + qml, QUrl(QStringLiteral("qrc:/render.qml")));
        EXPECT_TRUE(component.isReady()) << component.errorString().toStdString();
        if (!component.isReady()) return {};
        root.reset();  // out of the old window first
        window = std::make_unique<QQuickWindow>();
        root.reset(qobject_cast<QQuickItem*>(component.create()));
        window->resize(w, h);
        root->setParentItem(window->contentItem());
        root->setSize(QSizeF(w, h));
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        QImage frame = window->grabWindow();
        frame.save(QStringLiteral(CLAVERN_SCREENSHOT_DIR "/%1.png").arg(QLatin1String(name)));
        return frame.scaled(w, h);
    }

    SongFileItem song;
    QQmlEngine engine;
    std::unique_ptr<QQuickWindow> window;
    std::unique_ptr<QQuickItem> root;
};

} // namespace

TEST_F(ViewsRender, FallingNotesArriveOnTheirKeys) {
    const QImage frame = Show("FallingNotesView { objectName: \"notes\"; song: demoSong; currentTime: 1000 }",
                              1280, 720, "falling_notes");
    ASSERT_FALSE(frame.isNull());
    const auto k = FallingNotes::LayoutKeyboard(1280, 720);
    // The chord starting now: its bar on middle C (key 39) reaches down from
    // the key line into the key.
    const auto& c4 = k.Keys[39];
    const int cx = int(c4.X + c4.Width / 2);
    EXPECT_TRUE(Near(frame.pixelColor(cx, int(k.KeyTop) - 20), FallingNotes::PlayedNoteColor.toRgb()) ||
                Near(frame.pixelColor(cx, int(k.KeyTop) - 20), FallingNotes::DefaultBarColor))
        << frame.pixelColor(cx, int(k.KeyTop) - 20).name().toStdString();
    // Background above the bars, and a white key at the bottom edge.
    EXPECT_TRUE(Near(frame.pixelColor(5, 5), FallingNotes::BackgroundColor));
    EXPECT_TRUE(Near(frame.pixelColor(int(k.Keys[0].X + 10), 715), Qt::white));
}

TEST_F(ViewsRender, PreviewsAndRing) {
    const QImage previews = Show(
        "Rectangle { color: \"#222222\"; Column {"
        " PianoRollView { width: 600; height: 80; song: demoSong }"
        " PianoRollPreviewLarge { width: 600; height: 110; song: demoSong }"
        " PianoRollPreviewSmall { width: 600; height: 110; song: demoSong } } }",
        600, 300, "previews");
    ASSERT_FALSE(previews.isNull());
    // The upper voice rises: its first note (at 150 ms) lies lower than its
    // fifth (at 1350 ms, four semitones higher).
    int firstY = -1, lastY = -1;
    for (int y = 0; y < 80; ++y) {
        if (Near(previews.pixelColor(10, y), FallingNotes::DefaultBarColor) && firstY < 0) firstY = y;
        if (Near(previews.pixelColor(65, y), FallingNotes::DefaultBarColor) && lastY < 0) lastY = y;
    }
    EXPECT_EQ(firstY - lastY, 4 * 5);
    ASSERT_GE(firstY, 0);
    ASSERT_GE(lastY, 0);
    EXPECT_GT(firstY, lastY);

    const QImage ring = Show(
        "Rectangle { color: \"#222222\"; RingVisualizer { objectName: \"ring\"; anchors.fill: parent;"
        " ringColor: \"white\"; strokeWidth: 3;"
        " Component.onCompleted: { for (var i = 0; i < segmentCount; ++i) setSegmentValue(i, i / segmentCount) } } }",
        240, 240, "ring");
    ASSERT_FALSE(ring.isNull());
    // Segment 36 (pointing left, value 0.5) has its level 0 dash lit; the
    // background shows at the centre.
    EXPECT_GT(ring.pixelColor(120 - 45, 120).red(), ring.pixelColor(120, 120).red() + 20);
}
