// The main page with its real QML over a piano view model with fake
// services, a fake transport and a hand-stepped page clock.

#include "views/FakeTransport.h"
#include "viewmodels/ViewModelFakes.h"

#include "app/LocalizedStrings.h"
#include "controls/Controls.h"
#include "viewmodels/BindableListItem.h"
#include "viewmodels/DialogRequestMessage.h"
#include "views/MainPage.h"
#include "views/PageAnimator.h"
#include "views/Views.h"

#include <QCoreApplication>
#include <QQmlEngine>
#include <QQuickItem>

#include <cmath>
#include <limits>
#include <thread>

namespace ClavernTest {
namespace {

using Clavern::Views::Completion;
using Clavern::Views::MainPage;
using Clavern::Views::PageAnimator;

// Builds the main page the way the application does, with a manual PageAnimator. Every animation
// and delay therefore moves only when a test calls animator->Advance, and timings can be checked
// to the millisecond. vm and messages come from ViewModelFixture.
class MainPageTest : public ViewModelFixture {
protected:
    // QML types are registered before the engine exists and before Build loads the page. A new
    // AlertService per test keeps one test's queued alerts out of the next.
    void SetUp() override {
        ViewModelFixture::SetUp();
        Clavern::TranslateObject::RegisterQmlType();
        Clavern::Controls::RegisterQmlTypes();
        engine = std::make_unique<QQmlEngine>();
        animator = std::make_unique<PageAnimator>(PageAnimator::Mode::Manual);
        realAlerts = std::make_unique<Clavern::AlertService>();
    }
    // The page item goes before the engine that created it. Deleting a null pageItem does nothing,
    // which covers tests that never built a page or already deleted it.
    void TearDown() override {
        delete pageItem;
        engine.reset();
        ViewModelFixture::TearDown();
    }

    // The page as the application builds it; sized like the window unless
    // told otherwise, and past its start-up stage when settled.
    void Build(bool sized = true, bool settled = true) {
        // Every service is borrowed from the fixture, which outlives the page. RestoreLastSong
        // only counts its calls, so the start-up test can check that it ran once.
        MainPage::Services services;
        services.ViewModel = vm.get();
        services.Transport = &transport;
        services.Animator = animator.get();
        services.Messages = &messages;
        services.Alerts = realAlerts.get();
        services.RestoreLastSong = [this] { ++restores; };
        pageItem = MainPage::Create(*engine, services, Clavern::Views::MainPageUrl());
        page = pageItem->findChild<MainPage*>();
        ASSERT_NE(page, nullptr);
        // An unsized page lets a test look at the start offsets before the first layout.
        if (sized) Resize();
        // 5000 ms runs past the intro's end at 4100 ms, so settled tests start with the menu in
        // and the intro gone.
        if (settled) animator->Advance(5000);
    }

    // Flushing posted events makes the resize's follow-up work happen before the test reads any
    // offset.
    void Resize() {
        pageItem->setSize(QSizeF(1280, 800));
        QCoreApplication::sendPostedEvents();
    }

    // Looks elements up through the page. Tx and Ty read the page's translation properties, not
    // the items' positions.
    QQuickItem* E(const char* name) const { return page->Element(QString::fromLatin1(name)); }
    static double Tx(QQuickItem* i) { return i->property("tx").toDouble(); }
    static double Ty(QQuickItem* i) { return i->property("ty").toDouble(); }

