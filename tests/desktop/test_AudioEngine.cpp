// The audio engine rendered offline: what a listener would hear from notes,
// pedals and the reverb rooms, plus the sound-bank search, start-up without an
// audio device and calls from several threads at once.

#include "desktop/AudioEngine.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <memory>
#include <mutex>
#include <numbers>
#include <thread>
#include <vector>

using namespace Clavern;
using namespace Clavern::Desktop;

namespace {

constexpr int Rate = AudioEngine::SampleRate;

std::unique_ptr<AudioEngine> OfflineEngine(int reverbLevel = 1) {
    auto engine = std::make_unique<AudioEngine>(AudioEngineOptions{AudioEngineOptions::Output::Offline, {}});
    engine->SetReverbLevel(reverbLevel);
    engine->ApplyReverb();
    return engine;
}

// The next `seconds` of output, left and right averaged.
std::vector<float> Listen(AudioEngine& engine, double seconds) {
    const int frames = static_cast<int>(seconds * Rate);
    std::vector<float> stereo(2 * static_cast<std::size_t>(frames));
    engine.Render(stereo.data(), frames);
    std::vector<float> mono(frames);
    for (int i = 0; i < frames; ++i) mono[i] = 0.5f * (stereo[2 * i] + stereo[2 * i + 1]);
    return mono;
}

double Rms(const std::vector<float>& x) {
    double sum = 0;
    for (float v : x) sum += double(v) * v;
    return x.empty() ? 0 : std::sqrt(sum / x.size());
}

// Power of one frequency in the signal (Goertzel), per sample.
double PowerAt(const std::vector<float>& x, double frequency) {
    const double w = 2 * std::numbers::pi * frequency / Rate;
    const double coefficient = 2 * std::cos(w);
    double s1 = 0, s2 = 0;
    for (float v : x) {
        const double s0 = v + coefficient * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    return (s1 * s1 + s2 * s2 - coefficient * s1 * s2) / (double(x.size()) * x.size());
}

double Frequency(int note) { return 440.0 * std::pow(2.0, (note - 69) / 12.0); }

// Restores an environment variable when it goes out of scope.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const QByteArray& value) : name_(name), had_(qEnvironmentVariableIsSet(name)),
                                                           old_(qgetenv(name)) {
        qputenv(name, value);
    }
    ~ScopedEnv() {
        if (had_)
            qputenv(name_, old_);
        else
            qunsetenv(name_);
    }

private:
    const char* name_;
    bool had_;
    QByteArray old_;
};

} // namespace

// The count-in's click is heard at once, short, and on a channel of its own:
// a song's all-sound-off ends it, and notes sent to that channel from outside
// are dropped like any channel past the sixteenth.
TEST(AudioEngine, ClickIsShortAndHeardAtOnce) {
    auto engine = OfflineEngine();
    engine->PlayClick();
    const auto onset = Listen(*engine, 0.03);
    EXPECT_GT(Rms(onset), 1e-3);
    Listen(*engine, 0.5);
    EXPECT_LT(Rms(Listen(*engine, 0.1)), Rms(onset) / 20) << "still sounding after half a second";

    engine->PlayClick();
    engine->AllSoundOff();
    Listen(*engine, 0.02);
    EXPECT_LT(Rms(Listen(*engine, 0.1)), Rms(onset) / 20) << "only the room's tail is left";

    auto fresh = OfflineEngine();
    fresh->NoteOn(AudioEngine::ClickNote, 110, AudioEngine::ClickChannel);
    EXPECT_LT(Rms(Listen(*fresh, 0.1)), 1e-6);
}

