/*
 * Checks that ServiceRegistry builds its locator from the factories registered in
 * FactoryRegistry's Platform and Dependencies tables, runs each factory only on the first resolve,
 * and reuses the instance after that. A platform service with no factory throws ResolutionError,
 * both after Initialize and after Reset, and the song library is one shared instance. The scene
 * interface's older method names are shown to forward to the calls the recording scene logs. The
 * fixture empties both factory tables before and after each test and resets the registry
 * afterwards, so registrations do not carry over.
 */
#include "app/ServiceRegistry.h"
#include "app/ViewModelLocator.h"
#include "models/IMidiOutput.h"
#include "models/IPianoScene.h"
#include "music/RecordingOutput.h"
#include "support/RecordingPianoScene.h"
#include "utilities/FactoryRegistry.h"
#include "viewmodels/FileDialogPicker.h"

#include <gtest/gtest.h>

using namespace Clavern;

namespace {

// A scene whose construction resolves another service through the current
// locator, as the real scene does.
class ResolvingScene : public Testing::RecordingPianoScene {
public:
    // The output is resolved while the scene itself is still being built, which shows the locator
    // can serve nested resolves.
    ResolvingScene() : output(ServiceLocator::Resolve<IMidiOutput>()) {}
    std::shared_ptr<IMidiOutput> output;
};

class ServiceRegistryTest : public ::testing::Test {
protected:
    void SetUp() override {
        FactoryRegistry::Platform().Clear();
        FactoryRegistry::Dependencies().Clear();
    }
    void TearDown() override {
        ServiceRegistry::Reset();
        FactoryRegistry::Platform().Clear();
        FactoryRegistry::Dependencies().Clear();
    }
};

} // namespace

TEST_F(ServiceRegistryTest, PlatformServicesAreTheHeadsOwnInstancesCreatedLazily) {
    int created = 0;
    auto engine = std::make_shared<ClavernTest::RecordingOutput>();
    FactoryRegistry::Platform().Register<IMidiOutput>([&](ServiceContainer&) {
        ++created;
        return engine;
    });
    FactoryRegistry::Dependencies().Register<IPianoScene>(
        [](ServiceContainer&) { return std::make_shared<ResolvingScene>(); });

    ServiceRegistry::Initialize();
    // Initialize only takes the factories; none of them runs until something is resolved.
    EXPECT_EQ(created, 0) << "initialising resolves nothing";

    // Resolving the scene resolves the output inside its constructor.
    auto scene = ServiceLocator::Resolve<IPianoScene>();
    EXPECT_EQ(std::dynamic_pointer_cast<ResolvingScene>(scene)->output, engine);
    EXPECT_EQ(ServiceLocator::Resolve<IMidiOutput>(), engine);
    EXPECT_EQ(ServiceLocator::Resolve<IPianoScene>(), scene);
    // One creation in total: the resolve inside the scene's constructor and the direct resolve
    // share the first instance.
    EXPECT_EQ(created, 1);
}

TEST_F(ServiceRegistryTest, MissingPlatformServiceIsAResolutionError) {
    ServiceRegistry::Initialize();
    EXPECT_THROW(ServiceLocator::Resolve<IMidiOutput>(), ResolutionError);
    ServiceRegistry::Reset();
    EXPECT_THROW(ServiceLocator::Resolve<IMidiOutput>(), ResolutionError);
}

TEST_F(ServiceRegistryTest, TheSongLibraryIsOneInstanceWithAFileDialogPicker) {
    ServiceRegistry::Initialize();
    auto library = ViewModelLocator::SongList();
    ASSERT_NE(library, nullptr);
    EXPECT_EQ(ViewModelLocator::SongList(), library);
    EXPECT_EQ(ServiceLocator::Resolve<ISongListModel>(), library) << "what the piano view model reaches";
    EXPECT_NE(std::dynamic_pointer_cast<FileDialogPicker>(ServiceLocator::Resolve<IDocumentPicker>()), nullptr);
    // The library's load is awaited so that its work ends before TearDown resets the registry.
    WaitFor(library->LoadedAsync());
}

TEST(PianoSceneNames, OlderNamesMapOntoTheSceneMembers) {
    Testing::RecordingPianoScene scene;
    IPianoScene& s = scene;
    s.SetSceneOption(false);
    s.SetPlaybackActive(true);
    s.PrepareForPractice();
    s.ClearMarks();
    s.ClearKeys();
    s.MarkKey(5, 2);
    s.ReleaseKey(5);
    s.SetSustainPedal(100);
    s.SetSostenutoPedal(64);
    s.SetSoftPedal(1);
    s.SustainDown(true);
    // The overloads differ by argument type: a bool goes to SustainDown, and a uint8_t goes to
    // SetSustain with that value.
    s.SetSustain(false);                // the switch
    s.SetSustain(std::uint8_t(0));      // the value
    EXPECT_EQ(scene.Calls(), (std::vector<std::string>{
                                 "ViewOption(0)", "LockView(true)", "ViewCommand", "ClearAllMarks",
                                 "ReleaseAllKeys", "SetKeyMark(5,2)", "ClearKeyMark(5)", "KeyUp(5)",
                                 "SetSustain(100)", "SetSostenuto(64)", "SetSoft(1)",
                                 "SustainDown(true)", "SustainDown(false)", "SetSustain(0)"}));
}