    std::unique_ptr<QQmlEngine> engine;
    std::unique_ptr<PageAnimator> animator;
    std::unique_ptr<Clavern::AlertService> realAlerts;
    FakeTransport transport;
    QQuickItem* pageItem = nullptr;
    MainPage* page = nullptr;
    int restores = 0;
};

// ---- start-up

TEST_F(MainPageTest, StartUpRestoresTheSongAndRunsTheIntroThenTheMenu) {
    // Unsettled, so the intro runs from time zero under the test's own steps.
    Build(true, false);
    EXPECT_EQ(restores, 1);
    auto* intro = E("IntroOverlay");
    auto* first = E("MenuButton1");
    auto* last = E("MenuButton8");
    EXPECT_TRUE(intro->isVisible());
    EXPECT_DOUBLE_EQ(E("TransportBar")->opacity(), 0.0);
    // The transport bar starts hidden, 300 below its place.
    EXPECT_DOUBLE_EQ(Ty(E("TransportBar")), 300.0);
    EXPECT_FALSE(E("ScorePanel")->isVisible());
    // No menu in the first frame: every button waits for the entrance.
    for (QQuickItem* button : page->MenuButtons()) {
        EXPECT_DOUBLE_EQ(button->opacity(), 0.0) << button->objectName().toStdString();
        EXPECT_DOUBLE_EQ(Ty(button), -50.0) << button->objectName().toStdString();
    }

    // The intro starts to grow at 1.1 s; the first menu button comes in at
    // 2.14 s, the last at 2.56 s; the intro is gone at 4.1 s.
    animator->Advance(1100);
    // At 1.1 s the growth only begins, so the scale is still 1.
    EXPECT_DOUBLE_EQ(intro->scale(), 1.0);
    animator->Advance(1039);  // 2139
    EXPECT_DOUBLE_EQ(first->opacity(), 0.0);
    // The first button started at 2140 ms with a 200 ms fade. At 2240 it is 100 ms in, so opacity
    // is 0.5 and ty is half-way from −50 to 0, that is −25.
    animator->Advance(101);   // 2240: half-way through its 200 ms
    EXPECT_NEAR(first->opacity(), 0.5, 1e-9);
    EXPECT_NEAR(Ty(first), -25.0, 1e-9);
    // One millisecond before the last button starts at 2560 ms.
    animator->Advance(319);   // 2559
    EXPECT_DOUBLE_EQ(last->opacity(), 0.0);
    // 2560 + 200 = 2760, so the last button is fully in.
    animator->Advance(201);   // 2760
    EXPECT_DOUBLE_EQ(last->opacity(), 1.0);
    EXPECT_TRUE(intro->isVisible());
    // One millisecond before the intro ends at 4100 ms.
    animator->Advance(1339);  // 4099
    EXPECT_TRUE(intro->isVisible());
    animator->Advance(1);     // 4100
    EXPECT_FALSE(intro->isVisible());
    EXPECT_DOUBLE_EQ(intro->opacity(), 0.0);
}

TEST_F(MainPageTest, StartOffsetsWaitForTheFirstLayout) {
    Build(false, false);
    // Before the page has a size the mode picker's height is not final.
    EXPECT_DOUBLE_EQ(Ty(E("ModePicker")), 0.0);
    EXPECT_DOUBLE_EQ(Tx(E("SettingsPanel")), 0.0);
    Resize();
    const double picker = E("ModePicker")->height();
    ASSERT_GT(picker, 0.0);
    // After the first layout, the picker waits one full height above its place.
    EXPECT_DOUBLE_EQ(Ty(E("ModePicker")), -picker);
    // The speed panel starts one mode-picker height up, not its own 260.
    EXPECT_DOUBLE_EQ(E("SpeedPanel")->height(), 260.0);
    EXPECT_DOUBLE_EQ(Ty(E("SpeedPanel")), -picker);
    // The settings panel waits 420 to the right.
    EXPECT_DOUBLE_EQ(Tx(E("SettingsPanel")), 420.0);
}

// ---- the reaction table

struct Reaction {
    // One table row: setting flag to value must leave element with these values after 500 ms. A
    // NaN ty stands for minus the mode picker's height, which only exists after layout.
    const char* flag;
    bool value;
    const char* element;
    bool visible;
    double opacity;
    double tx, ty;  // NAN: the mode picker's height, upwards
};

TEST_F(MainPageTest, EachFlagRunsItsPanelOperation) {
    const double P = std::nan("");
    const std::vector<Reaction> table{
        {"IsPanelBOpen", true, "SettingsPanel", true, 1, 0, 0},
        {"IsPanelBOpen", false, "SettingsPanel", false, 0, 420, 0},
        {"IsPanelCOpen", true, "SettingsPanel", true, 1, 0, 0},
        {"IsPanelCOpen", false, "SettingsPanel", false, 0, 420, 0},
        {"IsSidePanelVisible", true, "TransportBar", false, 0, 0, 300},
        {"IsSidePanelVisible", false, "TransportBar", true, 1, 0, 0},
        {"IsPanelDOpen", true, "ModePicker", true, 1, 0, 0},
        {"IsPanelDOpen", false, "ModePicker", false, 0, 0, P},
        {"IsPanelEOpen", true, "SpeedPanel", true, 1, 0, 0},
        {"IsPanelEOpen", false, "SpeedPanel", false, 0, 0, P},
        {"IsTransportBarVisible", true, "SidePanel", true, 1, 0, 0},
        {"IsTransportBarVisible", false, "SidePanel", false, 0, 100, 0},
    };
    for (const Reaction& r : table) {
        SCOPED_TRACE(std::string(r.flag) + (r.value ? " true" : " false"));
        // Each row gets a fresh fixture state and a new page, so rows cannot affect one another.
        Reset();
        Build();
        auto* item = E(r.element);
        // From the opposite state, so the operation shows.
        if (!r.value) {
            vm->setProperty(r.flag, true);
            animator->Advance(500);
        }
        vm->setProperty(r.flag, r.value);
        animator->Advance(500);
        EXPECT_EQ(item->isVisible(), r.visible);
        EXPECT_DOUBLE_EQ(item->opacity(), r.opacity);
        EXPECT_DOUBLE_EQ(Tx(item), r.tx);
        // NaN never compares equal, so it is detected with isnan and replaced by the laid-out
        // picker height.
        EXPECT_DOUBLE_EQ(Ty(item), std::isnan(r.ty) ? -E("ModePicker")->height() : r.ty);
        // Each row's page is deleted before the next Build overwrites pageItem.
        delete pageItem;
        pageItem = nullptr;
    }
}

TEST_F(MainPageTest, PanelAnimationsLastTheirLengths) {
    Build();
    // Settings: 80 ms; mode picker: fade 60 ms, slide 50 ms.
    vm->setProperty("IsPanelBOpen", true);
    animator->Advance(40);
    // 40 of the settings panel's 80 ms: opacity 0.5, and tx half-way from 420 to 0, that is 210.
    EXPECT_NEAR(E("SettingsPanel")->opacity(), 0.5, 1e-9);
    EXPECT_NEAR(Tx(E("SettingsPanel")), 210.0, 1e-9);
    vm->setProperty("IsPanelDOpen", true);  // closes settings, opens the picker
    // After 50 ms the picker's slide is done, but its 60 ms fade is not.
    animator->Advance(50);
    EXPECT_DOUBLE_EQ(Ty(E("ModePicker")), 0.0);
    EXPECT_LT(E("ModePicker")->opacity(), 1.0);
    animator->Advance(10);
    EXPECT_DOUBLE_EQ(E("ModePicker")->opacity(), 1.0);
    // The side panel comes from 200 to the right, its labels 100 ms later.
    vm->SetIsTransportBarVisible(true);
    // At 100 ms the side panel is in place, while the first label, which starts later, still
    // stands 100 to the right.
    animator->Advance(100);
    EXPECT_DOUBLE_EQ(Tx(E("SidePanel")), 0.0);
    EXPECT_DOUBLE_EQ(Tx(E("SideInfoLabel1")), 100.0);
    animator->Advance(100);
    EXPECT_DOUBLE_EQ(Tx(E("SideInfoLabel1")), 0.0);
    EXPECT_DOUBLE_EQ(E("SideInfoLabel2")->opacity(), 1.0);
}

TEST_F(MainPageTest, TheRightCornersGiveWayToTheSettingsPanelWhileItIsOnThePage) {
    Build();
    vm->SetCurrentSong(SongWithFile("Study", "bytes"));
    vm->SetIsTransportBarVisible(true);
    animator->Advance(1000);
    auto named = [this](const char* name) { return pageItem->findChild<QQuickItem*>(QString::fromLatin1(name)); };
    const char* corner[] = {"MenuButton1", "SongMarkButton", "SideActionsGrid"};
    for (const char* name : corner) {
        ASSERT_NE(named(name), nullptr) << name;
        EXPECT_TRUE(named(name)->isVisible()) << name;
    }
    // Toggling panel B opens the settings panel over the right-hand corner elements.
    vm->TogglePanelBCommand()->execute();
    animator->Advance(500);
    ASSERT_TRUE(E("SettingsPanel")->isVisible());
    for (const char* name : corner) EXPECT_FALSE(named(name)->isVisible()) << name << " shows through the settings";
    vm->TogglePanelBCommand()->execute();
    animator->Advance(500);
    ASSERT_FALSE(E("SettingsPanel")->isVisible());
    for (const char* name : {"MenuButton1", "SongMarkButton"}) EXPECT_TRUE(named(name)->isVisible()) << name;
}

TEST_F(MainPageTest, TheSongCardsTextStaysClearOfTheSideImage) {
    Build();
    vm->SetIsTransportBarVisible(true);
    animator->Advance(1000);
    auto* label = E("SideInfoLabel2");
    // The side image's left edge in scene coordinates is the limit the label's text must stay
    // within.
    const double imageLeft = E("SideActionsGrid")->mapToScene(QPointF()).x();
    const struct {
        const char* title;
        const char* details;
        bool detailsShown;
    } cases[] = {
        {"Hot Cross Buns", "Traditional, English", true},
        {"Hot Cross Buns", "Traditional, English, collected in the nineteenth century by a long list of people", true},
        {"A Title Long Enough To Fill The Whole Card And Then Some More Words", "Anonymous", false},
        {"Less < More & Some", "", false},
    };
    for (const auto& c : cases) {
        vm->SetTitle(QString::fromUtf8(c.title));
        vm->SetSubtitle(QString::fromUtf8(c.details));
        QCoreApplication::processEvents();
        const QString text = label->property("text").toString();
        SCOPED_TRACE(text.toStdString());
        // The right end of the drawn text: the label's left edge plus its content width, mapped to
        // the scene.
        const double right = label->mapToScene(QPointF(label->property("contentWidth").toDouble(), 0)).x();
        EXPECT_LE(right, imageLeft) << "the text runs under the side image";
        // One pixel of slack allows for rounding of the content width.
        EXPECT_LE(label->property("contentWidth").toDouble(), label->width() + 1);
        // Shown details are joined to the title with a middle dot (U+00B7), so the dot's presence
        // tells whether the details fit.
        EXPECT_EQ(text.contains(QChar(0x00B7)), c.detailsShown);
    }
    // The title's "<" and "&" reach the label escaped, so they are shown as characters, not read
    // as markup.
    EXPECT_TRUE(label->property("text").toString().contains(QStringLiteral("Less &lt; More &amp; Some"))) << "titles are not markup";
}

TEST_F(MainPageTest, TheKeyboardFollowsTheCompactLayoutAtOnce) {
    Build();
    vm->SetIsSideViewOpen(true);
    // No animator step is taken, so the visibility must follow the flag at once.
    EXPECT_TRUE(E("FallingNotes")->isVisible());
    vm->SetIsSideViewOpen(false);
    EXPECT_FALSE(E("FallingNotes")->isVisible());
}

TEST_F(MainPageTest, NamesOutsideTheTableDoNothing) {
    Build();
    auto* transportBar = E("TransportBar");
    const double before = transportBar->opacity();
    // Names must match exactly: an unknown name, an empty one and a lower-case variant all start
    // nothing.
    for (const QString& name : {QStringLiteral("IsPanelAOpen"), QStringLiteral(""), QStringLiteral("ispanelbopen")}) {
        Clavern::Task<> reaction = page->OnViewModelPropertyChangedAsync(name);
        Clavern::WaitFor(std::move(reaction));
    }
    EXPECT_EQ(animator->RunningAnimations(), 0);
    EXPECT_DOUBLE_EQ(transportBar->opacity(), before);
    EXPECT_FALSE(E("SettingsPanel")->isVisible());
}

TEST_F(MainPageTest, AShowThatTakesOverAHideKeepsThePanel) {
    Build();
    vm->setProperty("IsPanelBOpen", true);
    animator->Advance(200);
    vm->setProperty("IsPanelBOpen", false);
    // 30 ms into the 80 ms hide, the show takes over from where the panel stands and must end
    // fully shown.
    animator->Advance(30);
    vm->setProperty("IsPanelBOpen", true);
    animator->Advance(200);
    EXPECT_TRUE(E("SettingsPanel")->isVisible());
    EXPECT_DOUBLE_EQ(E("SettingsPanel")->opacity(), 1.0);
}

TEST_F(MainPageTest, PracticeModeSwapsTheScorePanelBetweenMenuMoves) {
    Build();
    vm->SetIsPracticeMode(true);
    // Entering practice mode takes the menu buttons to 0 at once, before any step, while the score
    // panel fades in over 200 ms.
    for (QQuickItem* b : page->MenuButtons()) EXPECT_DOUBLE_EQ(b->opacity(), 0.0);
    EXPECT_TRUE(E("ScorePanel")->isVisible());
    animator->Advance(100);
    EXPECT_NEAR(E("ScorePanel")->opacity(), 0.5, 1e-9);
    animator->Advance(100);
    EXPECT_DOUBLE_EQ(E("ScorePanel")->opacity(), 1.0);
    animator->Advance(700);
    // After 900 ms in all, the buttons have come back.
    for (QQuickItem* b : page->MenuButtons()) EXPECT_DOUBLE_EQ(b->opacity(), 1.0);
    vm->SetIsPracticeMode(false);
    animator->Advance(200);
    EXPECT_FALSE(E("ScorePanel")->isVisible());
}

// ---- menu

TEST_F(MainPageTest, DisabledMenuButtonsRestDimmedAfterTheEntrance) {
    Build();
    // MenuButton1 starts disabled; the entrance brings every button to 1 and
    // a disabled one rests at 0.3 inside it.
    auto* share = E("MenuButton1");
    EXPECT_FALSE(share->isEnabled());
    EXPECT_DOUBLE_EQ(share->opacity(), 1.0);
    // A disabled button ends the entrance at 1 and rests at 0.3. restOpacity holds that resting
    // value.
    EXPECT_DOUBLE_EQ(share->property("restOpacity").toDouble(), 0.3);
    EXPECT_DOUBLE_EQ(E("MenuButton7")->property("restOpacity").toDouble(), 1.0);
    // The practice button is dimmed until a song has a score.
    EXPECT_DOUBLE_EQ(E("MenuButton5")->property("restOpacity").toDouble(), 0.3);
    // restOpacity follows HasScore at once, with no animator step.
    vm->SetHasScore(true);
    EXPECT_DOUBLE_EQ(E("MenuButton5")->property("restOpacity").toDouble(), 1.0);
}

TEST_F(MainPageTest, MenuOutAndInWithoutAnimationJumpAtOnce) {
    Build();
    // Without animation, the task is finished on return, so WaitFor needs no Advance.
    Clavern::Task<> out = page->AnimateMenuOutAsync(false, std::nullopt);
    Clavern::WaitFor(std::move(out));
    for (QQuickItem* b : page->MenuButtons()) {
        EXPECT_DOUBLE_EQ(b->opacity(), 0.0);
        EXPECT_DOUBLE_EQ(Ty(b), -50.0);
    }
    Clavern::Task<> in = page->AnimateMenuInAsync(false, std::nullopt);
    Clavern::WaitFor(std::move(in));
    for (QQuickItem* b : page->MenuButtons()) {
        EXPECT_DOUBLE_EQ(b->opacity(), 1.0);
        EXPECT_DOUBLE_EQ(Ty(b), 0.0);
    }
}

TEST_F(MainPageTest, AnimatedMenuOutEndsAt490) {
    Build();
    bool done = false;
    // done is set only after the awaited task ends, so it marks the exact moment the menu-out
    // sequence finishes.
    auto run = [](MainPage* p, bool* flag) -> Clavern::Task<> {
        Clavern::Task<> out = p->AnimateMenuOutAsync(true, std::nullopt);
        co_await std::move(out);
        *flag = true;
    };
    Clavern::FireAndForget(run(page, &done), "menu out");
    // At 489 ms the last button still shows, and the task has not ended.
    animator->Advance(489);
    EXPECT_FALSE(done);
    EXPECT_GT(E("MenuButton8")->opacity(), 0.0);
    animator->Advance(1);
    EXPECT_TRUE(done);
    for (QQuickItem* b : page->MenuButtons()) EXPECT_DOUBLE_EQ(b->opacity(), 0.0);
}

// ---- knob

TEST_F(MainPageTest, KnobPanFollowsTheFingerWithinItsTravel) {
    Build();
    struct Case {
        double start;
        std::vector<std::pair<int, double>> updates;
        double expected;
    };
    // Non-finite travel is part of the table: NaN and ±infinity must not move the knob.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // The travel is clamped to ±115. For example, 0 + 200 gives 115, and 100 − 300 = −200 gives
    // −115. Canceled applies its own travel (60). Completed keeps the last Running value (40, not
    // 90). NaN and ±infinity are ignored, so 10 + 5 stays at 15.
    const std::vector<Case> table{
        {0, {{MainPage::Started, 0}, {MainPage::Running, 200}}, 115},
        {100, {{MainPage::Started, 0}, {MainPage::Running, -300}}, -115},
        {0, {{MainPage::Started, 0}, {MainPage::Running, 115}}, 115},
        {0, {{MainPage::Started, 0}, {MainPage::Running, 40}, {MainPage::Canceled, 60}}, 60},
        {0, {{MainPage::Started, 0}, {MainPage::Running, 40}, {MainPage::Completed, 90}}, 40},
        {10, {{MainPage::Started, 0}, {MainPage::Running, nan}}, 10},
        {10, {{MainPage::Started, 0}, {MainPage::Running, 5}, {MainPage::Running, inf}}, 15},
        {10, {{MainPage::Started, 0}, {MainPage::Running, -inf}}, 10},
    };
    for (const Case& c : table) {
        vm->SetKnobAngle(c.start);
        for (auto [status, travel] : c.updates) page->OnKnobPanUpdated(status, travel);
        EXPECT_DOUBLE_EQ(vm->KnobAngle(), c.expected) << "from " << c.start;
        // The knob's tx mirrors the view model's angle.
        EXPECT_DOUBLE_EQ(Tx(E("Knob")), c.expected);
    }
    // The next gesture continues from where the last one ended.
    vm->SetKnobAngle(0);
    page->OnKnobPanUpdated(MainPage::Started, 0);
    page->OnKnobPanUpdated(MainPage::Running, 30);
    page->OnKnobPanUpdated(MainPage::Completed, 30);
    page->OnKnobPanUpdated(MainPage::Started, 0);
    page->OnKnobPanUpdated(MainPage::Running, 30);
    // The second gesture starts from the 30 left by the first and adds 30, giving 60.
    EXPECT_DOUBLE_EQ(vm->KnobAngle(), 60.0);
}

TEST_F(MainPageTest, StepsPutTheKnobOnTheirDetents) {
    Build();
    vm->SetKnobStepCommand()->execute(1);
    // Step 1 is the left end at −115, and step 8 the right end at 115.
    EXPECT_DOUBLE_EQ(Tx(E("Knob")), -115.0);
    vm->SetKnobStepCommand()->execute(8);
    EXPECT_DOUBLE_EQ(Tx(E("Knob")), 115.0);
    // A drag leaves the step alone, so tapping the same step again does not
    // move the knob back.
    page->OnKnobPanUpdated(MainPage::Started, 0);
    page->OnKnobPanUpdated(MainPage::Running, -50);
    vm->SetKnobStepCommand()->execute(8);
    // The drag moved the knob from 115 by −50 to 65. Step 8 is still the current step, so running
    // it again changes nothing.
    EXPECT_DOUBLE_EQ(Tx(E("Knob")), 65.0);
}

// ---- keyboard clock and countdown

TEST_F(MainPageTest, KeyboardClockRunsWhilePlaying) {
    Build();
    auto* notes = E("FallingNotes");
    transport.position = 1200;
    transport.playing = true;
    emit transport.PlayingChanged();
    EXPECT_TRUE(page->KeyboardClockRunning());
    // Starting the clock copies the transport's position at once, before any tick.
    EXPECT_DOUBLE_EQ(notes->property("currentTime").toDouble(), 1200.0);
    transport.position = 1234;
    // One 34 ms tick reads the new position.
    animator->Advance(34);
    EXPECT_DOUBLE_EQ(notes->property("currentTime").toDouble(), 1234.0);
    // A second start while running does not start a second loop.
    emit transport.PlayingChanged();
    // The running loop holds exactly one pending delay. A second start must not add another.
    EXPECT_EQ(animator->PendingDelays(), 1);

    transport.playing = false;
    emit transport.PlayingChanged();
    transport.position = 5000;
    // After stopping, the loop's next tick ends it without copying the new position of 5000.
    animator->Advance(34);
    EXPECT_FALSE(page->KeyboardClockRunning());
    EXPECT_EQ(animator->PendingDelays(), 0);
    EXPECT_DOUBLE_EQ(notes->property("currentTime").toDouble(), 1234.0);
    // The countdown belongs to the count-in, not to playing.
    EXPECT_FALSE(E("StatusArea")->isVisible());
}

TEST_F(MainPageTest, PlayingChangedFromAPlayerThreadIsHandledOnTheGuiThread) {
    Build();
    transport.playing = true;
    // Emitting from another thread reaches the page through a queued connection.
    std::thread player([this] { emit transport.PlayingChanged(); });
    player.join();
    // Nothing has run yet, because the queued call waits for the GUI thread's event processing.
    EXPECT_FALSE(page->KeyboardClockRunning());  // queued, not run on the player thread
    QCoreApplication::sendPostedEvents();
    EXPECT_TRUE(page->KeyboardClockRunning());
}

TEST_F(MainPageTest, CountInShowsThreeNumbersThenHides) {
    Build();
    auto* area = E("StatusArea");
    auto* label = E("StatusLabel");
    emit transport.CountInStarted();
    EXPECT_TRUE(area->isVisible());
    // The count-in shows 3 at once at opacity 0.6, then 2 at 1000 ms and 1 at 2000 ms.
    EXPECT_EQ(label->property("text").toString(), "3");
    EXPECT_DOUBLE_EQ(label->opacity(), 0.6);
    animator->Advance(1000);
    EXPECT_EQ(label->property("text").toString(), "2");
    animator->Advance(1000);
    EXPECT_EQ(label->property("text").toString(), "1");
    animator->Advance(500);
    // At 2500 ms the last number has grown to 1.2.
    EXPECT_NEAR(label->scale(), 1.2, 1e-9);
    animator->Advance(749);
    EXPECT_TRUE(area->isVisible());
    animator->Advance(1);
    // The area hides at exactly 2500 + 749 + 1 = 3250 ms.
    EXPECT_FALSE(area->isVisible());
}

// ---- dialog

struct Answers {
    // Records each callback's result in order. With fail set, it throws after recording, so a
    // failing import still counts as answered once.
    std::vector<std::optional<Clavern::ImportDialogResult>> got;
    Clavern::DialogRequestMessage Request(const QString& title, bool fail = false,
                                          const QString& key = Clavern::DialogRequestMessage::ImportDialogText) {
        Clavern::DialogRequestMessage::Callback callback =
            [this, fail](std::optional<Clavern::ImportDialogResult> r) -> Clavern::Task<> {
            got.push_back(r);
            if (fail) throw std::runtime_error("the import broke");
            co_return;
        };
        // The file name is the title plus ".mid". The book key "Imported" and the book title "My
        // Songs" come back in the result unless edited.
        return {key, callback, title + ".mid", title, "Imported", "My Songs"};
    }
};

// Yields null when the dialog's model is unset or not a BindableListItem.
Clavern::BindableListItem* DialogModel(QQuickItem* dialog) {
    return qobject_cast<Clavern::BindableListItem*>(dialog->property("model").value<QObject*>());
}

TEST_F(MainPageTest, DialogRequestsQueueAndEachAnswerComesOnce) {
    Build();
    auto* dialog = E("MessageDialog");
    Answers answers;
    // A request with another key is not the import dialog's and shows nothing.
    messages.Send(answers.Request("Other", false, "SomethingElse"));
    EXPECT_FALSE(dialog->isVisible());

    messages.Send(answers.Request("First"));
    messages.Send(answers.Request("Second"));
    ASSERT_TRUE(dialog->isVisible());
    // The first request shows and the second waits in the queue.
    EXPECT_EQ(page->QueuedDialogs(), 1);
    auto* first = DialogModel(dialog);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->Title(), "First");

