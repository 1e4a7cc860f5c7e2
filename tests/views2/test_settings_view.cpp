// The settings panel over the real settings view model and store: each
// control reaches its setting, each setting reaches its service, the device
// pickers and the MIDI device panel.

#include "ViewHarness.h"
#include "desktop/SettingsHandler.h"
#include "models/AppSettings.h"
#include "models/IMidiDeviceService.h"
#include "support/SilentOutput.h"
#include "utilities/ServiceContainer.h"
#include "viewmodels/SettingsViewModel.h"

#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <thread>

using namespace Clavern;
using namespace ClavernTest;

namespace {

// Loads the settings panel over a real SettingsViewModel and an AppSettings stored as an INI file
// in a temporary folder. Recording fakes stand in for the MIDI device service and the sound
// output, and the tests check that clicks change stored values and the calls those services
// receive. The fixture subscribes Desktop::ApplySettingChange to the store's SettingChanged, so a
// toggle travels from view to view model to store to service. Both fakes only log calls as
// strings, compared in order. The device fake's name lists can be edited and DevicesChanged raised
// to imitate plugging and unplugging.
struct RecordingDevices : IMidiDeviceService {
    QStringList sources{"Keys In", "Pads In"};
    QStringList destinations{"Synth Out"};
    QStringList calls;
    QString InputDeviceName() const override { return {}; }
    void SetInputDeviceName(const QString& n) override { calls << "input " + n; }
    QString OutputDeviceName() const override { return {}; }
    void SetOutputDeviceName(const QString& n) override { calls << "output " + n; }
    bool OutputMode() const override { return false; }
    void SetOutputMode(bool on) override { calls << QString("mode %1").arg(on); }
    void Start() override { calls << "start"; }
    QStringList GetSourceNames() const override { return sources; }
    QStringList GetDestinationNames() const override { return destinations; }
    // Notes are ignored; only configuration calls are recorded.
    void NoteOn(std::uint8_t, std::uint8_t) override {}
    void NoteOff(std::uint8_t) override {}
};

struct RecordingOutput : Clavern::Testing::SilentOutput {
    QStringList calls;
    int level = 1;
    int ReverbLevel() const override { return level; }
    // The comma operator assigns, then logs. A call is logged even for an unchanged level, so an
    // empty log proves no call was made.
    void SetReverbLevel(int l) override { level = l, calls << QString("reverb %1").arg(l); }
    void ApplyReverb() override { calls << "apply"; }
};

class SettingsViewTest : public ::testing::Test {
protected:
    // Services are registered and the subscription made before the view model and view exist, so
    // the first change from the view already reaches the fakes.
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        // The store writes into the temporary folder, which Stored reopens.
        settings = std::make_shared<AppSettings>(dir.filePath("settings.conf"));
        services.RegisterInstance<IMidiDeviceService>(devices);
        services.RegisterInstance<IMidiOutput>(output);
        // What the running application does with a changed setting.
        applied = settings->SettingChanged().Subscribe(
            [this](const QString& name) { Desktop::ApplySettingChange(name, *settings, services); });
        // The view model also gets the device fake directly, besides the container.
        vm = std::make_shared<SettingsViewModel>(settings, devices);
        panel = harness.Load("qrc:/clavern/views/SettingsView.qml", {420, 1500},
                             {{"settings", QVariant::fromValue<QObject*>(vm.get())}});
        ASSERT_NE(panel, nullptr);
    }
    // A missing key reads as false.
    bool Stored(const char* key) const {
        return QSettings(dir.filePath("settings.conf"), QSettings::IniFormat).value(key).toBool();
    }
    QQuickItem* Picker(const char* name) { return harness.Find(QString(name) + "Picker"); }
    // Picks entry `index` of a combo box the way the user does: open, tap.
    void Choose(QQuickItem* combo, int index) {
        // Fails if the popup did not open. Waits up to a second for the list to hold at least
        // index+1 rows, then taps that row.
        harness.Click(combo);
        auto* popup = combo->property("popup").value<QObject*>();
        ASSERT_TRUE(popup->property("visible").toBool());
        auto* list = popup->property("contentItem").value<QQuickItem*>();
        QTRY_VERIFY_WITH_TIMEOUT(list->property("count").toInt() > index, 1000);
        QQuickItem* row = nullptr;
        // itemAtIndex is a QML ListView method, so it is called by name through the meta-object;
        // it gives null for a row not yet created.
        QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem*, row), Q_ARG(int, index));
        ASSERT_NE(row, nullptr);
        harness.Click(row);
    }

    // Declared first so it is destroyed last, after everything using its file.
    QTemporaryDir dir;
    std::shared_ptr<AppSettings> settings;
    std::shared_ptr<RecordingDevices> devices = std::make_shared<RecordingDevices>();
    std::shared_ptr<RecordingOutput> output = std::make_shared<RecordingOutput>();
    ServiceContainer services;
    Subscription applied;
    std::shared_ptr<SettingsViewModel> vm;
    ViewHarness harness;
    QQuickItem* panel = nullptr;
};

} // namespace

