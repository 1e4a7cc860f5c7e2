/*
 * Backs the piano screen: it keeps the current song, song or practice mode, the open panels,
 * speed, knob and camera state, and turns each change into property notifications and calls on the
 * scene, the MIDI song player and the message centre. Constructor-built commands run the panel
 * toggles directly and the asynchronous actions detached through Start; those actions log their
 * own failures. The practice model, song list, settings and dialog services are resolved at each
 * use and may be absent. Setting the current song starts SelectSongAsync, which stops both players
 * and loads the score or the MIDI bytes.
 */
#include "viewmodels/PianoViewModel.h"

#include "models/IAppSettings.h"
#include "models/AppSettings.h"
#include "models/ImportFolder.h"
#include "music/MidiFileLoader.h"
#include "music/midi/StandardMidiFile.h"
#include "utilities/Dispatcher.h"
#include "utilities/Log.h"
#include "utilities/ServiceContainer.h"
#include "viewmodels/PlatformServices.h"
#include "viewmodels/ViewModelTexts.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QUrl>
#include <QUuid>

#include <algorithm>
#include <cmath>
#include <span>
#include <stdexcept>

namespace Clavern {

namespace {

// Builds a resource address of an SVG in the images folder; the name is taken as Latin-1.
QString Image(const char* name) { return QStringLiteral("qrc:/clavern/images/%1.svg").arg(QLatin1String(name)); }

// The image of a button: active, else in practice mode, else normal.
QString ButtonImage(bool active, bool practice, const char* base) {
    const QString name = QLatin1String(base);
    // The suffix is appended to the base name, so base panel_b with active set gives
    // panel_b_active; active wins over practice.
    if (active) return Image((name + QStringLiteral("_active")).toLatin1().constData());
    if (practice) return Image((name + QStringLiteral("_practice")).toLatin1().constData());
    return Image(base);
}

// The auto-view flag is read and written directly in the INI file at AppSettings::DefaultPath, not
// through IAppSettings; the same text is the property name announced on a change.
const QString AutoViewKey = QStringLiteral("AutoViewEnabled");

// Texts of the two alerts.
const QString SongAlertTitle = QStringLiteral("ScoreAlertTitle");
const QString SongAlertMessage = QStringLiteral("ScoreAlertMessage");
const QString SongAlertDismiss = QStringLiteral("ScoreAlertDismiss");
const QString PracticeAlertTitle = QStringLiteral("PracticeAlertTitle");
const QString PracticeAlertMessage = QStringLiteral("PracticeAlertMessage");
const QString PracticeAlertDismiss = QStringLiteral("PracticeAlertDismiss");
// Key of the save dialog's caption in ShareDialog; like the alert names above, these are keys
// passed to ViewModelTexts::Get, not texts shown as they are.
const QString ShareDialogTitle = QStringLiteral("ShareDialogTitle");

// A song with a file name came from a file (opened, or an import record) and
// is read from the import folder or its own path, not from the built-in songs.
void MarkImportedWhenFromFile(SongFileItem& song) {
    // Only ever sets the flag, never clears it; songs without a file name are left alone.
    if (!song.FileName().isEmpty() && !song.IsImported()) song.SetIsImported(true);
}

// The message of the exception being handled (call inside a handler).
QString CurrentError() {
    try {
        // Rethrows the active exception to inspect its type; called outside a handler, a bare
        // throw terminates the program.
        throw;
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("an unknown error");
    }
}

// Two digits at least, the sign in front.
QString TwoDigits(long long n) {
    // The magnitude is padded to two digits and the sign put in front: -5 gives -05, 7 gives 07
    // and 125 stays 125.
    const QString digits = QStringLiteral("%1").arg(n < 0 ? -n : n, 2, 10, QLatin1Char('0'));
    return n < 0 ? QStringLiteral("-") + digits : digits;
}

} // namespace

// The endings HasKnownExtension accepts: the MIDI extension and the three score extensions, in
// that order.
const std::array<QString, 4> PianoViewModel::KnownExtensions{
    SongFileItem::MidiExtension, SongFileItem::ScoreExtensions[0], SongFileItem::ScoreExtensions[1],
    SongFileItem::ScoreExtensions[2]};

PianoViewModel::PianoViewModel(std::shared_ptr<IPianoScene> scene, std::shared_ptr<IMidiSongPlayer> songPlayer,
                               std::shared_ptr<IMidiDeviceService> deviceService, MessageCenter& messages,
                               std::shared_ptr<IClock> clock, QObject* parent)
    : BaseViewModel(parent), scene_(std::move(scene)), songPlayer_(std::move(songPlayer)),
      deviceService_(std::move(deviceService)), messages_(messages), clock_(std::move(clock)) {
    // Each required service is checked here, so the rest of the class calls scene_, songPlayer_
    // and clock_ without null checks.
    if (!scene_) throw std::invalid_argument("scene");
    if (!songPlayer_) throw std::invalid_argument("songPlayer");
    if (!deviceService_) throw std::invalid_argument("deviceService");
    if (!clock_) throw std::invalid_argument("clock");

    // One level per key, all starting at 0; FillKeyWave overwrites them in place and never changes
    // the count.
    keyLevels_ = QList<float>(KeyCount, 0.0f);

    togglePanelACommand_ = Command::Plain([this] { TogglePanelA(); }, {}, this);
    // Enabled only while HasScore; OnHasScoreChanged and SelectSongAsync refresh it so the button
    // follows the song.
    practiceCommand_ = Command::Plain([this] { Start(TogglePracticeAsync(), "the practice toggle"); },
                                      [this] { return HasScore(); }, this);
    togglePanelBCommand_ = Command::Plain([this] { TogglePanelB(); }, {}, this);
    togglePanelCCommand_ = Command::Plain([this] { TogglePanelC(); }, {}, this);
    // Disabled in practice mode; SetIsPracticeMode refreshes it on every mode change.
    togglePanelDCommand_ = Command::Plain([this] { TogglePanelD(); }, [this] { return !IsPracticeMode(); }, this);
    playPauseCommand_ = Command::Plain([this] { PlayPause(); }, {}, this);
    toggleSideViewCommand_ = Command::Plain([this] { ToggleSideView(); }, {}, this);
    // Takes the QVariant form of Command and ignores the parameter.
    toggleTransportBarCommand_ = new Command(
        [this](const QVariant&) { SetIsTransportBarVisible(!IsTransportBarVisible()); }, {}, this);
    // The parameter is parsed in ChooseCameraView; anything not an integer is logged and dropped.
    setCameraViewCommand_ = new Command([this](const QVariant& p) { ChooseCameraView(p); }, {}, this);
    closeSidePanelCommand_ = Command::Plain([this] { CloseSidePanel(); }, {}, this);
    togglePanelECommand_ = Command::Plain([this] { TogglePanelE(); }, {}, this);
    resetViewCommand_ = Command::Plain([this] { ResetView(); }, {}, this);
    // The integer parameter goes to SetKnobStep, which maps steps 1 to 8 onto the knob's angle
    // range.
    setKnobStepCommand_ = Command::WithInt([this](int step) { SetKnobStep(step); }, {}, this);
    toggleFavoriteCommand_ = Command::Plain([this] { Start(ToggleFavoriteAsync(), "the favourite toggle"); }, {}, this);
    shareCommand_ = new Command([this](const QVariant&) { Start(ShareAsync(), "sharing the song"); }, {}, this);

    // The registration results are stored in subscriptions_ for the lifetime of the view model;
    // both handlers call into this object.
    subscriptions_.push_back(messages_.Register<SongSelectedMessage>(
        [this](const SongSelectedMessage& m) { OnSongSelected(m.Sender, m.Song); }));
    subscriptions_.push_back(messages_.Register<PracticeNotifyMessage>(
        [this](const PracticeNotifyMessage& m) { OnPracticeNotify(m.Sender); }));

    dismissCommand_ = Command::Plain([this] { SetIsDimmed(false); }, {}, this);
    // The side image and corner buttons reuse TogglePanelA and ResetView rather than actions of
    // their own.
    sideImageCommand_ = Command::Plain([this] { TogglePanelA(); }, {}, this);
    cornerCommand_ = Command::Plain([this] { ResetView(); }, {}, this);

    // QML bindings of properties that are computed from others and not
    // announced by name when those change.
    connect(this, &PianoViewModel::IsPracticeModeChanged, this, &PianoViewModel::ExtraButtonImageChanged);
    connect(this, &PianoViewModel::IsExtraButtonActiveChanged, this, &PianoViewModel::ExtraButtonImageChanged);
    connect(this, &PianoViewModel::IsPracticeModeChanged, this, &PianoViewModel::SliderValueChanged);
    connect(this, &PianoViewModel::SubtitleChanged, this, &PianoViewModel::SongDetailsChanged);
    // IsSideImageVisible and IsFavorite depend on the current song, so they are re-announced
    // whenever it changes.
    connect(this, &PianoViewModel::CurrentSongChanged, this, &PianoViewModel::IsSideImageVisibleChanged);
    connect(this, &PianoViewModel::IsPracticeModeChanged, this, &PianoViewModel::CornerImageChanged);
    connect(this, &PianoViewModel::CurrentSongChanged, this, &PianoViewModel::IsFavoriteChanged);
}

PianoViewModel::~PianoViewModel() = default;

// ---- services looked up at the moment of use

std::shared_ptr<IScorePracticeModel> PianoViewModel::ScorePractice() const {
    // Resolved on every call and never cached, so a practice model registered later is found and a
    // missing one yields null.
    return ServiceLocator::TryResolve<IScorePracticeModel>();
}

std::shared_ptr<ISongListModel> PianoViewModel::SongList() const { return ServiceLocator::TryResolve<ISongListModel>(); }

std::shared_ptr<IAppSettings> PianoViewModel::Settings() const {
    if (auto settings = ServiceLocator::TryResolve<IAppSettings>()) return settings;
    // Falls back to the AppSettings singleton held with a no-op deleter, so releasing the shared
    // pointer never deletes the singleton.
    return std::shared_ptr<IAppSettings>(&AppSettings::Instance(), [](IAppSettings*) {});
}

// ---- plain properties

void PianoViewModel::SetStatusText(const QString& value) {
    SetProperty(statusText_, value, QStringLiteral("StatusText"));
}

void PianoViewModel::SetCurrentSong(SongPtr song) {
    // The same pointer counts as no change even if the song's contents differ; nothing is
    // announced or reloaded.
    if (song == currentSong_) return;
    currentSong_ = std::move(song);
    OnPropertyChanged(QStringLiteral("CurrentSong"));
    OnPropertyChanged(QStringLiteral("IsFavorite"));
    OnPropertyChanged(QStringLiteral("IsCurrentSongFlagged"));
    // RestoreLastSong sets isRestoring_ so that restoring the stored song does not write it
    // straight back.
    if (!isRestoring_) SaveLastSong();
    // A null song only clears the current song; any other starts SelectSongAsync detached and puts
    // the knob back at angle 0, which sends knob value 0.
    if (currentSong_) {
        Start(SelectSongAsync(currentSong_), "selecting the song");
        SetKnobAngle(0);
    }
}

void PianoViewModel::SetIsPracticeMode(bool value) {
    if (value != isPracticeMode_) {
        isPracticeMode_ = value;
        // Every property whose getter reads isPracticeMode_ is announced here by name, since none
        // of them announce themselves.
        for (const char* name : {"IsPracticeMode", "PlayButtonImage", "PanelDImage", "PanelEImage", "PracticeImageA",
                                 "AccentColor", "PanelBImage", "PanelCImage", "SliderMaximum", "PracticeImageB",
                                 "PracticeImageC"})
            OnPropertyChanged(QLatin1String(name));
        // Entering practice mode passes false, which latches the hint off for good; leaving passes
        // true, which has no effect once it is off.
        SetShowPracticeHint(!value);
        togglePanelDCommand_->Refresh();
        if (!value) {
            // The keys the score expects are pressed and marked only while
            // practising.
            scene_->ClearMarks();
            scene_->ClearKeys();
        }
    }
    // Leaving practice mode always switches the scene option off, changed or not.
    if (!value) scene_->SetSceneOption(false);
}

// Announces on every call, whether or not the value changed.
void PianoViewModel::SetIsTransportBarVisible(bool value) {
    isTransportBarVisible_ = value;
    OnPropertyChanged(QStringLiteral("IsTransportBarVisible"));
}

void PianoViewModel::SetSpeedPercent(double value) {
    // Speeds outside 10..200 % (and nothing that is not a number) never reach
    // a player: a speed of 0 or below would stop or reverse it.
    if (std::isnan(value)) {
        qCWarning(lcUi) << "speed percent is not a number; using 100";
        value = 100;
    }
    // The clamp bounds the value to the speed limits, so 250 becomes 200 and the player is given
    // 2.0.
    value = std::clamp(value, MinimumSpeedPercent, MaximumSpeedPercent);
    speedPercent_ = value;
    OnPropertyChanged(QStringLiteral("SpeedPercent"));
    const auto practice = ScorePractice();
    // Only one player is told: the score player while a score is active, else the MIDI song
    // player; with an active score but no score player, neither.
    if (practice && practice->IsScoreActive()) {
        if (auto player = practice->ScorePlayer()) player->SetSpeed(value / 100);
    } else {
        songPlayer_->SetSpeed(value / 100);
    }
    OnPropertyChanged(QStringLiteral("SpeedText"));
    OnPropertyChanged(SpeedStatusName);
    OnPropertyChanged(SpeedFactorName);
}

void PianoViewModel::SetKnobStep(int step) {
    if (step == knobStep_) return;
    knobStep_ = step;
    OnPropertyChanged(QStringLiteral("KnobStep"));
    // Computed in single precision on purpose: the angles the knob shows.
    const float angle = static_cast<float>(step - 1) / static_cast<float>(8 - 1) * (115.0f - (-115.0f)) + (-115.0f);
    // Step 1 gives -115°, step 8 gives 115° and step 4 gives 3/7 · 230 − 115 ≈ −16.43°; steps
    // outside 1..8 extrapolate past that range.
    SetKnobAngle(static_cast<double>(angle));
}

void PianoViewModel::SetIsSidePanelVisible(bool value) {
    isSidePanelVisible_ = value;
    OnPropertyChanged(QStringLiteral("IsSidePanelVisible"));
}

void PianoViewModel::SetIsPanelAOpen(bool value) { SetProperty(isPanelAOpen_, value, QStringLiteral("IsPanelAOpen")); }

// Announces the flag and its button image together, and only on a real change.
void PianoViewModel::SetPanelFlag(bool& field, bool value, const QString& name, const QString& imageName) {
    if (field == value) return;
    field = value;
    OnPropertyChanged(name);
    OnPropertyChanged(imageName);
}

void PianoViewModel::SetIsPanelBOpen(bool value) {
    SetPanelFlag(isPanelBOpen_, value, QStringLiteral("IsPanelBOpen"), QStringLiteral("PanelBImage"));
}
void PianoViewModel::SetIsPanelCOpen(bool value) {
    SetPanelFlag(isPanelCOpen_, value, QStringLiteral("IsPanelCOpen"), QStringLiteral("PanelCImage"));
}
void PianoViewModel::SetIsPanelDOpen(bool value) {
    SetPanelFlag(isPanelDOpen_, value, QStringLiteral("IsPanelDOpen"), QStringLiteral("PanelDImage"));
}
void PianoViewModel::SetIsPanelEOpen(bool value) {
    SetPanelFlag(isPanelEOpen_, value, QStringLiteral("IsPanelEOpen"), QStringLiteral("PanelEImage"));
}

void PianoViewModel::SetIsExtraButtonActive(bool value) {
    isExtraButtonActive_ = value;
    OnPropertyChanged(QStringLiteral("IsExtraButtonActive"));
}

void PianoViewModel::SetIsLoading(bool value) {
    isLoading_ = value;
    OnPropertyChanged(QStringLiteral("IsLoading"));
}

void PianoViewModel::SetCameraView(int value) {
    if (value == cameraView_) return;
    cameraView_ = value;
    OnPropertyChanged(QStringLiteral("CameraView"));
    // Only indices inside CameraViews move the scene; any other value is still stored and
    // announced.
    if (value >= 0 && value < static_cast<int>(CameraViews.size()))
        scene_->SetView(CameraViews[static_cast<std::size_t>(value)], ViewDurationMs);
}

void PianoViewModel::SetKnobAngle(double angle) {
    if (angle == knobAngle_) return;
    knobAngle_ = angle;
    OnPropertyChanged(QStringLiteral("KnobAngle"));
    // Maps −115..115° linearly onto −50..50, so 0° sends 0 and 115° sends 50; because of the early
    // return a message goes out only when the angle changes.
    const double value = (angle - (-115.0)) / (115.0 - (-115.0)) * (50.0 - (-50.0)) + (-50.0);
    messages_.Send(KnobValueMessage{this, value});
}

void PianoViewModel::SetShowPracticeHint(bool value) {
    // A one-way latch: once false it stays false.
    if (!showPracticeHint_) return;
    showPracticeHint_ = value;
    OnPropertyChanged(QStringLiteral("ShowPracticeHint"));
}

void PianoViewModel::SetIsSpeedOptionOn(bool value) {
    if (value == isSpeedOptionOn_) return;
    isSpeedOptionOn_ = value;
    OnPropertyChanged(QStringLiteral("IsSpeedOptionOn"));
    OnPropertyChanged(SpeedStatusName);
}

bool PianoViewModel::AutoViewEnabled() const {
    // The file is opened on each read; a missing key counts as enabled, and only false or 0,
    // trimmed and in any case, disable it.
    QSettings store(AppSettings::DefaultPath(), QSettings::IniFormat);
    const QVariant value = store.value(AutoViewKey);
    if (!value.isValid()) return true;
    const QString text = value.toString().trimmed().toLower();
    return !(text == u"false" || text == u"0");
}

void PianoViewModel::SetAutoViewEnabled(bool value) {
    {
        QSettings store(AppSettings::DefaultPath(), QSettings::IniFormat);
        store.setValue(AutoViewKey, value);
        store.sync();
        if (store.status() != QSettings::NoError) qCWarning(lcSettings) << "could not save" << AutoViewKey;
    }
    OnPropertyChanged(AutoViewKey);
}

double PianoViewModel::SliderValue() const {
    // Outside practice mode the slider reads 0; inside it, the practice's current index, or 0
    // without a practice model.
    if (!isPracticeMode_) return 0.0;
    const auto practice = ScorePractice();
    return practice ? static_cast<double>(practice->CurrentIndex()) : 0.0;
}

void PianoViewModel::SetSliderValue(double value) {
    if (isPracticeMode_) {
        if (auto practice = ScorePractice()) {
            // Truncated toward zero; values beyond the int range are held at its ends.
            const double truncated = std::trunc(value);
            int index = 0;
            if (std::isnan(truncated))
                index = 0;
            else if (truncated >= 2147483647.0)
                index = 2147483647;
            else if (truncated <= -2147483648.0)
                index = -2147483647 - 1;
            else
                index = static_cast<int>(truncated);
            // For example 3.9 gives index 3, −2.5 gives −2, NaN gives 0 and 1e12 gives 2147483647.
            practice->SetCurrentIndex(index);
        }
    }
    // Announced in song mode too, so after a drag the slider rereads SliderValue and returns to 0.
    OnPropertyChanged(QStringLiteral("SliderValue"));
}

// ---- bindable properties

void PianoViewModel::SetKeyLevels(const QList<float>& value) { SetBindable(keyLevels_, value, QStringLiteral("KeyLevels")); }
void PianoViewModel::SetSceneKeyLevels(const QList<float>& value) {
    SetBindable(sceneKeyLevels_, value, QStringLiteral("SceneKeyLevels"));
}
void PianoViewModel::SetHasScore(bool value) {
    // OnHasScoreChanged is passed as the change handler so the practice command's enabled state
    // follows the score flag.
    SetBindable(hasScore_, value, QStringLiteral("HasScore"), &PianoViewModel::OnHasScoreChanged);
}
void PianoViewModel::SetIsSideViewOpen(bool value) {
    SetBindable(isSideViewOpen_, value, QStringLiteral("IsSideViewOpen"));
}
void PianoViewModel::SetIsSongViewVisible(bool value) {
    SetBindable(isSongViewVisible_, value, QStringLiteral("IsSongViewVisible"));
}
void PianoViewModel::SetIsPlaying(bool value) {
    SetBindable(isPlaying_, value, QStringLiteral("IsPlaying"), &PianoViewModel::OnIsPlayingChanged);
}
void PianoViewModel::SetTitle(const QString& value) {
    SetProperty(title_, value, QStringLiteral("Title"));
}
void PianoViewModel::SetSubtitle(const QString& value) {
    SetProperty(subtitle_, value, QStringLiteral("Subtitle"));
}
void PianoViewModel::SetBook(std::shared_ptr<SongBook> value) { SetBindable(book_, value, QStringLiteral("Book")); }

// Gives QML the book as a plain map of its key, title and base folder; an empty map when no book
// is set.
QVariantMap PianoViewModel::BookMap() const {
    if (!book_) return {};
    return {{QStringLiteral("Key"), book_->Key},
            {QStringLiteral("Title"), book_->Title},
            {QStringLiteral("BaseFolder"), book_->BaseFolder}};
}

void PianoViewModel::OnHasScoreChanged() { practiceCommand_->Refresh(); }

// Besides the image, sends SceneToggleMessage carrying the new playing state to listeners of the
// message centre.
void PianoViewModel::OnIsPlayingChanged() {
    OnPropertyChanged(QStringLiteral("PlayButtonImage"));
    messages_.Send(SceneToggleMessage{this, isPlaying_});
}

// ---- computed properties

QString PianoViewModel::PracticeImageA() const {
    return isPracticeMode_ ? Image("practice_on") : Image("practice_off");
}
QString PianoViewModel::PracticeImageB() const { return isPracticeMode_ ? Image("share_practice") : Image("share"); }
QString PianoViewModel::PracticeImageC() const {
    return isPracticeMode_ ? Image("library_practice") : Image("library");
}
QString PianoViewModel::SideImage() const { return Image("side_default"); }
QString PianoViewModel::CornerImage() const { return isPracticeMode_ ? Image("corner_practice") : Image("corner"); }

// In practice mode the practice's SettingsFlag10 stands for playing, so pause shows while either
// isPlaying_ or that flag is set.
QString PianoViewModel::PlayButtonImage() const {
    bool playing = isPlaying_;
    if (!playing && isPracticeMode_) {
        const auto practice = ScorePractice();
        playing = practice && practice->SettingsFlag10();
    }
    if (playing) return Image("pause");
    return isPracticeMode_ ? Image("play_practice") : Image("play");
}

QString PianoViewModel::PanelBImage() const { return ButtonImage(isPanelBOpen_, isPracticeMode_, "panel_b"); }
QString PianoViewModel::PanelCImage() const { return ButtonImage(isPanelCOpen_, isPracticeMode_, "panel_c"); }
QString PianoViewModel::PanelDImage() const { return ButtonImage(isPanelDOpen_, isPracticeMode_, "panel_d"); }
QString PianoViewModel::PanelEImage() const { return ButtonImage(isPanelEOpen_, isPracticeMode_, "panel_e"); }
QString PianoViewModel::ExtraButtonImage() const { return ButtonImage(isExtraButtonActive_, isPracticeMode_, "extra"); }

QString PianoViewModel::AccentColor() const {
    // Blue in song mode, amber in practice mode.
    return isPracticeMode_ ? QStringLiteral("#FF9800") : QStringLiteral("#2196F3");
}

bool PianoViewModel::IsCurrentSongFlagged() const { return currentSong_ && currentSong_->Flag1(); }

// The percent is truncated, so 99.9 shows as 99 followed by SpeedSuffix.
QString PianoViewModel::SpeedText() const {
    return QString::number(static_cast<long long>(std::trunc(speedPercent_))) + SpeedSuffix;
}

QString PianoViewModel::DurationText() const { return FormatTime(songPlayer_->Duration()); }
QString PianoViewModel::PositionText() const { return FormatTime(songPlayer_->Position()); }

double PianoViewModel::SliderMaximum() const {
    // Song mode uses a fixed maximum of 10; practice mode uses the practice's item count, or 10
    // without a practice model.
    if (!isPracticeMode_) return 10.0;
    const auto practice = ScorePractice();
    return practice ? static_cast<double>(practice->ItemCount()) : 10.0;
}

bool PianoViewModel::IsFavorite() const {
    // Identifiers are compared, not pointers, so another object for the same song still counts; an
    // empty identifier never does.
    if (!currentSong_ || currentSong_->Id().isEmpty()) return false;
    const auto songList = SongList();
    if (!songList) return false;
    for (const SongPtr& song : songList->FavoriteSongs())
        if (song && currentSong_ && song->Id() == currentSong_->Id()) return true;
    return false;
}

QString PianoViewModel::FormatTime(std::chrono::milliseconds time) {
    const auto ms = time.count();
    // Minutes are not wrapped at 60: 3,725,000 ms gives 62 minutes and 5 seconds, shown as 62:05.
    const long long minutes = ms / 60000;
    const long long seconds = (ms / 1000) % 60;
    return TwoDigits(minutes) + QStringLiteral(":") + TwoDigits(seconds);
}

void PianoViewModel::FillKeyWave(const WaveSource* source) {
    // Nothing happens without a source or keys; p is the seconds since startTime_, so the wave
    // moves as time passes.
    if (!source || keyLevels_.isEmpty()) return;
    const double p = static_cast<double>(startTime_.msecsTo(QDateTime::currentDateTime())) / 1000.0;
    constexpr double pi = 3.14159265358979323846;
    for (qsizetype i = 0; i < keyLevels_.size(); ++i) {
        // Each key gets a position t in (0, 1] and the sum of three squared sines, each scaled by
        // a sixth of the source's level, clamped to 0..1; with level 6 each term is at most 1, so
        // the sum can reach 3 before the clamp.
        const float t = static_cast<float>(i + 1) / static_cast<float>(keyLevels_.size());
        const float level = source->Level / 6.0f;
        const double a = std::sin(7 * pi * t + 2 * p);
        const double b = std::sin(4 * pi * t - p);
        const double c = std::sin(9 * pi * t + p);
        const float sum = static_cast<float>(a * a) * level + static_cast<float>(b * b) * level +
                          static_cast<float>(c * c) * level;
        keyLevels_[i] = std::clamp(sum, 0.0f, 1.0f);
    }
}

void PianoViewModel::OnWaveSource(const void*, const WaveSource* source) { FillKeyWave(source); }

// ---- panel actions

void PianoViewModel::UpdateSongView() {
    // The song view shows only with a current song and all five panels closed.
    SetIsSongViewVisible(currentSong_ && !isPanelDOpen_ && !isPanelEOpen_ && !isPanelCOpen_ && !isPanelBOpen_ &&
                         !isPanelAOpen_);
}

void PianoViewModel::TogglePanelA() {
    // Panel A toggles and closes every other panel and the side panel, but leaves the transport
    // bar as it is.
    SetIsPanelAOpen(!isPanelAOpen_);
    SetIsPanelDOpen(false);
    SetIsPanelEOpen(false);
    SetIsPanelBOpen(false);
    SetIsPanelCOpen(false);
    SetIsSidePanelVisible(false);
    UpdateSongView();
}

void PianoViewModel::TogglePanelB() {
    SetIsPanelDOpen(false);
    SetIsPanelCOpen(false);
    SetIsPanelEOpen(false);
    SetIsSidePanelVisible(false);
    SetIsTransportBarVisible(false);
    // Toggled last, after the other panels close; the transport bar is hidden whichever way B
    // goes.
    SetIsPanelBOpen(!isPanelBOpen_);
    UpdateSongView();
}

void PianoViewModel::TogglePanelC() {
    SetIsPanelDOpen(false);
    SetIsPanelBOpen(false);
    SetIsPanelEOpen(false);
    SetIsSidePanelVisible(false);
    SetIsTransportBarVisible(false);
    // Same order as panel B: the others close first, then C toggles, with the transport bar
    // hidden.
    SetIsPanelCOpen(!isPanelCOpen_);
    UpdateSongView();
}

void PianoViewModel::TogglePanelD() {
    SetIsPanelCOpen(false);
    SetIsPanelBOpen(false);
    SetIsPanelEOpen(false);
    SetIsPanelDOpen(!isPanelDOpen_);
    // The side panel follows D's new state, so it opens and closes together with D.
    SetIsSidePanelVisible(isPanelDOpen_);
    SetIsTransportBarVisible(false);
    UpdateSongView();
}

void PianoViewModel::TogglePanelE() {
    SetIsPanelBOpen(false);
    SetIsPanelCOpen(false);
    SetIsPanelDOpen(false);
    SetIsPanelEOpen(!isPanelEOpen_);
    // As with D, the side panel follows E's new state.
    SetIsSidePanelVisible(isPanelEOpen_);
    SetIsTransportBarVisible(false);
    UpdateSongView();
}

void PianoViewModel::ToggleSideView() {
    // Toggles the side view, closes every panel and shows the transport bar; unlike the panel
    // toggles it does not recompute the song view.
    SetIsSideViewOpen(!isSideViewOpen_);
    SetIsSidePanelVisible(false);
    SetIsPanelAOpen(false);
    SetIsPanelCOpen(false);
    SetIsPanelBOpen(false);
    SetIsPanelDOpen(false);
    SetIsPanelEOpen(false);
    SetIsTransportBarVisible(true);
}

void PianoViewModel::CloseSidePanel() {
    // Leaves panels A, B and C and the transport bar untouched.
    SetIsPanelDOpen(false);
    SetIsPanelEOpen(false);
    SetIsSidePanelVisible(false);
}

void PianoViewModel::PlayPause() {
    SetIsSidePanelVisible(false);
    // In practice mode play/pause flips the practice's SettingsFlag10 instead of isPlaying_ and
    // announces the button image by hand, since that flag is no property of this model.
    if (isPracticeMode_) {
        if (auto practice = ScorePractice()) practice->SetSettingsFlag10(!practice->SettingsFlag10());
        OnPropertyChanged(QStringLiteral("PlayButtonImage"));
    } else {
        SetIsPlaying(!isPlaying_);
        SetIsPanelCOpen(false);
        SetIsPanelBOpen(false);
        SetIsPanelDOpen(false);
        SetIsPanelEOpen(false);
        SetIsTransportBarVisible(false);
        // Pausing returns the camera to view 0.
        if (!isPlaying_) scene_->SetView(0, ViewDurationMs);
    }
    // Playback stays active throughout practice mode, whether or not the practice is running.
    scene_->SetPlaybackActive(isPlaying_ || isPracticeMode_);
}

void PianoViewModel::ChooseCameraView(const QVariant& parameter) {
    // The views pass integer texts (or integers); anything else is ignored.
    bool ok = false;
    int view = 0;
    // Only string and integer types are read: " 2 " gives view 2, while a double such as 2.0 falls
    // to the default and is rejected.
    switch (parameter.typeId()) {
    case QMetaType::QString: view = parameter.toString().trimmed().toInt(&ok); break;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong: view = parameter.toInt(&ok); break;
    default: break;
    }
    if (!ok) {
        qCWarning(lcUi) << "camera view ignored: not an integer:" << parameter;
        return;
    }
    SetCameraView(view);
}

void PianoViewModel::ResetView() {
    // Resets only the mode and the scene; isPlaying_ and the panels keep their state.
    SetIsPracticeMode(false);
    scene_->SetSceneOption(false);
    scene_->SetPlaybackActive(false);
    scene_->SetView(0, ViewDurationMs);
}

void PianoViewModel::ToggleSpeedOption() { SetIsSpeedOptionOn(!isSpeedOptionOn_); }

// ---- asynchronous actions

void PianoViewModel::Start(Task<> task, const char* what) { FireAndForget(std::move(task), what); }

Task<> PianoViewModel::ShowAlertAsync(const QString& titleKey, const QString& messageKey, const QString& dismissKey) {
    const QString title = ViewModelTexts::Get(titleKey);
    const QString message = ViewModelTexts::Get(messageKey);
    const QString dismiss = ViewModelTexts::Get(dismissKey);
    auto alerts = ServiceLocator::TryResolve<IAlertService>();
    // Without an alert service the alert is only logged and the task ends at once.
    if (!alerts) {
        qCWarning(lcUi).noquote() << "alert (no alert service):" << title << "-" << message;
        co_return;
    }
    // Tasks whose arguments own memory are named before they are awaited.
    auto shown = alerts->ShowAlertAsync(title, message, dismiss);
    co_await std::move(shown);
}

Task<> PianoViewModel::DelayAsync(std::chrono::milliseconds time) {
    // The clock pointer is copied into the lambda, and the wait blocks a worker thread rather than
    // the GUI thread.
    auto wait = [clock = clock_, time] {
        WaitToken token;
        clock->WaitFor(time, token);
    };
    co_await RunOnWorker(std::move(wait));
}

Task<> PianoViewModel::TogglePracticeAsync() {
    try {
        // Every panel and the side panel close first, in both directions.
        SetIsPanelAOpen(false);
        SetIsPanelBOpen(false);
        SetIsPanelDOpen(false);
        SetIsPanelEOpen(false);
        SetIsPanelCOpen(false);
        SetIsSidePanelVisible(false);

        // Leaving: back to song mode with the transport bar shown, scene option and playback off
        // and camera view 0.
        if (isPracticeMode_) {
            SetIsPracticeMode(false);
            SetIsTransportBarVisible(true);
            scene_->SetSceneOption(false);
            scene_->SetPlaybackActive(false);
            scene_->SetView(0, ViewDurationMs);
            co_return;
        }

        // Entering: the mode flips at once, before any loading, so the screen is already in
        // practice mode while the score loads.
        SetIsPracticeMode(true);
        SetIsTransportBarVisible(false);
        SetIsSongViewVisible(true);
        SetIsPlaying(false);
        SetIsPanelEOpen(false);
        SetIsPanelDOpen(false);
        scene_->SetPlaybackActive(true);
        scene_->PrepareForPractice();
        scene_->SetView(PracticeView, ViewDurationMs);

        auto practice = ScorePractice();
        if (practice && practice->IsScoreActive()) {
            // The score is still shown: its expected keys go down again.
            co_await practice->RefreshExpectedKeysAsync();
        } else {
            // Otherwise the song player stops, PracticeLoadDelay passes, the scene's keys clear,
            // and the current song's score loads from page 1; then script 0 runs and the expected
            // keys are refreshed.
            if (songPlayer_->IsPlaying()) co_await songPlayer_->StopAsync();
            co_await DelayAsync(PracticeLoadDelay);
            scene_->ClearKeys();
            bool loaded = false;
            try {
                if (!practice) throw std::runtime_error("score practice is not available");
                SetIsLoading(true);
                // Captured here so the load uses the song current at this point, even if
                // currentSong_ changes during the awaits.
                const SongPtr song = currentSong_;
                auto load = practice->LoadScoreAsync(song, 1);
                co_await std::move(load);
                co_await practice->CallScoreScript(0);
                co_await practice->RefreshExpectedKeysAsync();
                loaded = true;
            } catch (...) {
                qCWarning(lcUi) << "the score could not be loaded for practice:" << CurrentError();
            }
            SetIsLoading(false);
            // On any load failure the practice is marked neither active nor ready, the alert is
            // awaited, and only then does practice mode end.
            if (!loaded) {
                if (practice) {
                    practice->SetIsScoreActive(false);
                    practice->SetIsScoreReady(false);
                }
                co_await ShowAlertAsync(PracticeAlertTitle, PracticeAlertMessage, PracticeAlertDismiss);
                SetIsPracticeMode(false);
            }
        }
        // Resolved again after the awaits; the scene option is on only in practice mode while
        // SettingsFlag10 is off.
        practice = ScorePractice();
        scene_->SetSceneOption(isPracticeMode_ && !(practice && practice->SettingsFlag10()));
    } catch (...) {
        // Failures outside the load are logged; loading is cleared but the mode stays as it
        // stands.
        qCWarning(lcUi) << "the practice toggle failed:" << CurrentError();
        SetIsLoading(false);
    }
}

Task<> PianoViewModel::ToggleFavoriteAsync() {
    try {
        // Captured before the await so the song whose favourite state changes stays fixed even if
        // the current song changes.
        const SongPtr song = currentSong_;
        if (!song) co_return;
        auto songList = SongList();
        if (!songList) {
            qCWarning(lcUi) << "favourites are not available";
            co_return;
        }
        // IsFavorite picks the direction: removed when the list holds its identifier, otherwise
        // added.
        auto change = IsFavorite() ? songList->RemoveFavoriteAsync(song) : songList->AddFavoriteAsync(song);
        co_await std::move(change);
        // Announced once the list change completes, so the favourite mark reads the updated list.
        OnPropertyChanged(QStringLiteral("IsFavorite"));
    } catch (...) {
        qCWarning(lcUi) << "the favourite could not be changed:" << CurrentError();
    }
}

Task<> PianoViewModel::ShareAsync() {
    try {
        const SongPtr song = currentSong_;
        if (!song) co_return;
        auto dialog = ServiceLocator::TryResolve<ISaveFileDialog>();
        if (!dialog) {
            qCWarning(lcUi) << "no save dialog; the song is not shared";
            co_return;
        }
        MarkImportedWhenFromFile(*song);
        // The file on the stage: the score in practice mode, else the MIDI file.
        const bool score = (isPracticeMode_ && song->HasScore()) || song->MidiFileName().isEmpty();
        // So in song mode a song with a MIDI file shares that file, while a song without one
        // shares its score even outside practice mode.
        const QString name = QFileInfo(score ? song->ScoreFileName() : song->MidiFileName()).fileName();
        std::unique_ptr<QIODevice> stream;
        const bool opened = score ? song->TryOpenScoreStream(stream) : song->TryOpenMidiStream(stream);
        if (!opened || name.isEmpty()) {
            qCWarning(lcUi) << "the song's file could not be opened for sharing:" << song->Title();
            co_return;
        }
        // The whole file is read into memory and the stream closed before the dialog is awaited,
        // so no file stays open while the user chooses.
        const QByteArray bytes = stream->readAll();
        stream.reset();

        auto choose = dialog->ChooseSavePathAsync(name, ViewModelTexts::Get(ShareDialogTitle));
        const QString target = co_await std::move(choose);
        // An empty path means the user cancelled; nothing is written.
        if (target.isEmpty()) co_return;
        WriteFileAtomically(target, bytes);
    } catch (...) {
        qCWarning(lcUi) << "sharing the song failed:" << CurrentError();
    }
}

void PianoViewModel::ApplySongTexts(const SongFileItem& song) {
    SetTitle(song.Title());
    QString subtitle = song.Text1();
    // The subtitle falls back to the owning book's key when Text1 is empty, and to an empty text
    // when there is no book.
    if (subtitle.isEmpty()) subtitle = song.Owner() ? song.Owner()->Key : QString();
    SetSubtitle(subtitle);
}

Task<> PianoViewModel::SelectSongAsync(SongPtr song) {
    // A null song does nothing at all, not even touching the loading flag.
    if (!song) co_return;
    try {
        MarkImportedWhenFromFile(*song);
        SetIsLoading(true);
        // Both players stop before anything else changes, so the new song never plays over the old
        // one.
        co_await songPlayer_->StopAsync();
        if (auto practice = ScorePractice()) {
            if (auto player = practice->ScorePlayer()) co_await player->StopAsync();
        }
        // Each song starts at 100 % speed, which SetSpeedPercent passes to whichever player is
        // current.
        SetSpeedPercent(100);
        SetTitle(song->Title());
        SetBook(song->Owner());
        ApplySongTexts(*song);
        SetHasScore(song->HasScore());

        // The score loads into practice only when already in practice mode and the song has a
        // score; otherwise practice mode ends and the MIDI file, if any, goes to the song player.
        if (isPracticeMode_ && hasScore_) {
            scene_->SetPlaybackActive(true);
            scene_->SetView(PracticeView, ViewDurationMs);
            SetIsTransportBarVisible(false);
            SetIsSongViewVisible(true);
            auto practice = ScorePractice();
            if (!practice) throw std::runtime_error("score practice is not available");
            auto load = practice->LoadScoreAsync(song, 1);
            co_await std::move(load);
        } else {
            SetIsPracticeMode(false);
            scene_->SetPlaybackActive(false);
            // A song without a MIDI path loads nothing and still counts as selected.
            if (!song->MidiPath().isEmpty()) {
                std::unique_ptr<QIODevice> stream;
                bool accepted = false;
                if (song->TryOpenMidiStream(stream)) {
                    QByteArray bytes = stream->readAll();
                    stream.reset();
                    auto load = songPlayer_->LoadAsync(std::move(bytes));
                    accepted = co_await std::move(load);
                }
                // A stream that does not open and bytes the player rejects both lead to the
                // failure path below.
                if (!accepted) throw std::runtime_error("the song player could not load the song");
                SetIsTransportBarVisible(true);
                SetIsSongViewVisible(true);
            }
        }
        // Success returns here; the lines after the catch run only after a failure.
        SetIsLoading(false);
        OnPropertyChanged(QStringLiteral("HasScore"));
        practiceCommand_->Refresh();
        co_return;
    } catch (...) {
        qCWarning(lcUi) << "the song could not be selected:" << (song ? song->Title() : QString()) << "-" << CurrentError();
    }
    // After a failure: loading ends, the transport bar and song view hide, and the alert is
    // awaited before the score state is announced.
    SetIsLoading(false);
    SetIsTransportBarVisible(false);
    SetIsSongViewVisible(false);
    co_await ShowAlertAsync(SongAlertTitle, SongAlertMessage, SongAlertDismiss);
    OnPropertyChanged(QStringLiteral("HasScore"));
    practiceCommand_->Refresh();
}

Task<> PianoViewModel::LoadSongDataAsync(SongPtr song) {
    // Returns at once for a null song or one whose notes are already set.
    if (!song || song->Notes()) co_return;
    NoteList notes;
    try {
        MarkImportedWhenFromFile(*song);
        std::unique_ptr<QIODevice> stream = song->OpenMidiStream();
        if (!stream) throw std::runtime_error("the MIDI file could not be opened");
        QByteArray bytes = stream->readAll();
        stream.reset();
        // The bytes are moved into the lambda and parsed on a worker; only the resulting note list
        // comes back to this coroutine.
        auto load = [bytes = std::move(bytes)] {
            const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.constData());
            const Midi::MidiFile file = Midi::ReadStandardMidiFile(std::span(data, static_cast<std::size_t>(bytes.size())));
            return std::make_shared<const std::vector<NoteEvent>>(MidiFileLoader::LoadNotes(file));
        };
        // On failure notes keeps its default value and is still handed to the song below.
        notes = co_await RunOnWorker(std::move(load));
    } catch (...) {
        qCWarning(lcUi) << "the notes of" << song->Title() << "could not be loaded:" << CurrentError();
    }
    // The drawn views repaint on the song's change: only on the GUI thread.
    Dispatcher::Run([song, notes] { song->SetNotes(notes); });
}

