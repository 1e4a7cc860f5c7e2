#pragma once
// The view model of the playing screen: the current song, song and practice
// mode, speed, the camera knob and views, the panels of the main page and the
// images and colours of its buttons. It drives the 3D scene and the song
// player, and makes a chosen or opened song current.
//
// Two kinds of property: plain ones keep their own setter rules (some compare,
// some announce on every store), bindable ones ignore a set that changes
// nothing and run their change operation after the announcement. Every
// property is announced by name (PropertyChanged) and, for QML, through its
// NOTIFY signal. Everything here runs on the GUI thread.

#include "models/IMidiDeviceService.h"
#include "models/IMidiSongPlayer.h"
#include "models/IPianoScene.h"
#include "models/SongFileItem.h"
#include "utilities/Async.h"
#include "utilities/Clock.h"
#include "utilities/Command.h"
#include "utilities/Event.h"
#include "utilities/MessageCenter.h"
#include "viewmodels/BaseViewModel.h"
#include "viewmodels/IScorePracticeModel.h"
#include "viewmodels/ISongListModel.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <array>
#include <chrono>
#include <memory>

namespace Clavern {

class IAppSettings;

// Sent to the 3D scene when the knob turns: the horizontal camera offset,
// -50..+50.
struct KnobValueMessage {
    const void* Sender = nullptr;
    double Value = 0;
};

// Sent to the 3D scene with the new playing state.
struct SceneToggleMessage {
    const void* Sender = nullptr;
    bool Value = false;
};

// Anything that offers a level 0..1 for the keyboard wave.
struct WaveSource {
    float Level = 0;
};

class PianoViewModel : public BaseViewModel {
    Q_OBJECT
    // Plain properties.
    Q_PROPERTY(QString StatusText READ StatusText WRITE SetStatusText NOTIFY StatusTextChanged)
    Q_PROPERTY(Clavern::SongFileItem* CurrentSong READ CurrentSongObject NOTIFY CurrentSongChanged)
    Q_PROPERTY(bool IsPracticeMode READ IsPracticeMode WRITE SetIsPracticeMode NOTIFY IsPracticeModeChanged)
    Q_PROPERTY(bool IsTransportBarVisible READ IsTransportBarVisible WRITE SetIsTransportBarVisible NOTIFY IsTransportBarVisibleChanged)
    Q_PROPERTY(double SpeedPercent READ SpeedPercent WRITE SetSpeedPercent NOTIFY SpeedPercentChanged)
    Q_PROPERTY(int KnobStep READ KnobStep WRITE SetKnobStep NOTIFY KnobStepChanged)
    Q_PROPERTY(bool IsSidePanelVisible READ IsSidePanelVisible WRITE SetIsSidePanelVisible NOTIFY IsSidePanelVisibleChanged)
    Q_PROPERTY(bool IsPanelAOpen READ IsPanelAOpen WRITE SetIsPanelAOpen NOTIFY IsPanelAOpenChanged)
    Q_PROPERTY(bool IsPanelBOpen READ IsPanelBOpen WRITE SetIsPanelBOpen NOTIFY IsPanelBOpenChanged)
    Q_PROPERTY(bool IsPanelCOpen READ IsPanelCOpen WRITE SetIsPanelCOpen NOTIFY IsPanelCOpenChanged)
    Q_PROPERTY(bool IsPanelDOpen READ IsPanelDOpen WRITE SetIsPanelDOpen NOTIFY IsPanelDOpenChanged)
    Q_PROPERTY(bool IsPanelEOpen READ IsPanelEOpen WRITE SetIsPanelEOpen NOTIFY IsPanelEOpenChanged)
    Q_PROPERTY(bool IsExtraButtonActive READ IsExtraButtonActive WRITE SetIsExtraButtonActive NOTIFY IsExtraButtonActiveChanged)
    Q_PROPERTY(bool IsLoading READ IsLoading WRITE SetIsLoading NOTIFY IsLoadingChanged)
    Q_PROPERTY(int CameraView READ CameraView WRITE SetCameraView NOTIFY CameraViewChanged)
    Q_PROPERTY(double KnobAngle READ KnobAngle WRITE SetKnobAngle NOTIFY KnobAngleChanged)
    Q_PROPERTY(bool ShowPracticeHint READ ShowPracticeHint WRITE SetShowPracticeHint NOTIFY ShowPracticeHintChanged)
    Q_PROPERTY(bool IsSpeedOptionOn READ IsSpeedOptionOn WRITE SetIsSpeedOptionOn NOTIFY IsSpeedOptionOnChanged)
    Q_PROPERTY(bool AutoViewEnabled READ AutoViewEnabled WRITE SetAutoViewEnabled NOTIFY AutoViewEnabledChanged)
    Q_PROPERTY(double SliderValue READ SliderValue WRITE SetSliderValue NOTIFY SliderValueChanged)
    // Bindable properties.
    Q_PROPERTY(QList<float> KeyLevels READ KeyLevels WRITE SetKeyLevels NOTIFY KeyLevelsChanged)
    Q_PROPERTY(QList<float> SceneKeyLevels READ SceneKeyLevels WRITE SetSceneKeyLevels NOTIFY SceneKeyLevelsChanged)
    Q_PROPERTY(bool HasScore READ HasScore WRITE SetHasScore NOTIFY HasScoreChanged)
    Q_PROPERTY(bool IsSideViewOpen READ IsSideViewOpen WRITE SetIsSideViewOpen NOTIFY IsSideViewOpenChanged)
    Q_PROPERTY(bool IsSongViewVisible READ IsSongViewVisible WRITE SetIsSongViewVisible NOTIFY IsSongViewVisibleChanged)
    Q_PROPERTY(bool IsPlaying READ IsPlaying WRITE SetIsPlaying NOTIFY IsPlayingChanged)
    Q_PROPERTY(QString Title READ Title WRITE SetTitle NOTIFY TitleChanged)
    Q_PROPERTY(QString Subtitle READ Subtitle WRITE SetSubtitle NOTIFY SubtitleChanged)
    Q_PROPERTY(QVariantMap Book READ BookMap NOTIFY BookChanged)
    // Computed properties.
    Q_PROPERTY(QString PracticeImageA READ PracticeImageA NOTIFY PracticeImageAChanged)
    Q_PROPERTY(QString PracticeImageB READ PracticeImageB NOTIFY PracticeImageBChanged)
    Q_PROPERTY(QString PracticeImageC READ PracticeImageC NOTIFY PracticeImageCChanged)
    Q_PROPERTY(QString PlayButtonImage READ PlayButtonImage NOTIFY PlayButtonImageChanged)
    Q_PROPERTY(QString PanelBImage READ PanelBImage NOTIFY PanelBImageChanged)
    Q_PROPERTY(QString PanelCImage READ PanelCImage NOTIFY PanelCImageChanged)
    Q_PROPERTY(QString PanelDImage READ PanelDImage NOTIFY PanelDImageChanged)
    Q_PROPERTY(QString PanelEImage READ PanelEImage NOTIFY PanelEImageChanged)
    Q_PROPERTY(QString ExtraButtonImage READ ExtraButtonImage NOTIFY ExtraButtonImageChanged)
    Q_PROPERTY(QString AccentColor READ AccentColor NOTIFY AccentColorChanged)
    Q_PROPERTY(bool IsCurrentSongFlagged READ IsCurrentSongFlagged NOTIFY IsCurrentSongFlaggedChanged)
    Q_PROPERTY(QString SpeedText READ SpeedText NOTIFY SpeedTextChanged)
    Q_PROPERTY(QString DurationText READ DurationText NOTIFY DurationTextChanged)
    Q_PROPERTY(QString PositionText READ PositionText NOTIFY PositionTextChanged)
    Q_PROPERTY(double SliderMinimum READ SliderMinimum CONSTANT)
    Q_PROPERTY(double SliderMaximum READ SliderMaximum NOTIFY SliderMaximumChanged)
    Q_PROPERTY(bool IsFavorite READ IsFavorite NOTIFY IsFavoriteChanged)
    // What the main page binds beyond the members above.
    Q_PROPERTY(bool IsDimmed READ IsDimmed WRITE SetIsDimmed NOTIFY IsDimmedChanged)
    Q_PROPERTY(QString SongDetails READ SongDetails NOTIFY SongDetailsChanged)
    Q_PROPERTY(bool IsSideImageVisible READ IsSideImageVisible NOTIFY IsSideImageVisibleChanged)
    Q_PROPERTY(QString SideImage READ SideImage NOTIFY IsSideImageVisibleChanged)
    Q_PROPERTY(QString CornerImage READ CornerImage NOTIFY CornerImageChanged)
    Q_PROPERTY(Clavern::Command* DismissCommand READ DismissCommand CONSTANT)
    Q_PROPERTY(Clavern::Command* SideImageCommand READ SideImageCommand CONSTANT)
    Q_PROPERTY(Clavern::Command* CornerCommand READ CornerCommand CONSTANT)
    // Commands.
    Q_PROPERTY(Clavern::Command* TogglePanelACommand READ TogglePanelACommand CONSTANT)
    Q_PROPERTY(Clavern::Command* PracticeCommand READ PracticeCommand CONSTANT)
    Q_PROPERTY(Clavern::Command* TogglePanelBCommand READ TogglePanelBCommand CONSTANT)
    Q_PROPERTY(Clavern::Command* TogglePanelCCommand READ TogglePanelCCommand CONSTANT)
    Q_PROPERTY(Clavern::Command* TogglePanelDCommand READ TogglePanelDCommand CONSTANT)
    Q_PROPERTY(Clavern::Command* PlayPauseCommand READ PlayPauseCommand CONSTANT)
    Q_PROPERTY(Clavern::Command* ToggleSideViewCommand READ ToggleSideViewCommand CONSTANT)
    Q_PROPERTY(Clavern::Command* ToggleTransportBarCommand READ ToggleTransportBarCommand CONSTANT)
    Q_PROPERTY(Clavern::Command* SetCameraViewCommand READ SetCameraViewCommand CONSTANT)
    Q_PROPERTY(Clavern::Command* CloseSidePanelCommand READ CloseSidePanelCommand CONSTANT)
    Q_PROPERTY(Clavern::Command* TogglePanelECommand READ TogglePanelECommand CONSTANT)
    Q_PROPERTY(Clavern::Command* ResetViewCommand READ ResetViewCommand CONSTANT)
    Q_PROPERTY(Clavern::Command* SetKnobStepCommand READ SetKnobStepCommand CONSTANT)
    Q_PROPERTY(Clavern::Command* ToggleFavoriteCommand READ ToggleFavoriteCommand CONSTANT)
    Q_PROPERTY(Clavern::Command* ShareCommand READ ShareCommand CONSTANT)

public:
    // The two further names announced by the speed setters; no property has
    // them.
    static inline const QString SpeedStatusName = QStringLiteral("SpeedStatus");
    static inline const QString SpeedFactorName = QStringLiteral("SpeedFactor");
    static inline const QString SpeedSuffix = QStringLiteral("%");
    // Endings of the files OpenFile accepts: MIDI and the three score endings.
    static const std::array<QString, 4> KnownExtensions;
    static constexpr int KeyCount = 88;
    static constexpr int ViewDurationMs = 400;
    static constexpr int PracticeView = 12;
    static constexpr double MinimumSpeedPercent = 10;
    static constexpr double MaximumSpeedPercent = 200;
    // The scene view of each CameraView value 0..5.
    static constexpr std::array<int, 6> CameraViews{0, 8, 7, 6, 11, 13};
    // The wait before a score is loaded for practice, so the song player has
    // gone quiet.
    static constexpr std::chrono::milliseconds PracticeLoadDelay{700};

