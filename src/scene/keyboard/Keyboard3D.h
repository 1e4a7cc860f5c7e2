#pragma once
// The 88-key grand piano of the 3D scene: per-key press, mark and colour
// state, the timed values that move keys, hammers and dampers, the three
// pedals, touch play with its hit tests, and the drawing of the whole
// instrument from the piano content (scene/content/PianoContent.h).
//
// Keys, strings, hammers and dampers repeat by the dozen: their copies are
// collected while the parts are posed and drawn a batch at a time (copies
// with equal effect settings together), which gives the same picture with
// a few draws instead of hundreds.
//
// Everything runs on the game loop's thread: the scene hands key, mark and
// pedal commands from other threads over through its command queue, so the
// keyboard takes no locks. Frame times are the game's total time as given
// to Draw; until the first Draw the time is zero.

#include "framework/content/Model.h"
#include "framework/game/Game.h"
#include "framework/math/Math.h"
#include "scene/PartStateRegistry.h"
#include "scene/geometry/LineBatch.h"
#include "scene/geometry/OrientedBox.h"
#include "utilities/Event.h"

#include <array>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace Clavern {
class IMidiOutput;
class IKeyboardRecorder;
} // namespace Clavern

namespace Clavern::Scene {

class KeyEventArgs3D {
public:
    KeyEventArgs3D(int key, std::uint8_t velocity) : Key(key), Velocity(velocity) {}
    const int Key;
    const std::uint8_t Velocity; // 64 on press, 0 on release
};

class PedalEventArgs3D {
public:
    PedalEventArgs3D(int pedal, std::uint8_t value) : Pedal(pedal), Value(value) {}
    const int Pedal; // 0 sustain, 1 sostenuto, 2 soft
    const std::uint8_t Value; // 127 or 0
};

namespace KeyboardMaterials {
inline const Vector3 BlackKeyGrey{0.08f, 0.08f, 0.08f};
inline const Vector3 WhiteKeyGrey{0.8f, 0.8f, 0.8f};
inline const Vector3 SpecularWhite{1, 1, 1};
// Translation (0, 0, 75) followed by 180 degrees about y.
const Matrix& BaseTransform();
} // namespace KeyboardMaterials

// One pedal's movement: from a value to a target over a time.
struct PedalState {
    std::uint8_t From = 0;
    std::uint8_t Target = 0;
    TimeSpan StartTime{0};
    TimeSpan EndTime{0};

    bool IsPressed() const { return Target >= 64; }
    // 0..1 at the frame time.
    float Position(TimeSpan now) const;
};

// What the keyboard draws with, copied from the scene's camera controller.
struct KeyboardCamera {
    Matrix World = Matrix::Identity();
    Matrix View = Matrix::Identity();
    Matrix Projection = Matrix::Identity();
    float Pitch = 0; // degrees
};

class Keyboard3D : public DrawableGameComponent {
public:
    static constexpr int KeyCount = 88;
    static constexpr int DamperCount = 71;
    static constexpr std::uint8_t TouchVelocity = 64;
    // Part-state names of the repeated parts.
    static constexpr const char* KeyStates = "Keyboard3D.Keys";
    static constexpr const char* HammerStates = "Keyboard3D.Hammers";
    static constexpr const char* DamperStates = "Keyboard3D.Dampers";
    // The group colours (group 1 the first), shared with the note bars.
    static const Vector3 FirstGroupColor;
    static const Vector3 SecondGroupColor;

    // Throws std::invalid_argument naming "midiOutput" or "recorder" when one
    // is missing (the output is tested first).
    Keyboard3D(Clavern::Scene::Game& game, IMidiOutput* midiOutput, IKeyboardRecorder* recorder);
    ~Keyboard3D() override;

    Event<const KeyEventArgs3D&> KeyPressed;
    Event<const PedalEventArgs3D&> PedalChanged;

