// The 3D keyboard: key, damper and pedal timing, colours, hit tests on the
// generated piano, touch play and the drawn frame, over the recording backend.

#include "KeyboardFixture.h"
#include "utilities/MathHelpers.h"

#include <cmath>

using namespace Clavern::Scene;
using ClavernTest::KeyboardFixture;

namespace {
using Strings = std::vector<std::string>;

// The colour GetKeyColor gives a white key with no mark or group, with key colours off, and for
// the out-of-range key 88.
const Vector3 Plain{0.9f, 0.9f, 0.9f};

// Compares component by component within 1e-5, tagging each failure with what.
void ExpectColor(const Vector3& actual, const Vector3& expected, const std::string& what) {
    EXPECT_NEAR(actual.X, expected.X, 1e-5f) << what;
    EXPECT_NEAR(actual.Y, expected.Y, 1e-5f) << what;
    EXPECT_NEAR(actual.Z, expected.Z, 1e-5f) << what;
}
} // namespace

TEST_F(KeyboardFixture, ConstructionNamesTheFirstMissingService) {
    // Builds a keyboard with the given services and returns the invalid_argument message, or
    // "none" if construction succeeds.
    auto message = [&](Clavern::IMidiOutput* o, Clavern::IKeyboardRecorder* r) {
        try {
            Keyboard3D k(game, o, r);
        } catch (const std::invalid_argument& e) {
            return std::string(e.what());
        }
        return std::string("none");
    };
    EXPECT_EQ(message(nullptr, &recorder), "midiOutput");
    EXPECT_EQ(message(&output, nullptr), "recorder");
    // With both services missing, the message names midiOutput, so the output is checked before
    // the recorder.
    EXPECT_EQ(message(nullptr, nullptr), "midiOutput");
}

TEST_F(KeyboardFixture, KeyHammerAndDamperFollowTheFrameClock) {
    DrawAt(10.0);
    keyboard->KeyDown(87, 1);
    // The press is timed from the last drawn frame at 10.0, and the depth only moves on the next
    // draw.
    EXPECT_EQ(keyboard->GetKeyDepth(87), 0.0f) << "same frame";
    DrawAt(10.030);
    // The depth runs linearly over 60 ms, so 30 ms in it is 0.5; the hammer's 170 ms gives 0.03 /
    // 0.17, about 0.176, and the damper is halfway up as well.
    EXPECT_NEAR(keyboard->GetKeyDepth(87), 0.5f, 1e-4f);
    EXPECT_NEAR(keyboard->GetHammerProgress(87), 0.03 / 0.17, 1e-4f);
    EXPECT_NEAR(keyboard->GetDamperLift(87), 0.5f, 1e-4f);
    DrawAt(10.060);
    EXPECT_EQ(keyboard->GetKeyDepth(87), 1.0f);

    // Released 20 ms after the press: the depth jumps to 1 and falls over
    // 100 ms, the hammer over 750 ms.
    DrawAt(20.0);
    keyboard->KeyDown(30, -1);
    DrawAt(20.020);
    keyboard->KeyUp(30);
    // The hammer also reads 1 at the release, although only 20 ms of its 170 ms strike have
    // passed.
    EXPECT_EQ(keyboard->GetKeyDepth(30), 1.0f);
    EXPECT_EQ(keyboard->GetHammerProgress(30), 1.0f);
    DrawAt(20.070);
    EXPECT_NEAR(keyboard->GetKeyDepth(30), 0.5f, 1e-4f);
    EXPECT_NEAR(keyboard->GetDamperLift(30), 0.5f, 1e-4f);
    // 50 ms after the release: depth 1 - 50/100 = 0.5, the damper likewise, and the hammer 1 -
    // 0.05 / 0.75, about 0.933.
    EXPECT_NEAR(keyboard->GetHammerProgress(30), 1 - 0.05 / 0.75, 1e-4f);
    // This is 780 ms after the release, past both the 100 ms and the 750 ms falls.
    DrawAt(20.800);
    EXPECT_EQ(keyboard->GetKeyDepth(30), 0.0f);
    EXPECT_EQ(keyboard->GetHammerProgress(30), 0.0f);
}