    // Throws std::invalid_argument naming a missing service.
    PianoViewModel(std::shared_ptr<IPianoScene> scene, std::shared_ptr<IMidiSongPlayer> songPlayer,
                   std::shared_ptr<IMidiDeviceService> deviceService,
                   MessageCenter& messages = MessageCenter::Default(),
                   std::shared_ptr<IClock> clock = SystemClock::Shared(), QObject* parent = nullptr);
    ~PianoViewModel() override;

    const std::shared_ptr<IPianoScene>& Scene() const { return scene_; }
    const std::shared_ptr<IMidiSongPlayer>& SongPlayer() const { return songPlayer_; }
    const std::shared_ptr<IMidiDeviceService>& DeviceService() const { return deviceService_; }

    // Plain properties.
    QString StatusText() const { return statusText_; }
    void SetStatusText(const QString& value);
    const SongPtr& CurrentSong() const { return currentSong_; }
    SongFileItem* CurrentSongObject() const { return currentSong_.get(); }
    void SetCurrentSong(SongPtr song);
    bool IsPracticeMode() const { return isPracticeMode_; }
    void SetIsPracticeMode(bool value);
    bool IsTransportBarVisible() const { return isTransportBarVisible_; }
    void SetIsTransportBarVisible(bool value);
    double SpeedPercent() const { return speedPercent_; }
    void SetSpeedPercent(double value);
    int KnobStep() const { return knobStep_; }
    void SetKnobStep(int step);
    bool IsSidePanelVisible() const { return isSidePanelVisible_; }
    void SetIsSidePanelVisible(bool value);
    bool IsPanelAOpen() const { return isPanelAOpen_; }
    void SetIsPanelAOpen(bool value);
    bool IsPanelBOpen() const { return isPanelBOpen_; }
    void SetIsPanelBOpen(bool value);
    bool IsPanelCOpen() const { return isPanelCOpen_; }
    void SetIsPanelCOpen(bool value);
    bool IsPanelDOpen() const { return isPanelDOpen_; }
    void SetIsPanelDOpen(bool value);
    bool IsPanelEOpen() const { return isPanelEOpen_; }
    void SetIsPanelEOpen(bool value);
    bool IsExtraButtonActive() const { return isExtraButtonActive_; }
    void SetIsExtraButtonActive(bool value);
    bool IsLoading() const { return isLoading_; }
    void SetIsLoading(bool value);
    int CameraView() const { return cameraView_; }
    void SetCameraView(int value);
    double KnobAngle() const { return knobAngle_; }
    void SetKnobAngle(double angle);
    bool ShowPracticeHint() const { return showPracticeHint_; }
    void SetShowPracticeHint(bool value);
    bool IsSpeedOptionOn() const { return isSpeedOptionOn_; }
    void SetIsSpeedOptionOn(bool value);
    // Kept in the preference store under its own name; true until set.
    bool AutoViewEnabled() const;
    void SetAutoViewEnabled(bool value);
    double SliderValue() const;
    void SetSliderValue(double value);