// ---- opening files, last song, messages

bool PianoViewModel::IsScoreFile(const QString& path) {
    // Case-insensitive suffix match, so a name ending in an upper-case score extension still
    // counts.
    for (const QString& ending : SongFileItem::ScoreExtensions)
        if (path.endsWith(ending, Qt::CaseInsensitive)) return true;
    return false;
}

bool PianoViewModel::HasKnownExtension(const QString& path) {
    // A null string is rejected before any suffix check.
    if (path.isNull()) return false;
    for (const QString& ending : KnownExtensions)
        if (path.endsWith(ending, Qt::CaseInsensitive)) return true;
    return false;
}

bool PianoViewModel::OpenFile(const QString& path) {
    try {
        // An unknown ending throws into the catch below, which only logs; the method returns true
        // in every case.
        if (!HasKnownExtension(path)) throw std::invalid_argument("not a song or score file");
        SetIsPanelAOpen(false);
        SetIsSongViewVisible(true);
        // A score file enters practice mode with a score; a MIDI file enters song mode with the
        // transport bar shown.
        SetHasScore(IsScoreFile(path));
        SetIsPracticeMode(IsScoreFile(path));
        SetIsTransportBarVisible(!isPracticeMode_);

        // The title is the file's own name as the user knows it: decoded,
        // whether a path or a file URL was handed over.
        const QUrl url = path.startsWith(QStringLiteral("file:"), Qt::CaseInsensitive) ? QUrl(path)
                                                                                      : QUrl::fromLocalFile(path);
        QString name = url.fileName(QUrl::FullyDecoded);
        if (name.isEmpty()) name = path;
        const QString file = url.isLocalFile() ? url.toLocalFile() : path;

        // Each opened file becomes a new song with a fresh UUID, marked imported, so opening the
        // same file twice gives two distinct songs.
        auto song = std::make_shared<SongFileItem>();
        song->SetId(QUuid::createUuid().toString(QUuid::WithoutBraces));
        song->SetIsImported(true);
        song->SetFileName(file);
        song->SetTitle(name);

        SetTitle(name);
        SetSubtitle(QStringLiteral(""));
        if (auto practice = ScorePractice()) {
            practice->SetTitle(name);
            practice->SetSubtitle(QStringLiteral(""));
        }
        // Set last, after the texts; for a score file the SelectSongAsync it starts loads the
        // score into practice, since the mode was set above.
        SetCurrentSong(std::move(song));
    } catch (...) {
        qCWarning(lcUi) << "the file" << path << "could not be opened:" << CurrentError();
    }
    return true;
}