// Before any draw the frame clock is 0, so both strokes start at time zero and are long done by
// the draw at 1.0.
TEST_F(KeyboardFixture, CommandsBeforeTheFirstDrawUseTimeZero) {
    keyboard->KeyDown(40, -1);
    keyboard->SetSustain(127);
    EXPECT_EQ(keyboard->GetKeyDepth(40), 0.0f);
    EXPECT_EQ(keyboard->GetSustainPosition(), 0.0f);
    DrawAt(1.0);
    EXPECT_EQ(keyboard->GetKeyDepth(40), 1.0f);
    EXPECT_EQ(keyboard->GetSustainPosition(), 1.0f);
}

TEST_F(KeyboardFixture, HammerCurvesStrikeAndRebound) {
    // The strike curve peaks at 1 at t = 0.5 and is 0.5 at t = 0.25; from 0.777 on it holds 0.446,
    // the height the rebound starts from.
    EXPECT_FLOAT_EQ(Keyboard3D::HammerStrikeCurve(0.5f), 1.0f);
    EXPECT_FLOAT_EQ(Keyboard3D::HammerStrikeCurve(0.25f), 0.5f);
    EXPECT_FLOAT_EQ(Keyboard3D::HammerStrikeCurve(1.0f), Keyboard3D::HammerStrikeCurve(0.777f));
    EXPECT_NEAR(Keyboard3D::HammerStrikeCurve(0.777f), 0.446f, 1e-6f);
    EXPECT_NEAR(Keyboard3D::HammerReboundCurve(0.0f), 0.446f, 1e-6f);
    // The rebound decays by exp(-5) over its run: 0.446 x 0.0067, about 0.003, at t = 1.
    EXPECT_NEAR(Keyboard3D::HammerReboundCurve(1.0f), 0.446f * std::exp(-5.0f), 1e-6f);
    // |cos(6 pi t)| touches zero six times: at t = 1/12, 3/12, ...
    EXPECT_NEAR(Keyboard3D::HammerReboundCurve(1.0f / 12), 0.0f, 1e-6f);
    EXPECT_NEAR(Keyboard3D::HammerReboundCurve(11.0f / 12), 0.0f, 1e-6f);
    // A negative time gives the same value as 0.
    EXPECT_EQ(Keyboard3D::HammerReboundCurve(-1.0f), Keyboard3D::HammerReboundCurve(0.0f));
}

TEST_F(KeyboardFixture, TheSustainPedalHoldsDampersOfReleasedKeys) {
    DrawAt(1.0);
    keyboard->KeyDown(20, -1);
    keyboard->KeyDown(21, -1);
    // A value of 64 counts as pressed, and 63, just below it, as released.
    keyboard->SetSustain(64);
    EXPECT_TRUE(keyboard->IsSustainPressed());
    keyboard->KeyUp(20);
    DrawAt(2.0);
    EXPECT_EQ(keyboard->GetDamperLift(20), 1.0f) << "kept lifted by the pedal";
    // Key 60 was never pressed; the pedal alone lifts its damper.
    EXPECT_EQ(keyboard->GetDamperLift(60), 1.0f) << "the pedal lifts every damper";
    keyboard->SetSustain(63);
    DrawAt(3.0);
    EXPECT_EQ(keyboard->GetDamperLift(20), 0.0f);
    EXPECT_EQ(keyboard->GetDamperLift(60), 0.0f);
    EXPECT_EQ(keyboard->GetDamperLift(21), 1.0f) << "a held key keeps its damper up";
    keyboard->KeyUp(21);
    DrawAt(4.0);
    EXPECT_EQ(keyboard->GetDamperLift(21), 0.0f);
    // Keys above the dampers keep damper times all the same.
    keyboard->KeyDown(80, -1);
    DrawAt(5.0);
    EXPECT_EQ(keyboard->GetDamperLift(80), 1.0f);
}