    // Bindable properties.
    QList<float> KeyLevels() const { return keyLevels_; }
    void SetKeyLevels(const QList<float>& value);
    QList<float> SceneKeyLevels() const { return sceneKeyLevels_; }
    void SetSceneKeyLevels(const QList<float>& value);
    bool HasScore() const { return hasScore_; }
    void SetHasScore(bool value);
    bool IsSideViewOpen() const { return isSideViewOpen_; }
    void SetIsSideViewOpen(bool value);
    bool IsSongViewVisible() const { return isSongViewVisible_; }
    void SetIsSongViewVisible(bool value);
    bool IsPlaying() const { return isPlaying_; }
    void SetIsPlaying(bool value);
    QString Title() const { return title_; }
    void SetTitle(const QString& value);
    QString Subtitle() const { return subtitle_; }
    void SetSubtitle(const QString& value);
    const std::shared_ptr<SongBook>& Book() const { return book_; }
    void SetBook(std::shared_ptr<SongBook> value);
    QVariantMap BookMap() const;

    // Computed properties.
    QString PracticeImageA() const;
    QString PracticeImageB() const;
    QString PracticeImageC() const;
    QString PlayButtonImage() const;
    QString PanelBImage() const;
    QString PanelCImage() const;
    QString PanelDImage() const;
    QString PanelEImage() const;
    QString ExtraButtonImage() const;
    // A colour text ("#RRGGBB") that QML takes as a colour.
    QString AccentColor() const;
    bool IsCurrentSongFlagged() const;
    QString SpeedText() const;
    QString DurationText() const;
    QString PositionText() const;
    double SliderMinimum() const { return 0.0; }
    double SliderMaximum() const;
    bool IsFavorite() const;

