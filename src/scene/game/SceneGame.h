#pragma once
// The 3D piano scene: the grand piano lit and framed by the orbit camera,
// bars of the coming notes, the frame-rate overlay, and touch that plays keys
// or turns, spins and zooms the camera. It is the application's IPianoScene.
//
// Threads: every IPianoScene call, every routed song-player message and every
// knob or toggle value goes into one command queue, from any thread, and
// returns at once. Update drains the queue on the game loop's thread before
// anything else, in the order the calls were made; no lock is held while a
// command runs or while the frame is updated or drawn. Calls made before the
// scene is set up wait in the queue for the first frame.

#include "framework/game/Game.h"
#include "framework/graphics/SpriteBatch.h"
#include "models/IPianoScene.h"
#include "models/NoteEvent.h"
#include "models/TimedMidiMessage.h"
#include "scene/SceneComponent.h"
#include "scene/game/SceneController.h"
#include "scene/keyboard/Keyboard3D.h"
#include "tweening/TweenManager.h"
#include "utilities/Clock.h"
#include "utilities/Event.h"

#include <QString>

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <vector>

namespace Clavern {
class IAppSettings;
class IMidiOutput;
class IMidiSongPlayer;
class IKeyboardRecorder;
} // namespace Clavern

namespace Clavern::Scene {

// What the scene reads of the screens above it and hands back to them. The
// view models fill it in; an empty member reads as false or is not called.
struct ScenePageLink {
    // The piano view model's practice-mode flag (note bars hidden, camera held).
    std::function<bool()> IsPracticeMode;
    // The score practice is playing (note bars hidden).
    std::function<bool()> IsScorePlaying;
    // The 88 key depths (0 at rest, 1 fully down), on frames where one changed.
    std::function<void(const std::shared_ptr<const std::array<float, 88>>&)> KeyDepthsChanged;
};

// The persisted settings the scene reacts to, by setting name.
struct SceneSettingNames {
    static constexpr const char* BodyParts = "SettingsFlag01";
    static constexpr const char* ExtraPart = "SettingsFlag02";
    static constexpr const char* LowFrameRate = "SettingsFlag03";
    static constexpr const char* KeyColors = "SettingsFlag04";
    static constexpr const char* Lighting = "SettingsFlag05";
    static constexpr const char* UpcomingNotes = "SettingsFlag07";
    static constexpr const char* DebugOverlay = "SettingsFlag14";
    // Known to the scene and left alone (the step panel's setting).
    static constexpr const char* Ignored = "SettingsFlag12";
};

class SceneGame : public Game, public IPianoScene, public std::enable_shared_from_this<SceneGame> {
public:
    static constexpr double NormalFrameTime = 1.0 / 30.0;
    static constexpr double LowFrameTime = 1.0 / 15.0;
    static constexpr const char* ContentFolder = "Content";
    static constexpr const char* NoteBarAsset = "Models/SceneNoteBar";
    // Seconds of song ahead of the position shown as bars.
    static constexpr int UpcomingWindowMs = 8000;

    // Resolves the settings, output, song player and recorder from the
    // service locator.
    SceneGame();
    // Throws std::invalid_argument naming the first missing service, in the
    // order settings, output, songPlayer, recorder.
    SceneGame(std::shared_ptr<IAppSettings> settings, std::shared_ptr<IMidiOutput> output,
              std::shared_ptr<IMidiSongPlayer> songPlayer, std::shared_ptr<IKeyboardRecorder> recorder,
              std::shared_ptr<IClock> clock = nullptr);
    ~SceneGame() override;

    // The last scene constructed (null once it is gone).
    static SceneGame* Instance() { return instance_.load(); }

    // How Start hands the scene to the window (the desktop head sets it).
    void SetLauncher(std::function<void(std::shared_ptr<ISceneRenderer>)> launcher) { launcher_ = std::move(launcher); }
    void SetPageLink(ScenePageLink link);

    // ---- IPianoScene (queued) ----
    // Start hands the scene to the window's host once; call it on the GUI thread.
    void Start() override;
    void SetView(int view, int durationMs) override;
    void KeyDown(int key, int group) override;
    void PressKey(int key) override;
    void KeyUp(int key) override;
    void SetKeyMark(int key, int mark) override;
    void ClearKeyMark(int key) override;
    void ReleaseAllKeys() override;
    void ClearAllMarks() override;
    void SetSustain(std::uint8_t value) override;
    void SetSostenuto(std::uint8_t value) override;
    void SetSoft(std::uint8_t value) override;
    void SustainDown(bool pressed) override;
    void LockView(bool locked) override;
    // Accepted without effect.
    void ViewOption(int value) override;
    // Stops a spin or drag so that the practice view lands steady.
    void ViewCommand() override;
    // Plays one of the two tours from its beginning, unless the view is locked.
    void StartSong() override;
    // The scene's looks: 0 the piano's own lights on black, 1 stage lights
    // with per-pixel lighting on deep blue, 2 soft studio lights on grey.
    void ApplySceneStyle0() override;
    void ApplySceneStyle1() override;
    void ApplySceneStyle2() override;
    using IPianoScene::SetSostenuto;
    using IPianoScene::SetSoft;
    using IPianoScene::SetSustain;

    // Queued as well: the soft and sostenuto pedal switches, the camera's
    // timeline controls, the knob's pan and the view toggle.
    void SoftDown(bool pressed);
    void SostenutoDown(bool pressed);
    void StopCamera();
    void PauseCamera();
    void OnKnobValue(double value);
    void OnSceneToggle(bool value);
    // The song player's routed message; returns at once.
    void OnMidiMessage(const TimedMidiMessage& message);
    // Settings changed (by name).
    void OnSettingsChanged(const QString& name);

