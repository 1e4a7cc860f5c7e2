// The panels drawn: each one puts its own pixels over the page behind it.
// With CLAVERN_VIEW_SHOTS set to a folder, the pictures are saved there to be
// looked at.

#include "ViewHarness.h"
#include "models/AppSettings.h"
#include "viewmodels/SettingsViewModel.h"
#include "viewmodels/ViewModelFakes.h"

#include <QDir>
#include <QImage>

using namespace ClavernTest;

namespace {

// Grabs each loaded panel's window and requires more than half of the sampled pixels to differ
// from the plain background colour. When CLAVERN_VIEW_SHOTS names a folder, each picture is saved
// there as PNG. The tests take settings, devices and vm from ViewModelFixture.
struct Devices : FakeDeviceService {};

class ViewShots : public ViewModelFixture {
protected:
    // Share of pixels that differ from the window's plain background.
    static double Drawn(const QImage& image) {
        const QRgb plain = QColor(0x30, 0x34, 0x3C).rgb();
        int differ = 0;
        // Every second pixel each way is sampled, a quarter of the image, and the divisor counts
        // the same samples for even sizes: 420 by 900 gives 210 times 450, or 94500.
        for (int y = 0; y < image.height(); y += 2)
            for (int x = 0; x < image.width(); x += 2)
                if (image.pixel(x, y) != plain) ++differ;
        return double(differ) / ((image.height() / 2) * (image.width() / 2));
    }
    void Shoot(const char* name) {
        const QImage image = harness.window.grabWindow();
        ASSERT_FALSE(image.isNull());
        EXPECT_GT(Drawn(image), 0.5) << name;
        const QString folder = qEnvironmentVariable("CLAVERN_VIEW_SHOTS");
        if (!folder.isEmpty()) image.save(QDir(folder).filePath(QString(name) + ".png"));
    }
    ViewHarness harness;
};

} // namespace

TEST_F(ViewShots, SettingsPanel) {
    devices->sources = {"Digital Piano MIDI 1", "USB Keys"};
    devices->destinations = {"Digital Piano MIDI 1"};
    settings->SetSettingsText1("USB Keys");
    SettingsViewModel model(settings, devices);
    ASSERT_NE(harness.Load("qrc:/clavern/views/SettingsView.qml", {420, 900},
                           {{"settings", QVariant::fromValue<QObject*>(&model)}}),
              nullptr);
    Shoot("settings");
    // Run with no host parameter; the second shot waits for the fade to finish.
    model.ShowMidiDevicePanelCommand()->execute({});
    QTRY_COMPARE_WITH_TIMEOUT(harness.Find("MidiDevicePanelOverlay")->opacity(), 1.0, 2000);
    Shoot("settings-devices");
}

TEST_F(ViewShots, ModePickerAndSpeedPanel) {
    ASSERT_NE(harness.Load("qrc:/clavern/views/ModePickerView.qml", {222, 330},
                           {{"piano", QVariant::fromValue<QObject*>(vm.get())}}),
              nullptr);
    Shoot("mode-picker");
    // A second harness gives the speed panel its own window.
    ViewHarness speed;
    ASSERT_NE(speed.Load("qrc:/clavern/views/SpeedPanelView.qml", {70, 260},
                         {{"piano", QVariant::fromValue<QObject*>(vm.get())}}),
              nullptr);
    const QImage image = speed.window.grabWindow();
    EXPECT_GT(Drawn(image), 0.5);
    const QString folder = qEnvironmentVariable("CLAVERN_VIEW_SHOTS");
    if (!folder.isEmpty()) image.save(QDir(folder).filePath("speed.png"));
}