    // The main page's dim layer; its tap (DismissCommand) clears it.
    bool IsDimmed() const { return isDimmed_; }
    void SetIsDimmed(bool value) { SetBindable(isDimmed_, value, QStringLiteral("IsDimmed")); }
    // The line under the title on the page's song card: the subtitle.
    QString SongDetails() const { return subtitle_; }
    // The round image beside the song card, shown while a song is current;
    // a tap opens the library.
    bool IsSideImageVisible() const { return currentSong_ != nullptr; }
    QString SideImage() const;
    // The top left button: back to the home view (and out of practice).
    QString CornerImage() const;
    Command* DismissCommand() const { return dismissCommand_; }
    Command* SideImageCommand() const { return sideImageCommand_; }
    Command* CornerCommand() const { return cornerCommand_; }

    // Commands.
    Command* TogglePanelACommand() const { return togglePanelACommand_; }
    Command* PracticeCommand() const { return practiceCommand_; }
    Command* TogglePanelBCommand() const { return togglePanelBCommand_; }
    Command* TogglePanelCCommand() const { return togglePanelCCommand_; }
    Command* TogglePanelDCommand() const { return togglePanelDCommand_; }
    Command* PlayPauseCommand() const { return playPauseCommand_; }
    Command* ToggleSideViewCommand() const { return toggleSideViewCommand_; }
    Command* ToggleTransportBarCommand() const { return toggleTransportBarCommand_; }
    Command* SetCameraViewCommand() const { return setCameraViewCommand_; }
    Command* CloseSidePanelCommand() const { return closeSidePanelCommand_; }
    Command* TogglePanelECommand() const { return togglePanelECommand_; }
    Command* ResetViewCommand() const { return resetViewCommand_; }
    Command* SetKnobStepCommand() const { return setKnobStepCommand_; }
    Command* ToggleFavoriteCommand() const { return toggleFavoriteCommand_; }
    Command* ShareCommand() const { return shareCommand_; }

