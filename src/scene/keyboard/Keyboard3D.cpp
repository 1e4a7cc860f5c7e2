/*
 * Animates and draws a 3D piano keyboard with its hammers, dampers, strings and pedals, and turns
 * key, pedal and touch input into MIDI output, recorder calls and events. Input methods stamp
 * press, release, lift and drop times with lastFrameTime_, and the Get methods derive key depth,
 * hammer swing and damper lift from those stamps against the current frame time. LoadContent loads
 * the models and builds batch families. Each Draw sets the frame time, has the per-part methods
 * add one copy per key or damper into groups, then flushes and clears the groups. Key boxes, pedal
 * spheres and the keyboard and damper bounds used by touch hit tests are filled in while drawing.
 */
#include "scene/keyboard/Keyboard3D.h"

#include "models/IKeyboardRecorder.h"
#include "models/IMidiOutput.h"
#include "scene/content/PianoContent.h"
#include "scene/keyboard/InstanceBatch.h"
#include "utilities/Log.h"
#include "utilities/MathHelpers.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <typeinfo>

namespace Clavern::Scene {

namespace {

using Clavern::MathHelpers;

// count() is read as seconds; Move builds TimeSpans from second values the same way.
double Seconds(TimeSpan t) { return t.count(); }

// 1.4 gives 1 and -0.2 gives 0.
float Clamp01(double v) { return float(v < 0 ? 0 : v > 1 ? 1 : v); }

// Rising from the start time over `rise` seconds, else falling from the end
// time over `fall` seconds, else 0.
float Timed(const std::optional<TimeSpan>& start, const std::optional<TimeSpan>& end, TimeSpan now, double rise,
            double fall) {
    // A start stamp takes precedence over an end stamp. Pressed at 2.000 s with now 2.030 s and
    // rise 0.060 gives 0.5; after 0.060 s it stays 1.
    if (start) return Clamp01((Seconds(now) - Seconds(*start)) / rise);
    // Released at 3.00 s with now 3.05 s and fall 0.100 gives 0.5. The fall always starts from 1,
    // whatever value the rise had reached.
    if (end) return Clamp01(1.0 - (Seconds(now) - Seconds(*end)) / fall);
    return 0;
}

// A null effect also fails the dynamic_cast and throws.
BasicEffect& AsBasic(Effect* effect) {
    auto* basic = dynamic_cast<BasicEffect*>(effect);
    if (!basic) throw std::bad_cast();
    return *basic;
}

Matrix RotationX(double degrees) { return Matrix::CreateRotationX(MathHelper::ToRadians(degrees)); }

// Outline colours of the debug view.
const Color OutlineA = Color::Yellow();
const Color OutlineB = Color::Cyan();
const Color OutlineDamper = Color::Magenta();
const Color OutlineBounds = Color::Lime();
const Color OutlinePivot = Color::Orange();
const Color OutlineDamperBounds = Color::Red();

struct StringRow {
    int Model, First;
    float XStep, ZStep;
};
// Maps a key to its string model, the first key of that model's range and the per-key X and Z
// steps. Key 40 gives model 2 and First 35, so it sits 5 steps along.
StringRow StringFor(int key) {
    if (key < 20) return {0, 0, 1.44f, 0.034f};
    if (key < 35) return {1, 20, 1.44f, 0.02f};
    if (key < 53) return {2, 35, 1.44f, 0.03f};
    if (key < 71) return {3, 53, 1.44f, 0.04f};
    return {4, 71, 1.4f, 0.025f};
}

struct HammerRow {
    int Model, First;
    float XStep, XAdd, ZStep;
};
// Keys 35..52 reuse model 1 with First still 20 and an extra X of 1. Key 40 is therefore i = 20
// and x = 20 * 1.47 + 1 = 30.4.
HammerRow HammerFor(int key) {
    if (key < 20) return {0, 0, 1.45f, 0, 0.03f};
    if (key < 35) return {1, 20, 1.462f, 0, 0.032f};
    if (key < 53) return {1, 20, 1.47f, 1, 0.032f};
    if (key < 71) return {2, 53, 1.465f, 0, 0.032f};
    return {3, 71, 1.465f, 0, 0.032f};
}

// Each range adds a further fixed X gap. Damper 40 gives x = 1.46 * 40 + 3.2 + 0.95 = 62.55 and z
// = 0.05 * 40 + 0.1 = 2.1.
Vector3 DamperRowOffset(int i) {
    const float fi = float(i);
    if (i < 20) return {1.44f * fi, 0, 0.05f * fi};
    if (i < 35) return {1.46f * fi + 3.2f, 0, 0.05f * fi + 0.1f};
    if (i < 53) return {1.46f * fi + 3.2f + 0.95f, 0, 0.05f * fi + 0.1f};
    return {1.46f * fi + 3.2f + 0.95f + 1.75f, 0, 0.05f * fi + 0.1f};
}

const Vector3 PlainWhite{0.9f, 0.9f, 0.9f};

// Each white key's place among the white keys of its 12-key group. ComputeKeyBox reads this only
// for white keys and shifts them 2.4 units per place.
constexpr int WhiteIndex[12] = {0, -1, 1, 2, -1, 3, -1, 4, 5, -1, 6, -1};

} // namespace

const Vector3 Keyboard3D::FirstGroupColor{0.98f, 0.55f, 0.12f};
const Vector3 Keyboard3D::SecondGroupColor{0.2f, 0.62f, 0.98f};

// Built on first call and shared by every part placed in keyboard space, including the root bone
// of every cached model.
const Matrix& KeyboardMaterials::BaseTransform() {
    static const Matrix base =
        Matrix::CreateTranslation(0, 0, 75) * Matrix::CreateRotationY(MathHelper::ToRadians(180));
    return base;
}

float PedalState::Position(TimeSpan now) const {
    const double start = Seconds(StartTime) * 1000, end = Seconds(EndTime) * 1000;
    // Interpolates in milliseconds from From to Target and divides by 127. Equal start and end (a
    // move of distance 0) gives u = 1 instead of dividing by zero. From 0 to 127 over 1000..1160
    // ms, now at 1080 ms gives 0.5.
    const double u = end == start ? 1.0 : Clamp01((Seconds(now) * 1000 - start) / (end - start));
    return float((From + (double(Target) - From) * u) / 127.0);
}

struct Keyboard3D::Models {
    std::shared_ptr<Model> SustainPedal, SostenutoPedal, SoftPedal, BodyPartA, BodyPartB, ExtraPart, CabinetA, Scaled,
        Base, HammerMoving, HammerBase, DamperRow, DamperLever, CabinetBody, CabinetB;
    std::array<std::shared_ptr<Model>, 5> Strings;
    std::array<std::shared_ptr<Model>, 4> Hammers;
};

// One batch per mesh of a repeated model, and the copies collected for it
// this frame, grouped by what the effect is given besides the world.
struct Keyboard3D::Batches {
    // Copies whose effect settings match exactly share one group, and each group is drawn with one
    // batch call.
    struct Group {
        float Alpha = 1, Lift = 0;
        Vector3 Diffuse{1, 1, 1};
        bool Textured = true;
        std::vector<InstanceBatch::Copy> Copies;
    };
    struct Family {
        const Model* Owner = nullptr; // the model whose lights and effect the copies take
        std::unique_ptr<InstanceBatch> Batch;
        std::vector<Group> Groups;