TEST_F(KeyboardFixture, PedalsMoveOverTheirStrokeAndAnInterruptionStartsFromTheTarget) {
    DrawAt(10.0);
    keyboard->SetSustain(127);
    EXPECT_TRUE(keyboard->IsSustainPressed());
    EXPECT_EQ(keyboard->GetSustainPosition(), 0.0f);
    DrawAt(10.08);
    // The sustain stroke takes 0.16 s, so 0.08 s in, the pedal is halfway down.
    EXPECT_NEAR(keyboard->GetSustainPosition(), 0.5f, 1e-4f);
    DrawAt(10.16);
    EXPECT_EQ(keyboard->GetSustainPosition(), 1.0f);

    DrawAt(20.0);
    keyboard->SetSoft(100);
    DrawAt(20.04);
    // Value 100 sets the target to 100/127, about 0.787, and scales the stroke time to 0.16 x
    // 100/127, about 0.126 s; after 0.04 s that gives 0.04 / 0.126 x 0.787.
    EXPECT_NEAR(keyboard->GetSoftPosition(), 0.04 / (0.16 * 100 / 127) * 100 / 127, 1e-3f); // about 0.25
    keyboard->SetSoft(0);
    // A new value mid-stroke starts the next stroke from the previous target, not from the drawn
    // position, and the pedal then falls over the same 0.126 s.
    EXPECT_NEAR(keyboard->GetSoftPosition(), 100.0f / 127, 1e-4f) << "jumps to the previous target";
    DrawAt(20.04 + 0.16 * 100 / 127);
    EXPECT_EQ(keyboard->GetSoftPosition(), 0.0f);

    keyboard->SetSostenutoPressed(true);
    // The second call goes from 127 to 127, so its stroke has equal start and end times and the
    // position reads 1 at once.
    keyboard->SetSostenutoPressed(true);
    EXPECT_EQ(keyboard->Sostenuto().StartTime, keyboard->Sostenuto().EndTime) << "127 to 127 takes no time";
    EXPECT_EQ(keyboard->GetSostenutoPosition(), 1.0f);
    EXPECT_FALSE(keyboard->IsSoftPressed());
    // The sustain set at 127 above is still pressed.
    EXPECT_TRUE(keyboard->Sustain().IsPressed());
}

TEST_F(KeyboardFixture, TogglingAPedalSoundsItAndRaisesTheEvent) {
    std::vector<std::pair<int, int>> events;
    auto sub = keyboard->PedalChanged.Subscribe(
        [&](const PedalEventArgs3D& e) { events.emplace_back(e.Pedal, e.Value); });
    // Pedal 1 is sostenuto, 0 is sustain and 2 is soft; pedal 3 leaves no output line and raises
    // no event.
    keyboard->TogglePedal(1);
    EXPECT_EQ(keyboard->Sostenuto().Target, 127);
    keyboard->TogglePedal(1);
    keyboard->TogglePedal(0);
    keyboard->TogglePedal(2);
    keyboard->TogglePedal(3);
    EXPECT_EQ(output.Log(), (Strings{"sostenuto on", "sostenuto off", "sustain on", "soft on"}));
    EXPECT_EQ(events, (std::vector<std::pair<int, int>>{{1, 127}, {1, 0}, {0, 127}, {2, 127}}));
    // The recorder gets pedal changes only from touch play.
    EXPECT_TRUE(recorder.Calls.empty()) << "only touch play records pedals";
}

TEST_F(KeyboardFixture, KeyColoursFollowMarksAndGroupsOnlyWithKeyColoursOn) {
    const Vector3 first = Keyboard3D::FirstGroupColor, second = Keyboard3D::SecondGroupColor;
    keyboard->SetMark(5, 1);
    // With key colours off, SetMark records no mark.
    EXPECT_FALSE(keyboard->IsKeyMarked(5));
    ExpectColor(keyboard->GetKeyColor(5), Plain, "option off: nothing changes");
    ExpectColor(keyboard->GetKeyColor(4), Vector3::Zero(), "plain black key");

    keyboard->ShowKeyColors = true;
    keyboard->SetMark(5, 1);
    keyboard->SetMark(4, 1);
    // A mark of -1 leaves the key unmarked, but the key still shows the second group colour.
    keyboard->SetMark(7, -1);
    keyboard->KeyDown(9, 2);
    keyboard->KeyDown(10, -5);
    ExpectColor(keyboard->GetKeyColor(5), first, "marked white key");
    // A marked black key is halved towards black, while held key 9's group colour is drawn at full
    // strength.
    ExpectColor(keyboard->GetKeyColor(4), first * 0.5f, "marked black key: halfway to black");
    EXPECT_FALSE(keyboard->IsKeyMarked(7));
    ExpectColor(keyboard->GetKeyColor(7), second, "mark -1: unmarked, group -1");
    ExpectColor(keyboard->GetKeyColor(9), second, "group 2 of a held black key, not darkened");
    // Key 10's group of -5 counts as no group.
    EXPECT_FALSE(keyboard->KeyGroup(10).has_value()) << "a negative group is none";
    ExpectColor(keyboard->GetKeyColor(88), Plain, "out of range");

    keyboard->ClearMarks();
    EXPECT_FALSE(keyboard->IsKeyMarked(5));
    // ClearMarks drops the marks, but key 5 keeps its group colour until ClearMark is called.
    ExpectColor(keyboard->GetKeyColor(5), first, "ClearMarks keeps the group");
    keyboard->ClearMark(5);
    ExpectColor(keyboard->GetKeyColor(5), Plain, "ClearMark drops it");
    keyboard->KeyUp(9);
    // After KeyUp, key 9 shows plain black because its group is gone.
    ExpectColor(keyboard->GetKeyColor(9), Vector3::Zero(), "KeyUp clears the group");
}