// A note sounds at its own pitch on every channel; channel 10 plays the piano
// like the others rather than a drum kit.
TEST(AudioEngine, NoteSoundsAtItsPitchOnEveryChannel) {
    struct Case {
        int note;
        int channel;
    };
    for (const Case c : {Case{69, 0}, Case{57, 3}, Case{69, 9}, Case{64, 9}, Case{81, 15}}) {
        SCOPED_TRACE(testing::Message() << "note " << c.note << " channel " << c.channel);
        auto engine = OfflineEngine();
        EXPECT_LT(Rms(Listen(*engine, 0.05)), 1e-6) << "silent before the note";
        engine->NoteOn(c.note, 100, c.channel);
        Listen(*engine, 0.05); // past the attack
        const auto sound = Listen(*engine, 0.5);
        ASSERT_GT(Rms(sound), 1e-3);
        const double f = Frequency(c.note);
        const double pitch = PowerAt(sound, f);
        EXPECT_GT(pitch, 20 * PowerAt(sound, f * std::pow(2.0, 1 / 12.0)));
        EXPECT_GT(pitch, 20 * PowerAt(sound, f / std::pow(2.0, 1 / 12.0)));
    }
}

// Bytes outside MIDI's ranges come from broken files or devices: they are
// dropped, not folded onto another channel, note or controller.
TEST(AudioEngine, OutOfRangeBytesAreIgnored) {
    auto engine = OfflineEngine();
    engine->NoteOn(60, 100, 16);
    engine->NoteOn(60, 100, 255);
    engine->NoteOn(188, 100, 0);
    engine->NoteOn(60, 228, 0);
    engine->ControlChange(64 + 128, 127, 0);
    engine->ControlChange(64, 255, 0);
    engine->ControlChange(64, 127, 17);
    EXPECT_LT(Rms(Listen(*engine, 0.2)), 1e-6);
    EXPECT_EQ(engine->ControllerValue(64, 0), 0);
    EXPECT_EQ(engine->ControllerValue(64, 1), 0);
    EXPECT_EQ(engine->ControllerValue(64, 16), -1);
}

TEST(AudioEngine, NoteOffLetsTheNoteDecayWhileSustainHoldsIt) {
    // How loud the note is one second after its note-off.
    auto after = [](const std::function<void(AudioEngine&)>& play) {
        auto engine = OfflineEngine(3);
        play(*engine);
        Listen(*engine, 0.8);
        return Rms(Listen(*engine, 0.2));
    };
    const double held = after([](AudioEngine& e) { e.NoteOn(60, 100, 0); });
    const double released = after([](AudioEngine& e) {
        e.NoteOn(60, 100, 0);
        Listen(e, 0.2);
        e.NoteOff(60, 0);
    });
    const double sustained = after([](AudioEngine& e) {
        e.SustainOn(true);
        e.NoteOn(60, 100, 0);
        Listen(e, 0.2);
        e.NoteOff(60, 0);
    });
    // The pedal goes to channel 0 only: a note on channel 3 is not held.
    const double otherChannel = after([](AudioEngine& e) {
        e.SustainOn(true);
        e.NoteOn(60, 100, 3);
        Listen(e, 0.2);
        e.NoteOff(60, 3);
    });
    ASSERT_GT(held, 1e-3);
    EXPECT_LT(released, held / 10);
    EXPECT_GT(sustained, held / 2);
    EXPECT_LT(otherChannel, held / 10);
}