TEST_F(SettingsViewTest, EachFlagBoxShowsItsStoredFlagAndStoresItsToggle) {
    // Eight flags, not in numeric order. Each is read and written through the view model property
    // of the same name and stored under that key.
    const char* flags[] = {"SettingsFlag01", "SettingsFlag02", "SettingsFlag04", "SettingsFlag07",
                           "SettingsFlag09", "SettingsFlag11", "SettingsFlag13", "SettingsFlag08"};
    for (const char* flag : flags) {
        SCOPED_TRACE(flag);
        auto* box = harness.Find(QString(flag) + "Box");
        ASSERT_NE(box, nullptr);
        // The start value is whatever the store holds, so each box is checked against its own
        // default, on or off.
        const bool before = vm->property(flag).toBool();
        EXPECT_EQ(box->property("checked").toBool(), before);
        // One click stores the inverse: if before was true, both view model and file read false.
        harness.Click(box);
        EXPECT_EQ(vm->property(flag).toBool(), !before);
        EXPECT_EQ(Stored(flag), !before);
        // A change made elsewhere shows at once.
        vm->setProperty(flag, before);
        EXPECT_EQ(box->property("checked").toBool(), before);
    }
    // The output-mode flag reached the device service.
    EXPECT_TRUE(devices->calls.contains("mode 1"));
    EXPECT_TRUE(devices->calls.contains("mode 0"));
}

TEST_F(SettingsViewTest, ReverbButtonsFollowTheLevelAndTheLevelReachesTheSound) {
    auto selected = [&](int value) {
        return harness.Find(QString("ReverbLevelOption%1").arg(value))->property("selected").toBool();
    };
    // Level 1 is the store's start value; the four buttons are named ReverbLevelOption0 to 3.
    EXPECT_EQ(settings->ReverbLevel(), 1);
    EXPECT_TRUE(selected(1));
    EXPECT_FALSE(selected(0) || selected(2) || selected(3));

    harness.Click(QString("ReverbLevelOption3"));
    EXPECT_EQ(settings->ReverbLevel(), 3);
    EXPECT_TRUE(selected(3));
    EXPECT_FALSE(selected(1));
    // One pick gives exactly one set and one apply, in that order.
    EXPECT_EQ(output->calls, (QStringList{"reverb 3", "apply"}));

    // The highlighted button again: nothing changes, nothing is applied.
    output->calls.clear();
    harness.Click(QString("ReverbLevelOption3"));
    EXPECT_TRUE(output->calls.isEmpty());

    // A level set elsewhere moves the highlight; one outside 0..3 lights none.
    vm->SetReverbLevel(0);
    EXPECT_TRUE(selected(0));
    // 7 leaves every button unselected rather than lighting a nearest one.
    vm->SetReverbLevel(7);
    for (int v = 0; v < 4; ++v) EXPECT_FALSE(selected(v)) << v;
}