    // ---- Camera (game loop's thread) ----
    void SetViewNow(int view, int durationMs);
    void ShowPreset(int index);
    void ShowNextView();
    void PlayRandomTour();
    static CameraSequence BuildTourA();
    static CameraSequence BuildTourB();
    static CameraSequence BuildIntro();

    // ---- State ----
    IAppSettings& Settings() const { return *settings_; }
    const std::shared_ptr<IMidiSongPlayer>& SongPlayer() const { return songPlayer_; }
    Keyboard3D* Piano() const { return keyboard_.get(); }
    SceneController* Controller() const { return controller_.get(); }
    SceneComponent* Overlay() const { return overlay_.get(); }
    Tweening::TweenManager& Tweens() { return tweens_; }
    RenderTarget2D* SceneTarget() const { return sceneTarget_.get(); }
    const std::vector<NoteEvent>& UpcomingNotes() const { return upcomingNotes_; }
    int NotesDrawn() const { return notesDrawn_; }

    bool ShowUpcomingNotes = true;
    bool ShowDebugOverlay = false;
    bool SuspendSceneRendering = false;
    bool CameraBusy = false;
    bool Dragging = false;
    bool Pinching = false;
    bool Spinning = false;
    int CurrentView = 0;
    int TouchCount = 0;
    int Style = 0;
    Color Background{0, 0, 0, 255};
    Vector2 SpinVelocity, SpinInitialVelocity, LastTouchPosition;
    double SpinStart = 0;
    std::optional<Vector2> PinchStart1, PinchStart2;
    std::optional<float> PinchStartZoom;
    std::array<DirectionalLight, 3> Lights{};

    bool ViewLocked() const { return viewLocked_; }
    void SetViewLocked(bool value);
    // The keyboard's key depths as last handed to the page link.
    std::shared_ptr<const std::array<float, 88>> KeyDepths() const { return keyDepths_; }

    // Touch and spin, as Update runs them.
    void ProcessTouches();
    void OnDragStart(const TouchLocation& touch);
    void OnDragMove(const TouchLocation& touch);
    void OnDragEnd(const TouchLocation& touch);
    void UpdateSpin();
    void StopSpin();
    float Zoom() const { return controller_ ? controller_->Zoom() : NAN; }
    void SetZoom(float value) {
        if (controller_) controller_->SetZoom(value);
    }
    double NowMilliseconds() const;
    static Ray ScreenPointToRay(Vector2 point, const Matrix& view, const Matrix& projection, const Viewport& viewport);

    // The bar of a note: centre height and length before the x3 scaling, or
    // nothing when the note is over. Seconds.
    struct BarPlacement {
        float Y;
        float Length;
    };
    static std::optional<BarPlacement> PlaceBar(double nowSeconds, const NoteEvent& note);
    double PlaybackPositionSeconds() const;
    static float BytesToMegabytes(long long bytes) { return float(bytes) / 1024.0f / 1024.0f; }
    // The process's resident memory in bytes (0 when it cannot be read).
    static long long ProcessMemoryBytes();

protected:
    void Initialize() override;
    void LoadContent() override;
    void UnloadContent() override;
    void Update(const GameTime& time) override;
    void Draw(const GameTime& time) override;

private:
    enum class Op {
        KeyDown, KeyUp, SetMark, ClearMark, MarkAndPress, ReleaseAll, ClearMarks, Sustain, Sostenuto, Soft,
        SetView, LockView, ViewCommand, StartSong, Style, Knob, Toggle, StopCamera, PauseCamera, Setting,
    };
    struct Command {
        Op Kind;
        int A = 0;
        int B = 0;
        double Value = 0;
        QString Name;
    };
    void Enqueue(Command command);
    void DrainCommands();
    void Execute(const Command& command);
    void CreateKeyboard();
    void ApplyStyle(int style);
    void FitToBackBuffer();
    void PublishKeyDepths();
    void DrawUpcomingNotes();
    void DrawNoteBar(const NoteEvent& note);
    void DrawOverlay(const GameTime& time);
    void OnSequenceStarting();
    void OnSequenceStateChanged();

    static std::atomic<SceneGame*> instance_;

    std::shared_ptr<IAppSettings> settings_;
    std::shared_ptr<IMidiOutput> output_;
    std::shared_ptr<IMidiSongPlayer> songPlayer_;
    std::shared_ptr<IKeyboardRecorder> recorder_;
    std::shared_ptr<IClock> clock_;
    std::function<void(std::shared_ptr<ISceneRenderer>)> launcher_;
    bool started_ = false;
    ScenePageLink link_;

    std::mutex queueMutex_;
    std::vector<Command> queue_;
    std::vector<Command> draining_;

    Tweening::TweenManager tweens_;
    std::shared_ptr<Keyboard3D> keyboard_;
    std::unique_ptr<SceneController> controller_;
    std::shared_ptr<SceneComponent> overlay_;
    std::unique_ptr<RenderTarget2D> sceneTarget_;
    std::unique_ptr<SpriteBatch> spriteBatch_;
    std::shared_ptr<Model> noteBarModel_;
    std::vector<NoteEvent> upcomingNotes_;
    int notesDrawn_ = 0;
    std::shared_ptr<const std::array<float, 88>> keyDepths_;
    std::mt19937 random_;
    int nextView_ = 0;
    bool viewLocked_ = false;
    std::vector<Subscription> subscriptions_;
};

} // namespace Clavern::Scene
