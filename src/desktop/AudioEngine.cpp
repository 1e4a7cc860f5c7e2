#include "desktop/AudioEngine.h"

#include "utilities/Log.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <alsa/asoundlib.h>
#include <fluidsynth.h>

#include <algorithm>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace Clavern::Desktop {

namespace {

// FluidSynth reports through a process-wide log function. Its messages go to
// our audio category; the errors of the calling thread are collected so a
// failure can carry FluidSynth's own description.
thread_local std::string fluidErrors;
// While output drivers are tried one after another their failures are
// expected; they are logged quietly and summed up in one warning.
thread_local bool probingDrivers = false;

void RouteFluidLog(int level, const char* message, void*) {
    const QString text = QString::fromUtf8(message ? message : "");
    switch (level) {
    case FLUID_PANIC:
    case FLUID_ERR:
        // Only the set-up reads them; later errors must not pile up.
        if (fluidErrors.size() < 1000) {
            if (!fluidErrors.empty()) fluidErrors += "; ";
            fluidErrors += message ? message : "";
        }
        if (probingDrivers)
            qCDebug(lcAudio).noquote() << "FluidSynth:" << text;
        else
            qCWarning(lcAudio).noquote() << "FluidSynth:" << text;
        break;
    default:
        qCDebug(lcAudio).noquote() << "FluidSynth:" << text;
        break;
    }
}

// ALSA prints its own errors to stderr while FluidSynth tries a device that
// is not there; during the probe they go to the debug log instead.
void QuietAlsaError(const char* file, int line, const char* function, int, const char* format, ...) {
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    qCDebug(lcAudio).noquote() << "ALSA:" << file << line << function << text;
}

void InstallFluidLog() {
    static std::once_flag once;
    std::call_once(once, [] {
        for (int level : {FLUID_PANIC, FLUID_ERR, FLUID_WARN})
            fluid_set_log_function(level, RouteFluidLog, nullptr);
        // Chatter about voices and drivers; our own lines say what matters.
        for (int level : {FLUID_INFO, FLUID_DBG})
            fluid_set_log_function(level, nullptr, nullptr);
    });
}

std::string SetupFailure(const std::string& what) {
    std::string message = AudioEngine::SetupFailedMessage + what;
    if (!fluidErrors.empty()) message += " (" + fluidErrors + ")";
    return message;
}

bool DriverAvailable(fluid_settings_t* settings, const char* name) {
    struct Search {
        const char* name;
        bool found = false;
    } search{name};
    fluid_settings_foreach_option(
        settings, "audio.driver", &search, [](void* data, const char*, const char* option) {
            auto* s = static_cast<Search*>(data);
            if (std::strcmp(s->name, option) == 0) s->found = true;
        });
    return search.found;
}

constexpr std::uint8_t ReverbSendController = 91;
constexpr std::uint8_t SustainController = 64;
constexpr std::uint8_t SostenutoController = 66;
constexpr std::uint8_t SoftController = 67;
constexpr std::uint8_t AllSoundOffController = 120;
constexpr std::uint8_t ResetControllersController = 121;

} // namespace

// Cathedral, LargeHall, MediumHall and SmallRoom. The room size sets the
// length of the tail, damping how fast its highs fade (stone halls keep them,
// a furnished small room swallows them), width the stereo spread. Every
// channel sends fully into the reverb; the level is the wet/dry ratio of the
// room's mix (30 % wet: 30/70, 15 %: 15/85) times one constant, measured so
// that the large hall's wet signal is 30/70 of the dry one in a played
// passage. The same mix thus sounds wetter in a longer room, as it does in
// real rooms. docs/AUDIO.md has the figures.
const ReverbParameters AudioEngine::ReverbPresets[4] = {
    {0.98, 0.15, 1.0, 0.52},
    {0.85, 0.30, 1.0, 0.52},
    {0.70, 0.45, 0.8, 0.52},
    {0.30, 0.65, 0.5, 0.21},
};