TEST_F(SettingsViewTest, HiddenStavesOptionsStillFollowTheirSettingInColumnOrder) {
    // Columns hold 2, 0, 1; the stored default 2 lights the first.
    auto* row = harness.Find("SettingsNumber2Options");
    // The row is hidden, yet each option still binds selected to the setting.
    EXPECT_FALSE(row->isVisible());
    EXPECT_TRUE(harness.Find("SettingsNumber2Option2")->property("selected").toBool());
    // childItems gives layout order; the name filter skips other items in the row, and right(1)
    // keeps the value digit.
    const auto buttons = row->childItems();
    QStringList order;
    for (auto* b : buttons)
        if (b->objectName().startsWith("SettingsNumber2Option")) order << b->objectName().right(1);
    EXPECT_EQ(order, (QStringList{"2", "0", "1"}));
}

TEST_F(SettingsViewTest, PickingADeviceStoresItsNameAndRestartsTheService) {
    // Index 1 of the input list is Pads In. The store takes the name, then the service gets it and
    // is started.
    Choose(Picker("SettingsText1"), 1);
    EXPECT_EQ(settings->SettingsText1(), "Pads In");
    EXPECT_TRUE(settings->SettingsText2().isEmpty()); // the other picker's setting is left alone
    EXPECT_EQ(devices->calls, (QStringList{"input Pads In", "start"}));

    devices->calls.clear();
    // Index 0 of the one-entry output list.
    Choose(Picker("SettingsText2"), 0);
    EXPECT_EQ(settings->SettingsText2(), "Synth Out");
    EXPECT_EQ(settings->SettingsText1(), "Pads In");
    EXPECT_EQ(devices->calls, (QStringList{"output Synth Out", "start"}));
}

TEST_F(SettingsViewTest, ReloadedDeviceListsNeverOverwriteTheStoredNames) {
    settings->SetSettingsText1("Pads In");
    settings->SetSettingsText2("Synth Out");
    auto* input = Picker("SettingsText1");
    auto* outputPicker = Picker("SettingsText2");
    // Pads In is entry 1 of the default sources.
    EXPECT_EQ(input->property("currentIndex").toInt(), 1);
    devices->calls.clear();

    // Unplugged (an empty list), on another thread as the backend does; then
    // back in another order; then the close of the device panel reloads.
    devices->sources = {};
    devices->destinations = {};
    // Raised on a thread and joined; QTRY waits for the picker to update on the GUI thread.
    std::thread([&] { devices->DevicesChanged.Raise(); }).join();
    QTRY_COMPARE_WITH_TIMEOUT(input->property("count").toInt(), 0, 2000);
    // With an empty list the picker selects nothing, yet still shows the stored name.
    EXPECT_EQ(input->property("currentIndex").toInt(), -1);
    EXPECT_TRUE(input->property("displayText").toString().contains("Pads In"));

    devices->sources = {"Pads In", "Keys In", "New In"};
    devices->destinations = {"Other Out", "Synth Out"};
    // Raised on the GUI thread this time, so the indices are checked at once: Pads In is now entry
    // 0 and Synth Out entry 1.
    devices->DevicesChanged.Raise();
    EXPECT_EQ(input->property("currentIndex").toInt(), 0);
    EXPECT_EQ(outputPicker->property("currentIndex").toInt(), 1);
    // Executed with an empty parameter, though the panel was never opened.
    vm->SettingsNotifyMessage()->execute({});

    // Across empty, reordered and reloaded lists the stored names stay, and the service is neither
    // reconfigured nor restarted.
    EXPECT_EQ(settings->SettingsText1(), "Pads In");
    EXPECT_EQ(settings->SettingsText2(), "Synth Out");
    EXPECT_TRUE(devices->calls.isEmpty()) << devices->calls.join(", ").toStdString();
}