TEST(AudioEngine, PedalsSendTheirControllerValuesOnChannelZeroAndResetsReachEveryChannel) {
    struct Case {
        const char* name;
        std::function<void(AudioEngine&)> call;
        int controller;
        int value;
    };
    const std::vector<Case> cases = {
        {"SustainOn(true)", [](AudioEngine& e) { e.SustainOn(true); }, 64, 127},
        {"SostenutoOn(true)", [](AudioEngine& e) { e.SostenutoOn(true); }, 66, 64},
        {"SoftOn(true)", [](AudioEngine& e) { e.SoftOn(true); }, 67, 64},
        {"SustainOn(false)", [](AudioEngine& e) { e.Sustain(90), e.SustainOn(false); }, 64, 0},
        {"SostenutoOn(false)", [](AudioEngine& e) { e.Sostenuto(90), e.SostenutoOn(false); }, 66, 0},
        {"SoftOn(false)", [](AudioEngine& e) { e.Soft(90), e.SoftOn(false); }, 67, 0},
        {"Sustain(37)", [](AudioEngine& e) { e.Sustain(37); }, 64, 37},
        {"Sostenuto(38)", [](AudioEngine& e) { e.Sostenuto(38); }, 66, 38},
        {"Soft(39)", [](AudioEngine& e) { e.Soft(39); }, 67, 39},
        {"ControlChange(7, 55, 5)", [](AudioEngine& e) { e.ControlChange(7, 55, 5); }, 7, -55},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto engine = OfflineEngine();
        c.call(*engine);
        // A negative value stands for "on channel 5 only".
        const int onChannel = c.value < 0 ? 5 : 0;
        EXPECT_EQ(engine->ControllerValue(c.controller, onChannel), std::abs(c.value));
        if (c.value != 0) {
            EXPECT_NE(engine->ControllerValue(c.controller, 3), std::abs(c.value)) << "leaked to channel 3";
        }
    }

    // Resetting the controllers releases the pedals but keeps the reverb
    // send, or the reverb would go quiet after the first reset. A song's own
    // send (dry on channel 3) does not change it either: the room heard is
    // the one the reverb level selects, also for the keys played afterwards.
    auto engine = OfflineEngine();
    engine->SustainOn(true);
    engine->SoftOn(true);
    engine->ControlChange(64, 127, 3); // a song's own pedal on its channel
    engine->ControlChange(91, 0, 3);
    EXPECT_EQ(engine->ControllerValue(91, 3), 127);
    engine->ResetAllControllers();
    EXPECT_EQ(engine->ControllerValue(64, 0), 0);
    EXPECT_EQ(engine->ControllerValue(64, 3), 0);
    EXPECT_EQ(engine->ControllerValue(67, 0), 0);
    for (int channel = 0; channel < 16; ++channel) EXPECT_EQ(engine->ControllerValue(91, channel), 127);

    // All sound off silences the notes of every channel at once (a paused
    // song's notes sound on their own channels); the small room's short tail
    // is gone a moment later.
    engine = OfflineEngine(3);
    engine->NoteOn(60, 100, 0);
    engine->NoteOn(64, 100, 3);
    const double playing = Rms(Listen(*engine, 0.2));
    engine->AllSoundOff();
    Listen(*engine, 0.2);
    EXPECT_LT(Rms(Listen(*engine, 0.1)), playing / 20);
}

// Each room leaves a tail after the notes are gone; the larger the room, the
// longer and louder the tail.
TEST(AudioEngine, ReverbLevelSelectsTheRoom) {
    std::vector<double> tails;
    for (int level = 0; level < 4; ++level) {
        auto engine = OfflineEngine(level);
        EXPECT_EQ(engine->CurrentReverb(), AudioEngine::ReverbPresets[level]);
        for (int note : {48, 55, 60, 64, 67}) engine->NoteOn(note, 110, 0);
        Listen(*engine, 0.3);
        engine->AllSoundOff(); // the dry sound stops here; only the room rings on
        Listen(*engine, 0.05);
        tails.push_back(Rms(Listen(*engine, 0.3)));
    }
    EXPECT_GT(tails[3], 1e-5) << "even the small room is heard";
    EXPECT_GT(tails[0], tails[1]);
    EXPECT_GT(tails[1], tails[2]);
    EXPECT_GT(tails[2], tails[3]);
}

TEST(AudioEngine, ReverbLevelIsHeardOnlyAfterApplyAndOutOfRangeLevelsAreIgnored) {
    auto engine = OfflineEngine(2);
    engine->SetReverbLevel(0);
    EXPECT_EQ(engine->ReverbLevel(), 0);
    EXPECT_EQ(engine->CurrentReverb(), AudioEngine::ReverbPresets[2]) << "stored only";
    for (int level : {4, 5, -1, 1000}) {
        engine->SetReverbLevel(level);
        engine->ApplyReverb();
        EXPECT_EQ(engine->ReverbLevel(), level);
        EXPECT_EQ(engine->CurrentReverb(), AudioEngine::ReverbPresets[2]) << "level " << level;
    }
    engine->SetReverbLevel(0);
    engine->ApplyReverb();
    EXPECT_EQ(engine->CurrentReverb(), AudioEngine::ReverbPresets[0]);
}

