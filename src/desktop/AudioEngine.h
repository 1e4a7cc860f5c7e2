#pragma once
// The application's sound output: a FluidSynth sampler with a piano sound
// bank on all sixteen channels, followed by FluidSynth's reverb set to one of
// four rooms, played on the machine's audio device. Without a device the
// synthesizer keeps running silently, so every call still behaves the same.

#include "models/IClickSound.h"
#include "models/IMidiOutput.h"
#include "utilities/Clock.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <mutex>
#include <stdexcept>
#include <thread>

struct _fluid_hashtable_t;
struct _fluid_synth_t;
struct _fluid_audio_driver_t;

namespace Clavern::Desktop {

// A set-up failure: the sound bank is missing or unusable, or the
// synthesizer cannot be created.
class AudioEngineError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct AudioEngineOptions {
    enum class Output {
        Device,  // the machine's audio device, or silent rendering when there is none
        Offline, // no output at all: the owner pulls samples with Render
    };
    Output output = Output::Device;
    // The sound bank to load; empty: the first of SoundBankCandidates.
    QString soundBank;
};

// One room of the reverb, in FluidSynth's terms.
struct ReverbParameters {
    double roomSize = 0; // 0..1
    double damping = 0;  // 0..1
    double width = 0;    // 1 = full stereo; above 1 the wet sides turn out of phase
    double level = 0;    // 0..1, the wet signal's gain
    bool operator==(const ReverbParameters&) const = default;
};

class AudioEngine final : public IMidiOutput, public IClickSound {
public:
    static constexpr int SampleRate = 44100;
    // Driver buffering the application asks for: two periods of 64 frames,
    // the synthesizer's own block. The densest passage's worst block renders
    // in well under half a period (docs/PERFORMANCE.md).
    static constexpr int PeriodSize = 64;
    static constexpr int Periods = 2;
    // The bank's file name in the application's resource folders.
    static constexpr const char* SoundBankFileName = "Piano.sf2";
    // Overrides the search with one bank file.
    static constexpr const char* SoundBankVariable = "CLAVERN_SOUNDFONT";
    static constexpr const char* SystemSoundBank = "/usr/share/sounds/sf2/TimGM6mb.sf2";
    static constexpr const char* BankMissingMessage = "The piano sound bank was not found.";
    static constexpr const char* SetupFailedMessage = "The audio engine could not be set up: ";
    // The click sounds on a channel of its own past the sixteen that songs,
    // keyboards and the page use: the bank's standard drum kit, hi wood block.
    static constexpr int ClickChannel = 16;
    static constexpr int ClickNote = 76;
    static constexpr int ClickVelocity = 110;

    // The rooms in level order: Cathedral, LargeHall, MediumHall, SmallRoom.
    static const ReverbParameters ReverbPresets[4];

    // Throws AudioEngineError when the bank is missing or does not load.
    explicit AudioEngine(AudioEngineOptions options = {});
    ~AudioEngine() override;
    AudioEngine(const AudioEngine&) = delete;
    AudioEngine& operator=(const AudioEngine&) = delete;

    // Where the bank is looked for, in order: the one file named by
    // CLAVERN_SOUNDFONT when set; otherwise the resource folders next to the
    // executable (applicationDir/sounds, applicationDir/../share/clavern/sounds),
    // then the system's TimGM6mb bank.
    static QStringList SoundBankCandidates(const QString& applicationDir);
    // The first candidate that is a readable file, or an empty string.
    static QString FindSoundBank(const QStringList& candidates);

    void NoteOn(std::uint8_t note, std::uint8_t velocity, std::uint8_t channel) override;
    void NoteOff(std::uint8_t note, std::uint8_t channel) override;
    void ControlChange(std::uint8_t controller, std::uint8_t value, std::uint8_t channel) override;
    void Sustain(std::uint8_t value) override;
    void Sostenuto(std::uint8_t value) override;
    void Soft(std::uint8_t value) override;
    void SustainOn(bool on) override;
    void SostenutoOn(bool on) override;
    void SoftOn(bool on) override;
    void AllSoundOff() override;
    void ResetAllControllers() override;
    int ReverbLevel() const override;
    void SetReverbLevel(int level) override;
    void ApplyReverb() override;
    // Nothing is heard when the bank has no drum kit.
    void PlayClick() override;

    // Closes the output and releases the synthesizer; later calls do nothing.
    // Safe while other threads still call in.
    void Stop();

    // Renders interleaved stereo frames (Offline output only; fills silence
    // otherwise or after Stop).
    void Render(float* interleaved, int frames);

    QString SoundBankPath() const { return soundBankPath_; }
    // The audio driver in use ("pulseaudio", "alsa", ...), empty without one.
    QString DriverName() const { return driverName_; }
    // Time from a call to its first sample at the device, from the settings:
    // the driver's buffers (period size x periods) plus the synthesizer's own
    // block. Output latency is 0 without a device.
    double ConfiguredLatencyMs() const { return configuredLatencyMs_; }
    double OutputLatencyMs() const { return driverName_.isEmpty() ? 0 : configuredLatencyMs_; }
    // Voices sounding now (0 after Stop).
    int ActiveVoices() const;
    // A controller's current value on a channel, -1 after Stop.
    int ControllerValue(std::uint8_t controller, std::uint8_t channel) const;
    // The reverb parameters the synthesizer holds now.
    ReverbParameters CurrentReverb() const;

private:
    void SetUpChannels();
    bool OpenDriver();
    void StartSilentOutput();
    void SilentOutputLoop();

    std::mutex stopMutex_;     // one Stop at a time
    mutable std::mutex mutex_; // guards synth_ and reverbLevel_ against Stop
    _fluid_hashtable_t* settings_ = nullptr;
    _fluid_synth_t* synth_ = nullptr;
    _fluid_audio_driver_t* driver_ = nullptr;
    int soundFontId_ = -1;
    bool hasClick_ = false;
    int reverbLevel_ = 1;
    AudioEngineOptions::Output output_;
    QString soundBankPath_;
    QString driverName_;
    double configuredLatencyMs_ = 0;

    // Without a device, a worker renders and drops the output in real time so
    // that notes end and the synthesizer's queues drain as with a device.
    std::thread silentThread_;
    WaitToken silentStop_;
};

} // namespace Clavern::Desktop