QStringList AudioEngine::SoundBankCandidates(const QString& applicationDir) {
    const QString chosen = qEnvironmentVariable(SoundBankVariable);
    if (!chosen.isEmpty()) return {chosen};
    const QDir dir(applicationDir);
    return {
        QDir::cleanPath(dir.filePath(QStringLiteral("sounds/") + SoundBankFileName)),
        QDir::cleanPath(dir.filePath(QStringLiteral("../share/clavern/sounds/") + SoundBankFileName)),
        QString::fromUtf8(SystemSoundBank),
    };
}

QString AudioEngine::FindSoundBank(const QStringList& candidates) {
    for (const QString& path : candidates) {
        const QFileInfo info(path);
        if (info.isFile() && info.isReadable()) return info.absoluteFilePath();
    }
    return {};
}

AudioEngine::AudioEngine(AudioEngineOptions options) : output_(options.output) {
    InstallFluidLog();
    fluidErrors.clear();

    soundBankPath_ = options.soundBank.isEmpty() ? FindSoundBank(SoundBankCandidates(QCoreApplication::applicationDirPath()))
                                                 : FindSoundBank({options.soundBank});
    if (soundBankPath_.isEmpty()) throw AudioEngineError(BankMissingMessage);
    qCInfo(lcAudio).noquote() << "Sound bank:" << soundBankPath_;

    settings_ = new_fluid_settings();
    if (!settings_) throw AudioEngineError(SetupFailure("no memory for the settings"));
    fluid_settings_setnum(settings_, "synth.sample-rate", SampleRate);
    fluid_settings_setint(settings_, "synth.reverb.active", 1);
    // The sampler is followed by a reverb only.
    fluid_settings_setint(settings_, "synth.chorus.active", 0);
    // Room for a full sustained piano passage; all sound off ends every voice
    // in one block, and the synthesizer collects at most this many at once.
    fluid_settings_setint(settings_, "synth.polyphony", 1024);
    // Sixteen MIDI channels and the click's own (channels come in sixteens).
    fluid_settings_setint(settings_, "synth.midi-channels", 32);
    fluid_settings_setint(settings_, "audio.period-size", PeriodSize);
    fluid_settings_setint(settings_, "audio.periods", Periods);

    synth_ = new_fluid_synth(settings_);
    if (!synth_) {
        delete_fluid_settings(std::exchange(settings_, nullptr));
        throw AudioEngineError(SetupFailure("the synthesizer could not be created"));
    }
    auto fail = [this](const std::string& what) {
        const std::string message = SetupFailure(what);
        delete_fluid_synth(std::exchange(synth_, nullptr));
        delete_fluid_settings(std::exchange(settings_, nullptr));
        throw AudioEngineError(message);
    };

    soundFontId_ = fluid_synth_sfload(synth_, soundBankPath_.toLocal8Bit().constData(), 0);
    if (soundFontId_ == FLUID_FAILED) fail("the sound bank " + soundBankPath_.toStdString() + " could not be loaded");
    // The grand piano of a General MIDI bank.
    if (fluid_synth_program_select(synth_, 0, soundFontId_, 0, 0) != FLUID_OK)
        fail("the sound bank " + soundBankPath_.toStdString() + " has no piano at bank 0, program 0");
    SetUpChannels();
    ApplyReverb();

    int periodSize = PeriodSize;
    int periods = Periods;
    double rate = SampleRate;
    fluid_settings_getint(settings_, "audio.period-size", &periodSize);
    fluid_settings_getint(settings_, "audio.periods", &periods);
    fluid_settings_getnum(settings_, "synth.sample-rate", &rate);
    const int block = fluid_synth_get_internal_bufsize(synth_);
    configuredLatencyMs_ = 1000.0 * (periodSize * periods + block) / rate;
    qCDebug(lcAudio).noquote() << QStringLiteral("Output buffers: %1 periods of %2 frames at %3 Hz, block %4 frames")
                                      .arg(periods)
                                      .arg(periodSize)
                                      .arg(rate)
                                      .arg(block);

    if (output_ == AudioEngineOptions::Output::Device && !OpenDriver()) StartSilentOutput();
}

AudioEngine::~AudioEngine() { Stop(); }