    // Edits made in the dialog's model reach the result, so the answer carries "First, edited".
    first->SetTitle("First, edited");
    first->PrimaryCommand()->execute();
    // A second command after the answer must not call back again.
    first->SecondaryCommand()->execute();  // too late: answered already
    ASSERT_EQ(answers.got.size(), 1u);
    ASSERT_TRUE(answers.got[0].has_value());
    EXPECT_EQ(answers.got[0]->Title, "First, edited");
    EXPECT_EQ(answers.got[0]->BookKey, "Imported");
    EXPECT_EQ(answers.got[0]->BookTitle, "My Songs");

    // The second request shows now.
    ASSERT_TRUE(dialog->isVisible());
    auto* second = DialogModel(dialog);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->Title(), "Second");
    second->SetBookTitle("changed");
    // The secondary command answers with no value, and the book title edit is dropped with it.
    second->SecondaryCommand()->execute();
    ASSERT_EQ(answers.got.size(), 2u);
    EXPECT_FALSE(answers.got[1].has_value());
    // With the queue empty, the dialog hides.
    EXPECT_FALSE(dialog->isVisible());
}

TEST_F(MainPageTest, AFailingDialogCallbackStillHidesTheDialog) {
    Build();
    auto* dialog = E("MessageDialog");
    Answers answers;
    messages.Send(answers.Request("Broken", true));
    messages.Send(answers.Request("Next"));
    // The callback throws, yet the dialog moves on to the queued request.
    DialogModel(dialog)->PrimaryCommand()->execute();
    ASSERT_EQ(answers.got.size(), 1u);
    // The failure is logged; the next request is served.
    ASSERT_TRUE(dialog->isVisible());
    EXPECT_EQ(DialogModel(dialog)->Title(), "Next");
    DialogModel(dialog)->PrimaryCommand()->execute();
    EXPECT_EQ(answers.got.size(), 2u);
    EXPECT_FALSE(dialog->isVisible());
}