void PianoViewModel::SaveLastSong() {
    // With no current song an empty identifier is stored, which RestoreLastSong then skips.
    Settings()->SetSettingsText3(currentSong_ ? currentSong_->Id() : QString());
}

void PianoViewModel::RestoreLastSong() {
    // isRestoring_ keeps SetCurrentSong from saving the song being restored, and is cleared even
    // after an exception.
    isRestoring_ = true;
    try {
        const QString id = Settings()->SettingsText3();
        if (!id.isEmpty()) {
            // An identifier no longer in the library resolves to null, which clears any current
            // song.
            if (auto songList = SongList()) SetCurrentSong(songList->FindSongById(id));
        }
    } catch (...) {
        qCWarning(lcUi) << "the last song could not be restored:" << CurrentError();
    }
    isRestoring_ = false;
}

void PianoViewModel::OnSongSelected(const void*, SongPtr song) {
    if (!song) return;
    // Before switching: playback stops, the scene's marks, keys and sustain clear, and any active
    // score is deactivated.
    SetIsPlaying(false);
    scene_->ClearMarks();
    scene_->ClearKeys();
    scene_->SetSustain(false);
    if (auto practice = ScorePractice()) practice->SetIsScoreActive(false);
    OnPropertyChanged(QStringLiteral("HasScore"));
    practiceCommand_->Refresh();
    SetIsPanelAOpen(false);
    SetIsTransportBarVisible(true);
    // A song that is already current is not reselected by SetCurrentSong, but its texts and score
    // flag are still applied below.
    SetCurrentSong(song);
    ApplySongTexts(*song);
    SetHasScore(song->HasScore());
}

// Any practice stop notice ends practice mode, whichever sender it came from.
void PianoViewModel::OnPracticeNotify(const void*) { SetIsPracticeMode(false); }

} // namespace Clavern