void AudioEngine::SetUpChannels() {
    for (int channel = 0; channel < 16; ++channel) {
        // One instrument everywhere: channel 10 is a piano too, not drums.
        fluid_synth_set_channel_type(synth_, channel, CHANNEL_TYPE_MELODIC);
        fluid_synth_program_select(synth_, channel, soundFontId_, 0, 0);
        // Without a send the reverb would not be heard at all.
        fluid_synth_cc(synth_, channel, ReverbSendController, 127);
    }
    fluid_synth_set_channel_type(synth_, ClickChannel, CHANNEL_TYPE_DRUM);
    hasClick_ = fluid_synth_program_select(synth_, ClickChannel, soundFontId_, 128, 0) == FLUID_OK;
    if (!hasClick_) qCInfo(lcAudio) << "The sound bank has no drum kit; the count-in is silent";
}

bool AudioEngine::OpenDriver() {
    probingDrivers = true;
    snd_lib_error_set_handler(QuietAlsaError);
    // PipeWire and PulseAudio servers first (they share the device with other
    // programs), the bare ALSA device last.
    for (const char* name : {"pipewire", "pulseaudio", "alsa"}) {
        if (!DriverAvailable(settings_, name)) continue;
        fluid_settings_setstr(settings_, "audio.driver", name);
        driver_ = new_fluid_audio_driver(settings_, synth_);
        if (driver_) {
            driverName_ = QString::fromUtf8(name);
            break;
        }
    }
    snd_lib_error_set_handler(nullptr);
    probingDrivers = false;
    if (!driver_) {
        qCWarning(lcAudio) << "No audio device could be opened; the sound output is silent";
        return false;
    }
    qCInfo(lcAudio).noquote() << QStringLiteral("Audio output: %1, latency %2 ms")
                                     .arg(driverName_)
                                     .arg(configuredLatencyMs_, 0, 'f', 1);
    return true;
}

void AudioEngine::StartSilentOutput() {
    silentThread_ = std::thread([this] { SilentOutputLoop(); });
}

void AudioEngine::SilentOutputLoop() {
    using namespace std::chrono;
    const auto clock = SystemClock::Shared();
    constexpr int chunk = 512;
    std::vector<float> buffer(chunk * 2);
    auto rendered = clock->Now();
    while (clock->WaitFor(milliseconds(20), silentStop_)) {
        const auto now = clock->Now();
        // Catch up at most one second after a stall.
        auto frames = std::min<std::int64_t>(duration_cast<microseconds>(now - rendered).count() * SampleRate / 1000000,
                                             SampleRate);
        rendered = now;
        while (frames > 0) {
            const int n = static_cast<int>(std::min<std::int64_t>(frames, chunk));
            fluid_synth_write_float(synth_, n, buffer.data(), 0, 2, buffer.data(), 1, 2);
            frames -= n;
        }
    }
}

void AudioEngine::Stop() {
    std::lock_guard stopping(stopMutex_);
    if (silentThread_.joinable()) {
        silentStop_.Interrupt();
        silentThread_.join();
    }
    // The driver's callback renders from the synthesizer: close it first.
    if (driver_) delete_fluid_audio_driver(std::exchange(driver_, nullptr));
    std::lock_guard lock(mutex_);
    if (synth_) delete_fluid_synth(std::exchange(synth_, nullptr));
    if (settings_) delete_fluid_settings(std::exchange(settings_, nullptr));
}

void AudioEngine::Render(float* interleaved, int frames) {
    if (frames <= 0) return;
    std::lock_guard lock(mutex_);
    if (!synth_ || output_ != AudioEngineOptions::Output::Offline) {
        std::fill(interleaved, interleaved + 2 * static_cast<std::size_t>(frames), 0.0f);
        return;
    }
    fluid_synth_write_float(synth_, frames, interleaved, 0, 2, interleaved, 1, 2);
}

// Channels above 15 are dropped here (the click's channel lies past them) and
// data bytes above 127 are refused by FluidSynth, so both are ignored rather
// than folded onto another channel or note.
void AudioEngine::NoteOn(std::uint8_t note, std::uint8_t velocity, std::uint8_t channel) {
    if (channel > 15) return;
    std::lock_guard lock(mutex_);
    if (synth_) fluid_synth_noteon(synth_, channel, note, velocity);
}