// ---- alerts

TEST_F(MainPageTest, AlertsShowOneAfterTheOtherAndEachWaitsForItsButton) {
    // The first is asked for before the page exists (a file handed over
    // during the start); it waits for the page.
    realAlerts->HoldUntilPage();
    // The alert's task stays pending until the page shows the alert and it is dismissed.
    Clavern::Task<> first = realAlerts->ShowAlertAsync("Import failed", "The file could not be opened.", "OK");
    Build();
    Clavern::Task<> second = realAlerts->ShowAlertAsync("Song not available", "This song could not be loaded.", "Close");
    auto* view = E("AlertView");
    ASSERT_TRUE(view->isVisible());
    EXPECT_EQ(view->property("title").toString(), "Import failed");
    EXPECT_EQ(view->property("dismissText").toString(), "OK");
    EXPECT_FALSE(first.isReady());

    // Each dismissal completes the shown alert's task and shows the next queued alert.
    page->DismissAlert();
    EXPECT_TRUE(first.isReady());
    EXPECT_FALSE(second.isReady());
    ASSERT_TRUE(view->isVisible());
    EXPECT_EQ(view->property("title").toString(), "Song not available");
    EXPECT_EQ(view->property("message").toString(), "This song could not be loaded.");
    EXPECT_EQ(view->property("dismissText").toString(), "Close");

    page->DismissAlert();
    EXPECT_TRUE(second.isReady());
    EXPECT_FALSE(view->isVisible());
    page->DismissAlert();  // nothing shown: nothing happens
    // Nothing is left waiting after both alerts were dismissed.
    EXPECT_EQ(realAlerts->Pending(), 0);
}

