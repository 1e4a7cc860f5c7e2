// The registry's view models: one instance each, handed-over files opened
// through the piano view model, settings relayed, texts localized.

#include "app/LocalizedStrings.h"
#include "app/ServiceRegistry.h"
#include "app/SharedApplication.h"
#include "app/ViewModelLocator.h"
#include "models/AppSettings.h"
#include "models/IMidiDeviceService.h"
#include "models/IMidiOutput.h"
#include "music/RecordingOutput.h"
#include "support/QuietDeviceService.h"
#include "support/RecordingPianoScene.h"
#include "utilities/FactoryRegistry.h"
#include "viewmodels/PlatformServices.h"
#include "viewmodels/ViewModelTexts.h"

#include <QQmlEngine>
#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace Clavern;

namespace {

// Registers a recording MIDI output, a quiet device service and the fixture's own recording scene,
// then initialises the registry. The scene factory returns the fixture's instance, so tests can
// read the calls the view models make on it.
class ViewModelLocatorTest : public ::testing::Test {
protected:
    void SetUp() override {
        FactoryRegistry::Platform().Register<IMidiOutput>(
            [](ServiceContainer&) { return std::make_shared<ClavernTest::RecordingOutput>(); });
        FactoryRegistry::Dependencies().Register<IMidiDeviceService>(
            [](ServiceContainer&) { return std::make_shared<Testing::QuietDeviceService>(); });
        FactoryRegistry::Dependencies().Register<IPianoScene>([this](ServiceContainer&) { return scene; });
        ServiceRegistry::Initialize();
    }
    void TearDown() override {
        // The registry is reset before the factory tables are emptied, and the culture is cleared
        // because one test sets it.
        ServiceRegistry::Reset();
        FactoryRegistry::Platform().Clear();
        FactoryRegistry::Dependencies().Clear();
        LocalizedStrings::SetCulture(std::nullopt);
    }
    std::shared_ptr<Testing::RecordingPianoScene> scene = std::make_shared<Testing::RecordingPianoScene>();
};

} // namespace

TEST_F(ViewModelLocatorTest, GettersHandOutOneInstanceEach) {
    auto piano = ViewModelLocator::Piano();
    EXPECT_EQ(ViewModelLocator::Piano(), piano);
    // The piano view model got its scene from the locator, so it holds the fixture's instance.
    EXPECT_EQ(piano->Scene(), scene);
    auto settings = ViewModelLocator::Settings();
    EXPECT_EQ(ViewModelLocator::Settings(), settings);
    EXPECT_EQ(settings->Settings().get(), static_cast<IAppSettings*>(&AppSettings::Instance()));

    // The settings view model reaches the scene through the piano view model.
    settings->SetSceneStyle(2);
    // SetSceneStyle(2) shows up as ApplySceneStyle2 on the fixture's scene, which proves the
    // settings view model reaches it through the piano view model.
    EXPECT_EQ(scene->Calls(), std::vector<std::string>{"ApplySceneStyle2"});
    settings->SetSceneStyle(std::nullopt);

    // The settings store's changes come out of the settings view model.
    std::vector<QString> names;
    auto sub = settings->PropertyChanged.Subscribe([&](const QString& n) { names.push_back(n); });
    // Flipping the flag's current value always changes it, so exactly one change must be relayed,
    // named after the property.
    AppSettings::Instance().SetSettingsFlag08(!AppSettings::Instance().SettingsFlag08());
    EXPECT_EQ(names, std::vector<QString>{"SettingsFlag08"});
}

TEST_F(ViewModelLocatorTest, ViewModelTextsComeFromTheLocalizedStrings) {
    LocalizedStrings::SetCulture(QLocale(QLocale::German));
    EXPECT_EQ(ViewModelTexts::Get("PracticeAlertTitle"), QString::fromUtf8("Üben nicht möglich"));
    // The scene style names are localized under the German culture as well.
    EXPECT_EQ(ViewModelLocator::Settings()->SceneStyleNames(), (QStringList{"Konzertsaal", "Nachtstudio"}));
    LocalizedStrings::SetCulture(QLocale(QLocale::English));
    EXPECT_EQ(ViewModelTexts::Get("ShareDialogTitle"), "Save a Copy of the Song");
    // Unlike LocalizedStrings, ViewModelTexts hands back the key itself when it has no text for
    // it.
    EXPECT_EQ(ViewModelTexts::Get("NoSuchKey"), "NoSuchKey");
}

