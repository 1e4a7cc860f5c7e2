// Start-up registration of the audio engine as the platform's sound output.

#include "app/ServiceRegistry.h"
#include "desktop/AppDelegate.h"
#include "desktop/AudioEngine.h"
#include "models/IAppSettings.h"
#include "models/IMidiOutput.h"
#include "utilities/FactoryRegistry.h"

#include <gtest/gtest.h>

using namespace Clavern;
using namespace Clavern::Desktop;

namespace {

// Settings that only know a reverb level.
class ReverbOnlySettings final : public IAppSettings {
public:
    explicit ReverbOnlySettings(int level) : level_(level) {}
    Event<const QString&>& SettingChanged() override { return changed_; }
#define CLAVERN_SETTING(Type, Name) \
    Type Name() const override { return {}; } \
    void Set##Name(const Type&) override {}
    CLAVERN_SETTING(bool, SettingsFlag01)
    CLAVERN_SETTING(bool, SettingsFlag02)
    CLAVERN_SETTING(bool, SettingsFlag03)
    CLAVERN_SETTING(bool, SettingsFlag04)
    CLAVERN_SETTING(bool, SettingsFlag05)
    CLAVERN_SETTING(bool, SettingsFlag06)
    CLAVERN_SETTING(bool, SettingsFlag07)
    CLAVERN_SETTING(bool, SettingsFlag08)
    CLAVERN_SETTING(bool, SettingsFlag09)
    CLAVERN_SETTING(bool, SettingsFlag10)
    CLAVERN_SETTING(bool, SettingsFlag11)
    CLAVERN_SETTING(bool, SettingsFlag12)
    CLAVERN_SETTING(bool, SettingsFlag13)
    CLAVERN_SETTING(bool, SettingsFlag14)
    CLAVERN_SETTING(QString, SettingsText1)
    CLAVERN_SETTING(QString, SettingsText2)
    CLAVERN_SETTING(QString, SettingsText3)
    CLAVERN_SETTING(QString, SettingsText4)
    CLAVERN_SETTING(int, SettingsNumber2)
    CLAVERN_SETTING(QDateTime, SettingsStamp)
#undef CLAVERN_SETTING
    int ReverbLevel() const override { return level_; }
    void SetReverbLevel(const int& level) override { level_ = level; }

private:
    Event<const QString&> changed_;
    int level_;
};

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
    static std::shared_ptr<AudioEngine> Engine() {
        return std::dynamic_pointer_cast<AudioEngine>(ServiceLocator::Resolve<IMidiOutput>());
    }
};

} // namespace

TEST_F(RegisterAudioEngine, ContainerHandsOutTheEngineWithLevelOneWithoutSettings) {
    AppDelegate::RegisterAudioEngine();
    const auto engine = Engine();
    ASSERT_TRUE(engine);
    EXPECT_EQ(engine, FactoryRegistry::Platform().Get<IMidiOutput>());
    EXPECT_EQ(engine->ReverbLevel(), 1);
    EXPECT_EQ(engine->CurrentReverb(), AudioEngine::ReverbPresets[1]);
    engine->NoteOn(60, 100, 0); // no audio device here, or a real one: either way it plays
    engine->NoteOff(60, 0);
}

TEST_F(RegisterAudioEngine, StoredReverbLevelIsApplied) {
    ServiceRegistry::Container().RegisterInstance<IAppSettings>(std::make_shared<ReverbOnlySettings>(3));
    AppDelegate::RegisterAudioEngine();
    EXPECT_EQ(Engine()->ReverbLevel(), 3);
    EXPECT_EQ(Engine()->CurrentReverb(), AudioEngine::ReverbPresets[3]);
}

TEST_F(RegisterAudioEngine, MissingSoundBankStopsTheStartWithItsMessage) {
    const QByteArray old = qgetenv(AudioEngine::SoundBankVariable);
    qputenv(AudioEngine::SoundBankVariable, "/nonexistent/Piano.sf2");
    try {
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