TEST_F(MainPageTest, TheScoreViewsAlertIsThePagesAlert) {
    Build();
    QObject* alerts = E("ScorePanel")->property("alerts").value<QObject*>();
    // The score panel's alerts object is the page itself, so its alerts share the page's queue.
    ASSERT_EQ(alerts, page);
    // The view's answer runs once the page's alert is dismissed.
    QObject marker;
    // newQObject gives an unparented object to the JavaScript engine's ownership unless it is
    // marked CppOwnership. The marker lives on the stack, so the engine must not delete it.
    QQmlEngine::setObjectOwnership(&marker, QQmlEngine::CppOwnership);
    // A closure that stamps the marker's objectName when called, standing for the view's answer.
    QJSValue answer = engine->evaluate(QStringLiteral("(function (o) { return function () { o.objectName = 'answered' } })"))
                          .call({engine->newQObject(&marker)});
    QMetaObject::invokeMethod(alerts, "showAlert", Q_ARG(QString, "Song not available"),
                              Q_ARG(QString, "This song could not be loaded."), Q_ARG(QString, "OK"),
                              Q_ARG(QJSValue, answer));
    auto* view = E("AlertView");
    ASSERT_TRUE(view->isVisible());
    EXPECT_EQ(view->property("title").toString(), "Song not available");
    // The answer has not run while the alert is still shown.
    EXPECT_TRUE(marker.objectName().isEmpty());
    page->DismissAlert();
    EXPECT_EQ(marker.objectName(), "answered");
    EXPECT_FALSE(view->isVisible());
}