TEST_F(ViewModelLocatorTest, HandedOverFilesOpenThroughThePianoViewModel) {
    QQmlEngine engine;
    SharedApplication app(engine);
    // The path does not exist, yet the file is still taken: the title becomes the file name,
    // practice mode turns on, and the current song keeps the full path.
    EXPECT_TRUE(app.OpenExternalFile("/nowhere/Clair de Lune.musicxml"));
    auto piano = ViewModelLocator::Piano();
    EXPECT_EQ(piano->Title(), "Clair de Lune.musicxml");
    EXPECT_TRUE(piano->IsPracticeMode());
    ASSERT_NE(piano->CurrentSong(), nullptr);
    EXPECT_EQ(piano->CurrentSong()->FileName(), "/nowhere/Clair de Lune.musicxml");

    // A .txt file is still reported as handled, but it does not replace the open song, so the
    // title stays as it was.
    EXPECT_TRUE(app.OpenExternalFile("/nowhere/readme.txt"));
    EXPECT_EQ(piano->Title(), "Clair de Lune.musicxml");
}

// With no receiver connected, ShowAlertAsync completes at once. A receiver that calls Dismissed
// while handling the signal also completes it before WaitFor.
TEST(AlertService, WaitsForThePageOnlyWhenOneListens) {
    AlertService alerts;
    // Nobody shows it: logged, over at once.
    WaitFor(alerts.ShowAlertAsync("Title", "Message", "OK"));

    // A page that dismisses while it handles the request.
    QStringList shown;
    QObject::connect(&alerts, &AlertService::AlertRequested, &alerts,
                     [&](const QString& t, const QString& m, const QString& d) {
                         shown << t << m << d;
                         alerts.Dismissed();
                     });
    WaitFor(alerts.ShowAlertAsync("Title", "Message", "OK"));
    EXPECT_EQ(shown, (QStringList{"Title", "Message", "OK"}));

    // A page that dismisses later.
    AlertService later;
    bool requested = false;
    QObject::connect(&later, &AlertService::AlertRequested, &later, [&] { requested = true; });
    auto task = later.ShowAlertAsync("T", "M", "D");
    EXPECT_TRUE(requested);
    // The signal has fired, but the task stays pending until Dismissed is called.
    EXPECT_FALSE(task.isReady());
    later.Dismissed();
    WaitFor(std::move(task));
}

// Only the front alert is requested. Pending counts the shown alert plus the queued ones, here 2.
// Each Dismissed finishes the front alert and requests the next. A Dismissed with nothing shown
// emits nothing.
TEST(AlertService, AlertsInARowShowOneAtATimeAndEachEndsWithItsOwnDismissal) {
    AlertService alerts;
    QStringList requested;
    QObject::connect(&alerts, &AlertService::AlertRequested, &alerts,
                     [&](const QString& title) { requested << title; });
    auto first = alerts.ShowAlertAsync("First", "M", "OK");
    auto second = alerts.ShowAlertAsync("Second", "M", "OK");
    EXPECT_EQ(requested, QStringList{"First"});
    EXPECT_EQ(alerts.Pending(), 2);
    alerts.Dismissed();
    EXPECT_TRUE(first.isReady());
    EXPECT_FALSE(second.isReady());  // its own dismissal ends it, not the first's
    EXPECT_EQ(requested, (QStringList{"First", "Second"}));
    alerts.Dismissed();
    EXPECT_TRUE(second.isReady());
    alerts.Dismissed();  // nothing shown: nothing happens
    EXPECT_EQ(requested.size(), 2);
}

TEST(AlertService, HeldAlertsWaitForThePageAndEveryWaitEnds) {
    AlertService alerts;
    // Once held, alerts wait for a page even though no receiver is connected yet.
    alerts.HoldUntilPage();
    auto early = alerts.ShowAlertAsync("Early", "M", "OK");
    EXPECT_FALSE(early.isReady());  // no page yet: it waits for one

    auto page = std::make_unique<QObject>();
    QStringList requested;
    QObject::connect(&alerts, &AlertService::AlertRequested, page.get(),
                     [&](const QString& title) { requested << title; });
    // Attaching the page releases the held alert to it straight away.
    alerts.AttachPage(page.get());
    EXPECT_EQ(requested, QStringList{"Early"});
    auto queued = alerts.ShowAlertAsync("Queued", "M", "OK");

    // The page goes away: what it shows and what waits end with it.
    page.reset();
    EXPECT_TRUE(early.isReady());
    EXPECT_TRUE(queued.isReady());
    EXPECT_EQ(alerts.Pending(), 0);
    // Without a page from now on, an alert is logged and over at once.
    auto later = alerts.ShowAlertAsync("Later", "M", "OK");
    EXPECT_TRUE(later.isReady());

    // A service that ends ends its waits too.
    auto ending = std::make_unique<AlertService>();
    ending->HoldUntilPage();
    auto waiting = ending->ShowAlertAsync("T", "M", "D");
    // Destroying the service itself finishes its pending waits.
    ending.reset();
    EXPECT_TRUE(waiting.isReady());
}