TEST(AudioEngine, NewEngineHasLevelOneApplied) {
    auto engine = std::make_unique<AudioEngine>(AudioEngineOptions{AudioEngineOptions::Output::Offline, {}});
    EXPECT_EQ(engine->ReverbLevel(), 1);
    EXPECT_EQ(engine->CurrentReverb(), AudioEngine::ReverbPresets[1]);
}

TEST(AudioEngine, SoundBankIsLookedForInTheResourceFoldersFirst) {
    ScopedEnv clear(AudioEngine::SoundBankVariable, {});
    qunsetenv(AudioEngine::SoundBankVariable);
    QTemporaryDir app;
    ASSERT_TRUE(app.isValid());
    const QString bin = app.filePath("bin");
    const QString shared = app.filePath("share/clavern/sounds/Piano.sf2");
    const QString beside = app.filePath("bin/sounds/Piano.sf2");
    ASSERT_TRUE(QDir().mkpath(QFileInfo(shared).path()) && QDir().mkpath(QFileInfo(beside).path()));

    EXPECT_EQ(AudioEngine::FindSoundBank(AudioEngine::SoundBankCandidates(bin)), AudioEngine::SystemSoundBank);
    ASSERT_TRUE(QFile::copy(AudioEngine::SystemSoundBank, shared));
    EXPECT_EQ(AudioEngine::FindSoundBank(AudioEngine::SoundBankCandidates(bin)), shared);
    ASSERT_TRUE(QFile::copy(AudioEngine::SystemSoundBank, beside));
    EXPECT_EQ(AudioEngine::FindSoundBank(AudioEngine::SoundBankCandidates(bin)), beside);

    // The variable names the one bank to use.
    ScopedEnv chosen(AudioEngine::SoundBankVariable, shared.toUtf8());
    EXPECT_EQ(AudioEngine::SoundBankCandidates(bin), QStringList{shared});
}

TEST(AudioEngine, MissingOrBrokenBankStopsTheSetUpWithAClearMessage) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    try {
        AudioEngine engine({AudioEngineOptions::Output::Offline, dir.filePath("nothing.sf2")});
        FAIL() << "a missing bank was accepted";
    } catch (const AudioEngineError& e) {
        EXPECT_STREQ(e.what(), AudioEngine::BankMissingMessage);
    }
    {
        // A variable naming a missing file does not fall back to another bank.
        ScopedEnv chosen(AudioEngine::SoundBankVariable, dir.filePath("typo.sf2").toUtf8());
        EXPECT_THROW(AudioEngine engine({AudioEngineOptions::Output::Offline, {}}), AudioEngineError);
    }

    QFile broken(dir.filePath("broken.sf2"));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("RIFF\x10\x00\x00\x00sfbkLIST not a sound bank");
    broken.close();
    try {
        AudioEngine engine({AudioEngineOptions::Output::Offline, broken.fileName()});
        FAIL() << "a broken bank was accepted";
    } catch (const AudioEngineError& e) {
        EXPECT_TRUE(QString(e.what()).startsWith(AudioEngine::SetupFailedMessage)) << e.what();
    }
}

namespace {

// Collects the warnings of the audio category while it lives.
class AudioWarnings {
public:
    AudioWarnings() {
        std::lock_guard lock(mutex);
        count = 0;
        previous = qInstallMessageHandler(&AudioWarnings::Handle);
    }
    ~AudioWarnings() { qInstallMessageHandler(previous); }
    int Count() const {
        std::lock_guard lock(mutex);
        return count;
    }

private:
    static void Handle(QtMsgType type, const QMessageLogContext& context, const QString& text) {
        if (type == QtWarningMsg && context.category && QByteArray(context.category) == "clavern.audio") {
            std::lock_guard lock(mutex);
            ++count;
        }
        previous(type, context, text);
    }
    static inline std::mutex mutex;
    static inline int count = 0;
    static inline QtMessageHandler previous = nullptr;
};

bool WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

} // namespace