// The page goes away while its sequences wait: the start stage's delays and
// the intro's leaving, a panel's animations, the keyboard clock, the import
// dialog's answer and an alert. Every wait ends with it; nothing resumes later into the dead page
// (the address sanitizer would see it) and no coroutine frame is left (the
// leak check would see it).
TEST_F(MainPageTest, WaitsEndWhenThePageGoesAway) {
    Build(true, false);
    // 1500 ms puts the intro in its leaving stage, before the menu arrives.
    animator->Advance(1500);  // the intro is leaving, the menu not in yet
    vm->setProperty("IsPanelBOpen", true);
    transport.playing = true;
    emit transport.PlayingChanged();
    Answers answers;
    messages.Send(answers.Request("Unanswered"));
    Clavern::Task<> alert = realAlerts->ShowAlertAsync("Import failed", "The file could not be opened.", "OK");
    // Each kind of wait is running before the page goes: a dialog, animations and delays.
    ASSERT_TRUE(page->IsDialogShown());
    ASSERT_GT(animator->RunningAnimations(), 0);
    ASSERT_GT(animator->PendingDelays(), 0);

    delete pageItem;
    pageItem = nullptr;
    // Deleting the page ends every animation and delay it owned.
    EXPECT_EQ(animator->RunningAnimations(), 0);
    EXPECT_EQ(animator->PendingDelays(), 0);
    // The alert's task finishes with the page instead of hanging.
    EXPECT_TRUE(alert.isReady());
    // Stepping on afterwards must not resume anything into the deleted page.
    animator->Advance(10000);
}

} // namespace
} // namespace ClavernTest

