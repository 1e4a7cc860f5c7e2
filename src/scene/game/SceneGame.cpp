/*
 * Runs the 3D piano scene as a game loop. Calls from the app and note and pedal messages from the
 * song player are queued as commands under a mutex and executed at the start of each Update, so
 * keyboard and camera changes from them happen inside the frame. Initialize builds the keyboard, a
 * debug overlay and a SceneController, whose orbit camera is moved by tween sequences (intro,
 * stock views, presets, two tours) or by touch: a one-finger drag, a decaying spin, and pinch or
 * wheel zoom. Draw renders the keyboard and the upcoming-note bars into an off-screen target sized
 * to the back buffer, then stretches that target onto the screen.
 */
#include "scene/game/SceneGame.h"

#include "models/IAppSettings.h"
#include "models/IKeyboardRecorder.h"
#include "models/IMidiOutput.h"
#include "models/IMidiSongPlayer.h"
#include "tweening/TweenEasing.h"
#include "framework/content/Model.h"
#include "utilities/Log.h"
#include "utilities/MathHelpers.h"
#include "utilities/ServiceContainer.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <stdexcept>

namespace Clavern::Scene {

// Set to the newest game in its constructor. The destructor clears it only if it still points at
// that game.
std::atomic<SceneGame*> SceneGame::instance_{nullptr};

namespace {
// The note bar: 250 x 100 x 250 units, so that the bar scales make a white
// key's bar about two thirds of the key wide and one scene unit high per
// third of a second, as far as the bar moves in that time.
void RegisterNoteBar() {
    // The note bar generator is registered once per process, however many games are constructed.
    static std::once_flag once;
    std::call_once(once, [] {
        ContentRegistry::RegisterModel(SceneGame::NoteBarAsset, [](GraphicsDevice& device) {
            const Vector3 half(125, 50, 125);
            std::vector<VertexPositionNormalTexture> vertices;
            std::vector<std::uint16_t> indices;
            // Each face builds two side axes from its normal: s1 rotates n's components and s2 = n
            // × s1. The corners are then n ± s1 ± s2 scaled by half. For n = (0, 0, 1), s1 is (0,
            // 1, 0), s2 is (-1, 0, 0), and the first corner is (125, -50, 125).
            const Vector3 normals[6] = {{0, 0, 1}, {0, 0, -1}, {1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}};
            for (const Vector3& n : normals) {
                const Vector3 s1(n.Y, n.Z, n.X);
                const Vector3 s2 = Vector3::Cross(n, s1);
                const auto b = std::uint16_t(vertices.size());
                // Each face adds two triangles, with indices offset by the face's first vertex.
                // The 24 vertices fit easily in 16-bit indices.
                for (std::uint16_t k : {0, 1, 2, 0, 2, 3}) indices.push_back(std::uint16_t(b + k));
                vertices.push_back({(n - s1 - s2) * half, n, {1, 1}});
                vertices.push_back({(n - s1 + s2) * half, n, {0, 1}});
                vertices.push_back({(n + s1 + s2) * half, n, {0, 0}});
                vertices.push_back({(n + s1 - s2) * half, n, {1, 0}});
            }
            auto effect = std::make_shared<BasicEffect>(device);
            effect->EnableDefaultLighting();
            ModelBuilder builder(device);
            // The model has a single identity root bone and one mesh. DrawNoteBar overwrites the
            // effect's matrices and colours before every draw.
            builder.AddBone("Root", -1, Matrix::Identity());
            builder.AddMesh("Bar", 0, vertices, indices, effect);
            return builder.Build();
        });
    });
}

template <typename T>
std::shared_ptr<T> Require(std::shared_ptr<T> service, const char* name) {
    // Throws std::invalid_argument naming the missing service, so a game never holds a null
    // service.
    if (!service) throw std::invalid_argument(std::string("service is null: ") + name);
    return service;
}
} // namespace

// The services come from the service locator; a null result throws through Require.
SceneGame::SceneGame()
    : SceneGame(ServiceLocator::Resolve<IAppSettings>(), ServiceLocator::Resolve<IMidiOutput>(),
                ServiceLocator::Resolve<IMidiSongPlayer>(), ServiceLocator::Resolve<IKeyboardRecorder>()) {}

SceneGame::SceneGame(std::shared_ptr<IAppSettings> settings, std::shared_ptr<IMidiOutput> output,
                     std::shared_ptr<IMidiSongPlayer> songPlayer, std::shared_ptr<IKeyboardRecorder> recorder,
                     std::shared_ptr<IClock> clock)
    : settings_(Require(std::move(settings), "settings")), output_(Require(std::move(output), "output")),
      songPlayer_(Require(std::move(songPlayer), "songPlayer")), recorder_(Require(std::move(recorder), "recorder")),
      clock_(clock ? std::move(clock) : SystemClock::Shared()) {
    // The note bar must be registered before LoadContent asks the content manager for
    // NoteBarAsset.
    RegisterNoteBar();
    // Pinch and pinch-completed: the wheel and two fingers zoom.
    TouchPanel().EnabledGestures = GestureType::Pinch | GestureType::PinchComplete;
    instance_.store(this);
    // Uses a variable time step. The target frame time follows flag 03 at start and is updated by
    // the LowFrameRate setting command.
    IsFixedTimeStep = false;
    TargetElapsedTime = TimeSpan(settings_->SettingsFlag03() ? LowFrameTime : NormalFrameTime);
    ShowUpcomingNotes = settings_->SettingsFlag07();
    ShowDebugOverlay = settings_->SettingsFlag14();
    // Setting changes and routed song messages are only queued here and are applied at the next
    // Update.
    subscriptions_.push_back(settings_->SettingChanged().Subscribe([this](const QString& name) {
        OnSettingsChanged(name);
    }));
    subscriptions_.push_back(
        songPlayer_->MessageRouted.Subscribe([this](const TimedMidiMessage& m) { OnMidiMessage(m); }));
}

SceneGame::~SceneGame() {
    // Subscriptions are dropped first, so no callback can queue work into a game being destroyed.
    subscriptions_.clear();
    SceneGame* self = this;
    // The compare-exchange clears instance_ only while it still holds this game, leaving a newer
    // instance in place.
    instance_.compare_exchange_strong(self, nullptr);
}

void SceneGame::SetPageLink(ScenePageLink link) { link_ = std::move(link); }

// ---- The command queue ----

void SceneGame::Enqueue(Command command) {
    std::lock_guard lock(queueMutex_);
    queue_.push_back(std::move(command));
}

void SceneGame::DrainCommands() {
    {
        std::lock_guard lock(queueMutex_);
        // The queue is swapped out under the lock, and the commands then run without it. Commands
        // enqueued while these execute go into the fresh queue and run at the next drain. Reusing
        // draining_ keeps its storage between frames.
        draining_.swap(queue_);
    }
    for (const Command& command : draining_) Execute(command);
    draining_.clear();
}

void SceneGame::Execute(const Command& c) {
    // keyboard_ must exist, so commands must not be drained before Initialize has called
    // CreateKeyboard.
    Keyboard3D& k = *keyboard_;
    switch (c.Kind) {
    case Op::KeyDown: k.KeyDown(c.A, c.B); break;
    case Op::KeyUp: k.KeyUp(c.A); break;
    case Op::SetMark: k.SetMark(c.A, c.B); break;
    case Op::ClearMark: k.ClearMark(c.A); break;
    // B carries the note's group, which is used both as the mark and as the key-down argument.
    case Op::MarkAndPress:
        k.SetMark(c.A, c.B);
        k.KeyDown(c.A, c.B);
        break;
    case Op::ReleaseAll: k.ReleaseAllKeys(); break;
    case Op::ClearMarks: k.ClearMarks(); break;
    case Op::Sustain: k.SetSustain(std::uint8_t(c.A)); break;
    case Op::Sostenuto: k.SetSostenuto(std::uint8_t(c.A)); break;
    case Op::Soft: k.SetSoft(std::uint8_t(c.A)); break;
    case Op::SetView: SetViewNow(c.A, c.B); break;
    case Op::LockView: SetViewLocked(c.A != 0); break;
    // ViewCommand only stops a spin in progress.
    case Op::ViewCommand: StopSpin(); break;
    case Op::StartSong:
        // A song start plays a random tour only while the view is unlocked.
        if (!viewLocked_) PlayRandomTour();
        break;
    case Op::Style: ApplyStyle(c.A); break;
    case Op::Knob:
        // The knob value pans the camera along x through Offset.
        if (controller_) controller_->Camera()->Offset = Vector3(float(c.Value), 0, 0);
        break;
    case Op::Toggle: SetViewLocked(c.A != 0); break;
    case Op::StopCamera: controller_->Stop(); break;
    case Op::PauseCamera: controller_->Pause(); break;
    case Op::Setting: {
        // Each setting name re-reads its flag from the settings. Unknown names change nothing.
        const QString& n = c.Name;
        if (n == QLatin1String(SceneSettingNames::BodyParts)) k.ShowBodyParts = settings_->SettingsFlag01();
        else if (n == QLatin1String(SceneSettingNames::ExtraPart)) k.ShowExtraPart = settings_->SettingsFlag02();
        else if (n == QLatin1String(SceneSettingNames::Lighting)) k.LightingEnabled = settings_->SettingsFlag05();
        else if (n == QLatin1String(SceneSettingNames::KeyColors)) k.ShowKeyColors = settings_->SettingsFlag04();
        else if (n == QLatin1String(SceneSettingNames::UpcomingNotes)) ShowUpcomingNotes = settings_->SettingsFlag07();
        else if (n == QLatin1String(SceneSettingNames::DebugOverlay)) ShowDebugOverlay = settings_->SettingsFlag14();
        else if (n == QLatin1String(SceneSettingNames::LowFrameRate))
            TargetElapsedTime = TimeSpan(settings_->SettingsFlag03() ? LowFrameTime : NormalFrameTime);
        break;
    }
    }
}

void SceneGame::Start() {
    // Only the first call runs the launcher. shared_from_this needs the game to be owned by a
    // shared_ptr.
    if (started_) return;
    started_ = true;
    if (launcher_) launcher_(shared_from_this());
}

void SceneGame::SetView(int view, int durationMs) { Enqueue({Op::SetView, view, durationMs}); }
void SceneGame::KeyDown(int key, int group) { Enqueue({Op::KeyDown, key, group}); }
// A press from code uses group -1.
void SceneGame::PressKey(int key) { Enqueue({Op::KeyDown, key, -1}); }
void SceneGame::KeyUp(int key) { Enqueue({Op::KeyUp, key}); }
void SceneGame::SetKeyMark(int key, int mark) { Enqueue({Op::SetMark, key, mark}); }
void SceneGame::ClearKeyMark(int key) { Enqueue({Op::ClearMark, key}); }
void SceneGame::ReleaseAllKeys() { Enqueue({Op::ReleaseAll}); }
void SceneGame::ClearAllMarks() { Enqueue({Op::ClearMarks}); }
void SceneGame::SetSustain(std::uint8_t value) { Enqueue({Op::Sustain, value}); }
void SceneGame::SetSostenuto(std::uint8_t value) { Enqueue({Op::Sostenuto, value}); }
void SceneGame::SetSoft(std::uint8_t value) { Enqueue({Op::Soft, value}); }
// The pedal booleans map to the ends of the MIDI controller range, 127 for down and 0 for up.
void SceneGame::SustainDown(bool pressed) { Enqueue({Op::Sustain, pressed ? 127 : 0}); }
void SceneGame::SoftDown(bool pressed) { Enqueue({Op::Soft, pressed ? 127 : 0}); }
void SceneGame::SostenutoDown(bool pressed) { Enqueue({Op::Sostenuto, pressed ? 127 : 0}); }
void SceneGame::LockView(bool locked) { Enqueue({Op::LockView, locked ? 1 : 0}); }
// The option is ignored and queues nothing.
void SceneGame::ViewOption(int) {}
void SceneGame::ViewCommand() { Enqueue({Op::ViewCommand}); }
void SceneGame::StartSong() { Enqueue({Op::StartSong}); }
void SceneGame::ApplySceneStyle0() { Enqueue({Op::Style, 0}); }
void SceneGame::ApplySceneStyle1() { Enqueue({Op::Style, 1}); }
void SceneGame::ApplySceneStyle2() { Enqueue({Op::Style, 2}); }
void SceneGame::StopCamera() { Enqueue({Op::StopCamera}); }
void SceneGame::PauseCamera() { Enqueue({Op::PauseCamera}); }
void SceneGame::OnKnobValue(double value) { Enqueue({Op::Knob, 0, 0, value}); }
void SceneGame::OnSceneToggle(bool value) { Enqueue({Op::Toggle, value ? 1 : 0}); }
void SceneGame::OnSettingsChanged(const QString& name) { Enqueue({Op::Setting, 0, 0, 0, name}); }

void SceneGame::OnMidiMessage(const TimedMidiMessage& message) {
    const MidiEvent event = message.Event;
    const int note = event.Msb();
    const int value = event.Lsb();
    // Control changes 64, 66 and 67 drive the sustain, sostenuto and soft pedals. A note-on with
    // velocity 0 counts as a note-off.
    switch (event.EventType()) {
    case 0xB0:
        if (note == 64) Enqueue({Op::Sustain, value});
        else if (note == 66) Enqueue({Op::Sostenuto, value});
        else if (note == 67) Enqueue({Op::Soft, value});
        break;
    case 0x90:
        // MIDI note 21 is key 0 (A0), so note 60 becomes key 39 and note 108 becomes key 87.
        if (value > 0) Enqueue({Op::MarkAndPress, note - 21, message.Group});
        else Enqueue({Op::KeyUp, note - 21});
        break;
    case 0x80: Enqueue({Op::KeyUp, note - 21}); break;
    default: break;
    }
}

// ---- Set-up ----

void SceneGame::Initialize() {
    Content().RootDirectory = ContentFolder;
    // Three fixed directional lights. ApplyStyle copies them to the keyboard in style 1.
    const Vector3 directions[3] = {{0.1464968f, -0.1974522f, -0.1210191f},
                                   {-0.2059448f, -0.1592357f, -0.2484076f},
                                   {-0.6942675f, -0.02760085f, 0.1380042f}};
    for (std::size_t i = 0; i < 3; ++i) {
        Lights[i].Enabled = true;
        Lights[i].Direction = directions[i];
    }
    // The overlay and the keyboard are added as components before Game::Initialize, so their
    // content loads with the game's.
    overlay_ = std::make_shared<SceneComponent>(*this);
    AddComponent(overlay_);
    CreateKeyboard();
    Game::Initialize(); // the overlay's content, then LoadContent

    // This first projection uses the viewport's aspect ratio. FitToBackBuffer replaces it with one
    // built from the back-buffer size.
    const Viewport& viewport = GraphicsDevice().Viewport();
    const Matrix projection =
        Matrix::CreatePerspectiveFieldOfView(MathHelper::PiOver4, viewport.AspectRatio(), 0.1f, 10000.0f);
    // The camera starts at eye offset (0, 50, 50) with zoom 6, and the intro sequence then
    // animates it from there.
    auto camera = std::make_shared<OrbitCamera>(Vector3(0, 50, 50), Vector3(0, 0, 0));
    camera->Zoom = 6;
    // A look-at from the origin along forward with up +Y: the identity.
    const Matrix world = Matrix::CreateLookAt(Vector3(0, 0, 0), Vector3(0, 0, -1), Vector3(0, 1, 0));
    controller_ = std::make_unique<SceneController>(tweens_, world, projection, camera);
    subscriptions_.push_back(controller_->SequenceStarting.Subscribe([this] { OnSequenceStarting(); }));
    subscriptions_.push_back(controller_->SequenceStateA.Subscribe([this] { OnSequenceStateChanged(); }));
    subscriptions_.push_back(controller_->SequenceStateB.Subscribe([this] { OnSequenceStateChanged(); }));
    // The intro plays as soon as the controller exists. Its SequenceStarting marks the camera
    // busy.
    controller_->PlaySequence(BuildIntro());
    // LoadContent ran inside Game::Initialize before controller_ existed and skipped this call, so
    // the render target and projection are fitted here.
    FitToBackBuffer();
}

void SceneGame::CreateKeyboard() {
    // The keyboard receives raw pointers to the output and the recorder, which stay owned by this
    // game's shared_ptr members.
    keyboard_ = std::make_shared<Keyboard3D>(*this, output_.get(), recorder_.get());
    // A component, so that its content is unloaded and loaded again with the
    // game's; the scene updates and draws it itself, in its own order.
    keyboard_->Enabled = false;
    keyboard_->Visible = false;
    AddComponent(keyboard_); // initialises it
    // The settings view model forwards these same settings.
    keyboard_->ShowBodyParts = settings_->SettingsFlag01();
    keyboard_->ShowExtraPart = settings_->SettingsFlag02();
    keyboard_->LightingEnabled = settings_->SettingsFlag05();
    keyboard_->ShowKeyColors = settings_->SettingsFlag04();
    // These handlers only write debug log lines.
    subscriptions_.push_back(keyboard_->KeyPressed.Subscribe([](const KeyEventArgs3D& e) {
        qCDebug(lcScene) << "key" << e.Key << "velocity" << e.Velocity;
    }));
    subscriptions_.push_back(keyboard_->PedalChanged.Subscribe([](const PedalEventArgs3D& e) {
        qCDebug(lcScene) << "pedal" << e.Pedal << "value" << e.Value;
    }));
}

void SceneGame::LoadContent() {
    spriteBatch_ = std::make_unique<SpriteBatch>(GraphicsDevice());
    noteBarModel_ = Content().Load<Model>(NoteBarAsset);
    // Dropping the target makes FitToBackBuffer build a new one on the reloaded device. It runs
    // here only once the controller exists, which means on later reloads.
    sceneTarget_.reset();
    if (controller_) FitToBackBuffer();
}

void SceneGame::UnloadContent() {
    // Releases the device resources created in LoadContent and by FitToBackBuffer.
    sceneTarget_.reset();
    spriteBatch_.reset();
    noteBarModel_.reset();
}

void SceneGame::FitToBackBuffer() {
    // The render target and the projection follow the window's size.
    const auto& pp = GraphicsDevice().PresentationParameters();
    // A zero-sized back buffer, such as a minimised window, is treated as 1 × 1, so the target and
    // the aspect ratio stay valid.
    const int width = std::max(1, pp.BackBufferWidth), height = std::max(1, pp.BackBufferHeight);
    // Nothing is rebuilt while the size is unchanged, so calling this every frame from Draw is
    // cheap.
    if (sceneTarget_ && sceneTarget_->Width() == width && sceneTarget_->Height() == height) return;
    sceneTarget_ = std::make_unique<RenderTarget2D>(GraphicsDevice(), width, height, false, pp.BackBufferFormat,
                                                    DepthFormat::Depth24Stencil8);
    // The aspect ratio comes from the target's size, so 1920 × 1080 gives 1.78.
    controller_->SetProjection(Matrix::CreatePerspectiveFieldOfView(MathHelper::PiOver4, float(width) / float(height),
                                                                    0.1f, 10000.0f));
}

// ---- Camera ----

CameraSequence SceneGame::BuildIntro() {
    CameraSequence s;
    // The keyframes at time 0 fix the starting pose, zoom 1.5 close to the keys. View 0 at 3500 ms
    // then moves out to zoom 3.6 and pitch 4.
    s.Add("Yaw", 0, 0, 31).Add("Pitch", 0, 0, 31).Add("Zoom", 0, 1.5, 31);
    s.Add("Position", 0, Vector3(0, 45, 45), 31).Add("Target", 0, Vector3(0, 50, 0), 31);
    s.AddView(0, 3500, 0);
    return s;
}

void SceneGame::SetViewNow(int view, int durationMs) {
    // CurrentView is recorded here; Draw uses it to hide the cabinet for view 13.
    CurrentView = view;
    CameraSequence s;
    // The view's keyframes sit at durationMs, so the move to the view lasts that long.
    s.AddView(view, float(durationMs), 0);
    controller_->PlaySequence(s);
}

void SceneGame::ShowPreset(int index) {
    struct Preset {
        int View, Duration;
        bool Loop;
    };
    // Preset 5 is view 10 at time 0 and loops. Preset 7 (view 12) is the pose used when the view
    // is locked.
    static const Preset presets[] = {{0, 500, false}, {8, 500, false}, {7, 500, false}, {6, 500, false},
                                     {11, 500, false}, {10, 0, true},  {5, 500, false}, {12, 500, false}};
    // An index outside 0..7 falls back to view 0 over 500 ms.
    const Preset p = index >= 0 && index < 8 ? presets[index] : Preset{0, 500, false};
    CameraSequence s;
    s.AddView(p.View, float(p.Duration), 0);
    s.Loop = p.Loop;
    controller_->PlaySequence(s);
}

void SceneGame::ShowNextView() {
    static const int cycle[6] = {10, 1, 6, 8, 7, 2};
    CameraSequence s;
    s.AddView(cycle[nextView_], 500, 0);
    controller_->PlaySequence(s);
    // The index advances after the move and wraps, so calls step through views 10, 1, 6, 8, 7, 2
    // and then start again at 10.
    nextView_ = (nextView_ + 1) % 6;
}

void SceneGame::PlayRandomTour() {
    // A fair coin from random_ chooses tour A or tour B.
    std::uniform_int_distribution<int> coin(0, 1);
    controller_->PlaySequence(coin(random_) == 0 ? BuildTourA() : BuildTourB());
}

CameraSequence SceneGame::BuildTourA() {
    CameraSequence s;
    // Each pair is a view and a time in ms. Listing a view twice, as 6 at 0 and 1000, holds that
    // pose between the two times.
    const std::pair<int, float> steps[] = {{6, 0},     {6, 1000},  {1, 4000},  {1, 6000},  {3, 6000},
                                           {4, 9500},  {4, 9600},  {7, 9600},  {7, 10200}, {8, 18000},
                                           {8, 18500}, {2, 18500}, {1, 25000}, {6, 35000}, {0, 50000}};
    for (const auto& [view, time] : steps) s.AddView(view, time, 0);
    return s;
}

CameraSequence SceneGame::BuildTourB() {
    CameraSequence s;
    s.Add("Position", 0, Vector3(0, 45, 45), 3).Add("Target", 0, Vector3(0, 50, 0), 3);
    s.Add("Yaw", 0, -61, 3).Add("Pitch", 0, 6.92, 3).Add("Zoom", 0, 3.1, 3);
    s.Add("Yaw", 35000, 135, 1).Add("Pitch", 35000, -9.73, 3).Add("Zoom", 35000, 4, 3);
    // These keyframes come 1 ms after the ones at 35000, so yaw goes from 135 to 0 almost at once.
    s.Add("Yaw", 35001, 0, 3).Add("Pitch", 35001, -27.16, 3).Add("Zoom", 35001, 3.6, 3);
    s.Add("Pitch", 42000, 2, 3).Add("Zoom", 42000, 2.4, 3);
    s.Add("Yaw", 60000, 0, 3).Add("Pitch", 60000, -2, 3);
    // Both tours end by returning to view 0.
    s.AddView(0, 70000, 0);
    return s;
}

void SceneGame::SetViewLocked(bool value) {
    // Setting the same value again does nothing. Locking moves the camera to preset 7, while
    // unlocking leaves the camera where it is.
    if (value == viewLocked_) return;
    viewLocked_ = value;
    if (value) ShowPreset(7);
}

void SceneGame::OnSequenceStarting() {
    // CameraBusy stops ProcessTouches from starting drags or zooms while the sequence takes over.
    CameraBusy = true;
    // The sequence takes the camera over: a drag or spin in progress ends
    // here instead of turning on underneath it.
    StopSpin();
    Dragging = false;
}

void SceneGame::OnSequenceStateChanged() {
    // After the sequence starts playing or stops, the camera stays busy only in practice mode or
    // while the view is locked.
    CameraBusy = (link_.IsPracticeMode && link_.IsPracticeMode()) || viewLocked_;
}

// Style 1 and style 2 switch the keyboard to the scene's lights with per-pixel lighting. Any other
// value restores a black background and the keyboard's own lighting.
void SceneGame::ApplyStyle(int style) {
    Style = style;
    Keyboard3D& k = *keyboard_;
    switch (style) {
    case 1:
        // Stage: the scene's three lights on cabinet and pedals, per-pixel.
        Background = Color(8, 12, 32);
        k.UseSceneLights = true;
        // The scene lights are assigned as a whole from the game's Lights set in Initialize.
        k.SceneLights = Lights;
        k.PerPixelLighting = true;
        break;
    case 2:
        // Studio: softer lights from above on a grey ground.
        Background = Color(48, 48, 52);
        k.UseSceneLights = true;
        // Only the first two lights stay on, pointing down and towards the player, one from each
        // side: x = -0.3 and x = +0.3, normalised.
        for (std::size_t i = 0; i < 3; ++i) {
            k.SceneLights[i].Enabled = i < 2;
            k.SceneLights[i].Direction = Vector3::Normalize(Vector3(i == 0 ? -0.3f : 0.3f, -1.0f, -0.4f));
        }
        k.PerPixelLighting = true;
        break;
    default:
        Background = Color(0, 0, 0);
        k.UseSceneLights = false;
        k.PerPixelLighting = false;
        break;
    }
}

// ---- Frame ----

void SceneGame::Update(const GameTime& time) {
    // Queued commands run first, so their key and camera changes are visible to this frame's
    // tweens and keyboard update.
    DrainCommands();
    controller_->Update(time);
    // The spin velocity is added to yaw and pitch every frame. SetPitch keeps pitch within
    // -40..30, and both setters ignore non-finite sums.
    controller_->SetYaw(controller_->Yaw() + SpinVelocity.X);
    controller_->SetPitch(controller_->Pitch() + SpinVelocity.Y);
    keyboard_->ShowBounds = ShowDebugOverlay;
    // While the camera is being dragged or pinched, the keyboard ignores touches, so a camera
    // gesture does not play keys.
    keyboard_->IgnoreTouches = Dragging || Pinching;
    keyboard_->Update(time);
    const KeyboardCamera view = controller_->KeyboardView();
    // The keyboard gets this frame's camera after its own update and before ProcessTouches casts
    // rays against the keys.
    keyboard_->SetCamera(&view);
    ProcessTouches();
    UpdateSpin();
    overlay_->Update(time);
}

void SceneGame::PublishKeyDepths() {
    std::array<float, 88> depths{};
    for (int i = 0; i < 88; ++i) depths[std::size_t(i)] = keyboard_->GetKeyDepth(i);
    // A new snapshot is published only when some depth has changed. The first call always
    // publishes, because keyDepths_ starts empty.
    if (keyDepths_ && *keyDepths_ == depths) return;
    // Each snapshot is a new immutable array, so a listener can keep the pointer it was given.
    keyDepths_ = std::make_shared<const std::array<float, 88>>(depths);
    if (link_.KeyDepthsChanged) link_.KeyDepthsChanged(keyDepths_);
}

void SceneGame::Draw(const GameTime& time) {
    Clavern::Scene::GraphicsDevice& device = GraphicsDevice();
    FitToBackBuffer();
    PublishKeyDepths();
    // When rendering is suspended, the last scene target is still stretched onto the screen below.
    if (!SuspendSceneRendering) {
        device.SetRenderTarget(sceneTarget_.get());
        device.Clear(ClearOptions::All, Background, 1, 0);
        device.BlendState = BlendState::Opaque;
        device.DepthStencilState = DepthStencilState::Default;
        device.RasterizerState = RasterizerState::CullCounterClockwise;
        // View 13 draws the keys without the cabinet.
        keyboard_->SetHideCabinet(CurrentView == 13);
        keyboard_->Draw(time);
        notesDrawn_ = 0;
        const bool practice = link_.IsPracticeMode && link_.IsPracticeMode();
        const bool scorePlaying = link_.IsScorePlaying && link_.IsScorePlaying();
        // Note bars are hidden while the view is locked, during score playback and in practice
        // mode.
        if (ShowUpcomingNotes && !viewLocked_ && !scorePlaying && !practice) DrawUpcomingNotes();
    }
    device.SetRenderTarget(nullptr);
    const auto& pp = device.PresentationParameters();
    // The whole target is drawn opaque with point sampling, stretched to the back-buffer
    // rectangle.
    spriteBatch_->Begin(SpriteSortMode::Deferred, BlendState::Opaque, SamplerState::PointClamp);
    spriteBatch_->Draw(*sceneTarget_, Rectangle(0, 0, pp.BackBufferWidth, pp.BackBufferHeight), Color::White());
    spriteBatch_->End();
    if (ShowDebugOverlay) DrawOverlay(time);
}

void SceneGame::DrawOverlay(const GameTime& time) {
    overlay_->Draw(time);
    char line[128];
    // snprintf truncates at 128 bytes, so a long value cannot overrun the line buffer.
    std::snprintf(line, sizeof line, "Yaw %.1f  Pitch %.1f", double(controller_->Yaw()), double(controller_->Pitch()));
    overlay_->DrawText(time, line);
    std::snprintf(line, sizeof line, "Zoom %.2f", double(controller_->Zoom()));
    overlay_->DrawText(time, line, Vector2(64, 136));
    std::snprintf(line, sizeof line, "Memory %.1f MB", double(BytesToMegabytes(ProcessMemoryBytes())));
    overlay_->DrawText(time, line, Vector2(64, 166));
    std::snprintf(line, sizeof line, "Touches %d", TouchCount);
    overlay_->DrawText(time, line, Vector2(64, 196));
    std::snprintf(line, sizeof line, "Spin %.2f, %.2f", double(SpinVelocity.X), double(SpinVelocity.Y));
    overlay_->DrawText(time, line, Vector2(64, 226));
}

long long SceneGame::ProcessMemoryBytes() {
    // Resident pages of this process.
    std::ifstream statm("/proc/self/statm");
    long long size = 0, resident = 0;
    // /proc/self/statm holds the total and resident page counts first; resident pages times the
    // page size gives bytes. For example, 25000 pages × 4096 = 102.4 MB. An unreadable file gives
    // 0.
    if (!(statm >> size >> resident)) return 0;
    return resident * static_cast<long long>(sysconf(_SC_PAGESIZE));
}

// The position's count is divided by 1000, the same scale PlaceBar applies to note StartMs.
double SceneGame::PlaybackPositionSeconds() const { return double(songPlayer_->Position().count()) / 1000.0; }

void SceneGame::DrawUpcomingNotes() {
    const auto position = songPlayer_->Position();
    // Every frame asks for the notes from the playback position to UpcomingWindowMs ahead and
    // draws one bar per note.
    upcomingNotes_ = songPlayer_->GetNotesInWindow(position, std::chrono::milliseconds(UpcomingWindowMs));
    for (const NoteEvent& note : upcomingNotes_) DrawNoteBar(note);
}

std::optional<SceneGame::BarPlacement> SceneGame::PlaceBar(double now, const NoteEvent& note) {
    // Times are in seconds. A future note is centred half its length above a point that rises two
    // units per second of waiting. For example, a note 1 s ahead lasting 0.5 s gives y = 0.25 + 2
    // = 2.25.
    const double start = note.StartMs / 1000.0;
    double length = note.DurationMs / 1000.0;
    double y;
    if (start >= now) {
        y = length / 2 + (start - now) * 2;
    } else {
        // A note that has started loses the elapsed time from its length, and its centre drops at
        // half speed. For example, start 1.0, now 1.2 and duration 0.5 give length 0.3 and y =
        // 0.15 - 0.1 = 0.05.
        length -= now - start;
        y = length / 2 + (start - now) / 2;
    }
    // A note that has already ended has a negative length and is skipped. A length of exactly 0 is
    // still placed.
    if (length < 0) return std::nullopt;
    return BarPlacement{float(y), float(length)};
}

void SceneGame::DrawNoteBar(const NoteEvent& note) {
    // No bars are drawn until the keyboard reports bounds, because the key boxes come from them.
    if (!keyboard_->KeyboardBounds()) return;
    const int key = note.KeyIndex();
    if (key < 0 || key >= Keyboard3D::KeyCount) return;
    const bool black = MathHelpers::IsBlackKey(key);
    const BoundingBox& box = keyboard_->KeyBoxes()[std::size_t(key)];
    const auto bar = PlaceBar(PlaybackPositionSeconds(), note);
    if (!bar) return;
    // The bar is centred on the x middle of the key's bounding box.
    const float x = box.Min.X + std::abs(box.Max.X - box.Min.X) / 2;
    const float y = bar->Y * 3, length = bar->Length * 3;
    // The 250-wide bar model becomes 1.5 units wide for a white key and 1 for a black key. Its
    // height is 100 × length × 0.01, so a 1 s note is 3 units tall.
    const Vector3 scale((black ? 0.4f : 0.6f) * 0.01f, length * 0.01f, 0.4f * 0.01f);
    const Vector3 colour = note.Group == 1 ? Keyboard3D::FirstGroupColor : Keyboard3D::SecondGroupColor;
    const Matrix world = Matrix::CreateScale(scale) * controller_->World() *
                         Matrix::CreateTranslation(Vector3(x, y, 0) + Vector3(0, black ? 75.0f : 74.0f, 44.0f));
    const Matrix view = controller_->View();
    for (const ModelMesh& mesh : noteBarModel_->Meshes) {
        // Only BasicEffect instances are set; other effects keep what they had.
        for (Effect* e : mesh.Effects()) {
            auto* effect = dynamic_cast<BasicEffect*>(e);
            if (!effect) continue;
            effect->World = world;
            effect->View = view;
            effect->Projection = controller_->Projection();
            effect->LightingEnabled = true;
            effect->PreferPerPixelLighting = true;
            effect->DiffuseColor = colour;
            effect->EmissiveColor = colour;
            effect->Alpha = 1;
        }
        mesh.Draw();
    }
    // notesDrawn_ was reset in Draw, so it counts this frame's bars.
    ++notesDrawn_;
}

// ---- Touch ----

double SceneGame::NowMilliseconds() const {
    // Milliseconds since the clock's epoch, as a double, so the spin timing can be tested with
    // another clock.
    return std::chrono::duration<double, std::milli>(clock_->Now().time_since_epoch()).count();
}

Ray SceneGame::ScreenPointToRay(Vector2 point, const Matrix& view, const Matrix& projection, const Viewport& viewport) {
    // Unprojecting the point at depth 0 and depth 1 gives near and far points. The ray runs from
    // the near point towards the far one, with an identity world.
    const Vector3 nearPoint = viewport.Unproject(Vector3(point.X, point.Y, 0), projection, view, Matrix::Identity());
    const Vector3 farPoint = viewport.Unproject(Vector3(point.X, point.Y, 1), projection, view, Matrix::Identity());
    return Ray(nearPoint, Vector3::Normalize(farPoint - nearPoint));
}

void SceneGame::ProcessTouches() {
    Clavern::Scene::TouchPanel& panel = TouchPanel();
    const TouchCollection& touches = panel.GetState();
    // TouchCount includes invalid touches. Drag, wheel and spin decisions all use this count.
    TouchCount = int(touches.size());
    const Matrix view = controller_->View();
    for (const TouchLocation& touch : touches) {
        if (touch.State == TouchLocationState::Invalid) continue;
        const Ray ray = ScreenPointToRay(touch.Position, view, controller_->Projection(), GraphicsDevice().Viewport());
        switch (touch.State) {
        case TouchLocationState::Pressed: keyboard_->AddTouch(touch.Id, ray); break;
        case TouchLocationState::Moved: keyboard_->UpdateTouch(touch.Id, ray); break;
        case TouchLocationState::Released:
            // A lifted finger is removed from the keyboard's touches and also releases any key
            // held under that touch id.
            keyboard_->RemoveTouch(touch.Id);
            keyboard_->ReleaseKey(touch.Id);
            break;
        default: break;
        }
        // The camera is dragged only by a single finger that did not start on the keys, and only
        // while no sequence holds the camera.
        if (TouchCount == 1 && !CameraBusy && !keyboard_->TouchStartedOnKeyboard()) {
            switch (touch.State) {
            case TouchLocationState::Pressed: OnDragStart(touch); break;
            case TouchLocationState::Moved: OnDragMove(touch); break;
            case TouchLocationState::Released: OnDragEnd(touch); break;
            default: break;
            }
        }
    }
    while (panel.IsGestureAvailable()) {
        const GestureSample gesture = panel.ReadGesture();
        // Gestures are still read while skipped, so none are left waiting for a later frame.
        if (keyboard_->TouchStartedOnKeyboard() || CameraBusy) continue;
        // With no finger down, a pinch is a wheel step, applied relative to the current zoom. If
        // before is 100 and after is 80, the zoom is multiplied by 1.25, which moves the eye out,
        // since the eye position is scaled by zoom.
        if (gesture.GestureType == GestureType::Pinch && TouchCount == 0) {
            // The wheel: no finger is down, and each sample is a whole step
            // about the cursor, so it zooms from the current value; a turn
            // of the wheel over many frames zooms step by step.
            const float before = Vector2::Distance(gesture.Position - gesture.Delta, gesture.Position2 - gesture.Delta2);
            const float after = Vector2::Distance(gesture.Position, gesture.Position2);
            if (before > 0 && after > 0) SetZoom(Zoom() * (before / after));
        } else if (gesture.GestureType == GestureType::Pinch) {
            // The first sample of a pinch records the finger starts and the zoom. Later samples
            // scale that fixed start zoom, so the factors do not compound frame by frame.
            if (!PinchStart1) {
                // Where the fingers were before this first pinch sample moved
                // them.
                PinchStart1 = gesture.Position - gesture.Delta;
                PinchStart2 = gesture.Position2 - gesture.Delta2;
                PinchStartZoom = Zoom();
            }
            const float startDistance = Vector2::Distance(*PinchStart1, *PinchStart2);
            const float distance = Vector2::Distance(gesture.Position, gesture.Position2);
            // Touches that meet (or began together) give no factor.
            if (startDistance > 0 && distance > 0) {
                // Fingers spreading from 200 apart to 100 apart give a factor of 2, which doubles
                // the starting zoom.
                const float factor = startDistance / distance;
                if (std::isfinite(factor) && PinchStartZoom && std::isfinite(*PinchStartZoom))
                    SetZoom(*PinchStartZoom * factor);
            }
            Pinching = true;
        } else if (gesture.GestureType == GestureType::PinchComplete) {
            // The end of a pinch clears its start, so the next pinch records a new one.
            PinchStart1.reset();
            PinchStart2.reset();
            PinchStartZoom.reset();
            Pinching = false;
        }
    }
    // Once every finger is up, the drag ends and the keyboard's latch for touches begun on the
    // keys is cleared.
    if (TouchCount == 0) {
        Dragging = false;
        // With no finger down only a decaying spin may turn the camera; a
        // drag that never ended (two fingers lifted together, a sequence that
        // began mid-drag) leaves nothing turning.
        if (!Spinning) SpinVelocity = Vector2(0, 0);
        if (keyboard_->TouchStartedOnKeyboard()) keyboard_->ClearTouchLatch();
    }
}

void SceneGame::OnDragStart(const TouchLocation& touch) {
    // Invalid touches leave the drag untouched. A new drag cancels any running spin.
    if (touch.State == TouchLocationState::Invalid) return;
    LastTouchPosition = touch.Position;
    SpinVelocity = Vector2(0, 0);
    Spinning = false;
}

void SceneGame::OnDragMove(const TouchLocation& touch) {
    if (touch.State == TouchLocationState::Invalid) return;
    // Dragging right turns the piano to the right (yaw down), dragging down
    // tips its top towards the viewer (pitch down).
    const Vector2 d = -(touch.Position - LastTouchPosition);
    // Each axis moves at most 10 per frame. X is then halved and Y quartered, so a 30-pixel drag
    // to the right becomes a yaw step of -5.
    Vector2 v(std::clamp(d.X, -10.0f, 10.0f), std::clamp(d.Y, -10.0f, 10.0f));
    v.X /= 2;
    v.Y /= 4;
    // Near yaw 0, within 2 degrees either side, horizontal drag is damped. The factor is |1 - (a -
    // 178) / 2|, which is 1 at a = 178 or 182 and 0 at a = 180, with a floor of 0.03.
    float a = std::fmod(controller_->Yaw() + 180.0f, 360.0f);
    if (a < 0) a += 360.0f;
    if (a >= 178.0f && a <= 182.0f) {
        float k = std::abs(1.0f + ((a - 178.0f) / 4.0f) * -2.0f);
        k = std::max(k, 0.03f);
        v.X *= k;
    }
    SpinVelocity = v;
    LastTouchPosition = touch.Position;
    Dragging = true;
}

void SceneGame::OnDragEnd(const TouchLocation& touch) {
    if (touch.State == TouchLocationState::Invalid) return;
    LastTouchPosition = touch.Position;
    // The release time and the last drag velocity start the spin that UpdateSpin decays.
    SpinStart = NowMilliseconds();
    SpinInitialVelocity = SpinVelocity;
    Dragging = false;
    Spinning = true;
}

void SceneGame::UpdateSpin() {
    if (!Spinning) return;
    const double now = NowMilliseconds();
    // u = 1 - elapsed / 2000, so u falls from 1 at release to 0 after 2 s and is clamped to that
    // range.
    double u = (now - SpinStart) / ((SpinStart + 2000.0) - SpinStart) * (0.0 - 1.0) + 1.0;
    if (!std::isfinite(u)) return;
    u = std::clamp(u, 0.0, 1.0);
    // The release velocity is scaled by the exponential-in easing of u, so the spin dies away over
    // the two seconds.
    SpinVelocity = SpinInitialVelocity * Tweening::TweenEasing::Exponential::In(float(u));
    // Spinning ends once both components are below 1e-5. From then on, ProcessTouches may zero the
    // velocity when no finger is down.
    if (std::abs(SpinVelocity.X) < 1e-5f && std::abs(SpinVelocity.Y) < 1e-5f) Spinning = false;
}

void SceneGame::StopSpin() {
    // Both the current and the release velocity are cleared, so a later UpdateSpin cannot restart
    // the old spin.
    Spinning = false;
    SpinVelocity = Vector2(0, 0);
    SpinInitialVelocity = Vector2(0, 0);
}

} // namespace Clavern::Scene