void AudioEngine::NoteOff(std::uint8_t note, std::uint8_t channel) {
    if (channel > 15) return;
    std::lock_guard lock(mutex_);
    if (synth_) fluid_synth_noteoff(synth_, channel, note);
}

// A drum voice plays its sample out; no note-off follows.
void AudioEngine::PlayClick() {
    std::lock_guard lock(mutex_);
    if (synth_ && hasClick_) fluid_synth_noteon(synth_, ClickChannel, ClickNote, ClickVelocity);
}

void AudioEngine::ControlChange(std::uint8_t controller, std::uint8_t value, std::uint8_t channel) {
    // The send stays full: the room heard is the one the reverb level selects,
    // not what a song last asked for (FluidSynth keeps it past a reset).
    if (controller == ReverbSendController || channel > 15) return;
    std::lock_guard lock(mutex_);
    if (synth_) fluid_synth_cc(synth_, channel, controller, value);
}

void AudioEngine::Sustain(std::uint8_t value) { ControlChange(SustainController, value, 0); }
void AudioEngine::Sostenuto(std::uint8_t value) { ControlChange(SostenutoController, value, 0); }
void AudioEngine::Soft(std::uint8_t value) { ControlChange(SoftController, value, 0); }
void AudioEngine::SustainOn(bool on) { ControlChange(SustainController, on ? 127 : 0, 0); }
void AudioEngine::SostenutoOn(bool on) { ControlChange(SostenutoController, on ? 64 : 0, 0); }
void AudioEngine::SoftOn(bool on) { ControlChange(SoftController, on ? 64 : 0, 0); }
// The one piano plays on all sixteen channels, so silencing and resetting
// reach all of them: a song's notes on channel 3 must stop on a pause too.
void AudioEngine::AllSoundOff() {
    std::lock_guard lock(mutex_);
    if (synth_) fluid_synth_all_sounds_off(synth_, -1); // -1: every channel at once
}
void AudioEngine::ResetAllControllers() {
    for (std::uint8_t channel = 0; channel < 16; ++channel)
        ControlChange(ResetControllersController, 127, channel);
}

int AudioEngine::ReverbLevel() const {
    std::lock_guard lock(mutex_);
    return reverbLevel_;
}

void AudioEngine::SetReverbLevel(int level) {
    std::lock_guard lock(mutex_);
    reverbLevel_ = level;
}

void AudioEngine::ApplyReverb() {
    std::lock_guard lock(mutex_);
    if (!synth_) return;
    // Negative levels fail the unsigned comparison as well.
    if (static_cast<unsigned>(reverbLevel_) > 3u) return;
    const ReverbParameters& room = ReverbPresets[reverbLevel_];
    fluid_synth_set_reverb_group_roomsize(synth_, -1, room.roomSize);
    fluid_synth_set_reverb_group_damp(synth_, -1, room.damping);
    fluid_synth_set_reverb_group_width(synth_, -1, room.width);
    fluid_synth_set_reverb_group_level(synth_, -1, room.level);
}

int AudioEngine::ActiveVoices() const {
    std::lock_guard lock(mutex_);
    return synth_ ? fluid_synth_get_active_voice_count(synth_) : 0;
}

int AudioEngine::ControllerValue(std::uint8_t controller, std::uint8_t channel) const {
    if (channel > 15) return -1;
    std::lock_guard lock(mutex_);
    int value = -1;
    if (synth_ && fluid_synth_get_cc(synth_, channel, controller, &value) != FLUID_OK) value = -1;
    return value;
}

ReverbParameters AudioEngine::CurrentReverb() const {
    std::lock_guard lock(mutex_);
    ReverbParameters room;
    if (!synth_) return room;
    fluid_synth_get_reverb_group_roomsize(synth_, 0, &room.roomSize);
    fluid_synth_get_reverb_group_damp(synth_, 0, &room.damping);
    fluid_synth_get_reverb_group_width(synth_, 0, &room.width);
    fluid_synth_get_reverb_group_level(synth_, 0, &room.level);
    return room;
}

} // namespace Clavern::Desktop