// On a machine without an audio device (this one in CI) the engine still
// starts, says so once, and keeps the synthesizer running: notes end and the
// queue of calls drains as if a device were playing them.
TEST(AudioEngine, RunsWithoutAnAudioDevice) {
    AudioWarnings warnings;
    AudioEngine engine;
    if (engine.DriverName().isEmpty()) {
        EXPECT_EQ(warnings.Count(), 1);
        EXPECT_EQ(engine.OutputLatencyMs(), 0);
    } else {
        EXPECT_EQ(warnings.Count(), 0);
        EXPECT_GT(engine.OutputLatencyMs(), 0);
    }
    for (int round = 0; round < 20; ++round) {
        for (int note = 50; note < 70; ++note) engine.NoteOn(note, 90, round % 16);
        for (int note = 50; note < 70; ++note) engine.NoteOff(note, round % 16);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    engine.NoteOn(60, 100, 0);
    EXPECT_GT(engine.ActiveVoices(), 0);
    engine.AllSoundOff();
    engine.ControlChange(120, 127, 1);
    EXPECT_TRUE(WaitFor([&] { return engine.ActiveVoices() == 0; }, std::chrono::seconds(5)))
        << "the synthesizer is not rendering";
    EXPECT_EQ(warnings.Count(), engine.DriverName().isEmpty() ? 1 : 0);
}

// The GUI thread, the song player's worker and the MIDI input thread call at
// once while the output renders; the engine may also be stopped meanwhile.
TEST(AudioEngine, TakesCallsFromSeveralThreadsAtOnce) {
    for (const auto output : {AudioEngineOptions::Output::Offline, AudioEngineOptions::Output::Device}) {
        AudioEngine engine({output, {}});
        std::atomic<bool> stop = false;
        std::vector<std::thread> callers;
        callers.emplace_back([&] { // GUI: touches and settings
            for (int i = 0; !stop; ++i) {
                engine.NoteOn(40 + i % 48, 64, 0);
                engine.NoteOff(40 + (i + 24) % 48, 0);
                engine.SetReverbLevel(i % 5);
                engine.ApplyReverb();
                EXPECT_GE(engine.ReverbLevel(), 0);
            }
        });
        callers.emplace_back([&] { // song player: notes, controllers, pedals
            for (int i = 0; !stop; ++i) {
                engine.NoteOn(30 + i % 60, 80, i % 16);
                engine.ControlChange(7, i % 128, i % 16);
                engine.SustainOn(i % 2 == 0);
                engine.NoteOff(30 + (i + 7) % 60, i % 16);
                if (i % 50 == 0) engine.ResetAllControllers();
                EXPECT_LE(engine.ReverbLevel(), 4);
            }
        });
        callers.emplace_back([&] { // MIDI input: keys and pedals of a keyboard
            for (int i = 0; !stop; ++i) {
                engine.NoteOn(60 + i % 12, 100, 0);
                engine.Sostenuto(i % 128);
                engine.SoftOn(i % 3 == 0);
                engine.NoteOff(60 + i % 12, 0);
                if (i % 100 == 0) engine.AllSoundOff();
            }
        });
        std::vector<float> block(2 * 256);
        for (int i = 0; i < 200; ++i) engine.Render(block.data(), 256);
        if (output == AudioEngineOptions::Output::Device) engine.Stop(); // while the others still call
        for (int i = 0; i < 100; ++i) engine.Render(block.data(), 256);
        stop = true;
        for (auto& t : callers) t.join();
        EXPECT_EQ(engine.ControllerValue(64, 0) < 0, output == AudioEngineOptions::Output::Device);
    }
}
