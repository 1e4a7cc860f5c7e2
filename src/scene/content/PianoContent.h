#pragma once
// The grand piano of the 3D keyboard, made in code: every named model as
// CPU-side data (PianoContent::Build) and the generators that upload them
// through the content manager (RegisterPianoContent).
//
// Units are scene units of about 9.8 mm (a white key is 2.4 wide, an
// octave 16.99). World space: x along the keyboard from A0 to C8 (centred
// on 0), y up from the floor (0; white key tops at 74), z towards the
// player (white key fronts at 51.4). Models are authored in the space that
// the keyboard's base transform (translation (0, 0, 75), then 180 degrees
// about y) carries into the world: model (x, y, z) = world (-x, y, -z - 75).
// Two models are authored in world space because the keyboard draws them
// through the base transform twice, which cancels out.

#include "scene/content/MeshData.h"

#include <string>
#include <string_view>
#include <vector>

namespace Clavern::Scene {

namespace PianoAssets {
inline constexpr const char* SustainPedal = "Piano/SustainPedal";
inline constexpr const char* SostenutoPedal = "Piano/SostenutoPedal";
inline constexpr const char* SoftPedal = "Piano/SoftPedal";
inline constexpr const char* BodyPartA = "Piano/LegsAndLyre"; // authored in world space
inline constexpr const char* BodyPartB = "Piano/Plate";
inline constexpr const char* ExtraPart = "Piano/LyreBraces";
inline constexpr const char* CabinetA = "Piano/KeyCheeks";
inline constexpr const char* Scaled = "Piano/CasterCups";
inline constexpr const char* Base = "Piano/KeyBed";
inline constexpr const char* StringGroup = "Piano/Strings"; // + 1..5
inline constexpr const char* HammerMoving = "Piano/HammerRestRail";
inline constexpr const char* HammerBase = "Piano/ActionRails";
inline constexpr const char* HammerGroup = "Piano/Hammer";  // + 1..4
inline constexpr const char* DamperRow = "Piano/DamperWire";
inline constexpr const char* DamperLever = "Piano/DamperLever";
inline constexpr const char* CabinetBody = "Piano/Case";
inline constexpr const char* CabinetB = "Piano/Fallboard"; // authored in world space
inline constexpr const char* Key = "Piano/Key";            // + 1..88
inline constexpr const char* Damper = "Piano/Damper";      // + 1..71

std::string Numbered(std::string_view text, int number);
// Every model name, the 24 named models first, then the keys and dampers.
std::vector<std::string> AllModels();
} // namespace PianoAssets

namespace PianoLayout {
inline constexpr float OctaveWidth = 16.99f;
inline constexpr float WhitePitch = 2.4f;
inline constexpr float WhiteWidth = 2.26f;
inline constexpr float BlackWidth = 1.1f;
inline constexpr float FirstKeyX = -61.865f;  // centre of A0
inline constexpr float WhiteTop = 74.0f;
inline constexpr float BlackTop = 75.2f;
inline constexpr float WhiteFront = 51.4f;
inline constexpr float BlackFront = 45.5f;
inline constexpr float KeysBack = 36.0f;      // where the fallboard hides the keys
inline constexpr float PivotY = 73.8f;
inline constexpr float WhitePivotZ = 21.0f;
inline constexpr float BlackPivotZ = 18.0f;

// World x of a key's centre line (key 0..87).
float KeyCentreX(int key);
// The key's pivot in world space (the centre of its model's sphere).
Vector3 KeyPivot(int key);
} // namespace PianoLayout

namespace PianoContent {
// World to model space of the base-transformed models.
Matrix WorldToModel();
// The model of that name; throws std::invalid_argument for another name.
ModelData Build(std::string_view name);
// The key texture images (tests compare them).
QImage WhiteKeyImage();
QImage BlackKeyImage();
} // namespace PianoContent

// Registers every model with the content registry (once; later calls do
// nothing). Names resolve with or without the content root folder.
void RegisterPianoContent();

} // namespace Clavern::Scene