TEST_F(KeyboardFixture, KeysOutsideTheRangeChangeNothing) {
    // -1 and 88 lie just outside the 88 keys numbered 0 to 87.
    for (int key : {-1, 88}) {
        keyboard->KeyDown(key, 1);
        keyboard->SetMark(key, 1);
        keyboard->KeyUp(key);
        keyboard->LiftDamper(key);
        EXPECT_FALSE(keyboard->IsKeyPressed(key));
        EXPECT_EQ(keyboard->GetKeyDepth(key), 0.0f);
        EXPECT_EQ(keyboard->GetDamperLift(key), 0.0f);
    }
    keyboard->ReleaseAllKeys();
    // Nothing was pressed, so releasing all keys sends nothing to the output.
    EXPECT_TRUE(output.Log().empty());
}

TEST_F(KeyboardFixture, HitTestsFindTheNearestKeyAndThePedalSpheres) {
    const Ray toPedal = RayTo({7.0f, 6.5f, 30.0f});
    // The pedal spheres are built by the first draw; before it, no pedal is hit.
    EXPECT_FALSE(keyboard->HitTestPedal(toPedal)) << "no sphere before the first draw";
    DrawAt(1.0);
    // Both ends of the keyboard, and C4 with its sharp, are each hit at their own box, white keys
    // and black keys alike.
    for (int key : {0, 1, 39, 40, 86, 87}) EXPECT_EQ(keyboard->HitTestKey(RayToKey(key)), key);
    // Straight down through a black key and the white key under it: the black key is nearer.
    const BoundingBox black = keyboard->KeyBoxes()[40];
    // Straight above the centre of black key 40 at height 120, looking down.
    const Vector3 above((black.Min.X + black.Max.X) / 2, 120, (black.Min.Z + black.Max.Z) / 2);
    EXPECT_EQ(keyboard->HitTestKey(Ray(above, Vector3::Down())), 40);
    // The point at x 0, z 80 lies behind the keys, and the ray misses every box.
    EXPECT_FALSE(keyboard->HitTestKey(Ray({0, 120, 80}, Vector3::Down())));
    // A ray starting where the boxes of C4 and C sharp 4 overlap hits both at
    // distance 0: the lower key wins the tie.
    const float x = PianoLayout::KeyCentreX(39) + 0.7f;
    ASSERT_NE(keyboard->KeyBoxes()[39].Contains(Vector3(x, 74.5f, 40)), ContainmentType::Disjoint);
    ASSERT_NE(keyboard->KeyBoxes()[40].Contains(Vector3(x, 74.5f, 40)), ContainmentType::Disjoint);
    EXPECT_EQ(keyboard->HitTestKey(Ray({x, 74.5f, 40}, Vector3::Down())), 39);
    // The pedals, as the home camera sees them below the key bed.
    EXPECT_FALSE(keyboard->HitTestKey(toPedal));
    // Pedal x 7 is sustain (0), x 0 is sostenuto (1) and x -7 is soft (2), the same numbering as
    // TogglePedal; x 30 hits no pedal.
    EXPECT_EQ(keyboard->HitTestPedal(toPedal), 0);
    EXPECT_EQ(keyboard->HitTestPedal(RayTo({0.0f, 6.5f, 30.0f})), 1);
    EXPECT_EQ(keyboard->HitTestPedal(RayTo({-7.0f, 6.5f, 30.0f})), 2);
    EXPECT_FALSE(keyboard->HitTestPedal(RayTo({30.0f, 6.5f, 30.0f})));
}