    // Display options.
    bool ShowBodyParts = true;
    bool ShowExtraPart = true;
    bool LightingEnabled = true;
    bool ShowKeyColors = false;
    bool ShowBounds = false;
    bool PerPixelLighting = false;
    bool IgnoreTouches = false;
    bool HideCabinet() const { return hideCabinet_; }
    void SetHideCabinet(bool value) {
        if (hideCabinet_ != value) hideCabinet_ = value;
    }
    // The scene-lights setting: cabinet and pedals take the scene's three
    // lights (SceneLights) instead of the lights that follow the pitch.
    bool UseSceneLights = false;
    std::array<DirectionalLight, 3> SceneLights{};

    ContentManager& Content() const { return Game().Content(); }
    IMidiOutput* MidiOutput() const { return midiOutput_; }
    IKeyboardRecorder* Recorder() const { return recorder_; }
    const std::array<BoundingBox, KeyCount>& KeyBoxes() const { return keyBoxes_; }
    const std::array<BoundingBox, DamperCount>& DamperBoxes() const { return damperBoxes_; }
    const std::optional<BoundingBox>& KeyboardBounds() const { return keyboardBounds_; }
    const std::optional<OrientedBox>& DamperBounds() const { return damperBounds_; }
    bool TouchStartedOnKeyboard() const { return touchStartedOnKeyboard_; }
    TimeSpan LastFrameTime() const { return lastFrameTime_; }
    const Matrix& SceneWorld() const { return camera_.World; }
    const Matrix& View() const { return camera_.View; }
    const Matrix& Projection() const { return camera_.Projection; }

    // Framework overrides: Initialize loads the content, Update runs the
    // touches, Draw draws the frame.
    void Initialize() override;
    void Update(const GameTime& time) override { UpdateTouches(time); }
    void Draw(const GameTime& time) override;
    void UnloadContent() override;

    // ---- Keys (indexes outside 0..87 are ignored) ----
    void KeyDown(int key, int group);
    void KeyUp(int key);
    bool IsKeyPressed(int key) const;
    void ReleaseAllKeys();
    void SetMark(int key, int value);
    void ClearMark(int key);
    void ClearMarks();
    bool IsKeyMarked(int key) const;
    Vector3 GetKeyColor(int key) const;
    std::optional<int> KeyGroup(int key) const;
    float GetKeyDepth(int key) const;
    float GetHammerProgress(int key) const;
    float GetDamperLift(int index) const;
    void LiftDamper(int key);
    void DropDamper(int key);
    void LiftAllDampers();
    void DropReleasedDampers();
    // Copies the camera's matrices and pitch; nothing without a camera.
    void SetCamera(const KeyboardCamera* camera);

    // ---- Pedals (0 sustain, 1 sostenuto, 2 soft) ----
    void SetSustain(std::uint8_t value);
    void SetSostenuto(std::uint8_t value);
    void SetSoft(std::uint8_t value);
    void SetSustainPressed(bool pressed) { SetSustain(pressed ? 127 : 0); }
    void SetSostenutoPressed(bool pressed) { SetSostenuto(pressed ? 127 : 0); }
    void SetSoftPressed(bool pressed) { SetSoft(pressed ? 127 : 0); }
    bool IsSustainPressed() const { return Sustain().IsPressed(); }
    bool IsSostenutoPressed() const { return Sostenuto().IsPressed(); }
    bool IsSoftPressed() const { return Soft().IsPressed(); }
    float GetSustainPosition() const { return Sustain().Position(lastFrameTime_); }
    float GetSostenutoPosition() const { return Sostenuto().Position(lastFrameTime_); }
    float GetSoftPosition() const { return Soft().Position(lastFrameTime_); }
    const PedalState& Sustain() const { return pedals_[0]; }
    const PedalState& Soft() const { return pedals_[1]; }
    const PedalState& Sostenuto() const { return pedals_[2]; }
    // Press a released pedal or release a pressed one, sound it and raise
    // PedalChanged. Another index does nothing.
    void TogglePedal(int pedal);