TEST_F(SettingsViewTest, DevicePanelOpensOverTheColumnFollowsPluggingAndClosesAtOnce) {
    auto* overlay = harness.Find("MidiDevicePanelOverlay");
    auto* scroller = harness.Find("SettingsScroller");
    auto* host = harness.Find("MidiDevicePanelHost");
    QSignalSpy shown(vm.get(), &SettingsViewModel::midiDevicePanelShown);
    EXPECT_FALSE(overlay->isVisible());

    harness.Click(QString("ShowMidiDevicePanelButton"));
    ASSERT_EQ(shown.count(), 1);
    EXPECT_EQ(shown.at(0).at(0).value<QObject*>(), host); // the command's parameter is the host
    EXPECT_TRUE(vm->IsMidiDevicePanelOpen());
    EXPECT_TRUE(overlay->isVisible());
    EXPECT_FALSE(scroller->isVisible());
    // The overlay fades in; QTRY waits up to two seconds for full opacity.
    QTRY_COMPARE_WITH_TIMEOUT(overlay->opacity(), 1.0, 2000);

    // Lists with the chosen devices marked; a tap chooses.
    settings->SetSettingsText2("Synth Out");
    // Device rows are named by picker setting and device name; SettingsText2 is the output side.
    auto* synth = harness.Find("SettingsText2Device_Synth Out");
    EXPECT_TRUE(synth->property("isChosen").toBool());
    // A tap stores the name directly.
    harness.Click(QString("SettingsText1Device_Keys In"));
    EXPECT_EQ(settings->SettingsText1(), "Keys In");

    // A device plugged in while open shows up; Refresh asks again.
    devices->sources << "Fresh In";
    devices->DevicesChanged.Raise();
    auto* fresh = harness.TryFind("SettingsText1Device_Fresh In");
    ASSERT_NE(fresh, nullptr);
    // No event is raised for this output; only Refresh, asking the service again, is expected to
    // bring it in.
    devices->destinations << "Fresh Out";
    harness.Click(QString("MidiDeviceRefresh"));
    EXPECT_NE(harness.TryFind("SettingsText2Device_Fresh Out"), nullptr);

    // Opened again while shown: fades in again from 0.
    vm->ShowMidiDevicePanelCommand()->execute(QVariant::fromValue<QObject*>(host));
    EXPECT_LT(overlay->opacity(), 1.0);

    harness.Click(QString("MidiDevicePanelClose"));
    EXPECT_FALSE(vm->IsMidiDevicePanelOpen());
    EXPECT_FALSE(overlay->isVisible());
    EXPECT_TRUE(scroller->isVisible());
    // Closing while closed changes nothing.
    vm->SettingsNotifyMessage()->execute({});
    EXPECT_FALSE(overlay->isVisible());
    EXPECT_TRUE(scroller->isVisible());
}

TEST_F(SettingsViewTest, LastGroupsShowOnlyWithTheirSwitchButTheDeviceButtonAlways) {
    auto* flag14 = harness.Find("SettingsFlag14Box");
    auto* choices = harness.Find("SceneStyleChoices");
    // Both groups start hidden; the device button is independent of the switch.
    EXPECT_FALSE(flag14->isVisible());
    EXPECT_FALSE(choices->isVisible());
    EXPECT_TRUE(harness.Find("ShowMidiDevicePanelButton")->isVisible());

    // The switch is set on the view model, not by a click.
    vm->SetSettingsExtraSectionVisible(true);
    EXPECT_TRUE(flag14->isVisible());
    EXPECT_TRUE(choices->isVisible());
    harness.Click(flag14);
    EXPECT_TRUE(settings->SettingsFlag14());
    // Three rows; with no choice made, none is selected.
    EXPECT_EQ(choices->property("count").toInt(), 3);
    // currentIndex -1 means no row is selected.
    EXPECT_EQ(choices->property("currentIndex").toInt(), -1);
}