TEST_F(KeyboardFixture, ATouchPlaysInTheOrderRecorderKeyOutputEvent) {
    DrawAt(1.0);
    keyboard->AddTouch(1, RayToKey(39));
    Update();
    // A touch press goes recorder, output, event, with velocity 64 and output note key + 21, so
    // key 39 sounds note 60.
    EXPECT_EQ(log, (Strings{"recorder note on 39 64", "output on 60 64 0", "event 39 64"}));
    EXPECT_TRUE(keyboard->IsKeyPressed(39));
    EXPECT_FALSE(keyboard->KeyGroup(39).has_value());

    log.clear();
    keyboard->UpdateTouch(1, RayToKey(40)); // glissando to C sharp in one frame
    Update();
    // One Update releases the old key fully before pressing the new one.
    EXPECT_EQ(log, (Strings{"recorder note off 39 (down)", "output off 60 0", "event 39 0", "recorder note on 40 64",
                            "output on 61 64 0", "event 40 64"}));
    EXPECT_FALSE(keyboard->IsKeyPressed(39));

    log.clear();
    Update();
    EXPECT_TRUE(log.empty()) << "a resting touch plays nothing more";
    keyboard->RemoveTouch(1);
    keyboard->ReleaseKey(1);
    // A release sends output before recorder and raises no event; a second release and an unknown
    // touch id send nothing.
    EXPECT_EQ(log, (Strings{"output off 61 0", "recorder note off 40"})) << "no event on release";
    log.clear();
    keyboard->ReleaseKey(1);
    keyboard->RemoveTouch(7);
    EXPECT_TRUE(log.empty());
}

TEST_F(KeyboardFixture, TwoTouchesOnOneKeyAndIgnoredTouches) {
    DrawAt(1.0);
    keyboard->AddTouch(1, RayToKey(50));
    keyboard->AddTouch(2, RayToKey(50));
    Update();
    // Two touches on key 50 send two note-ons for note 71.
    EXPECT_EQ(output.Log(), (Strings{"on 71 64 0", "on 71 64 0"}));
    keyboard->RemoveTouch(1);
    keyboard->ReleaseKey(1);
    // Releasing one touch releases the key, although the other touch still rests on it.
    EXPECT_FALSE(keyboard->IsKeyPressed(50)) << "released although touch 2 rests on it";
    output.ClearLog();
    Update();
    EXPECT_TRUE(output.Log().empty()) << "touch 2 still holds key 50: no new note";
    EXPECT_FALSE(keyboard->IsKeyPressed(50));

    // IgnoreTouches holds moves back without dropping them: the next Update after it is cleared
    // plays touch 2's move from note 71 to note 73.
    keyboard->IgnoreTouches = true;
    keyboard->UpdateTouch(2, RayToKey(52));
    Update();
    EXPECT_TRUE(output.Log().empty());
    EXPECT_EQ(keyboard->TouchCount(), 1u) << "touches stay registered";
    keyboard->IgnoreTouches = false;
    Update();
    EXPECT_EQ(output.Log(), (Strings{"off 71 0", "on 73 64 0"}));
}

TEST_F(KeyboardFixture, ATouchTogglesAPedalOncePerTouch) {
    DrawAt(1.0);
    const Ray sustain = RayTo({7.0f, 6.5f, 30.0f}), soft = RayTo({-7.0f, 6.5f, 30.0f});
    keyboard->AddTouch(0, sustain);
    Update();
    // Touch id 0 toggles nothing the first time; per the message, it equals the initial pedal
    // touch id.
    EXPECT_FALSE(keyboard->IsSustainPressed()) << "touch id 0 equals the initial pedal touch id";
    keyboard->RemoveTouch(0);

    keyboard->AddTouch(3, sustain);
    Update();
    Update();
    keyboard->UpdateTouch(3, soft); // sliding on to another pedal toggles nothing
    Update();
    EXPECT_TRUE(keyboard->IsSustainPressed());
    EXPECT_FALSE(keyboard->IsSoftPressed());
    // There is only one toggle over three Updates and a slide, and the recorder logs 64 for the
    // pedal going on.
    EXPECT_EQ(recorder.Calls, (Strings{"sustain 64"}));
    EXPECT_EQ(output.Log(), (Strings{"sustain on"}));
    keyboard->RemoveTouch(3);

    // A new touch on the same pedal toggles it back; now touch 0 may toggle too.
    keyboard->AddTouch(4, sustain);
    Update();
    EXPECT_FALSE(keyboard->IsSustainPressed());
    keyboard->RemoveTouch(4);
    // Once another touch has toggled a pedal, id 0 toggles the soft pedal.
    keyboard->AddTouch(0, soft);
    Update();
    EXPECT_TRUE(keyboard->IsSoftPressed());
    // Turning the sustain off is recorded as 0.
    EXPECT_EQ(recorder.Calls, (Strings{"sustain 64", "sustain 0", "soft 64"}));
}

