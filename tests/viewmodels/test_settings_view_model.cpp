/*
 * Tests for SettingsViewModel, which writes through to the fixture's settings store, relays store
 * changes as named PropertyChanged announcements and Qt change signals, and drives the fake piano
 * scene from its scene style. SetUp gives each test a fresh view model over the fixture's settings
 * and devices. Announcements collects the names heard, and each Take hands back only those heard
 * since the previous Take.
 */
#include "ViewModelFakes.h"
#include "viewmodels/SettingsViewModel.h"

#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <thread>

using namespace ClavernTest;
using Names = std::vector<QString>;

namespace {

class SettingsViewModelTest : public ViewModelFixture {
protected:
    void SetUp() override {
        ViewModelFixture::SetUp();
        // The fixture's SetUp runs first, because it creates the settings and devices that the
        // constructor is handed.
        settingsVm = std::make_shared<SettingsViewModel>(settings, devices);
    }
    std::shared_ptr<SettingsViewModel> settingsVm;
};

} // namespace

TEST_F(SettingsViewModelTest, NeedsBothServices) {
    EXPECT_THROW(SettingsViewModel(nullptr, devices), std::invalid_argument);
    EXPECT_THROW(SettingsViewModel(settings, nullptr), std::invalid_argument);
}

TEST_F(SettingsViewModelTest, FlagsAndTextsGoToTheStoreAndComeBackOnceThroughTheRelay) {
    Announcements heard(*settingsVm);
    QSignalSpy qml(settingsVm.get(), &SettingsViewModel::SettingsFlag05Changed);
    const bool before = settings->SettingsFlag05();
    // Flipping the current value makes this a real change whatever the stored default is.
    settingsVm->SetSettingsFlag05(!before);
    EXPECT_EQ(settings->SettingsFlag05(), !before);
    EXPECT_EQ(heard.Take(), Names{"SettingsFlag05"});
    EXPECT_EQ(qml.count(), 1);
    // The flag persists to the INI file in the fixture's folder as the strings "true" or "false".
    EXPECT_EQ(QSettings(dir.filePath("settings.conf"), QSettings::IniFormat).value("SettingsFlag05").toString(),
              before ? "false" : "true");

    settingsVm->SetSettingsText1("Keyboard In");
    // Setting the same text a second time is not a change, so only one name is heard.
    settingsVm->SetSettingsText1("Keyboard In");
    EXPECT_EQ(heard.Take(), Names{"SettingsText1"});
    EXPECT_EQ(settingsVm->property("SettingsText1").toString(), "Keyboard In");
}

TEST_F(SettingsViewModelTest, NumbersAreAnnouncedTwiceOnAChangeAndNotAtAllOtherwise) {
    Announcements heard(*settingsVm);
    const int level = settings->ReverbLevel();
    // Storing the value already held announces nothing.
    settingsVm->SetReverbLevel(level);
    EXPECT_TRUE(heard.Take().empty());
    settingsVm->SetReverbLevel(level + 1);
    EXPECT_EQ(heard.Take(), (Names{"ReverbLevel", "ReverbLevel"}));
    EXPECT_EQ(settings->ReverbLevel(), level + 1);

    // The commands take whole numbers; anything else is ignored.
    const struct {
        QVariant parameter;
        int stored;
    } cases[] = {{3, 3}, {QVariant(2.0), 2}, {QString("1"), 2}, {2.5, 2}, {QVariant(), 2}};
    for (const auto& c : cases) {
        EXPECT_NO_THROW(settingsVm->SelectReverbLevelCommand()->execute(c.parameter));
        EXPECT_EQ(settingsVm->ReverbLevel(), c.stored) << c.parameter.toString().toStdString();
    }
    settingsVm->SelectSettingsNumber2Command()->execute(5);
    EXPECT_EQ(settings->SettingsNumber2(), 5);
    EXPECT_EQ(heard.Count("SettingsNumber2"), 2);
}

TEST_F(SettingsViewModelTest, ChangesMadeOnTheStoreAreRelayedByName) {
    Announcements heard(*settingsVm);
    settings->SetSettingsText3("another-song"); // not mirrored, relayed all the same
    settings->SetSettingsFlag10(!settings->SettingsFlag10());
    settings->SetReverbLevel(settings->ReverbLevel() + 1);
    EXPECT_EQ(heard.Take(), (Names{"SettingsText3", "SettingsFlag10", "ReverbLevel"}));
}

TEST_F(SettingsViewModelTest, SceneStyleAppliesToThePianoScene) {
    const struct {
        QVariant value;
        std::vector<std::string> calls;
    } cases[] = {{0, {"ApplySceneStyle0"}}, {1, {"ApplySceneStyle1"}}, {2, {"ApplySceneStyle2"}},
                 {3, {}},                   {-1, {}},                  {QVariant(), {}},
                 {QString("one"), {}}};
    for (const auto& c : cases) {
        // Clearing the style first means every case below is a real change from no style.
        settingsVm->SetSceneStyle(std::nullopt);
        scene->ClearCalls();
        // Set by property name, as QML would, so the QVariant goes through the property's
        // conversion; only 0, 1 and 2 apply a style.
        settingsVm->setProperty("SceneStyle", c.value);
        EXPECT_EQ(scene->Calls(), c.calls) << c.value.toString().toStdString();
    }
    settingsVm->SetSceneStyle(1);
    scene->ClearCalls();
    settingsVm->SetSceneStyle(1);
    EXPECT_TRUE(scene->Calls().empty()) << "an unchanged style applies nothing";
    settingsVm->SetSceneStyle(7);
    // Out of the applied range, 7 is still kept as the stored value.
    EXPECT_EQ(settingsVm->SceneStyle(), 7) << "stored, applies nothing";
}

TEST_F(SettingsViewModelTest, ListsAreAskedAfreshOnEveryRead) {
    EXPECT_EQ(settingsVm->DeviceNamesA(), QStringList{"Keyboard In"});
    // Replacing the fake's list shows that the next read asks the device service again rather than
    // using a cached copy.
    devices->destinations = {"New Out"};
    EXPECT_EQ(settingsVm->DeviceNamesB(), QStringList{"New Out"});
    QStringList names = settingsVm->SceneStyleNames();
    ASSERT_EQ(names.size(), 2);
    // Editing the returned list leaves the view model's next answer untouched.
    names[0] = "changed";
    EXPECT_NE(settingsVm->SceneStyleNames()[0], "changed");
}

TEST_F(SettingsViewModelTest, AChangeMadeOnAnotherThreadIsAnnouncedOnTheGuiThread) {
    std::vector<QThread*> threads;
    auto sub = settingsVm->PropertyChanged.Subscribe([&](const QString& n) {
        if (n == "SettingsText2") threads.push_back(QThread::currentThread());
    });
    std::thread worker([&] { settings->SetSettingsText2("Elsewhere"); });
    // The worker is joined before waiting, so the change has already happened and qWaitFor only
    // spins the event loop until the queued announcement arrives.
    worker.join();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !threads.empty(); }, 5000));
    // Exactly one announcement, and it runs on the test's own thread.
    EXPECT_EQ(threads, std::vector<QThread*>{QThread::currentThread()});
}