namespace ClavernTest {
namespace {

// Times whose sums round: an animation must still end when its time is up,
// however the clock is stepped.
TEST(PageAnimatorTest, AnimationsAndDelaysEndOnTimeWhateverTheSteps) {
    // before moves the clock ahead of the start, length is the animation's duration, and steps are
    // the clock steps after it.
    struct Case {
        double before, length;
        std::vector<double> steps;
    };
    // For example, the fourth row starts at 16.7, lasts 33.3 and is stepped by 16.7, 16.6 and a
    // zero step. The double sums need not equal the end time exactly, yet the animation and the
    // delay must be done and the value must be exactly 1.
    const std::vector<Case> table{
        {0.1, 0.2, {1}},
        {0.1, 0.2, {0.2}},
        {1.0 / 3, 1.0 / 30, {1.0 / 30}},
        {16.7, 33.3, {16.7, 16.6, 0.0}},
        {0, 80, {40, 40}},
    };
    for (const auto& c : table) {
        PageAnimator animator(PageAnimator::Mode::Manual);
        QObject target;
        target.setProperty("value", 0.0);
        animator.Advance(c.before);
        // The animation and the delay have the same length, so both must finish on the same steps.
        Completion moved = animator.Animate(&target, "value", 1.0, c.length);
        Completion waited = animator.Delay(c.length);
        for (double step : c.steps) animator.Advance(step);
        EXPECT_TRUE(moved.IsDone()) << c.before << " + " << c.length;
        EXPECT_TRUE(waited.IsDone());
        EXPECT_DOUBLE_EQ(target.property("value").toDouble(), 1.0);
        EXPECT_EQ(animator.RunningAnimations(), 0);
    }
}

TEST(PageAnimatorTest, ANewerAnimationTakesOverFromWhereTheOlderStands) {
    PageAnimator animator(PageAnimator::Mode::Manual);
    QObject target;
    target.setProperty("value", 0.0);
    Completion first = animator.Animate(&target, "value", 100.0, 100);
    animator.Advance(50);
    // At 50 ms the value stands at 50. The new animation runs from there towards 0 over 100 ms.
    Completion second = animator.Animate(&target, "value", 0.0, 100);
    EXPECT_TRUE(first.IsDone());
    // The older completion ends at once and reports that it was taken over.
    EXPECT_TRUE(first.WasTakenOver());
    animator.Advance(50);
    // Half-way through the second animation, from 50 towards 0: 25.
    EXPECT_DOUBLE_EQ(target.property("value").toDouble(), 25.0);
    animator.Advance(50);
    EXPECT_TRUE(second.IsDone());
    EXPECT_FALSE(second.WasTakenOver());
    EXPECT_DOUBLE_EQ(target.property("value").toDouble(), 0.0);
}

// A wait that can no longer end the ordinary way ends by unwinding: the
// code after it does not run and the coroutine's frame is freed.
TEST(PageAnimatorTest, WaitsOnWhatGoesAwayUnwindWithoutRunningOn) {
    // continued shows whether the code after the await ran. freed shows whether the coroutine's
    // frame was destroyed, through FreedMark's destructor.
    struct Probe {
        bool continued = false;
        bool freed = false;
    };
    struct FreedMark {
        bool* freed;
        ~FreedMark() { *freed = true; }
    };
    auto awaitThen = [](Completion wait, Probe* probe) -> Clavern::Task<> {
        FreedMark mark{&probe->freed};
        co_await wait;
        probe->continued = true;
    };
    // The target, the delay's context object (the same target) or the animator itself goes away.
    enum class Gone { Target, Context, Animator };
    for (Gone gone : {Gone::Target, Gone::Context, Gone::Animator}) {
        SCOPED_TRACE(static_cast<int>(gone));
        auto animator = std::make_unique<PageAnimator>(PageAnimator::Mode::Manual);
        auto target = std::make_unique<QObject>();
        target->setProperty("value", 0.0);
        QObject survivor;
        survivor.setProperty("value", 0.0);
        Probe moving, waiting, other;
        // moving animates the target, and waiting is a delay tied to the target. other animates a
        // separate object that stays alive.
        Clavern::FireAndForget(awaitThen(animator->Animate(target.get(), "value", 1.0, 100), &moving), "moving");
        Clavern::FireAndForget(awaitThen(animator->Delay(100, target.get()), &waiting), "waiting");
        Clavern::FireAndForget(awaitThen(animator->Animate(&survivor, "value", 1.0, 100), &other), "other");
        animator->Advance(50);
        const bool animatorGone = gone == Gone::Animator;
        if (animatorGone)
            animator.reset();
        else
            target.reset();
        // Both waits tied to the target unwind: their frames are freed and the code after their
        // awaits never runs.
        EXPECT_TRUE(moving.freed && waiting.freed);
        EXPECT_FALSE(moving.continued || waiting.continued);
        // What waits on something else is left alone, unless the animator went.
        EXPECT_EQ(other.freed, animatorGone);
        EXPECT_FALSE(other.continued);
        if (!animatorGone) {
            animator->Advance(50);
            // Once the target is gone, other still finishes normally after its remaining 50 ms.
            EXPECT_TRUE(other.continued && other.freed);
            EXPECT_EQ(animator->RunningAnimations(), 0);
            EXPECT_EQ(animator->PendingDelays(), 0);
        }
        // A new object at the old address is no old animation's target.
        auto next = std::make_unique<QObject>();
        next->setProperty("value", 0.0);
        if (animator) {
            Completion fresh = animator->Animate(next.get(), "value", 1.0, 10);
            animator->Advance(10);
            EXPECT_TRUE(fresh.IsDone() && !fresh.WasAbandoned());
        }
    }
}

} // namespace
} // namespace ClavernTest
