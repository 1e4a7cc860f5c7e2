// Start-up registration of the audio engine as the platform's sound output
// and of the piano scene as the IPianoScene created by type.

#include "app/ServiceRegistry.h"
#include "desktop/AppDelegate.h"
#include "desktop/AudioEngine.h"
#include "models/AppSettings.h"
#include "models/IAppSettings.h"
#include "models/IMidiOutput.h"
#include "models/IMidiSongPlayer.h"
#include "models/IPianoScene.h"
#include "scene/game/SceneGame.h"
#include "utilities/FactoryRegistry.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Clavern;
using namespace Clavern::Desktop;

namespace {

// Clears the platform factories before and after each test, so the IMidiOutput seen comes from
// RegisterAudioEngine, and resets the service registry after.
class RegisterAudioEngine : public testing::Test {
protected:
    void SetUp() override {
        FactoryRegistry::Platform().Clear();
        ServiceRegistry::Initialize();
    }
    void TearDown() override {
        FactoryRegistry::Platform().Clear();
        ServiceRegistry::Reset();
    }
    // Resolves IMidiOutput through the locator and downcasts it; null when the registered output
    // is not an AudioEngine.
    static std::shared_ptr<AudioEngine> Engine() {
        return std::dynamic_pointer_cast<AudioEngine>(ServiceLocator::Resolve<IMidiOutput>());
    }
};

} // namespace

TEST_F(RegisterAudioEngine, ContainerHandsOutTheEngineWithLevelOneWithoutSettings) {
    // A container without settings (as before the settings store exists).
    ServiceRegistry::Container().Clear();
    // The singleton forwards to the platform factory, so the engine the locator hands out must be
    // the one the platform registry holds, as checked below.
    ServiceRegistry::Container().RegisterSingleton<IMidiOutput>(
        [](ServiceContainer&) { return FactoryRegistry::Platform().Get<IMidiOutput>(); });
    AppDelegate::RegisterAudioEngine();
    const auto engine = Engine();
    ASSERT_TRUE(engine);
    EXPECT_EQ(engine, FactoryRegistry::Platform().Get<IMidiOutput>());
    // With no IAppSettings registered, the engine keeps level 1 and its preset.
    EXPECT_EQ(engine->ReverbLevel(), 1);
    EXPECT_EQ(engine->CurrentReverb(), AudioEngine::ReverbPresets[1]);
    // No assertion: these calls must only go through without throwing.
    engine->NoteOn(60, 100, 0); // no audio device here, or a real one: either way it plays
    engine->NoteOff(60, 0);
}

TEST_F(RegisterAudioEngine, StoredReverbLevelIsApplied) {
    QTemporaryDir dir;
    auto settings = std::make_shared<AppSettings>(dir.filePath("settings.conf"));
    // A stored level of 3 must choose ReverbPresets[3] rather than the default 1.
    settings->SetReverbLevel(3);
    ServiceRegistry::Container().RegisterInstance<IAppSettings>(settings);
    AppDelegate::RegisterAudioEngine();
    EXPECT_EQ(Engine()->ReverbLevel(), 3);
    EXPECT_EQ(Engine()->CurrentReverb(), AudioEngine::ReverbPresets[3]);
}

TEST_F(RegisterAudioEngine, MissingSoundBankStopsTheStartWithItsMessage) {
    // qgetenv gives a null array for an unset variable, so the restore below can tell unset from
    // empty.
    const QByteArray old = qgetenv(AudioEngine::SoundBankVariable);
    qputenv(AudioEngine::SoundBankVariable, "/nonexistent/Piano.sf2");
    try {
        // Expected to throw AudioEngineError; reaching the next line is the failure.
        AppDelegate::RegisterAudioEngine();
        ADD_FAILURE() << "the start went on without a sound bank";
    } catch (const AudioEngineError& e) {
        EXPECT_STREQ(e.what(), AudioEngine::BankMissingMessage);
    }
    if (old.isNull())
        qunsetenv(AudioEngine::SoundBankVariable);
    else
        qputenv(AudioEngine::SoundBankVariable, old);
}

TEST_F(RegisterAudioEngine, ThePianoSceneIsCreatedByTypeWithTheRegisteredServices) {
    QTemporaryDir dir;
    auto settings = std::make_shared<AppSettings>(dir.filePath("settings.conf"));
    ServiceRegistry::Container().RegisterInstance<IAppSettings>(settings);
    AppDelegate::RegisterAudioEngine();
    // The scene is registered after the engine and the settings, and resolved only after both
    // registrations.
    AppDelegate::RegisterScene();
    const auto scene = std::dynamic_pointer_cast<Scene::SceneGame>(ServiceLocator::Resolve<IPianoScene>());
    ASSERT_TRUE(scene);
    // A second resolve must give the very same object.
    EXPECT_EQ(ServiceLocator::Resolve<IPianoScene>(), scene);
    EXPECT_EQ(&scene->Settings(), settings.get());
    EXPECT_EQ(scene->SongPlayer(), ServiceLocator::Resolve<IMidiSongPlayer>());
    EXPECT_EQ(Scene::SceneGame::Instance(), scene.get());
    // Clears the dependency factories, since TearDown clears only the platform ones.
    FactoryRegistry::Dependencies().Clear();
}
