/*
 * Code-behind of the main page's QML: it finds a fixed set of named items under the root, sets
 * their start state, and drives the panels, menu, intro, countdown, import dialog and alerts.
 * Every animation goes through the Animator service, which returns a Completion that the
 * coroutines here await. Reactions come from the view model's PropertyChanged (each known name
 * picks a show or hide), the transport's PlayingChanged and CountInStarted, DialogRequestMessage
 * on the message center, and the alert service. Many tasks are started with FireAndForget and can
 * overlap, so a hide checks WasTakenOver before it makes an item invisible. Create builds the page
 * from a QML URL and parents the MainPage to that page item.
 */
#include "views/MainPage.h"

#include "views/ContentViews.h"
#include "views/Views.h"

#include "utilities/EasingFunctions.h"
#include "utilities/Log.h"
#include "viewmodels/BindableListItem.h"
#include "viewmodels/PlatformServices.h"

#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QUrl>
#include <QVariant>

#include <cmath>
#include <stdexcept>

namespace Clavern::Views {

using namespace Qt::StringLiterals;

namespace {

// Each name must be the objectName of an item under the root: the constructor throws at the first
// one it cannot find, so an item that Element looks up has to be listed here.
const QStringList ElementNames{
    u"IntroOverlay"_s,   u"StatusArea"_s,     u"StatusLabel"_s,     u"SidePanel"_s,      u"SideInfoLabel1"_s,
    u"SideInfoLabel2"_s, u"SideActionsGrid"_s, u"ScorePanel"_s,     u"FallingNotes"_s,   u"MenuButton1"_s,
    u"BannerGrid"_s,     u"SettingsPanel"_s,  u"ModePicker"_s,      u"SpeedPanel"_s,     u"MenuButton2"_s,
    u"MenuButton3"_s,    u"MenuButton4"_s,    u"MenuButton5"_s,     u"MenuButton6"_s,    u"MenuButton7"_s,
    u"MenuButton8"_s,    u"Knob"_s,           u"LibraryPanel"_s,    u"TransportBar"_s,   u"TransportButton1"_s,
    u"TransportButton2"_s, u"TransportButton3"_s, u"TransportButton4"_s, u"MessageDialog"_s, u"AlertView"_s};

// Awaits the completions in order. They already run side by side, so the wait lasts as long as the
// longest one; an exception from one ends the wait there.
Task<> WhenAll(std::vector<Completion> all) {
    for (Completion& c : all) co_await c;
}

// True when a later animation took over any of them, so another call now owns the item.
bool AnyTakenOver(const std::vector<Completion>& all) {
    for (const Completion& c : all)
        if (c.WasTakenOver()) return true;
    return false;
}

// The opening and closing curves of the intro.
QEasingCurve IntroOpening() { return QEasingCurve(QEasingCurve::OutCubic); }
QEasingCurve IntroClosing() { return QEasingCurve(QEasingCurve::InCubic); }

} // namespace

MainPage::MainPage(QQuickItem* root, Services services, QObject* parent)
    : QObject(parent), root_(root), services_(std::move(services)) {
    // Root, ViewModel and Animator are required; Messages falls back to the default center, while
    // Transport and Alerts are optional and checked wherever they are used.
    if (!root_) throw std::invalid_argument("root");
    if (!services_.ViewModel) throw std::invalid_argument("view model");
    if (!services_.Animator) throw std::invalid_argument("animator");
    if (!services_.Messages) services_.Messages = &MessageCenter::Default();
    for (const QString& name : ElementNames) {
        auto* item = root_->findChild<QQuickItem*>(name);
        if (!item) throw std::runtime_error("the main page has no element " + name.toStdString());
        elements_.insert(name, item);
    }
    // Lets the QML reach this object's invokables through the root's codeBehind property.
    root_->setProperty("codeBehind", QVariant::fromValue<QObject*>(this));

    // InitStage needs the elements resolved above. It runs before the subscriptions below, so
    // changes it causes (such as restoring the last song) get no reaction here.
    InitStage();

    if (services_.Transport) {
        // Queued when the player raises them on its own thread.
        connect(services_.Transport, SIGNAL(PlayingChanged()), this, SLOT(OnTransportEvent()));
        connect(services_.Transport, SIGNAL(CountInStarted()), this, SLOT(OnCountInStarted()));
    }
    subscriptions_.push_back(services_.Messages->Register<DialogRequestMessage>(
        [this](const DialogRequestMessage& m) { OnDialogMessage(m); }));
    if (services_.Alerts) {
        connect(services_.Alerts, &AlertService::AlertRequested, this, &MainPage::OnAlertRequested);
        // The alert service is handed the page after the connection exists, so an alert it sends
        // at once is not lost.
        services_.Alerts->AttachPage(this);
    }
    // Each property change starts its own reaction. The subscription is stored so it ends with the
    // page.
    subscriptions_.push_back(services_.ViewModel->PropertyChanged.Subscribe([this](const QString& name) {
        FireAndForget(OnViewModelPropertyChangedAsync(name), "a main page reaction");
    }));
}

MainPage::~MainPage() = default;

QQuickItem* MainPage::Create(QQmlEngine& engine, Services services, const QUrl& url) {
    // The QML may use these types, so they are registered before the component is created.
    RegisterContentViewTypes();
    RegisterQmlTypes();
    QQmlComponent component(&engine, url);
    auto* context = new QQmlContext(engine.rootContext());
    context->setContextProperty(u"viewModel"_s, services.ViewModel);
    context->setContextProperty(u"transport"_s, services.Transport);
    QObject* object = component.create(context);
    auto* page = qobject_cast<QQuickItem*>(object);
    // A failed creation, or a root that is not a QQuickItem, deletes both the object and the
    // context before throwing.
    if (!page) {
        delete object;
        delete context;
        throw std::runtime_error("the main page could not be loaded: " + component.errorString().toStdString());
    }
    // The context and the MainPage are parented to the page item, so both are destroyed with it.
    context->setParent(page);
    new MainPage(page, std::move(services), page);
    return page;
}

std::vector<QQuickItem*> MainPage::MenuButtons() const {
    std::vector<QQuickItem*> buttons;
    // MenuButton1 to MenuButton8, in order; this order sets the stagger of the menu's animations.
    for (int i = 1; i <= 8; ++i) buttons.push_back(Element(u"MenuButton"_s + QString::number(i)));
    return buttons;
}

bool MainPage::IsDialogShown() const { return Element(u"MessageDialog"_s)->isVisible(); }

// ---- start-up

void MainPage::InitStage() {
    auto* transport = Element(u"TransportBar"_s);
    transport->setOpacity(0);
    // The transport bar starts invisible and 300 below its place; ShowTransportBarAsync moves it
    // back to 0,0.
    SetTranslation(transport, 0, 300);
    Element(u"ScorePanel"_s)->setVisible(false);
    Element(u"SettingsPanel"_s)->setOpacity(0);
    Element(u"ModePicker"_s)->setOpacity(0);
    Element(u"SpeedPanel"_s)->setOpacity(0);
    // The menu waits out of sight for its entrance after the intro.
    ResetMenuButtons();
    // The offsets that depend on sizes wait for the first layout: before the
    // page has a size the panels' sizes are not final.
    if (root_->width() > 0 && root_->height() > 0) {
        ApplyStartOffsets();
    } else {
        // Queued, so the bindings that follow the page's size have run.
        auto check = [this] {
            // Width and height may change together and queue two calls; the flag inside the queued
            // call applies the offsets only once. The connections stay, but later size changes do
            // nothing once the flag is set.
            if (!startOffsetsApplied_ && root_->width() > 0 && root_->height() > 0)
                QMetaObject::invokeMethod(this, [this] { if (!startOffsetsApplied_) ApplyStartOffsets(); },
                                          Qt::QueuedConnection);
        };
        connect(root_, &QQuickItem::widthChanged, this, check);
        connect(root_, &QQuickItem::heightChanged, this, check);
    }
    // The ready message goes out before the last song is restored and before the intro's timing
    // starts.
    services_.Messages->Send(PageReadyMessage{this});
    if (services_.RestoreLastSong) services_.RestoreLastSong();
    FireAndForget(DelayedStartAsync(), "the start of the main page");
}

void MainPage::ApplyStartOffsets() {
    // The settings panel sits off to the right by its own width, and the mode picker and speed
    // panel sit above by the picker's height, matching where their hides leave them.
    startOffsetsApplied_ = true;
    auto* settings = Element(u"SettingsPanel"_s);
    SetTranslation(settings, settings->width(), 0);
    const double pickerHeight = Element(u"ModePicker"_s)->height();
    SetTranslation(Element(u"ModePicker"_s), 0, -pickerHeight);
    SetTranslation(Element(u"SpeedPanel"_s), 0, -pickerHeight);
    emit StartStateApplied();
}

Task<> MainPage::DelayedStartAsync() {
    Completion hold = services_.Animator->Delay(IntroHoldMs, this);
    co_await hold;
    // The intro's hide runs on its own while the menu entrance delay counts, so the menu starts
    // coming in during the intro's exit.
    FireAndForget(HideIntroAsync(), "the intro");
    Completion wait = services_.Animator->Delay(MenuEntranceDelayMs, this);
    co_await wait;
    Task<> menu = AnimateMenuInAsync(true, std::nullopt);
    co_await std::move(menu);
}

// ---- reactions

Task<> MainPage::OnViewModelPropertyChangedAsync(QString name) {
    // Every property is read as a bool; names not handled below are ignored, whatever their type.
    const bool value = services_.ViewModel->property(name.toUtf8().constData()).toBool();
    // Settings has two flags of the same kind; both show the settings panel.
    if (name == u"IsPanelBOpen" || name == u"IsPanelCOpen") {
        Task<> step = value ? ShowSettingsPanelAsync() : HideSettingsPanelAsync();
        co_await std::move(step);
    } else if (name == u"IsSidePanelVisible") {
        // A visible side panel hides the transport bar, and the bar returns when the side panel
        // goes; IsTransportBarVisible in turn shows or hides the side panel.
        Task<> step = value ? HideTransportBarAsync() : ShowTransportBarAsync();
        co_await std::move(step);
    } else if (name == u"IsPanelDOpen") {
        Task<> step = value ? ShowModePickerAsync() : HideModePickerAsync();
        co_await std::move(step);
    } else if (name == u"IsPracticeMode") {
        // The menu leaves at once (no animation, length 0) while the score panel fades, then comes
        // back animated with the ToEasing(1) curve.
        FireAndForget(AnimateMenuOutAsync(false, std::nullopt), "the menu");
        Task<> step = value ? ShowScorePanelAsync() : HideScorePanelAsync();
        co_await std::move(step);
        Task<> menu = AnimateMenuInAsync(true, EasingFunctions::ToEasing(1));
        co_await std::move(menu);
    } else if (name == u"IsPanelEOpen") {
        Task<> step = value ? ShowSpeedPanelAsync() : HideSpeedPanelAsync();
        co_await std::move(step);
    } else if (name == u"IsTransportBarVisible") {
        Task<> step = value ? ShowSidePanelAsync() : HideSidePanelAsync();
        co_await std::move(step);
    } else if (name == u"IsSideViewOpen") {
        Task<> step = value ? ShowKeyboardAsync() : HideKeyboardAsync();
        co_await std::move(step);
    }
}

void MainPage::OnTransportEvent() {
    // The falling notes follow the music while it plays.
    const bool playing = services_.Transport && services_.Transport->property("IsPlaying").toBool();
    // Clearing the flag ends the loop after its current tick; a new loop starts only when none is
    // running.
    keyboardClockRunning_ = playing;
    if (playing && !keyboardClockLoop_) FireAndForget(RunKeyboardClockAsync(), "the keyboard clock");
}

void MainPage::OnCountInStarted() { FireAndForget(PulseStatusAsync(), "the countdown"); }

Task<> MainPage::RunKeyboardClockAsync() {
    // If playback stops and starts again within one tick, the running loop sees the flag set again
    // and carries on, so this call returns.
    if (keyboardClockLoop_) co_return;
    keyboardClockLoop_ = true;
    auto* notes = Element(u"FallingNotes"_s);
    // Every KeyboardClockMs the transport's Position (milliseconds) is copied to the falling
    // notes' currentTime.
    while (keyboardClockRunning_) {
        const double position = services_.Transport ? services_.Transport->property("Position").toDouble() : 0.0;
        notes->setProperty("currentTime", position);
        Completion tick = services_.Animator->Delay(KeyboardClockMs, this);
        co_await tick;
    }
    keyboardClockLoop_ = false;
}

// ---- knob

double MainPage::ViewModelAngle() const { return services_.ViewModel->property("KnobAngle").toDouble(); }

void MainPage::OnKnobPanUpdated(int status, double totalX) {
    // The start and the end of a pan both record the current angle as the base; each update adds
    // the total travel to that base, for example base 30 with travel -20 gives 10, clamped to
    // ±KnobLimit.
    if (status == Started || status == Completed) {
        knobStartAngle_ = ViewModelAngle();
        return;
    }
    // A travel that is not a finite number would park the knob nowhere.
    if (!std::isfinite(totalX)) return;
    const double angle = std::clamp(knobStartAngle_ + totalX, -KnobLimit, KnobLimit);
    services_.ViewModel->setProperty("KnobAngle", angle);
}

// ---- animation helpers

void MainPage::SetTranslation(QQuickItem* item, double tx, double ty) {
    // The show, hide and move animations act on these same two properties.
    item->setProperty("tx", tx);
    item->setProperty("ty", ty);
}

Completion MainPage::Fade(QQuickItem* item, double to, double ms, const QEasingCurve& easing) {
    return services_.Animator->Animate(item, "opacity", to, ms, easing);
}

Completion MainPage::MoveTo(QQuickItem* item, double tx, double ty, double ms, const QEasingCurve& easing,
                            Completion* second) {
    Completion x = services_.Animator->Animate(item, "tx", tx, ms, easing);
    Completion y = services_.Animator->Animate(item, "ty", ty, ms, easing);
    // Callers that want to await the y animation pass second; otherwise only x is returned.
    if (second) *second = y;
    return x;
}

Completion MainPage::ScaleTo(QQuickItem* item, double to, double ms, const QEasingCurve& easing) {
    return services_.Animator->Animate(item, "scale", to, ms, easing);
}

Task<> MainPage::ShowPanelAsync(QQuickItem* item, double fadeMs, double moveMs) {
    // Opacity is set to 0 before the item becomes visible, so it never appears at an old opacity.
    item->setOpacity(0);
    item->setVisible(true);
    Completion y;
    Completion fade = Fade(item, 1, fadeMs);
    Completion x = MoveTo(item, 0, 0, moveMs, {}, &y);
    Task<> all = WhenAll({fade, x, y});
    co_await std::move(all);
}

Task<> MainPage::HidePanelAsync(QQuickItem* item, double fadeMs, double moveMs, double tx, double ty) {
    Completion y;
    Completion fade = Fade(item, 0, fadeMs);
    Completion x = MoveTo(item, tx, ty, moveMs, {}, &y);
    std::vector<Completion> all{fade, x, y};
    Task<> waitAll = WhenAll(all);
    co_await std::move(waitAll);
    // A show that took over while this ran owns the panel now.
    if (!AnyTakenOver(all)) item->setVisible(false);
}

// ---- panels

Task<> MainPage::ShowTransportBarAsync() { return ShowPanelAsync(Element(u"TransportBar"_s), 80, 80); }
Task<> MainPage::HideTransportBarAsync() { return HidePanelAsync(Element(u"TransportBar"_s), 80, 80, 0, 300); }
Task<> MainPage::ShowModePickerAsync() { return ShowPanelAsync(Element(u"ModePicker"_s), 60, 50); }
Task<> MainPage::HideModePickerAsync() {
    auto* picker = Element(u"ModePicker"_s);
    return HidePanelAsync(picker, 60, 50, 0, -picker->height());
}
Task<> MainPage::ShowSpeedPanelAsync() { return ShowPanelAsync(Element(u"SpeedPanel"_s), 60, 50); }
Task<> MainPage::HideSpeedPanelAsync() {
    // Up by the mode picker's height, so both drop from the same line.
    return HidePanelAsync(Element(u"SpeedPanel"_s), 60, 50, 0, -Element(u"ModePicker"_s)->height());
}
Task<> MainPage::ShowSettingsPanelAsync() { return ShowPanelAsync(Element(u"SettingsPanel"_s), 80, 80); }
Task<> MainPage::HideSettingsPanelAsync() {
    auto* settings = Element(u"SettingsPanel"_s);
    return HidePanelAsync(settings, 80, 80, settings->width(), 0);
}

Task<> MainPage::ShowScorePanelAsync() {
    auto* score = Element(u"ScorePanel"_s);
    score->setOpacity(0);
    score->setVisible(true);
    Completion fade = Fade(score, 1, 200);
    co_await fade;
}

Task<> MainPage::HideScorePanelAsync() {
    auto* score = Element(u"ScorePanel"_s);
    Completion fade = Fade(score, 0, 200);
    co_await fade;
    // A show that started during the fade keeps the panel visible.
    if (!fade.WasTakenOver()) score->setVisible(false);
}

Task<> MainPage::ShowKeyboardAsync() {
    Element(u"FallingNotes"_s)->setVisible(true);
    co_return;
}

Task<> MainPage::HideKeyboardAsync() {
    Element(u"FallingNotes"_s)->setVisible(false);
    co_return;
}

Task<> MainPage::ShowSidePanelAsync() {
    auto* panel = Element(u"SidePanel"_s);
    auto* label1 = Element(u"SideInfoLabel1"_s);
    auto* label2 = Element(u"SideInfoLabel2"_s);
    // The labels and the panel are reset first, so a show that interrupts a hide starts from the
    // same place.
    label2->setOpacity(0);
    label1->setOpacity(0);
    SetTranslation(label2, 100, 0);
    SetTranslation(label1, 100, 0);
    SetTranslation(panel, 200, 0);
    panel->setOpacity(0);
    panel->setVisible(true);
    Completion py;
    Completion pf = Fade(panel, 1, 100);
    Completion px = MoveTo(panel, 0, 0, 100, {}, &py);
    // The panel moves in first; 100 ms later both labels follow, and the task ends when all nine
    // animations finish.
    Completion pause = services_.Animator->Delay(100, this);
    co_await pause;
    Completion l2y, l1y;
    Completion l2f = Fade(label2, 1, 100);
    Completion l1f = Fade(label1, 1, 100);
    Completion l2x = MoveTo(label2, 0, 0, 100, {}, &l2y);
    Completion l1x = MoveTo(label1, 0, 0, 100, {}, &l1y);
    Task<> all = WhenAll({pf, px, py, l2f, l1f, l2x, l2y, l1x, l1y});
    co_await std::move(all);
}

Task<> MainPage::HideSidePanelAsync() { return HidePanelAsync(Element(u"SidePanel"_s), 100, 100, 100, 0); }

// ---- menu

void MainPage::ResetMenuButtons() {
    for (QQuickItem* button : MenuButtons()) {
        button->setOpacity(0);
        // The hidden menu state: transparent and 50 above each button's place.
        SetTranslation(button, 0, -50);
    }
}

Task<> MainPage::AnimateMenuInAsync(bool animated, std::optional<QEasingCurve> easing) {
    // Every entrance starts from the hidden state. Animated, there is a first wait of 20 ms, then
    // each button waits stagger + 20 (20, 30, … 90), so the eighth starts after 20 + 440 = 460 ms.
    // Unanimated, every button jumps at once. The animations themselves are not awaited.
    ResetMenuButtons();
    if (animated) {
        Completion first = services_.Animator->Delay(20, this);
        co_await first;
    }
    double stagger = 0;
    const double length = animated ? 200 : 0;
    const QEasingCurve curve = easing.value_or(QEasingCurve(QEasingCurve::Linear));
    for (QQuickItem* button : MenuButtons()) {
        if (animated) {
            Completion wait = services_.Animator->Delay(stagger + 20, this);
            co_await wait;
            stagger += 10;
        }
        // Every button comes in to full opacity; a disabled one rests at its
        // own dimmed opacity inside (the QML), so the two multiply.
        Fade(button, 1.0, length, curve);
        MoveTo(button, 0, 0, length, curve);
    }
}

Task<> MainPage::AnimateMenuOutAsync(bool animated, std::optional<QEasingCurve> easing) {
    const auto buttons = MenuButtons();
    if (animated) {
        // Animated, 50 ms pass and then 30 ms between buttons; the task ends when all 24
        // animations finish, or at once when unanimated.
        Completion first = services_.Animator->Delay(50, this);
        co_await first;
    }
    const double length = animated ? 200 : 0;
    const QEasingCurve curve = easing.value_or(QEasingCurve(QEasingCurve::Linear));
    std::vector<Completion> all;
    for (QQuickItem* button : buttons) {
        if (animated) {
            Completion wait = services_.Animator->Delay(30, this);
            co_await wait;
        }
        Completion y;
        all.push_back(Fade(button, 0, length, curve));
        all.push_back(MoveTo(button, 0, -50, length, curve, &y));
        all.push_back(y);
    }
    Task<> waitAll = WhenAll(all);
    co_await std::move(waitAll);
}

// ---- intro and countdown

Task<> MainPage::ShowIntroAsync(std::optional<double> delayMs) {
    auto* intro = Element(u"IntroOverlay"_s);
    // The intro fades in over 4000 ms while shrinking from scale 2 to 1 over 3000 ms; with a delay
    // given, it waits that long and then hides.
    intro->setOpacity(0);
    intro->setScale(2);
    intro->setVisible(true);
    Completion fade = Fade(intro, 1, 4000, IntroOpening());
    Completion scale = ScaleTo(intro, 1, 3000, IntroOpening());
    Task<> both = WhenAll({fade, scale});
    co_await std::move(both);
    if (delayMs) {
        Completion wait = services_.Animator->Delay(*delayMs, this);
        co_await wait;
        Task<> hide = HideIntroAsync();
        co_await std::move(hide);
    }
}

Task<> MainPage::HideIntroAsync() {
    auto* intro = Element(u"IntroOverlay"_s);
    Completion fadeStarted;
    // The scale to 2 starts now and lasts 3000 ms, while the fade starts after 2000 ms and lasts
    // 1000 ms, so both end near 3000 ms. The hide waits for the fade to start, not to end, and
    // then makes the intro invisible.
    Completion later = services_.Animator->Delay(2000, this);
    // The values are passed as parameters rather than captured, because the lambda is a temporary;
    // parameters are copied into the coroutine's own frame.
    auto fadeOut = [](MainPage* self, QQuickItem* overlay, Completion after, Completion started) -> Task<> {
        try {
            co_await after;
        } catch (const WaitAbandoned&) {
            // The page went away: the hide that waits for this start ends too.
            started.Abandon();
            throw;
        }
        self->Fade(overlay, 0, 1000, IntroClosing());
        started.Complete();
    };
    FireAndForget(fadeOut(this, intro, later, fadeStarted), "the intro fade");
    Completion scale = ScaleTo(intro, 2, 3000, IntroClosing());
    Task<> both = WhenAll({fadeStarted, scale});
    co_await std::move(both);
    intro->setVisible(false);
}

Task<> MainPage::PulseStatusAsync() {
    auto* area = Element(u"StatusArea"_s);
    auto* label = Element(u"StatusLabel"_s);
    area->setOpacity(0);
    area->setVisible(true);
    Fade(area, 1, 250);
    // Each count shows for 1000 ms, fading from 0.6 to 1 and swelling from scale 1 to 1.4; the
    // fade is not awaited because it lasts as long as the swell.
    for (const char* text : {"3", "2", "1"}) {
        label->setOpacity(0.6);
        label->setScale(1);
        label->setProperty("text", QString::fromLatin1(text));
        Fade(label, 1, 1000);
        Completion swell = ScaleTo(label, 1.4, 1000);
        co_await swell;
    }
    Completion out = Fade(area, 0, 250);
    co_await out;
    if (!out.WasTakenOver()) area->setVisible(false);
}

// ---- dialog

void MainPage::OnDialogMessage(const DialogRequestMessage& message) {
    // Only import dialog requests are handled; other dialog requests are ignored here.
    if (message.Notification() != DialogRequestMessage::ImportDialogText) return;
    // One dialog at a time: a request that comes while one is shown waits
    // for the answer to the first.
    dialogQueue_.push_back(message);
    if (!dialogBusy_) FireAndForget(ProcessDialogsAsync(), "the import dialog");
}

Task<> MainPage::ProcessDialogsAsync() {
    dialogBusy_ = true;
    auto* dialog = Element(u"MessageDialog"_s);
    while (!dialogQueue_.empty()) {
        DialogRequestMessage request = dialogQueue_.front();
        dialogQueue_.pop_front();
        // The answer and the model holder are shared because accept is built before the model
        // exists (the model's constructor takes it); the holder is filled in afterwards.
        auto answer = std::make_shared<std::optional<ImportDialogResult>>();
        Completion answered;
        auto holder = std::make_shared<QPointer<BindableListItem>>();
        auto accept = [answer, answered, holder]() mutable {
            // The guard makes a second accept, or an accept after the model is gone, do nothing.
            if (answered.IsDone() || !*holder) return;
            *answer = ImportDialogResult{(*holder)->Title(), (*holder)->BookKey(), (*holder)->BookTitle()};
            answered.Complete();
        };
        auto cancel = [answered]() mutable { answered.Complete(); };
        auto* model = new BindableListItem(request.FileName(), request.Title(), request.BookKey(),
                                           request.BookTitle(), accept, cancel, this);
        *holder = model;
        // A dialog that goes away unanswered (with the page) ends the wait.
        connect(model, &QObject::destroyed, [answered]() mutable { answered.Abandon(); });
        // The previous model is deleted later, not at once, since the dialog may still refer to it
        // until the new model is set.
        if (dialogModel_) dialogModel_->deleteLater();
        dialogModel_ = model;
        dialog->setProperty("model", QVariant::fromValue<QObject*>(model));
        dialog->setVisible(true);
        co_await answered;
        // A failing callback is only logged, so the dialog still closes and the next queued
        // request is shown.
        try {
            std::optional<ImportDialogResult> result = *answer;
            Task<> callback = request.Execute(std::move(result));
            co_await std::move(callback);
        } catch (const std::exception& e) {
            qCWarning(lcUi) << "the import dialog's answer failed:" << e.what();
        } catch (...) {
            qCWarning(lcUi) << "the import dialog's answer failed";
        }
        dialog->setVisible(false);
    }
    dialogBusy_ = false;
}

// ---- alerts

// The alert service hands over one alert at a time and the next only after
// DismissAlert, so the page shows at most one.
void MainPage::OnAlertRequested(const QString& title, const QString& message, const QString& dismiss) {
    auto* view = Element(u"AlertView"_s);
    // The view's title, message and button text are set before it fades in over 120 ms and takes
    // the keyboard focus.
    view->setProperty("title", title);
    view->setProperty("message", message);
    view->setProperty("dismissText", dismiss);
    view->setOpacity(0);
    view->setVisible(true);
    view->forceActiveFocus();
    alertShown_ = true;
    Fade(view, 1, 120);
}

void MainPage::DismissAlert() {
    // Without the flag, a second dismiss would tell the service twice and could skip an alert.
    if (!alertShown_) return;
    alertShown_ = false;
    Element(u"AlertView"_s)->setVisible(false);
    // May hand over the next alert at once.
    if (services_.Alerts) services_.Alerts->Dismissed();
}

void MainPage::showAlert(const QString& title, const QString& message, const QString& dismiss, const QJSValue& done) {
    // The page and the service are held by QPointer, so the task notices when either is destroyed;
    // the values are copied in as parameters for the same reason as in HideIntroAsync. Without a
    // service the alert is only logged, and done is then called at once.
    auto show = [](QPointer<MainPage> self, QPointer<AlertService> alerts, QString t, QString m, QString d,
                   QJSValue then) -> Task<> {
        if (alerts) {
            Task<> shown = alerts->ShowAlertAsync(std::move(t), std::move(m), std::move(d));
            co_await std::move(shown);
        } else {
            qCWarning(lcUi).noquote() << "alert (no alert service):" << t << "-" << m;
        }
        // The view's answer belongs to the page: not once the page is gone.
        if (self && then.isCallable()) {
            const QJSValue result = then.call();
            if (result.isError()) qCWarning(lcUi) << "an alert's answer failed:" << result.toString();
        }
    };
    FireAndForget(show(this, services_.Alerts, title, message, dismiss, done), "an alert");
}

} // namespace Clavern::Views