TEST_F(KeyboardFixture, SlidingOffTheKeysReleasesTheKeyAndMayTogglePedals) {
    DrawAt(1.0);
    keyboard->AddTouch(5, RayToKey(44));
    Update();
    log.clear();
    keyboard->UpdateTouch(5, RayTo({-7.0f, 6.5f, 30.0f}));
    Update();
    // The key is released first; then the pedal sends output before recorder, the reverse of a
    // note's press order.
    EXPECT_EQ(log, (Strings{"recorder note off 44 (down)", "output off 65 0", "event 44 0", "output soft on",
                            "recorder soft 64"}));
    EXPECT_FALSE(keyboard->IsKeyPressed(44));
}

TEST_F(KeyboardFixture, TouchesStartingOnKeysOrPedalsLatchTheTouchForTheKeyboard) {
    keyboard->AddTouch(1, RayToKey(39));
    // Without bounds from a draw, the touch does not latch.
    EXPECT_FALSE(keyboard->TouchStartedOnKeyboard()) << "no bounds before the first draw";
    DrawAt(1.0);
    ASSERT_TRUE(keyboard->KeyboardBounds().has_value());
    ASSERT_TRUE(keyboard->DamperBounds().has_value());
    keyboard->AddTouch(2, RayTo({0, 0, -300}));
    // A touch beside the piano leaves the latch unset.
    EXPECT_FALSE(keyboard->TouchStartedOnKeyboard()) << "beside the piano: the camera's";
    keyboard->AddTouch(3, RayToKey(39));
    EXPECT_TRUE(keyboard->TouchStartedOnKeyboard());
    // The latch stays set until ClearTouchLatch, so each following check starts clear.
    keyboard->ClearTouchLatch();
    // Over the damper row behind the fallboard.
    const BoundingBox damper = keyboard->DamperBoxes()[40];
    keyboard->AddTouch(4, RayTo(damper.Center()));
    EXPECT_TRUE(keyboard->TouchStartedOnKeyboard());
    keyboard->ClearTouchLatch();
    // A touch that starts on a pedal is the keyboard's too.
    keyboard->AddTouch(5, RayTo({0.0f, 6.5f, 30.0f}));
    EXPECT_TRUE(keyboard->TouchStartedOnKeyboard());
}

TEST_F(KeyboardFixture, KeyBoxesAndBoundsAreBuiltFromTheFirstOctave) {
    DrawAt(1.0);
    const auto& boxes = keyboard->KeyBoxes();
    const BoundingBox c4 = boxes[39], c1 = boxes[3];
    // C1 to C4 spans three octaves of 16.99 each, 50.97 in all.
    EXPECT_NEAR(c4.Min.X - c1.Min.X, 3 * 16.99f, 1e-3f);
    // Keys 3 and 5 are the neighbouring white keys C1 and D1.
    EXPECT_NEAR(boxes[5].Min.X - boxes[3].Min.X, 2.4f, 1e-4f) << "white keys 2.4 apart";
    EXPECT_NEAR(c4.Max.X - c4.Min.X, 2.1f, 1e-4f);
    EXPECT_NEAR(c4.Max.Z - c4.Min.Z, 15.4f, 1e-4f);
    const BoundingBox cs4 = boxes[40];
    EXPECT_NEAR(cs4.Max.X - cs4.Min.X, 1.1f, 1e-4f);
    EXPECT_NEAR(cs4.Max.Z - cs4.Min.Z, 9.5f, 1e-4f);
    // The black key's box top lies above the white key's box top.
    EXPECT_GT(cs4.Max.Y, c4.Max.Y) << "black keys raised";
    const BoundingBox bounds = *keyboard->KeyboardBounds();
    EXPECT_NEAR(bounds.Min.X, boxes[0].Min.X - 3, 1e-4f);
    // The bounds reach 3 left of key 0's box and 127 right of its Max, which is past key 87.
    EXPECT_NEAR(bounds.Max.X, boxes[0].Max.X + 127, 1e-4f);
    EXPECT_GT(bounds.Max.X, boxes[87].Max.X);
    // The damper bounds come from damper 35 once.
    const OrientedBox dampers = *keyboard->DamperBounds();
    // Pressing key 35 and drawing again leaves the damper bounds as they were.
    keyboard->KeyDown(35, -1);
    DrawAt(2.0);
    EXPECT_EQ(*keyboard->DamperBounds(), dampers);
    for (int i : {1, 35, 70})
        EXPECT_NE(dampers.Contains(keyboard->DamperBoxes()[std::size_t(i)].Center()), ContainmentType::Disjoint) << i;
}