    // ---- Touch ----
    void AddTouch(int id, const Ray& ray);
    void UpdateTouch(int id, const Ray& ray);
    void RemoveTouch(int id);
    void ReleaseKey(int id);
    void ClearTouchLatch() { touchStartedOnKeyboard_ = false; }
    std::optional<int> HitTestKey(const Ray& ray) const;
    std::optional<int> HitTestPedal(const Ray& ray) const;
    void UpdateTouches(const GameTime& time);
    std::size_t TouchCount() const { return touchRays_.size(); }

    // ---- Drawing pieces ----
    static float HammerStrikeCurve(float t);
    static float HammerReboundCurve(float t);
    // The picking box of a key from the first octave's models.
    BoundingBox ComputeKeyBox(int key) const;
    // The model drawn for a name (tests and tools); null before loading.
    const std::vector<std::shared_ptr<Model>>& KeyModels() const { return keyModels_; }
    const std::vector<std::shared_ptr<Model>>& DamperModels() const { return damperModels_; }
    const std::vector<std::pair<const Model*, BoundingSphere>>& PedalSpheres() const { return pedalSpheres_; }

protected:
    void LoadContent() override;

private:
    struct Models;
    struct Batches;
    bool InRange(int key) const { return key >= 0 && key < KeyCount; }
    void Move(PedalState& pedal, std::uint8_t value);
    const std::vector<Matrix>& BoneTransforms(const Model& model);
    void DrawModel(const Model& model, std::optional<Vector3> specular = {}, std::optional<Vector3> emissive = {});
    void DrawModelAt(const Model& model, const Matrix& world, const Matrix& view, const Matrix& projection,
                     float opacity);
    void ApplyLights(const Model& model, BasicEffect& effect) const;
    void DrawScaledModel();
    void DrawPedal(const Model& model, float position);
    void DrawKeys();
    void DrawKey(int key);
    void DrawHammers();
    void DrawHammer(int key);
    void DrawDampers();
    void DrawDamper(int index);
    void PrepareEffect(const Model& model, BasicEffect& effect, float opacity) const;
    void PressByTouch(int key);
    void ReleaseByTouch(int key);

    IMidiOutput* midiOutput_;
    IKeyboardRecorder* recorder_;
    std::map<int, Ray> touchRays_;
    std::map<int, std::optional<int>> touchKeys_;
    std::map<const Model*, std::vector<Matrix>> boneTransformCache_;
    std::array<bool, KeyCount> keyPressed_{};
    std::array<std::optional<int>, KeyCount> keyGroup_{};
    std::array<int, KeyCount> keyMark_{};
    std::array<std::optional<TimeSpan>, KeyCount> damperLiftTime_{}, damperDropTime_{}, keyDownTime_{}, keyUpTime_{};
    std::array<BoundingBox, KeyCount> keyBoxes_{};
    std::array<BoundingBox, DamperCount> damperBoxes_{};
    std::unique_ptr<LineBatch> lineBatch_;
    std::unique_ptr<Models> models_;
    // Keys, strings, hammers and dampers are drawn in batches of copies.
    std::unique_ptr<Batches> batches_;
    std::vector<std::shared_ptr<Model>> keyModels_, damperModels_;
    TimeSpan lastFrameTime_{0};
    std::vector<std::pair<const Model*, BoundingSphere>> pedalSpheres_;
    KeyboardCamera camera_;
    std::optional<BoundingBox> keyboardBounds_;
    int pedalTouchId_ = 0;
    std::optional<OrientedBox> damperBounds_;
    bool touchStartedOnKeyboard_ = false;
    bool hideCabinet_ = false;
    bool statesRegistered_ = false;
    // Sustain, soft, sostenuto.
    std::array<PedalState, 3> pedals_{};
};

} // namespace Clavern::Scene
