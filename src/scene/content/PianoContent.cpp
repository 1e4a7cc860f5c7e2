/*
 * Generates a grand piano's parts as mesh data from fixed world-space dimensions and makes them
 * loadable by name. Most generators build in world coordinates and pass the result through
 * ToModelSpace, a half turn about y with a z shift; some return world-space or pre-inverted data
 * instead. Build maps each asset name, fixed or numbered, to one generator, and AllModels lists
 * the names. RegisterPianoContent registers a loader per name that rebuilds and uploads the
 * geometry on the requesting device, while PianoLayout supplies the key positions and pivots.
 */
#include "scene/content/PianoContent.h"

#include "framework/content/ContentManager.h"
#include "utilities/MathHelpers.h"

#include <QPainter>

#include <cmath>
#include <mutex>
#include <stdexcept>

namespace Clavern::Scene {

namespace {

using Clavern::MathHelpers;

// Offsets of the twelve keys of an octave from its A, along x.
constexpr float OctaveOffsets[12] = {0.0f, 1.32f, 2.4f, 4.8f, 5.72f, 7.2f, 8.68f, 9.6f, 12.0f, 12.98f, 14.4f, 15.7f};

// Where the strings, hammers and dampers of the action start (world x).
constexpr float ActionLeft = -66.0f;
// Height of every string's centre. The damper felt starts 0.16 above it, the radius of the
// thickest wire.
constexpr float StringY = 76.5f;
// Strings end here at the front and run towards negative z by their group's length.
constexpr float StringStartZ = 30.5f;

// Maps 0–255 channels to 0–1; Rgb(255, 0, 0) is (1, 0, 0).
Vector3 Rgb(int r, int g, int b) { return {r / 255.0f, g / 255.0f, b / 255.0f}; }

const Vector3 CaseBlack = Rgb(14, 14, 16);
const Vector3 Spruce = Rgb(214, 176, 118);
const Vector3 PlateGold = Rgb(196, 156, 82);
const Vector3 Brass = Rgb(214, 176, 92);
const Vector3 FeltWhite = Rgb(226, 222, 210);
const Vector3 FeltRed = Rgb(150, 22, 30);
const Vector3 FeltGreen = Rgb(40, 80, 52);
const Vector3 Maple = Rgb(200, 164, 112);
const Vector3 Steel = Rgb(200, 204, 210);
const Vector3 Copper = Rgb(184, 110, 60);

// The specular is a grey of the given strength; emissive stays black and no texture is set.
MaterialData Material(const Vector3& diffuse, float specular = 0.3f, float power = 16) {
    MaterialData m;
    m.Diffuse = diffuse;
    m.Specular = Vector3(specular);
    m.SpecularPower = power;
    return m;
}

MeshData Mesh(std::string name, const MaterialData& material) {
    MeshData mesh;
    mesh.Name = std::move(name);
    mesh.Material = material;
    return mesh;
}

// Moves every mesh, including any authored sphere, through WorldToModel.
ModelData ToModelSpace(ModelData model) {
    for (MeshData& mesh : model.Meshes) mesh.Transform(PianoContent::WorldToModel());
    return model;
}

ModelData One(MeshData mesh) {
    ModelData model;
    model.Meshes.push_back(std::move(mesh));
    return model;
}

// ---- Keys ----

bool IsBlack(int key) { return MathHelpers::IsBlackKey(key); }

// key is 0-based, 0 to 87. Either branch returns one mesh named Key, with its sphere centred on
// the key's pivot.
ModelData KeyModel(int key) {
    using namespace PianoLayout;
    const float x = KeyCentreX(key);
    if (IsBlack(key)) {
        MaterialData material = Material({1, 1, 1}, 0.6f, 24);
        material.Texture = PianoContent::BlackKeyImage;
        MeshData mesh = Mesh("Key", material);
        // The black key tapers: its top is 0.86 wide against BlackWidth at the bottom, and the
        // top's front edge sits 0.5 behind the bottom's, giving a sloped front.
        const float hw = BlackWidth / 2, tw = 0.43f;
        const float back = 35.8f, bottom = 72.6f;
        mesh.AddHexahedron({Vector3(x - hw, bottom, back), Vector3(x + hw, bottom, back),
                            Vector3(x + hw, bottom, BlackFront), Vector3(x - hw, bottom, BlackFront),
                            Vector3(x - tw, BlackTop, back), Vector3(x + tw, BlackTop, back),
                            Vector3(x + tw, BlackTop, BlackFront - 0.5f), Vector3(x - tw, BlackTop, BlackFront - 0.5f)});
        // A thin stick under the key, running back from z 26.5 to the key's back.
        mesh.AddBox({x - 0.42f, 72.0f, 26.5f}, {x + 0.42f, 72.6f, back});
        mesh.Sphere = BoundingSphere(KeyPivot(key), 28.0f);
        return ToModelSpace(One(std::move(mesh)));
    }
    MaterialData material = Material({1, 1, 1}, 0.5f, 24);
    material.Texture = PianoContent::WhiteKeyImage;
    MeshData mesh = Mesh("Key", material);
    const float hw = WhiteWidth / 2, bottom = 71.8f, clearance = 0.12f;
    // The full-width head starts 0.25 in front of the black keys' front.
    const float headBack = BlackFront + 0.25f;
    float left = x - hw, right = x + hw;
    // Beside a black neighbour the tail narrows to leave 0.12 clear of it. The guards keep key ± 1
    // within the 88 keys.
    if (key > 0 && IsBlack(key - 1)) left = KeyCentreX(key - 1) + BlackWidth / 2 + clearance;
    if (key < 87 && IsBlack(key + 1)) right = KeyCentreX(key + 1) - BlackWidth / 2 - clearance;
    mesh.AddBox({x - hw, bottom, headBack}, {x + hw, WhiteTop, WhiteFront});
    mesh.AddBox({left, bottom, 33.0f}, {right, WhiteTop, headBack});
    mesh.AddBox({x - 0.45f, bottom, 26.5f}, {x + 0.45f, 72.5f, 33.0f});
    mesh.Sphere = BoundingSphere(KeyPivot(key), 32.0f);
    return ToModelSpace(One(std::move(mesh)));
}

// ---- The action: strings, hammers, dampers ----

// World x of string, hammer and damper rows (the keyboard shifts the
// repeated ones by its own steps; these are the first of each group).
constexpr float StringGroupX[5] = {ActionLeft, ActionLeft + 32.4f, ActionLeft + 55.25f, ActionLeft + 83.28f,
                                   ActionLeft + 109.6f};
// Lengths along z of the five string groups, longest in the bass.
constexpr float StringGroupLength[5] = {170, 150, 115, 80, 48};
constexpr float HammerGroupX[4] = {ActionLeft, ActionLeft + 32.4f, ActionLeft + 83.28f, ActionLeft + 109.6f};

// group runs 0 to 4. Groups 0 and 1 are copper with radius 0.16 and 0.12, the rest steel at 0.06,
// and the wire counts are 1, 2, 3, 3, 3.
ModelData StringModel(int group) {
    const bool wound = group < 2;
    MeshData mesh = Mesh("Strings", Material(wound ? Copper : Steel, 0.9f, 48));
    const int wires = group == 0 ? 1 : group == 1 ? 2 : 3;
    const float r = wound ? (group == 0 ? 0.16f : 0.12f) : 0.06f;
    // Wires are 0.38 apart and centred on the group's x; three wires sit at −0.38, 0 and +0.38
    // from it.
    const float x0 = StringGroupX[group] - 0.38f * float(wires - 1) / 2;
    for (int w = 0; w < wires; ++w) {
        const float x = x0 + 0.38f * float(w);
        mesh.AddBox({x - r, StringY - r, StringStartZ - StringGroupLength[group]}, {x + r, StringY + r, StringStartZ});
    }
    return ToModelSpace(One(std::move(mesh)));
}

// Two meshes: the head carries an authored sphere, while the shank's sphere is fitted to its box.
ModelData HammerModel(int group) {
    const float x = HammerGroupX[group];
    MeshData head = Mesh("Head", Material(FeltWhite, 0.1f));
    head.AddBox({x - 0.45f, 72.2f, 23.7f}, {x + 0.45f, 74.0f, 25.3f});
    head.AddBox({x - 0.47f, 72.0f, 23.9f}, {x + 0.47f, 72.6f, 25.1f}); // the wooden molding's felt underlay
    head.Sphere = BoundingSphere({x, 73.1f, 24.5f}, 1.3f);
    MeshData shank = Mesh("Shank", Material(Maple, 0.2f));
    shank.AddBox({x - 0.13f, 72.95f, 25.3f}, {x + 0.13f, 73.3f, 31.8f});
    ModelData model;
    model.Meshes.push_back(std::move(head));
    model.Meshes.push_back(std::move(shank));
    return ToModelSpace(std::move(model));
}

// The damper row's offsets along the keyboard (as the keyboard shifts
// wires and levers).
Vector3 DamperOffset(int i) {
    // i runs 0 to 70, and each break adds a gap that lines up with the string groups. i=20 gives
    // 1.46·20 + 3.2 = 32.4, i=35 gives 55.25 and i=53 gives 83.28, the offsets of StringGroupX's
    // second to fourth groups. z moves back 0.05 per damper.
    const float fi = float(i);
    if (i < 20) return {1.44f * fi, 0, 0.05f * fi};
    if (i < 35) return {1.46f * fi + 3.2f, 0, 0.05f * fi + 0.1f};
    if (i < 53) return {1.46f * fi + 3.2f + 0.95f, 0, 0.05f * fi + 0.1f};
    return {1.46f * fi + 3.2f + 0.95f + 1.75f, 0, 0.05f * fi + 0.1f};
}

constexpr float DamperZ = 20.2f;

ModelData DamperModel(int i) {
    const Vector3 o = DamperOffset(i);
    const float x = ActionLeft + o.X, z = DamperZ + o.Z;
    // Head and felt share one sphere, so both parts bound the same volume.
    const BoundingSphere sphere({x, 72.8f, z}, 2.4f);
    MeshData wood = Mesh("Head", Material(Rgb(60, 38, 26), 0.4f));
    wood.AddBox({x - 0.6f, 77.2f, z - 1.2f}, {x + 0.6f, 79.0f, z + 1.2f});
    wood.Sphere = sphere;
    MeshData felt = Mesh("Felt", Material(FeltWhite, 0.05f));
    // The felt runs from just above the strings up to the wood's underside at 77.2.
    felt.AddBox({x - 0.58f, StringY + 0.16f, z - 1.15f}, {x + 0.58f, 77.2f, z + 1.15f});
    felt.Sphere = sphere;
    ModelData model;
    model.Meshes.push_back(std::move(wood));
    model.Meshes.push_back(std::move(felt));
    return ToModelSpace(std::move(model));
}

// Only the first damper's wire is built, at ActionLeft: a 0.14-square rod from 70.2 up to the
// damper head's bottom at 77.2, with a small block at its foot.
ModelData DamperWireModel() {
    MeshData mesh = Mesh("Wire", Material(Steel, 0.8f, 32));
    mesh.AddBox({ActionLeft - 0.07f, 70.2f, DamperZ - 0.07f}, {ActionLeft + 0.07f, 77.2f, DamperZ + 0.07f});
    mesh.AddBox({ActionLeft - 0.25f, 70.2f, DamperZ - 0.3f}, {ActionLeft + 0.25f, 70.9f, DamperZ + 0.3f});
    return ToModelSpace(One(std::move(mesh)));
}

ModelData DamperLeverModel() {
    MeshData mesh = Mesh("Lever", Material(Maple, 0.2f));
    // The lever lies along z from 15.5 to 21.0, on the lever rail's top at y 69.6.
    mesh.AddBox({ActionLeft - 0.35f, 69.6f, 15.5f}, {ActionLeft + 0.35f, 70.2f, 21.0f});
    // Pivot at (y 70, z 16.2): the sphere centre lies 1 behind and 0.1 above it.
    mesh.Sphere = BoundingSphere({ActionLeft, 70.1f, 15.2f}, 4.0f);
    return ToModelSpace(One(std::move(mesh)));
}

ModelData ActionRailsModel() {
    MeshData mesh = Mesh("Rails", Material(Rgb(90, 62, 40), 0.2f));
    mesh.AddBox({-67.5f, 73.5f, 31.2f}, {67.5f, 74.35f, 32.6f});
    mesh.AddBox({-67.5f, 69.0f, 14.8f}, {67.5f, 69.6f, 16.8f}); // damper lever rail
    return ToModelSpace(One(std::move(mesh)));
}

ModelData HammerRestRailModel() {
    MeshData mesh = Mesh("RestRail", Material(FeltGreen, 0.1f));
    // Sits just under the hammer heads' underlay, which starts at y 72.0, across the same z range.
    mesh.AddBox({-67.5f, 71.3f, 23.9f}, {67.5f, 71.8f, 25.1f});
    return ToModelSpace(One(std::move(mesh)));
}

// ---- The case ----

Vector2 CatmullRom(const Vector2& p0, const Vector2& p1, const Vector2& p2, const Vector2& p3, float t) {
    // Uniform Catmull–Rom between p1 and p2: t = 0 gives p1 exactly and t = 1 gives p2, while p0
    // and p3 set the tangents.
    const float t2 = t * t, t3 = t2 * t;
    return (p1 * 2.0f + (p2 - p0) * t + (p0 * 2.0f - p1 * 5.0f + p2 * 4.0f - p3) * t2 +
            (p1 * 3.0f - p0 - p2 * 3.0f + p3) * t3) *
           0.5f;
}

// The rim seen from above, (x, z): from the treble end of the front along
// the bentside round the tail to the bass end of the front.
std::vector<Vector2> CaseOutline() {
    const std::vector<Vector2> points = {{71.5f, 33}, {71.5f, 10}, {70.5f, -10}, {66, -30}, {56, -50},
                                         {42, -70},   {28, -90},   {16, -110},   {3, -128},  {-12, -142},
                                         {-30, -151}, {-48, -154}, {-62, -150},  {-70, -140}, {-71.5f, -125},
                                         {-71.5f, -100}, {-71.5f, -40}, {-71.5f, 20}, {-71.5f, 33}};
    std::vector<Vector2> path;
    for (std::size_t i = 0; i + 1 < points.size(); ++i) {
        // At the first segment p0 repeats p1, and at the last p3 repeats p2, so the ends need no
        // extra points.
        const Vector2 p0 = points[i == 0 ? 0 : i - 1], p1 = points[i], p2 = points[i + 1];
        const Vector2 p3 = points[std::min(i + 2, points.size() - 1)];
        // Five samples per segment at t = 0, 0.2, …, 0.8. The last control point is added after
        // the loop, giving 18·5 + 1 = 91 points.
        const int steps = 5;
        for (int s = 0; s < steps; ++s) path.push_back(CatmullRom(p0, p1, p2, p3, float(s) / float(steps)));
    }
    path.push_back(points.back());
    return path;
}

// The extent of the outline (closed by its front) across x at depth z.
std::pair<float, float> Span(const std::vector<Vector2>& outline, float z) {
    // Stays lo > hi when no edge crosses z, which callers treat as empty.
    float lo = 1e9f, hi = -1e9f;
    const std::size_t n = outline.size();
    for (std::size_t i = 0; i < n; ++i) {
        // (i+1) % n includes the closing edge from the last point back to the first, the straight
        // front at z 33.
        const Vector2 a = outline[i], b = outline[(i + 1) % n];
        // Skips edges wholly on one side of z, and horizontal ones, which would divide by zero. An
        // end exactly at z still counts.
        if ((a.Y - z) * (b.Y - z) > 0 || a.Y == b.Y) continue;
        // Linear interpolation along the edge; a=(0,0), b=(10,−10) and z=−5 give x = 5.
        const float x = a.X + (b.X - a.X) * (z - a.Y) / (b.Y - a.Y);
        lo = std::min(lo, x);
        hi = std::max(hi, x);
    }
    return {lo, hi};
}

void AddSpanSheet(MeshData& mesh, const std::vector<Vector2>& outline, float zFront, float zBack, float inset,
                  float y, bool up) {
    std::vector<Vector2> left, right;
    // 61 evenly spaced rows from zFront to zBack. Rows outside the outline are dropped from both
    // lists, so left and right stay paired.
    for (int i = 0; i <= 60; ++i) {
        const float z = zFront + (zBack - zFront) * float(i) / 60.0f;
        auto [lo, hi] = Span(outline, z);
        if (lo > hi) continue;
        left.emplace_back(lo + inset, z);
        // right never falls left of left, so a row narrower than twice the inset collapses instead
        // of folding over.
        right.emplace_back(std::max(lo + inset, hi - inset), z);
    }
    mesh.AddSheet(left, right, y, up);
}

// A bar of the plate from (x0, z0) to (x1, z1), `width` wide.
void AddBar(MeshData& mesh, Vector2 a, Vector2 b, float width, float y0, float y1) {
    // side is half the width, perpendicular to the bar. AddHexahedron orients the faces itself, so
    // corner order does not matter.
    const Vector2 d = Vector2::Normalize(b - a);
    const Vector2 side(-d.Y * width / 2, d.X * width / 2);
    const Vector2 p[4] = {a - side, a + side, b + side, b - side};
    std::array<Vector3, 8> c;
    for (int i = 0; i < 4; ++i) {
        c[std::size_t(i)] = Vector3(p[i].X, y0, p[i].Y);
        c[std::size_t(i) + 4] = Vector3(p[i].X, y1, p[i].Y);
    }
    mesh.AddHexahedron(c);
}

ModelData CaseModel() {
    const auto outline = CaseOutline();
    ModelData model;
    MeshData rim = Mesh("Rim", Material(CaseBlack, 0.7f, 48));
    // A 2.2-thick wall along the outline from y 50 to 84. The outline's two ends meet at the
    // front, and no wall joins them.
    rim.AddWall(outline, 2.2f, 50.0f, 84.0f);
    // The case bottom: a downward sheet at y 50 across the outline's full span.
    AddSpanSheet(rim, outline, 33.0f, -154.0f, 0.0f, 50.0f, false);
    model.Meshes.push_back(std::move(rim));
    MeshData board = Mesh("Soundboard", Material(Spruce, 0.2f, 8));
    // The soundboard lies 12 above the bottom, inset 1 from the outline on each side.
    AddSpanSheet(board, outline, 31.0f, -153.0f, 1.0f, 62.0f, true);
    model.Meshes.push_back(std::move(board));
    return ToModelSpace(std::move(model));
}

ModelData PlateModel() {
    const auto outline = CaseOutline();
    MeshData plate = Mesh("Plate", Material(PlateGold, 0.8f, 32));
    // The band along the rim.
    std::vector<Vector2> lIn, lOut, rIn, rOut;
    for (int i = 0; i <= 60; ++i) {
        // Rows run from z 30 back to z −151. Rows under 16 wide are skipped so the inner edges, 8
        // in from each side, cannot cross.
        const float z = 30.0f - 181.0f * float(i) / 60.0f;
        auto [lo, hi] = Span(outline, z);
        if (lo > hi || hi - lo < 16) continue;
        // Each side's band is 5.8 wide, from 2.2 in (the rim's thickness) to 8 in.
        lOut.emplace_back(lo + 2.2f, z);
        lIn.emplace_back(lo + 8.0f, z);
        rIn.emplace_back(hi - 8.0f, z);
        rOut.emplace_back(hi - 2.2f, z);
    }
    plate.AddSheet(lOut, lIn, 69.0f, true);
    plate.AddSheet(rIn, rOut, 69.0f, true);
    // Front bar under the agraffes and the struts fanning out to the tail.
    plate.AddBox({-69.3f, 66.5f, 24.0f}, {69.3f, 69.0f, 31.0f});
    // Each strut is 3 wide, running from the front bar at z 26 towards the tail and standing 0.2
    // above the band at 69.
    AddBar(plate, {-52, 26}, {-58, -140}, 3.0f, 66.5f, 69.2f);
    AddBar(plate, {-36, 26}, {-30, -148}, 3.0f, 66.5f, 69.2f);
    AddBar(plate, {-12, 26}, {-2, -128}, 3.0f, 66.5f, 69.2f);
    AddBar(plate, {18, 26}, {24, -90}, 3.0f, 66.5f, 69.2f);
    AddBar(plate, {46, 26}, {52, -50}, 3.0f, 66.5f, 69.2f);
    // Tuning pins in the pin field before the agraffes.
    MeshData pins = Mesh("Pins", Material(Steel, 0.9f, 48));
    for (int i = 0; i < 88; ++i) {
        // 88 pins spread evenly from x −66 to 66, a step of 132/87 ≈ 1.517. Odd pins sit 0.9
        // further back, giving two staggered rows.
        const float x = -66.0f + 132.0f * float(i) / 87.0f;
        pins.AddBox({x - 0.16f, 69.0f, 27.6f + 0.9f * float(i % 2)}, {x + 0.16f, 70.6f, 27.9f + 0.9f * float(i % 2)});
    }
    ModelData model;
    model.Meshes.push_back(std::move(plate));
    model.Meshes.push_back(std::move(pins));
    return ToModelSpace(std::move(model));
}

ModelData KeyCheeksModel() {
    MeshData mesh = Mesh("Cheeks", Material(CaseBlack, 0.7f, 48));
    for (float sign : {-1.0f, 1.0f}) {
        const float inner = 63.7f * sign, outer = 71.5f * sign;
        // min and max order the corners for either sign; for −1 the box runs from x −71.5 to
        // −63.7.
        mesh.AddBox({std::min(inner, outer), 66.0f, 28.0f}, {std::max(inner, outer), 77.5f, 53.5f});
    }
    mesh.AddBox({-71.5f, 66.0f, 51.7f}, {71.5f, 73.0f, 53.5f}); // key slip
    return ToModelSpace(One(std::move(mesh)));
}

ModelData KeyBedModel() {
    MeshData mesh = Mesh("KeyBed", Material(Rgb(24, 22, 20), 0.4f));
    mesh.AddBox({-71.5f, 66.0f, 26.0f}, {71.5f, 71.6f, 51.7f});
    MeshData rail = Mesh("FrontRail", Material(FeltRed, 0.05f));
    rail.AddBox({-63.6f, 71.6f, 49.6f}, {63.6f, 71.8f, 50.4f}); // front rail punchings under the key fronts
    ModelData model;
    model.Meshes.push_back(std::move(mesh));
    model.Meshes.push_back(std::move(rail));
    return ToModelSpace(std::move(model));
}

// World space (drawn through the base transform twice).
ModelData FallboardModel() {
    // The board slopes: its bottom spans z 33 to 36 and its top z 31.5 to 34.2.
    MeshData board = Mesh("Fallboard", Material(CaseBlack, 0.7f, 48));
    board.AddHexahedron({Vector3(-63.7f, 74.4f, 33.0f), Vector3(63.7f, 74.4f, 33.0f), Vector3(63.7f, 74.4f, 36.0f),
                         Vector3(-63.7f, 74.4f, 36.0f), Vector3(-63.7f, 81.0f, 31.5f), Vector3(63.7f, 81.0f, 31.5f),
                         Vector3(63.7f, 81.0f, 34.2f), Vector3(-63.7f, 81.0f, 34.2f)});
    MeshData felt = Mesh("KeyStripFelt", Material(FeltRed, 0.05f));
    felt.AddBox({-63.7f, 74.0f, 35.7f}, {63.7f, 74.4f, 36.3f});
    ModelData model;
    model.Meshes.push_back(std::move(board));
    model.Meshes.push_back(std::move(felt));
    return model;
}

// World space (drawn through the base transform twice).
ModelData LegsModel() {
    MeshData mesh = Mesh("Legs", Material(CaseBlack, 0.7f, 48));
    auto leg = [&](float x, float z, float top) {
        // Each leg tapers from 4 square at the floor to 6.4 square at its top.
        mesh.AddHexahedron({Vector3(x - 2.0f, 0, z - 2.0f), Vector3(x + 2.0f, 0, z - 2.0f), Vector3(x + 2.0f, 0, z + 2.0f),
                            Vector3(x - 2.0f, 0, z + 2.0f), Vector3(x - 3.2f, top, z - 3.2f),
                            Vector3(x + 3.2f, top, z - 3.2f), Vector3(x + 3.2f, top, z + 3.2f),
                            Vector3(x - 3.2f, top, z + 3.2f)});
    };
    // The front legs reach the key bed's underside at y 66; the tail leg reaches the case bottom
    // at 50.
    leg(-66.5f, 44.0f, 66.0f);
    leg(66.5f, 44.0f, 66.0f);
    leg(-44.0f, -136.0f, 50.0f);
    // The lyre: the pedal box and its posts under the middle of the key bed.
    mesh.AddBox({-12.5f, 4.0f, 20.5f}, {12.5f, 10.5f, 27.0f});
    // Outer posts 2 square and inner rods 0.9 square run from the box top at 10.5 to the key bed
    // at 66.
    for (float x : {-9.5f, 9.5f}) mesh.AddBox({x - 1.0f, 10.5f, 22.8f}, {x + 1.0f, 66.0f, 24.8f});
    for (float x : {-4.0f, 4.0f}) mesh.AddBox({x - 0.45f, 10.5f, 23.3f}, {x + 0.45f, 66.0f, 24.3f});
    return One(std::move(mesh));
}

// A square rod of `width` from a to b.
void AddRod(MeshData& mesh, const Vector3& a, const Vector3& b, float width) {
    // s1 is horizontal and perpendicular to the rod, and s2 is perpendicular to both, giving a
    // square section of side width around a-b.
    const Vector3 d = Vector3::Normalize(b - a);
    const Vector3 s1 = Vector3::Normalize(Vector3::Cross(d, Vector3::Up())) * (width / 2);
    const Vector3 s2 = Vector3::Normalize(Vector3::Cross(s1, d)) * (width / 2);
    mesh.AddHexahedron({a - s1 - s2, a + s1 - s2, a + s1 + s2, a - s1 + s2, b - s1 - s2, b + s1 - s2, b + s1 + s2,
                        b - s1 + s2});
}

// The lyre's braces: two rods from the back of the pedal box up to the
// bottom of the case.
ModelData LyreBracesModel() {
    MeshData mesh = Mesh("Braces", Material(CaseBlack, 0.7f, 48));
    // The tops spread to 1.6 times the bottom x; x 8 at the box becomes 12.8 at the case.
    for (float x : {-8.0f, 8.0f}) AddRod(mesh, {x, 9.0f, 21.0f}, {x * 1.6f, 50.0f, -12.0f}, 1.2f);
    return ToModelSpace(One(std::move(mesh)));
}

// x places the pedal; Build passes 7, 0 and −7.
ModelData PedalModel(float x) {
    MaterialData brass = Material(Brass, 0.9f, 40);
    MeshData foot = Mesh("Foot", brass);
    // The foot widens from 2.2 at its back (z 27) to 3.0 at its front (z 33) and is 0.6 thick.
    foot.AddHexahedron({Vector3(x - 1.1f, 6.2f, 27.0f), Vector3(x + 1.1f, 6.2f, 27.0f), Vector3(x + 1.5f, 6.2f, 33.0f),
                        Vector3(x - 1.5f, 6.2f, 33.0f), Vector3(x - 1.1f, 6.8f, 27.0f), Vector3(x + 1.1f, 6.8f, 27.0f),
                        Vector3(x + 1.5f, 6.8f, 33.0f), Vector3(x - 1.5f, 6.8f, 33.0f)});
    foot.Sphere = BoundingSphere({x, 6.5f, 30.0f}, 3.4f);
    MeshData rod = Mesh("Rod", brass);
    // The rod runs from z 21.5 to the foot's back at 27, and its sphere is fitted to it.
    rod.AddBox({x - 0.45f, 6.0f, 21.5f}, {x + 0.45f, 6.8f, 27.0f});
    ModelData model;
    model.Meshes.push_back(std::move(foot));
    model.Meshes.push_back(std::move(rod));
    return ToModelSpace(std::move(model));
}

// Drawn through its own transform: translation (0, 0, 40), 180 degrees
// about y, scale 1.3 across: the caster cups under the three legs.
ModelData CasterCupsModel() {
    MeshData mesh = Mesh("CasterCups", Material(Rgb(40, 36, 34), 0.5f, 24));
    // Model (x, z) of a world (x, z) through that transform.
    auto at = [](float x, float z) { return Vector3(-x / 1.3f, 0, -z / 1.3f - 40); };
    for (const Vector3& p : {at(-66.5f, 44), at(66.5f, 44), at(-44, -136)}) mesh.AddCylinder(p, 3.6f / 1.3f, 1.2f, 20);
    return One(std::move(mesh));
}

} // namespace

std::string PianoAssets::Numbered(std::string_view text, int number) {
    // Plain concatenation with no separator: the text followed by the decimal number.
    return std::string(text) + std::to_string(number);
}

std::vector<std::string> PianoAssets::AllModels() {
    // Nine fixed names, then numbered ones from 1: 5 string groups, 2 more fixed, 4 hammer groups,
    // 4 fixed, 88 keys and 71 dampers, 183 in all. The numbers match Build's 1-based ranges.
    std::vector<std::string> names = {SustainPedal, SostenutoPedal, SoftPedal, BodyPartA, BodyPartB, ExtraPart,
                                      CabinetA,     Scaled,         Base};
    for (int i = 1; i <= 5; ++i) names.push_back(Numbered(StringGroup, i));
    names.push_back(HammerMoving);
    names.push_back(HammerBase);
    for (int i = 1; i <= 4; ++i) names.push_back(Numbered(HammerGroup, i));
    names.insert(names.end(), {DamperRow, DamperLever, CabinetBody, CabinetB});
    for (int i = 1; i <= 88; ++i) names.push_back(Numbered(Key, i));
    for (int i = 1; i <= 71; ++i) names.push_back(Numbered(Damper, i));
    return names;
}

float PianoLayout::KeyCentreX(int key) {
    // key / 12 picks the octave and key % 12 the offset from its A; key 13 gives FirstKeyX +
    // OctaveWidth + 1.32. Expects key ≥ 0.
    return FirstKeyX + OctaveWidth * float(key / 12) + OctaveOffsets[key % 12];
}

Vector3 PianoLayout::KeyPivot(int key) {
    // The picking boxes sit 2 (white) or 2.3 (black) to the side of the pivot.
    if (MathHelpers::IsBlackKey(key)) return {KeyCentreX(key) - 2.3f, PivotY, BlackPivotZ};
    return {KeyCentreX(key) - 2.0f, PivotY, WhitePivotZ};
}

Matrix PianoContent::WorldToModel() {
    // Negates x and z, a half turn about y that keeps triangle winding, and sets the z translation
    // element to −75.
    Matrix m = Matrix::Identity();
    m.M11 = -1;
    m.M33 = -1;
    m.M43 = -75;
    return m;
}

QImage PianoContent::WhiteKeyImage() {
    QImage image(32, 64, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 32; ++x) {
            // edge counts columns from the nearer side, 0 at both x 0 and x 31.
            const int edge = std::min(x, 31 - x);
            const int shade = edge == 0 ? 26 : edge == 1 ? 12 : 0;
            const int warm = y / 16; // a touch warmer towards the front
            // warm = y/16 runs 0 to 3. Pixel (0, 63) has shade 26 and warm 3, giving (220, 213,
            // 198).
            image.setPixel(x, y, qRgb(246 - shade, 242 - shade - warm, 230 - shade - 2 * warm));
        }
    return image;
}

QImage PianoContent::BlackKeyImage() {
    QImage image(32, 64, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 32; ++x) {
            const int edge = std::min(x, 31 - x);
            // Three bands by distance from the side: 10 within 3 columns, 20 within 10 and 26 in
            // the middle. Blue is 2 higher, and nothing changes along y.
            const int v = edge < 3 ? 10 : edge < 10 ? 20 : 26;
            image.setPixel(x, y, qRgb(v, v, v + 2));
        }
    return image;
}

ModelData PianoContent::Build(std::string_view name) {
    using namespace PianoAssets;
    auto numberAfter = [&](std::string_view prefix, int max) -> int {
        // Needs the prefix plus at least one further character.
        if (name.size() <= prefix.size() || name.substr(0, prefix.size()) != prefix) return 0;
        int n = 0;
        for (char c : name.substr(prefix.size())) {
            // Any non-digit rejects the name. So does a value already above max before the next
            // digit, which also stops long digit strings from growing n.
            if (c < '0' || c > '9' || n > max) return 0;
            n = n * 10 + (c - '0');
        }
        // The range is 1..max, and 0 means no match; a suffix 100 with max 88 gives 0. Leading
        // zeros are accepted, so 012 reads as 12.
        return n >= 1 && n <= max ? n : 0;
    };
    // Fixed names are tested first, so a fixed name that starts with a numbered prefix still gets
    // its own model.
    if (name == SustainPedal) return PedalModel(7.0f);
    if (name == SostenutoPedal) return PedalModel(0.0f);
    if (name == SoftPedal) return PedalModel(-7.0f);
    if (name == BodyPartA) return LegsModel();
    if (name == BodyPartB) return PlateModel();
    if (name == ExtraPart) return LyreBracesModel();
    if (name == CabinetA) return KeyCheeksModel();
    if (name == Scaled) return CasterCupsModel();
    if (name == Base) return KeyBedModel();
    if (name == HammerMoving) return HammerRestRailModel();
    if (name == HammerBase) return ActionRailsModel();
    if (name == DamperRow) return DamperWireModel();
    if (name == DamperLever) return DamperLeverModel();
    if (name == CabinetBody) return CaseModel();
    if (name == CabinetB) return FallboardModel();
    // Numbered names are 1-based, while the generators take 0-based indices.
    if (int n = numberAfter(StringGroup, 5)) return StringModel(n - 1);
    if (int n = numberAfter(HammerGroup, 4)) return HammerModel(n - 1);
    if (int n = numberAfter(Key, 88)) return KeyModel(n - 1);
    if (int n = numberAfter(Damper, 71)) return DamperModel(n - 1);
    throw std::invalid_argument("no piano model named " + std::string(name));
}

void RegisterPianoContent() {
    // call_once registers each name only once, even when called repeatedly or from several
    // threads.
    static std::once_flag once;
    std::call_once(once, [] {
        for (const std::string& name : PianoAssets::AllModels())
            ContentRegistry::RegisterModel(name, [name](GraphicsDevice& device) {
                return Upload(device, PianoContent::Build(name));
            });
    });
}

} // namespace Clavern::Scene