        // Groups are compared with exact float equality, so alpha 0.5 and 0.50001 form two groups.
        // A group's position in Groups becomes its buffer slot.
        void Add(float alpha, float lift, int source, const Matrix& world, const Vector3& diffuse = Vector3::One(),
                 bool textured = true) {
            for (Group& g : Groups)
                if (g.Alpha == alpha && g.Lift == lift && g.Diffuse == diffuse && g.Textured == textured) {
                    g.Copies.push_back({source, world});
                    return;
                }
            Groups.push_back({alpha, lift, diffuse, textured, {{source, world}}});
        }
    };
    Family WhiteKeys, BlackKeys;           // the source is the key's place among its colour
    std::array<int, KeyCount> KeySource{}; // that place
    std::array<Family, 5> Strings;
    std::array<std::vector<Family>, 4> Hammers; // per hammer model, per mesh
    std::vector<Family> RestRail;               // per mesh
    std::vector<Family> DamperHeads;            // per mesh; the source is the damper index
    Family DamperWires, DamperLevers;
};

namespace {

// A batch over the meshes of the named models taken together (mesh `mesh`
// of each), drawn with the effect of `owner`'s mesh.
std::unique_ptr<InstanceBatch> MakeBatch(const std::vector<std::string>& names, std::size_t mesh, const Model& owner) {
    // Build supplies the raw mesh data per name. at(mesh) throws when a named model has fewer
    // meshes than the owner.
    std::vector<MeshData> sources;
    for (const std::string& name : names) sources.push_back(PianoContent::Build(name).Meshes.at(mesh));
    return std::make_unique<InstanceBatch>(std::move(sources), AsBasic(owner.Meshes.at(mesh).MeshParts.at(0).Effect.get()));
}

} // namespace

Keyboard3D::Keyboard3D(Clavern::Scene::Game& game, IMidiOutput* midiOutput, IKeyboardRecorder* recorder)
    : DrawableGameComponent(game), midiOutput_(midiOutput), recorder_(recorder) {
    // Both are rejected here, so later calls use them without null checks.
    if (!midiOutput) throw std::invalid_argument("midiOutput");
    if (!recorder) throw std::invalid_argument("recorder");
    // -1 means unmarked.
    keyMark_.fill(-1);
}

Keyboard3D::~Keyboard3D() = default;

void Keyboard3D::Initialize() {
    DrawableGameComponent::Initialize();
    lineBatch_ = std::make_unique<LineBatch>(*GraphicsDevice());
    // The flag keeps a repeated Initialize from registering the same state lists again.
    if (!statesRegistered_) {
        PartStateRegistry& registry = PartStateRegistry::Default();
        registry.Register(KeyStates, KeyCount);
        registry.Register(HammerStates, KeyCount);
        registry.Register(DamperStates, DamperCount);
        statesRegistered_ = true;
    }
}

void Keyboard3D::LoadContent() {
    // Registration comes first so the loads below can resolve these names.
    RegisterPianoContent();
    ContentManager& content = Content();
    auto load = [&](const std::string& name) { return content.Load<Model>(name); };
    auto m = std::make_unique<Models>();
    m->SustainPedal = load(PianoAssets::SustainPedal);
    m->SostenutoPedal = load(PianoAssets::SostenutoPedal);
    m->SoftPedal = load(PianoAssets::SoftPedal);
    m->BodyPartA = load(PianoAssets::BodyPartA);
    m->BodyPartB = load(PianoAssets::BodyPartB);
    m->ExtraPart = load(PianoAssets::ExtraPart);
    m->CabinetA = load(PianoAssets::CabinetA);
    m->Scaled = load(PianoAssets::Scaled);
    m->Base = load(PianoAssets::Base);
    for (int i = 0; i < 5; ++i) m->Strings[std::size_t(i)] = load(PianoAssets::Numbered(PianoAssets::StringGroup, i + 1));
    m->HammerMoving = load(PianoAssets::HammerMoving);
    m->HammerBase = load(PianoAssets::HammerBase);
    for (int i = 0; i < 4; ++i) m->Hammers[std::size_t(i)] = load(PianoAssets::Numbered(PianoAssets::HammerGroup, i + 1));
    m->DamperRow = load(PianoAssets::DamperRow);
    m->DamperLever = load(PianoAssets::DamperLever);
    m->CabinetBody = load(PianoAssets::CabinetBody);
    m->CabinetB = load(PianoAssets::CabinetB);
    std::vector<std::shared_ptr<Model>> keys, dampers;
    for (int i = 0; i < KeyCount; ++i) keys.push_back(load(PianoAssets::Numbered(PianoAssets::Key, i + 1)));
    for (int i = 0; i < DamperCount; ++i) dampers.push_back(load(PianoAssets::Numbered(PianoAssets::Damper, i + 1)));
    auto b = std::make_unique<Batches>();
    {
        std::vector<std::string> white, black;
        for (int k = 0; k < KeyCount; ++k) {
            // KeySource is the key's position within its colour list. If keys 0 and 2 are white
            // and key 1 is black, key 2 gets 1 and key 1 gets 0.
            auto& list = MathHelpers::IsBlackKey(k) ? black : white;
            b->KeySource[std::size_t(k)] = int(list.size());
            list.push_back(PianoAssets::Numbered(PianoAssets::Key, k + 1));
        }
        // The first mesh effect of keys[0] and keys[1] serves all white and all black copies
        // respectively, so per-key materials of other key models are not used.
        b->WhiteKeys.Owner = keys[0].get();
        b->WhiteKeys.Batch = MakeBatch(white, 0, *keys[0]);
        b->BlackKeys.Owner = keys[1].get();
        b->BlackKeys.Batch = MakeBatch(black, 0, *keys[1]);
    }
    for (std::size_t g = 0; g < 5; ++g) {
        b->Strings[g].Owner = m->Strings[g].get();
        b->Strings[g].Batch = MakeBatch({PianoAssets::Numbered(PianoAssets::StringGroup, int(g) + 1)}, 0, *m->Strings[g]);
    }
    // One family per mesh, because a batch draws only one mesh index of each source.
    for (std::size_t g = 0; g < 4; ++g)
        for (std::size_t i = 0; i < m->Hammers[g]->Meshes.size(); ++i) {
            Batches::Family family;
            family.Owner = m->Hammers[g].get();
            family.Batch = MakeBatch({PianoAssets::Numbered(PianoAssets::HammerGroup, int(g) + 1)}, i, *m->Hammers[g]);
            b->Hammers[g].push_back(std::move(family));
        }
    for (std::size_t i = 0; i < m->HammerMoving->Meshes.size(); ++i) {
        Batches::Family family;
        family.Owner = m->HammerMoving.get();
        family.Batch = MakeBatch({PianoAssets::HammerMoving}, i, *m->HammerMoving);
        b->RestRail.push_back(std::move(family));
    }
    std::vector<std::string> damperNames;
    for (int i = 0; i < DamperCount; ++i) damperNames.push_back(PianoAssets::Numbered(PianoAssets::Damper, i + 1));
    // The sources are mesh i of every damper in order, so a copy's source is its damper index.
    for (std::size_t i = 0; i < dampers.at(0)->Meshes.size(); ++i) {
        Batches::Family family;
        family.Owner = dampers[0].get();
        family.Batch = MakeBatch(damperNames, i, *dampers[0]);
        b->DamperHeads.push_back(std::move(family));
    }
    b->DamperWires.Owner = m->DamperRow.get();
    b->DamperWires.Batch = MakeBatch({PianoAssets::DamperRow}, 0, *m->DamperRow);
    b->DamperLevers.Owner = m->DamperLever.get();
    b->DamperLevers.Batch = MakeBatch({PianoAssets::DamperLever}, 0, *m->DamperLever);
    // Members are replaced only after every load and batch has succeeded, so a throw above leaves
    // the previous content in place.
    models_ = std::move(m);
    batches_ = std::move(b);
    keyModels_ = std::move(keys);
    damperModels_ = std::move(dampers);
    // New models: the caches of the old ones go.
    boneTransformCache_.clear();
    pedalSpheres_.clear();
}

// After this, Draw needs LoadContent again before it can run.
void Keyboard3D::UnloadContent() {
    if (lineBatch_) lineBatch_->Dispose();
    lineBatch_.reset();
    batches_.reset();
    models_.reset();
    keyModels_.clear();
    damperModels_.clear();
    boneTransformCache_.clear();
    pedalSpheres_.clear();
}

// ---- Keys ----

void Keyboard3D::KeyDown(int key, int group) {
    // Out-of-range keys are ignored without error.
    if (!InRange(key)) return;
    const auto k = std::size_t(key);
    keyPressed_[k] = true;
    // Stamps use the last drawn frame's time, so input between frames counts from that frame.
    keyDownTime_[k] = lastFrameTime_;
    keyUpTime_[k].reset();
    // A negative group means the key carries no group colour.
    keyGroup_[k] = group >= 0 ? std::optional<int>(group) : std::nullopt;
    LiftDamper(key);
}

void Keyboard3D::KeyUp(int key) {
    if (!InRange(key)) return;
    const auto k = std::size_t(key);
    keyPressed_[k] = false;
    keyDownTime_[k].reset();
    keyUpTime_[k] = lastFrameTime_;
    keyGroup_[k].reset();
    // While the sustain target is 64 or more the damper stays up; SetSustain drops it later
    // through DropReleasedDampers.
    if (Sustain().Target < 64) DropDamper(key);
}

bool Keyboard3D::IsKeyPressed(int key) const { return InRange(key) && keyPressed_[std::size_t(key)]; }

void Keyboard3D::ReleaseAllKeys() {
    // Only pressed keys are released, so other keys keep their release stamps and finish falling.
    for (int k = 0; k < KeyCount; ++k)
        if (keyPressed_[std::size_t(k)]) KeyUp(k);
}

void Keyboard3D::SetMark(int key, int value) {
    if (!InRange(key) || !ShowKeyColors) return;
    keyMark_[std::size_t(key)] = value;
    // The group is set as well, so the colour still follows the value once the mark is cleared by
    // ClearMarks.
    keyGroup_[std::size_t(key)] = value;
}

void Keyboard3D::ClearMark(int key) {
    if (!InRange(key) || !ShowKeyColors) return;
    keyMark_[std::size_t(key)] = -1;
    keyGroup_[std::size_t(key)].reset();
}

// Only marks are reset; groups written by SetMark remain.
void Keyboard3D::ClearMarks() { keyMark_.fill(-1); }

bool Keyboard3D::IsKeyMarked(int key) const {
    return InRange(key) && ShowKeyColors && keyMark_[std::size_t(key)] >= 0;
}

std::optional<int> Keyboard3D::KeyGroup(int key) const {
    return InRange(key) ? keyGroup_[std::size_t(key)] : std::nullopt;
}

Vector3 Keyboard3D::GetKeyColor(int key) const {
    if (!InRange(key)) return PlainWhite;
    const bool black = MathHelpers::IsBlackKey(key);
    const auto k = std::size_t(key);
    if (IsKeyMarked(key)) {
        // Value 1 gives the first colour and any other non-negative value the second. Black keys
        // go halfway to zero: (0.98, 0.55, 0.12) becomes (0.49, 0.275, 0.06).
        const Vector3 colour = keyMark_[k] == 1 ? FirstGroupColor : SecondGroupColor;
        return black ? Vector3::Lerp(colour, Vector3::Zero(), 0.5f) : colour;
    }
    if (ShowKeyColors && keyGroup_[k]) return *keyGroup_[k] == 1 ? FirstGroupColor : SecondGroupColor;
    return black ? Vector3::Zero() : PlainWhite;
}

float Keyboard3D::GetKeyDepth(int key) const {
    if (!InRange(key)) return 0;
    const auto k = std::size_t(key);
    // The key goes down in 60 ms and rises in 100 ms.
    return Timed(keyDownTime_[k], keyUpTime_[k], lastFrameTime_, 0.060, 0.100);
}

float Keyboard3D::GetHammerProgress(int key) const {
    if (!InRange(key)) return 0;
    const auto k = std::size_t(key);
    // The hammer swings in 170 ms and takes 750 ms to settle after release.
    return Timed(keyDownTime_[k], keyUpTime_[k], lastFrameTime_, 0.170, 0.750);
}

float Keyboard3D::GetDamperLift(int index) const {
    if (!InRange(index)) return 0;
    const auto k = std::size_t(index);
    return Timed(damperLiftTime_[k], damperDropTime_[k], lastFrameTime_, 0.060, 0.100);
}

void Keyboard3D::LiftDamper(int key) {
    if (!InRange(key)) return;
    damperLiftTime_[std::size_t(key)] = lastFrameTime_;
    damperDropTime_[std::size_t(key)].reset();
}

void Keyboard3D::DropDamper(int key) {
    if (!InRange(key)) return;
    damperLiftTime_[std::size_t(key)].reset();
    damperDropTime_[std::size_t(key)] = lastFrameTime_;
}

void Keyboard3D::LiftAllDampers() {
    for (int k = 0; k < KeyCount; ++k) LiftDamper(k);
}

void Keyboard3D::DropReleasedDampers() {
    for (int k = 0; k < KeyCount; ++k)
        if (!keyPressed_[std::size_t(k)]) DropDamper(k);
}

void Keyboard3D::SetCamera(const KeyboardCamera* camera) {
    if (camera) camera_ = *camera;
}

// ---- Pedals ----

void Keyboard3D::Move(PedalState& pedal, std::uint8_t value) {
    // Travel time scales with distance: 0 to 127 takes 0.160 s and 0 to 64 about 0.081 s. From
    // takes the previous target, not the position reached so far.
    const int distance = std::abs(int(pedal.Target) - int(value));
    pedal.From = pedal.Target;
    pedal.Target = value;
    pedal.StartTime = lastFrameTime_;
    pedal.EndTime = lastFrameTime_ + TimeSpan(0.160 * distance / 127.0);
}

void Keyboard3D::SetSustain(std::uint8_t value) {
    Move(pedals_[0], value);
    // 64 and above count as down: all dampers lift, and lowering the pedal drops only the dampers
    // of released keys.
    if (value >= 64) LiftAllDampers();
    else DropReleasedDampers();
}

void Keyboard3D::SetSostenuto(std::uint8_t value) { Move(pedals_[2], value); }
void Keyboard3D::SetSoft(std::uint8_t value) { Move(pedals_[1], value); }

// Indices here are 0 sustain, 1 sostenuto, 2 soft, which differ from the order of pedals_. Passing
// "target below 64" as the pressed value flips the pedal. Any other index returns without output
// or event.
void Keyboard3D::TogglePedal(int pedal) {
    bool down = false;
    switch (pedal) {
    case 0:
        SetSustainPressed(Sustain().Target < 64);
        down = Sustain().Target > 63;
        midiOutput_->SustainOn(down);
        break;
    case 1:
        SetSostenutoPressed(Sostenuto().Target < 64);
        down = Sostenuto().Target > 63;
        midiOutput_->SostenutoOn(down);
        break;
    case 2:
        SetSoftPressed(Soft().Target < 64);
        down = Soft().Target > 63;
        midiOutput_->SoftOn(down);
        break;
    default:
        return;
    }
    // The event reports 127 for down and 0 for up.
    if (PedalChanged.HandlerCount() > 0) PedalChanged.Raise(PedalEventArgs3D(pedal, down ? 127 : 0));
}

// ---- Touch ----

void Keyboard3D::AddTouch(int id, const Ray& ray) {
    // Once set, the flag is not cleared by any method here.
    if (!touchStartedOnKeyboard_) {
        const bool onKeys = keyboardBounds_ && damperBounds_ &&
                            (ray.Intersects(*keyboardBounds_) || damperBounds_->Intersects(ray));
        // A touch that starts on a pedal is the keyboard's as well: it must
        // not turn or zoom the camera either.
        if (onKeys || HitTestPedal(ray)) touchStartedOnKeyboard_ = true;
    }
    touchRays_[id] = ray;
}

void Keyboard3D::UpdateTouch(int id, const Ray& ray) { touchRays_[id] = ray; }

void Keyboard3D::RemoveTouch(int id) { touchRays_.erase(id); }

void Keyboard3D::ReleaseKey(int id) {
    auto it = touchKeys_.find(id);
    // A touch that never reached a key has no entry and sends nothing; a touch whose key is empty
    // loses its entry silently.
    if (it == touchKeys_.end()) return;
    const std::optional<int> key = it->second;
    touchKeys_.erase(it);
    if (!key) return;
    KeyUp(*key);
    // Key 0 is sent as MIDI note 21, so key 87 becomes 108.
    midiOutput_->NoteOff(std::uint8_t(*key + 21), 0);
    recorder_->NoteOff(*key);
}

std::optional<int> Keyboard3D::HitTestKey(const Ray& ray) const {
    float best = std::numeric_limits<float>::max();
    std::optional<int> bestKey;
    for (int k = 0; k < KeyCount; ++k) {
        const std::optional<float> d = ray.Intersects(keyBoxes_[std::size_t(k)]);
        // The nearest hit wins, so where a black key's box lies in front of a white key's the
        // black key is chosen. Equal distances keep the lower key.
        if (d && *d < best) {
            best = *d;
            bestKey = k;
        }
    }
    return bestKey;
}

std::optional<int> Keyboard3D::HitTestPedal(const Ray& ray) const {
    float best = std::numeric_limits<float>::max();
    const Model* bestModel = nullptr;
    // The spheres are added by DrawPedal, so this finds nothing before the pedals have been drawn.
    for (const auto& [model, sphere] : pedalSpheres_) {
        const std::optional<float> d = ray.Intersects(sphere);
        if (d && *d < best) {
            best = *d;
            bestModel = model;
        }
    }
    if (!bestModel || !models_) return std::nullopt;
    if (bestModel == models_->SustainPedal.get()) return 0;
    if (bestModel == models_->SostenutoPedal.get()) return 1;
    if (bestModel == models_->SoftPedal.get()) return 2;
    return std::nullopt;
}

void Keyboard3D::PressByTouch(int key) {
    // The recorder hears the note before the key state and MIDI output change. Group -1 leaves the
    // key without a group colour.
    recorder_->NoteOn(key, TouchVelocity);
    KeyDown(key, -1);
    midiOutput_->NoteOn(std::uint8_t(key + 21), TouchVelocity, 0);
    if (KeyPressed.HandlerCount() > 0) KeyPressed.Raise(KeyEventArgs3D(key, TouchVelocity));
}

void Keyboard3D::ReleaseByTouch(int key) {
    recorder_->NoteOff(key);
    KeyUp(key);
    midiOutput_->NoteOff(std::uint8_t(key + 21), 0);
    if (KeyPressed.HandlerCount() > 0) KeyPressed.Raise(KeyEventArgs3D(key, 0));
}

void Keyboard3D::UpdateTouches(const GameTime&) {
    if (IgnoreTouches) return;
    for (const auto& [id, ray] : touchRays_) {
        const auto held = touchKeys_.find(id);
        const std::optional<int> old = held != touchKeys_.end() ? held->second : std::nullopt;
        const std::optional<int> now = HitTestKey(ray);
        // Sliding from one key to another releases the old key before pressing the new one.
        if (old != now) {
            qCDebug(lcScene) << "touch" << id << "now on key" << (now ? *now : -1);
            if (old) ReleaseByTouch(*old);
            if (now) PressByTouch(*now);
            // An empty result is stored too, so a touch that leaves the keys keeps an entry that
            // ReleaseKey later removes.
            touchKeys_[id] = now;
        }
        if (now) continue;
        const std::optional<int> pedal = HitTestPedal(ray);
        // pedalTouchId_ keeps one touch held on a pedal from toggling it again on every frame; a
        // touch with another id can toggle it.
        if (!pedal || pedalTouchId_ == id) continue;
        TogglePedal(*pedal);
        switch (*pedal) {
        // The recorder gets 64 for down and 0 for up, whatever the pedal's exact target.
        case 0: recorder_->Sustain(Sustain().Target >= 64 ? 64 : 0); break;
        case 1: recorder_->Sostenuto(Sostenuto().Target >= 64 ? 64 : 0); break;
        case 2: recorder_->Soft(Soft().Target >= 64 ? 64 : 0); break;
        default: break;
        }
        pedalTouchId_ = id;
    }
}

// ---- Drawing ----

float Keyboard3D::HammerStrikeCurve(float t) {
    t = MathHelper::Clamp(t, 0.0f, 0.777f);
    // A triangle peaking at t = 0.5: t = 0.25 gives 0.5. The clamp at 0.777 caps the end value at
    // 1 - |1.554 - 1| = 0.446.
    return 1.0f - std::abs(2.0f * t - 1.0f);
}

float Keyboard3D::HammerReboundCurve(float t) {
    t = MathHelper::Clamp(t, 0.0f, 1.0f);
    // Starts at 0.446, where the strike curve ends, then decays as a damped three-cycle bounce. At
    // t = 1/6 the cosine is -1, giving about 0.446 * e^-0.833 = 0.194.
    return HammerStrikeCurve(0.777f) *
           float(std::abs(std::exp(-5.0 * t) * std::cos(2 * MathHelper::PiD * 3.0 * t)));
}

BoundingBox Keyboard3D::ComputeKeyBox(int key) const {
    // The key models must be loaded.
    if (!InRange(key) || keyModels_.empty()) throw std::out_of_range("key outside 0..87");
    const int n = key % 12;
    const Matrix b =
        KeyboardMaterials::BaseTransform() * Matrix::CreateTranslation(float(key / 12) * 16.99f, 0, 0);
    Vector3 p, half;
    float zFrom, zTo;
    if (MathHelpers::IsBlackKey(key)) {
        // A black key is placed from the centre of the key model with the same place in the first
        // group.
        p = Vector3::Transform(keyModels_[std::size_t(n)]->Meshes.at(0).BoundingSphere.Center, b) +
            Vector3(2.3f, 1.85f, 0);
        half = {0.55f, 1.25f, 0};
        zFrom = 18;
        zTo = 27.5f;
    } else {
        // White keys all start from key 0's centre and step 2.4 units per place from WhiteIndex.
        p = Vector3::Transform(keyModels_[0]->Meshes.at(0).BoundingSphere.Center, b) + Vector3(2, -0.5f, 0) +
            Vector3(2.4f * float(WhiteIndex[n]), 0, 0);
        half = {1.05f, 1.3f, 0};
        zFrom = 15;
        zTo = 30.4f;
    }
    // The box spans zFrom..zTo beyond the centre in Z, not around it.
    return {{p.X - half.X, p.Y - half.Y, p.Z + zFrom}, {p.X + half.X, p.Y + half.Y, p.Z + zTo}};
}

const std::vector<Matrix>& Keyboard3D::BoneTransforms(const Model& model) {
    auto it = boneTransformCache_.find(&model);
    // Cached per model address. The map is cleared whenever content is loaded or unloaded, since
    // new models may reuse addresses.
    if (it == boneTransformCache_.end()) {
        std::vector<Matrix> bones = model.AbsoluteBoneTransforms();
        // Multiplying the root bone carries BaseTransform into every child bone.
        bones.at(0) = bones[0] * KeyboardMaterials::BaseTransform();
        it = boneTransformCache_.emplace(&model, std::move(bones)).first;
    }
    return it->second;
}

void Keyboard3D::ApplyLights(const Model& model, BasicEffect& effect) const {
    effect.EnableDefaultLighting();
    effect.PreferPerPixelLighting = false;
    const Models& m = *models_;
    const bool body = &model == m.CabinetBody.get() || &model == m.CabinetA.get() || &model == m.SustainPedal.get() ||
                      &model == m.SostenutoPedal.get() || &model == m.SoftPedal.get();
    // Only cabinet and pedal models get custom light directions; every other model keeps the
    // default lighting.
    if (!body) return;
    DirectionalLight* lights[3] = {&effect.DirectionalLight0, &effect.DirectionalLight1, &effect.DirectionalLight2};
    if (UseSceneLights) {
        for (std::size_t i = 0; i < 3; ++i) {
            lights[i]->Direction = SceneLights[i].Direction;
            lights[i]->Enabled = SceneLights[i].Enabled;
        }
        return;
    }
    static const Vector3 a[3] = {{-0.1889f, -0.0276f, 1}, {-0.20169f, -0.05732f, -0.2484f},
                                 {-0.39702f, -0.26539f, 0.26539f}};
    static const Vector3 b[3] = {{-0.1889f, -0.0276f, -1}, {-0.20169f, -0.05732f, -0.2484f},
                                 {0.39702f, -0.26539f, 0.26539f}};
    // t is 0 at pitch 30 and 1 at pitch -40, and the blend uses 1 - t, so pitch 30 uses b, -40
    // uses a and -5 the midpoint. Pitches outside that range extrapolate.
    const float t = (camera_.Pitch - 30.0f) / (-40.0f - 30.0f);
    for (std::size_t i = 0; i < 3; ++i) {
        lights[i]->Enabled = true;
        lights[i]->Direction = Vector3::Lerp(a[i], b[i], 1.0f - t);
    }
}

void Keyboard3D::DrawModel(const Model& model, std::optional<Vector3> specular, std::optional<Vector3> emissive) {
    const std::vector<Matrix>& bones = BoneTransforms(model);
    // These two models get BaseTransform a second time on top of the one already in their cached
    // root bone.
    const bool twice = &model == models_->CabinetB.get() || &model == models_->BodyPartA.get();
    for (const ModelMesh& mesh : model.Meshes) {
        for (Effect* e : mesh.Effects()) {
            BasicEffect& effect = AsBasic(e);
            effect.World = bones[std::size_t(mesh.ParentBone)];
            if (twice) effect.World = effect.World * KeyboardMaterials::BaseTransform();
            effect.View = camera_.View;
            effect.Projection = camera_.Projection;
            effect.LightingEnabled = LightingEnabled;
            effect.PreferPerPixelLighting = PerPixelLighting;
            if (specular) effect.SpecularColor = *specular;
            if (emissive) effect.EmissiveColor = *emissive;
            ApplyLights(model, effect);
        }
        mesh.Draw();
    }
}

// Shared by the batch flushes; World is left alone because InstanceBatch resets it.
void Keyboard3D::PrepareEffect(const Model& model, BasicEffect& effect, float opacity) const {
    effect.EnableDefaultLighting();
    effect.View = camera_.View;
    effect.Projection = camera_.Projection;
    effect.LightingEnabled = LightingEnabled;
    effect.PreferPerPixelLighting = PerPixelLighting;
    effect.Alpha = opacity;
    ApplyLights(model, effect);
}

void Keyboard3D::DrawModelAt(const Model& model, const Matrix& world, const Matrix& view, const Matrix& projection,
                             float opacity) {
    for (const ModelMesh& mesh : model.Meshes) {
        for (Effect* e : mesh.Effects()) {
            BasicEffect& effect = AsBasic(e);
            PrepareEffect(model, effect, opacity);
            effect.World = world;
            // The given view and projection replace the camera ones that PrepareEffect just set.
            effect.View = view;
            effect.Projection = projection;
        }
        mesh.Draw();
    }
}

void Keyboard3D::DrawScaledModel() {
    const Model& model = *models_->Scaled;
    // Bones are computed on every call, not cached, and this model uses its own root transform
    // instead of BaseTransform.
    std::vector<Matrix> bones = model.AbsoluteBoneTransforms();
    bones.at(0) = bones[0] * Matrix::CreateTranslation(0, 0, 40) *
                  Matrix::CreateRotationY(MathHelper::ToRadians(180)) * Matrix::CreateScale(1.3f, 1, 1.3f);
    for (const ModelMesh& mesh : model.Meshes) {
        for (Effect* e : mesh.Effects()) {
            BasicEffect& effect = AsBasic(e);
            effect.EnableDefaultLighting();
            effect.World = bones[std::size_t(mesh.ParentBone)];
            effect.View = camera_.View;
            effect.Projection = camera_.Projection;
            effect.LightingEnabled = LightingEnabled;
            effect.PreferPerPixelLighting = PerPixelLighting;
        }
        mesh.Draw();
    }
}

void Keyboard3D::DrawPedal(const Model& model, float position) {
    const std::vector<Matrix>& bones = BoneTransforms(model);
    const bool known = std::any_of(pedalSpheres_.begin(), pedalSpheres_.end(),
                                   [&](const auto& entry) { return entry.first == &model; });
    // The sphere is taken once at the rest pose, so hit tests ignore the pedal's travel.
    if (!known) pedalSpheres_.emplace_back(&model, model.Meshes.at(0).BoundingSphere.Transform(bones[0]));
    // At position 1 the pedal moves by (0, 5.3, -1.9) and tilts 12.5 degrees; emissive rises from
    // 0 to 0.12 with it.
    const Matrix motion = Matrix::CreateTranslation(Vector3(0, 5.3f, -1.9f) * position) * RotationX(12.5 * position);
    for (const ModelMesh& mesh : model.Meshes) {
        for (Effect* e : mesh.Effects()) {
            BasicEffect& effect = AsBasic(e);
            effect.EnableDefaultLighting();
            effect.World = bones[std::size_t(mesh.ParentBone)] * motion;
            effect.View = camera_.View;
            effect.Projection = camera_.Projection;
            effect.LightingEnabled = LightingEnabled;
            effect.PreferPerPixelLighting = PerPixelLighting;
            effect.SpecularColor = Vector3(0.9f);
            effect.EmissiveColor = Vector3::Lerp(Vector3::Zero(), Vector3::One(), position) * 0.12f;
            ApplyLights(model, effect);
        }
        mesh.Draw();
    }
    if (ShowBounds)
        for (const auto& [m, sphere] : pedalSpheres_)
            if (m == &model) lineBatch_->DrawSphere(sphere, OutlineB);
}

void Keyboard3D::DrawKeys() {
    // DrawKey only collects copies; the drawing happens in the flushes below.
    for (int k = 0; k < KeyCount; ++k) DrawKey(k);
    for (Batches::Family* keys : {&batches_->WhiteKeys, &batches_->BlackKeys}) {
        for (std::size_t slot = 0; slot < keys->Groups.size(); ++slot) {
            const Batches::Group& group = keys->Groups[slot];
            BasicEffect& effect = keys->Batch->Effect();
            effect.EnableDefaultLighting();
            effect.View = camera_.View;
            effect.Projection = camera_.Projection;
            effect.LightingEnabled = LightingEnabled;
            effect.PreferPerPixelLighting = PerPixelLighting;
            effect.SpecularColor = KeyboardMaterials::SpecularWhite;
            effect.EmissiveColor = Vector3(0.1f);
            effect.TextureEnabled = group.Textured;
            effect.Alpha = group.Alpha;
            effect.DiffuseColor = group.Diffuse;
            // The slot is the group's index, so groups drawn in one frame keep separate buffers.
            keys->Batch->Draw(group.Copies, slot);
        }
        // Clearing stops copies from piling up across frames.
        keys->Groups.clear();
    }
    for (Batches::Family& strings : batches_->Strings) {
        for (std::size_t slot = 0; slot < strings.Groups.size(); ++slot) {
            PrepareEffect(*strings.Owner, strings.Batch->Effect(), strings.Groups[slot].Alpha);
            strings.Batch->Draw(strings.Groups[slot].Copies, slot);
        }
        strings.Groups.clear();
    }
    if (ShowBounds && keyboardBounds_) lineBatch_->DrawBox(*keyboardBounds_, OutlineBounds);
}

void Keyboard3D::DrawKey(int key) {
    if (!InRange(key)) throw std::out_of_range("key outside 0..87");
    const auto k = std::size_t(key);
    const float depth = GetKeyDepth(key);
    const bool black = MathHelpers::IsBlackKey(key);
    const Vector3 c = keyModels_[k]->Meshes.at(0).BoundingSphere.Center;
    // Rotates about the mesh centre: move it to the origin, tilt by -2.4 degrees times depth, move
    // back.
    const Matrix pose = Matrix::CreateTranslation(-c) * RotationX(-2.4 * depth) * Matrix::CreateTranslation(c) *
                        KeyboardMaterials::BaseTransform();
    // Key boxes are rebuilt every frame for the hit tests.
    keyBoxes_[k] = ComputeKeyBox(key);
    // The overall bounds are taken once from key 0's box, reaching 127 units past it along X.
    if (key == 0 && !keyboardBounds_) {
        const BoundingBox& box = keyBoxes_[0];
        keyboardBounds_ = BoundingBox({box.Min.X - 3, box.Min.Y, box.Min.Z},
                                      {box.Max.X + 127, box.Max.Y + 3, box.Max.Z + 1});
    }
    // A key shows its colour only while marked and not fully up; it is then drawn untextured.
    const bool lit = IsKeyMarked(key) && depth > 0;
    const PartState& state = PartStateRegistry::Default().Get(KeyStates, key);
    Vector3 diffuse = Vector3::One();
    if (lit && keyGroup_[k]) diffuse = *keyGroup_[k] == 1 ? FirstGroupColor : SecondGroupColor;
    else if (lit) diffuse = black ? KeyboardMaterials::BlackKeyGrey : KeyboardMaterials::WhiteKeyGrey;
    (black ? batches_->BlackKeys : batches_->WhiteKeys)
        .Add(state.Alpha, 0, batches_->KeySource[k], Matrix::CreateTranslation(state.Offset) * pose, diffuse, !lit);
    if (ShowBounds) lineBatch_->DrawBox(keyBoxes_[k], black ? OutlineB : OutlineA);

    const StringRow row = StringFor(key);
    const float i = float(key - row.First);
    const Matrix world = camera_.World * KeyboardMaterials::BaseTransform() *
                         Matrix::CreateTranslation(i * row.XStep, 0, i * row.ZStep);
    // Every copy uses source 0; their worlds differ by key, so InstanceBatch draws each one.
    batches_->Strings[std::size_t(row.Model)].Add(1, 0, 0, world);
}

void Keyboard3D::DrawHammers() {
    DrawModelAt(*models_->HammerBase, KeyboardMaterials::BaseTransform(), camera_.View, camera_.Projection, 1);
    for (int k = 0; k < KeyCount; ++k) DrawHammer(k);
    auto flush = [this](Batches::Family& family) {
        for (std::size_t slot = 0; slot < family.Groups.size(); ++slot) {
            PrepareEffect(*family.Owner, family.Batch->Effect(), family.Groups[slot].Alpha);
            family.Batch->Draw(family.Groups[slot].Copies, slot);
        }
        family.Groups.clear();
    };
    for (auto& meshes : batches_->Hammers)
        for (Batches::Family& family : meshes) flush(family);
    for (Batches::Family& family : batches_->RestRail) flush(family);
}

void Keyboard3D::DrawHammer(int key) {
    const PartState& state = PartStateRegistry::Default().Get(HammerStates, key);
    const float p = GetHammerProgress(key);
    // Pressed keys follow the strike curve; released keys run the rebound with 1 - p, which goes
    // from 0 to 1 as the release fades.
    const float v = IsKeyPressed(key) ? HammerStrikeCurve(p) : HammerReboundCurve(1 - p);
    const HammerRow row = HammerFor(key);
    const Model& model = *models_->Hammers[std::size_t(row.Model)];
    const Vector3 c = model.Meshes.at(0).BoundingSphere.Center;
    const Vector3 q(1, 0.3f, -7.3f);
    const float i = float(key - row.First);
    // Rotates by -19 degrees times v about the point c + q.
    const Matrix m = Matrix::CreateTranslation(-c) * Matrix::CreateTranslation(-q) * RotationX(-19.0 * v) *
                     Matrix::CreateTranslation(q) * Matrix::CreateTranslation(c) * KeyboardMaterials::BaseTransform() *
                     Matrix::CreateTranslation(i * row.XStep + row.XAdd, 0, i * row.ZStep);
    const Matrix offset = Matrix::CreateTranslation(state.Offset);
    for (Batches::Family& family : batches_->Hammers[std::size_t(row.Model)])
        family.Add(state.Alpha, 0, 0, offset * m);
    for (Batches::Family& family : batches_->RestRail)
        family.Add(state.Alpha, 0, 0, offset * KeyboardMaterials::BaseTransform());
    if (ShowBounds) lineBatch_->DrawSphere(model.Meshes.at(0).BoundingSphere.Transform(m), OutlineA);
}

void Keyboard3D::DrawDampers() {
    for (int i = 0; i < DamperCount; ++i) DrawDamper(i);
    for (Batches::Family& family : batches_->DamperHeads) {
        for (std::size_t slot = 0; slot < family.Groups.size(); ++slot) {
            const Batches::Group& group = family.Groups[slot];
            BasicEffect& effect = family.Batch->Effect();
            effect.View = camera_.View;
            effect.Projection = camera_.Projection;
            effect.SpecularColor = Vector3(0.9f);
            // Emissive grows with lift, reaching 0.2 at full lift; groups already separate copies
            // by their lift.
            effect.EmissiveColor = Vector3::One() * (0.2f * group.Lift);
            effect.Alpha = group.Alpha;
            ApplyLights(*family.Owner, effect);
            family.Batch->Draw(group.Copies, slot);
        }
        family.Groups.clear();
    }
    for (Batches::Family* family : {&batches_->DamperWires, &batches_->DamperLevers}) {
        for (std::size_t slot = 0; slot < family->Groups.size(); ++slot) {
            PrepareEffect(*family->Owner, family->Batch->Effect(), family->Groups[slot].Alpha);
            family->Batch->Draw(family->Groups[slot].Copies, slot);
        }
        family->Groups.clear();
    }
}

void Keyboard3D::DrawDamper(int index) {
    const Model& model = *damperModels_.at(std::size_t(index));
    // Cached like every other model's: the transforms never change.
    const std::vector<Matrix>& bones = BoneTransforms(model);
    const float lift = GetDamperLift(index);
    // Full lift raises the damper by 0.7 units.
    const Matrix l = Matrix::CreateTranslation(0, 0.7f * lift, 0);
    const PartState& state = PartStateRegistry::Default().Get(DamperStates, index);
    for (const ModelMesh& mesh : model.Meshes) {
        const BoundingSphere s = mesh.BoundingSphere.Transform(bones[0]);
        const Vector3 p = s.Center + Vector3(0, 5, 0);
        // Written for each mesh, so the box of the last mesh is the one kept.
        damperBoxes_[std::size_t(index)] = BoundingBox(p + Vector3(-1.05f, -1.3f, -0.6f * s.Radius),
                                                       p + Vector3(1.05f, 1.3f, 0.7f * s.Radius));
        // The bounds are fixed once, from damper 35's position.
        if (index == 35 && !damperBounds_)
            damperBounds_ = OrientedBox(p + Vector3(0, 0, 2), Vector3(55, 2.5f, 6),
                                        Quaternion::CreateFromYawPitchRoll(MathHelper::ToRadians(-4), 0,
                                                                           MathHelper::ToRadians(-0.3)));
        // The mesh's position in Meshes picks the family built for that mesh index of damper 0.
        batches_->DamperHeads.at(std::size_t(&mesh - model.Meshes.data()))
            .Add(state.Alpha, lift, index,
                 Matrix::CreateTranslation(state.Offset) * bones[std::size_t(mesh.ParentBone)] * l);
        if (ShowBounds) lineBatch_->DrawBox(damperBoxes_[std::size_t(index)], OutlineDamper);
    }
    const Vector3 o = DamperRowOffset(index);
    batches_->DamperWires.Add(1, 0, 0, camera_.World * KeyboardMaterials::BaseTransform() * Matrix::CreateTranslation(o) * l);
    const Model& lever = *models_->DamperLever;
    const Vector3 c = lever.Meshes.at(0).BoundingSphere.Center;
    const Vector3 q(0, -0.1f, -1);
    // The lever tilts up to 10 degrees with lift about c + q, then follows the lift and row
    // offset.
    const Matrix m = Matrix::CreateTranslation(-c) * Matrix::CreateTranslation(-q) * RotationX(10.0 * lift) *
                     Matrix::CreateTranslation(q) * Matrix::CreateTranslation(c) * KeyboardMaterials::BaseTransform() *
                     l * Matrix::CreateTranslation(o);
    batches_->DamperLevers.Add(1, 0, 0, m);
    if (ShowBounds && damperBounds_) {
        lineBatch_->DrawSphere(BoundingSphere(c + q, 2).Transform(KeyboardMaterials::BaseTransform()), OutlinePivot);
        lineBatch_->DrawOrientedBox(*damperBounds_, OutlineDamperBounds);
    }
}

void Keyboard3D::Draw(const GameTime& time) {
    GraphicsDevice()->BlendState = BlendState::AlphaBlend;
    // Set before drawing so every Get method, and any input during the frame, uses this frame's
    // time.
    lastFrameTime_ = time.TotalGameTime;
    lineBatch_->Begin(camera_.View, camera_.Projection);
    // Nearest parts first, so the depth test spares the rasteriser the
    // pixels that the keys and the action cover; the floor shadow last.
    DrawKeys();
    if (!hideCabinet_) {
        DrawModel(*models_->CabinetA);
        DrawModel(*models_->CabinetB);
        DrawModel(*models_->CabinetBody, Vector3(0.7f), Vector3(0.03f));
    }
    DrawModel(*models_->Base);
    DrawHammers();
    DrawDampers();
    if (ShowBodyParts && !hideCabinet_) {
        DrawModel(*models_->BodyPartA);
        DrawModel(*models_->BodyPartB);
    }
    if (ShowExtraPart) DrawModel(*models_->ExtraPart);
    // The pedals are drawn after the action; their spheres become available for HitTestPedal from
    // here on.
    DrawPedal(*models_->SoftPedal, GetSoftPosition());
    DrawPedal(*models_->SostenutoPedal, GetSostenutoPosition());
    DrawPedal(*models_->SustainPedal, GetSustainPosition());
    DrawScaledModel();
    lineBatch_->End();
}

} // namespace Clavern::Scene