    // Operations.
    // Makes the song ready to play (song mode) or loads its score (practice
    // mode). Never fails: a failure is logged and shown in the song alert.
    Task<> SelectSongAsync(SongPtr song);
    // Loads the song's notes on a worker; they are assigned on the GUI
    // thread. A song that has notes is left alone; a failure leaves none.
    Task<> LoadSongDataAsync(SongPtr song);
    // Opens a file handed over to the application as the current song.
    // Always true; a file that cannot be opened is logged.
    bool OpenFile(const QString& path);
    static bool IsScoreFile(const QString& path);
    static bool HasKnownExtension(const QString& path);
    void RestoreLastSong();
    void SaveLastSong();
    void UpdateSongView();
    void ToggleSpeedOption();
    void OnSongSelected(const void* sender, SongPtr song);
    void OnPracticeNotify(const void* sender);

    // The practice toggle, started by PracticeCommand (tests await it).
    Task<> TogglePracticeAsync();
    // The favourite toggle, started by ToggleFavoriteCommand.
    Task<> ToggleFavoriteAsync();
    // Saves a copy of the current song's file where the user chooses.
    Task<> ShareAsync();

    // "m:ss" of a time span; minutes unbounded, seconds of the minute.
    static QString FormatTime(std::chrono::milliseconds time);
    // Fills KeyLevels with a wave that drifts over time, scaled by the
    // source's level; does nothing without a source.
    void FillKeyWave(const WaveSource* source);
    void OnWaveSource(const void* sender, const WaveSource* source);

signals:
    void StatusTextChanged();
    void CurrentSongChanged();
    void IsPracticeModeChanged();
    void IsTransportBarVisibleChanged();
    void SpeedPercentChanged();
    void KnobStepChanged();
    void IsSidePanelVisibleChanged();
    void IsPanelAOpenChanged();
    void IsPanelBOpenChanged();
    void IsPanelCOpenChanged();
    void IsPanelDOpenChanged();
    void IsPanelEOpenChanged();
    void IsExtraButtonActiveChanged();
    void IsLoadingChanged();
    void CameraViewChanged();
    void KnobAngleChanged();
    void ShowPracticeHintChanged();
    void IsSpeedOptionOnChanged();
    void AutoViewEnabledChanged();
    void SliderValueChanged();
    void KeyLevelsChanged();
    void SceneKeyLevelsChanged();
    void HasScoreChanged();
    void IsSideViewOpenChanged();
    void IsSongViewVisibleChanged();
    void IsPlayingChanged();
    void TitleChanged();
    void SubtitleChanged();
    void BookChanged();
    void PracticeImageAChanged();
    void PracticeImageBChanged();
    void PracticeImageCChanged();
    void PlayButtonImageChanged();
    void PanelBImageChanged();
    void PanelCImageChanged();
    void PanelDImageChanged();
    void PanelEImageChanged();
    void ExtraButtonImageChanged();
    void AccentColorChanged();
    void IsCurrentSongFlaggedChanged();
    void SpeedTextChanged();
    void DurationTextChanged();
    void PositionTextChanged();
    void SliderMaximumChanged();
    void IsFavoriteChanged();
    void IsDimmedChanged();
    void SongDetailsChanged();
    void IsSideImageVisibleChanged();
    void CornerImageChanged();

private:
    // A bindable property's set: nothing when equal; otherwise store,
    // announce, then the change operation.
    template <typename T>
    void SetBindable(T& field, const T& value, const QString& name, void (PianoViewModel::*changed)() = nullptr) {
        if (field == value) return;
        field = value;
        OnPropertyChanged(name);
        if (changed) (this->*changed)();
    }
    void OnHasScoreChanged();
    void OnIsPlayingChanged();
    void SetPanelFlag(bool& field, bool value, const QString& name, const QString& imageName);

