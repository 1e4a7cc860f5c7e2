// The mode picker and the speed panel over the real piano view model.

#include "ViewHarness.h"
#include "viewmodels/ViewModelFakes.h"

#include <QSettings>

using namespace ClavernTest;

namespace {

// Loads panel views through a ViewHarness with the fixture's view model bound as the root property
// piano.
class PianoPanelsTest : public ViewModelFixture {
protected:
    void SetUp() override {
        ViewModelFixture::SetUp();
        // The stored AutoViewEnabled key is removed so each test starts with nothing stored, which
        // the default-on check relies on.
        QSettings(AppSettings::DefaultPath(), QSettings::IniFormat).remove("AutoViewEnabled");
    }
    QQuickItem* Load(const char* view, QSize size) {
        return harness.Load(QString("qrc:/clavern/views/%1.qml").arg(view), size,
                            {{"piano", QVariant::fromValue<QObject*>(vm.get())}});
    }
    ViewHarness harness;
};

} // namespace

TEST_F(PianoPanelsTest, ModeButtonsAskForTheirOwnViewAndTheOptionIsStored) {
    ASSERT_NE(Load("ModePickerView", {222, 400}), nullptr);
    auto* option = harness.Find("ModePickerOption");
    EXPECT_TRUE(option->property("checked").toBool()); // nothing stored yet: on

    // Expected scene calls per button: buttons 1 to 5 use entries 0 to 4, and button 0, clicked
    // last, uses entry 5; e.g. button 3 maps to "SetView(6,400)".
    const std::string moves[] = {"SetView(8,400)", "SetView(7,400)", "SetView(6,400)",
                                 "SetView(11,400)", "SetView(13,400)", "SetView(0,400)"};
    for (int k : {1, 2, 3, 4, 5, 0}) {
        SCOPED_TRACE(k);
        // Calls are cleared before each click so the list holds only that click's request.
        scene->ClearCalls();
        harness.Click(QString("ViewModeButton%1").arg(k));
        EXPECT_EQ(vm->CameraView(), k);
        EXPECT_EQ(scene->Calls(), std::vector<std::string>{moves[k == 0 ? 5 : k - 1]});
    }
    // The button of the current view leaves the camera where it is.
    scene->ClearCalls();
    harness.Click(QString("ViewModeButton0"));
    EXPECT_TRUE(scene->Calls().empty());

    // Turning the option off must update the view model and write "false" into the settings file.
    harness.Click(option);
    EXPECT_FALSE(vm->AutoViewEnabled());
    EXPECT_EQ(QSettings(AppSettings::DefaultPath(), QSettings::IniFormat).value("AutoViewEnabled").toString(), "false");
    // A change made on the view model must flow back to the checkbox.
    vm->SetAutoViewEnabled(true);
    EXPECT_TRUE(option->property("checked").toBool());
}

TEST_F(PianoPanelsTest, ModeButtonsScrollWhenThePanelIsShort) {
    ASSERT_NE(Load("ModePickerView", {222, 150}), nullptr);
    auto* last = harness.Find("ViewModeButton5");
    // Laid out below the panel's end, so the stack has to scroll.
    QTRY_VERIFY_WITH_TIMEOUT(last->mapToItem(harness.root.get(), QPointF(0, 0)).y() > 150, 1000);
}

TEST_F(PianoPanelsTest, SpeedSliderSpansTenToTwoHundredAndFollowsTheViewModel) {
    ASSERT_NE(Load("SpeedPanelView", {70, 260}), nullptr);
    auto* slider = harness.Find("SpeedSlider");
    auto* label = harness.Find("SpeedValue");
    EXPECT_DOUBLE_EQ(slider->property("value").toDouble(), 100.0);
    EXPECT_EQ(label->property("text").toString(), vm->SpeedText());

    // Dragging to either end: exactly 10 at the bottom, 200 at the top.
    struct Case { double y; double percent; } ends[] = {{1.0, 10.0}, {0.0, 200.0}};
    for (const auto& end : ends) {
        const QPointF handle = slider->mapToScene(QPointF(slider->width() / 2, slider->height() / 2)).toPoint();
        // The target lies 20 pixels past the bottom or top end, so the drag overshoots and the
        // value clamps to exactly 10 or 200.
        const QPointF target = slider->mapToScene(QPointF(slider->width() / 2, end.y * slider->height() + (end.y ? 20 : -20)));
        QTest::mousePress(&harness.window, Qt::LeftButton, {}, handle.toPoint());
        QTest::mouseMove(&harness.window, target.toPoint());
        QTest::mouseRelease(&harness.window, Qt::LeftButton, {}, target.toPoint());
        EXPECT_DOUBLE_EQ(vm->SpeedPercent(), end.percent);
        EXPECT_TRUE(label->property("text").toString().startsWith(QString::number(int(end.percent))));
        // Resetting to 100 gives the next drag the same starting value.
        vm->SetSpeedPercent(100);
    }

    // Set elsewhere: the slider and the whole-number text follow.
    vm->SetSpeedPercent(87.9);
    // The slider keeps the fraction, while the label truncates: 87.9 shows as 87, not a rounded
    // 88.
    EXPECT_DOUBLE_EQ(slider->property("value").toDouble(), 87.9);
    EXPECT_TRUE(label->property("text").toString().startsWith("87"));
    EXPECT_FALSE(label->property("text").toString().startsWith("88"));
}