    void TogglePanelA();
    void TogglePanelB();
    void TogglePanelC();
    void TogglePanelD();
    void TogglePanelE();
    void ToggleSideView();
    void PlayPause();
    void ChooseCameraView(const QVariant& parameter);
    void CloseSidePanel();
    void ResetView();
    // Starts work without awaiting it; a failure is logged, never thrown.
    void Start(Task<> task, const char* what);
    void ApplySongTexts(const SongFileItem& song);
    Task<> ShowAlertAsync(const QString& titleKey, const QString& messageKey, const QString& dismissKey);
    Task<> DelayAsync(std::chrono::milliseconds time);

    std::shared_ptr<IScorePracticeModel> ScorePractice() const;
    std::shared_ptr<ISongListModel> SongList() const;
    std::shared_ptr<IAppSettings> Settings() const;

    std::shared_ptr<IPianoScene> scene_;
    std::shared_ptr<IMidiSongPlayer> songPlayer_;
    std::shared_ptr<IMidiDeviceService> deviceService_;
    MessageCenter& messages_;
    std::shared_ptr<IClock> clock_;
    std::vector<Subscription> subscriptions_;

    QString statusText_;
    SongPtr currentSong_;
    bool isPracticeMode_ = false;
    bool isTransportBarVisible_ = false;
    double speedPercent_ = 100;
    int knobStep_ = 0;
    bool isRestoring_ = false;
    QDateTime startTime_ = QDateTime::currentDateTime();
    bool isSidePanelVisible_ = false;
    bool isPanelCOpen_ = false;
    bool isPanelBOpen_ = false;
    bool isPanelAOpen_ = false;
    bool isExtraButtonActive_ = false;
    bool isLoading_ = false;
    bool isPanelDOpen_ = false;
    int cameraView_ = 0;
    double knobAngle_ = 0;
    bool showPracticeHint_ = true;
    bool isSpeedOptionOn_ = false;
    bool isPanelEOpen_ = false;

    QList<float> keyLevels_;
    QList<float> sceneKeyLevels_;
    bool hasScore_ = false;
    bool isSideViewOpen_ = false;
    bool isSongViewVisible_ = false;
    bool isPlaying_ = false;
    QString title_;
    QString subtitle_;
    std::shared_ptr<SongBook> book_;

    Command* togglePanelACommand_ = nullptr;
    Command* practiceCommand_ = nullptr;
    Command* togglePanelBCommand_ = nullptr;
    Command* togglePanelCCommand_ = nullptr;
    Command* togglePanelDCommand_ = nullptr;
    Command* playPauseCommand_ = nullptr;
    Command* toggleSideViewCommand_ = nullptr;
    Command* toggleTransportBarCommand_ = nullptr;
    Command* setCameraViewCommand_ = nullptr;
    Command* closeSidePanelCommand_ = nullptr;
    Command* togglePanelECommand_ = nullptr;
    Command* resetViewCommand_ = nullptr;
    Command* setKnobStepCommand_ = nullptr;
    Command* toggleFavoriteCommand_ = nullptr;
    Command* shareCommand_ = nullptr;
    bool isDimmed_ = false;
    Command* dismissCommand_ = nullptr;
    Command* sideImageCommand_ = nullptr;
    Command* cornerCommand_ = nullptr;
};

} // namespace Clavern
