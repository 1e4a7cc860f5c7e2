/*
 * Tests binding tweens to named members through the process-wide member registry. A class
 * registers getter/setter properties and plain fields by name and type. A timeline's Add methods
 * look the name up for the object's run-time class and its registered bases, build a property,
 * field or callback track that captures the current value as its start, and append it to Tracks.
 * Update then writes interpolated values back through the setter or the field. Failed lookups
 * return null and add no track. The file also checks the property factory's interpolation
 * functions for the scene's math types.
 */
#include "tweening/TweenTimeline.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>

using namespace Clavern::Tweening;

namespace {

// A property P and a field F of float; X is a double property that shadows
// a float field of the same name.
class Animated {
public:
    // The virtual destructor makes the class polymorphic, so a base reference still carries the
    // derived type that UsesTheRunTimeTypeOfTheTarget expects the lookup to find.
    virtual ~Animated() = default;
    float P() const { return p_; }
    void SetP(float value) { p_ = value; }
    double X() const { return x_; }
    void SetX(double value) { x_ = value; }
    float F = 0.0f;
    // Registered under the name "X", the same name as the double property X.
    float XField = 0.0f;

private:
    // 1 is the start value that BindsAPropertyAndStartsFromItsValue expects the track to capture.
    float p_ = 1.0f;
    double x_ = 0.0;
};

class DerivedAnimated : public Animated {
public:
    float Extra = 0.0f;
};

class MemberTweensTest : public ::testing::Test {
protected:
    // The registry is shared across tests, and other tests replace these tables, so the fixture
    // re-registers both classes each time to start from the same state.
    MemberTweensTest() {
        MemberRegistry::Default().Register(ClassMembers<Animated>()
                                               .Property<float>("P", &Animated::P, &Animated::SetP)
                                               .Property<double>("X", &Animated::X, &Animated::SetX)
                                               .Field("F", &Animated::F)
                                               .Field("X", &Animated::XField));
        // Only its own field is registered here. BindsTheMembersOfBaseClasses registers it again
        // with Inherits<Animated>.
        MemberRegistry::Default().Register(ClassMembers<DerivedAnimated>().Field("Extra", &DerivedAnimated::Extra));
    }
    TweenTimeline timeline;
    Animated target;
};

TEST_F(MemberTweensTest, BindsAPropertyAndStartsFromItsValue) {
    auto* track = timeline.AddFloat(target, "P");
    ASSERT_NE(track, nullptr);
    EXPECT_NE(dynamic_cast<PropertyTween<float>*>(track), nullptr);
    EXPECT_EQ(track->StartValue, 1.0f);
    ASSERT_EQ(timeline.Tracks.size(), 1u);
    track->Add(200.0f, 3.0f, &TweenEasing::Linear);
    target.SetP(5.0f);  // changes after binding do not move the start
    timeline.Update(100.0f);
    // The start of 1 was captured at binding, so the 5 set afterwards is ignored. Halfway to 3 at
    // 200 gives 1 + (3 − 1)·0.5 = 2.
    EXPECT_EQ(target.P(), 2.0f);
}

TEST_F(MemberTweensTest, LookUpIsByExactNameAndExactType) {
    struct Case { const char* name; bool binds; };
    const Case cases[] = {
        {"P", true}, {"p", false}, {"P ", false}, {"Missing", false},
        {"X", false},  // a double property hides the float field of that name
        {"F", true},
    };
    for (const auto& c : cases) {
        // Comparing the count before and after checks that a failed bind leaves Tracks unchanged.
        const auto before = timeline.Tracks.size();
        auto* track = timeline.AddFloat(target, c.name);
        EXPECT_EQ(track != nullptr, c.binds) << c.name;
        EXPECT_EQ(timeline.Tracks.size(), before + (c.binds ? 1 : 0)) << c.name;
    }
    // Binding X as double, with an explicit interpolation, succeeds. So the float failure above
    // comes from the type, not the name.
    EXPECT_NE(timeline.AddMember<double>(target, "X", [](const double& a, const double& b, float t) {
        return a + (b - a) * t;
    }), nullptr);
}

TEST_F(MemberTweensTest, FieldTrackWritesTheField) {
    auto* track = timeline.AddFloat(target, "F");
    // F is a field, so the track is a FieldTween. F starts at 0, so halfway to 8 writes 4.
    ASSERT_NE(dynamic_cast<FieldTween<float>*>(track), nullptr);
    track->Add(100.0f, 8.0f, &TweenEasing::Linear);
    timeline.Update(50.0f);
    EXPECT_EQ(target.F, 4.0f);
}

TEST_F(MemberTweensTest, UsesTheRunTimeTypeOfTheTarget) {
    DerivedAnimated derived;
    Animated& asBase = derived;
    // The static type is Animated, but Extra is found through the dynamic type DerivedAnimated. A
    // plain Animated has no Extra.
    EXPECT_NE(timeline.AddFloat(asBase, "Extra"), nullptr);
    EXPECT_EQ(timeline.AddFloat(target, "Extra"), nullptr);
}

// A subclass binds the members of its registered bases, at the base's own
// address inside it (here behind another base), closest class first.
TEST_F(MemberTweensTest, BindsTheMembersOfBaseClasses) {
    // Other comes first and has its own vtable and data, so the DerivedAnimated part of Mixed sits
    // at a non-zero offset. The writes below land in the right fields only if binding uses that
    // adjusted address.
    struct Other {
        virtual ~Other() = default;
        double padding[3] = {};
    };
    struct Mixed : Other, DerivedAnimated {
        float F = 0.0f; // hides the base's field of that name
    };
    // Inherits links the tables, so a lookup on Mixed can go on to DerivedAnimated and then
    // Animated.
    MemberRegistry::Default().Register(ClassMembers<DerivedAnimated>().Inherits<Animated>().Field(
        "Extra", &DerivedAnimated::Extra));
    MemberRegistry::Default().Register(ClassMembers<Mixed>().Inherits<DerivedAnimated>().Field("F", &Mixed::F));
    Mixed mixed;
    Other& asOther = mixed;
    // P is found through an Other reference, which only the dynamic type Mixed leads to.
    auto* p = timeline.AddFloat(asOther, "P");
    auto* extra = timeline.AddFloat(mixed, "Extra");
    auto* f = timeline.AddFloat(mixed, "F");
    ASSERT_NE(p, nullptr);
    ASSERT_NE(extra, nullptr);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(p->StartValue, 1.0f);
    p->Add(100.0f, 3.0f, &TweenEasing::Linear);
    extra->Add(100.0f, 4.0f, &TweenEasing::Linear);
    f->Add(100.0f, 6.0f, &TweenEasing::Linear);
    timeline.Update(100.0f);
    EXPECT_EQ(mixed.P(), 3.0f);
    EXPECT_EQ(mixed.Extra, 4.0f);
    EXPECT_EQ(mixed.F, 6.0f);
    // The name F resolves on Mixed itself, so the base's F is left at 0.
    EXPECT_EQ(static_cast<Animated&>(mixed).F, 0.0f);
    EXPECT_EQ(timeline.AddFloat(mixed, "Missing"), nullptr);

    // A subclass the registry was never told about binds as the registered
    // class it is held as.
    struct Unregistered : Animated {
        int more = 0;
    };
    Unregistered plain;
    Animated& held = plain;
    // A separate timeline, so this update drives only the new track. 1 goes to 7 at the end time.
    TweenTimeline second;
    auto* q = second.AddFloat(held, "P");
    ASSERT_NE(q, nullptr);
    q->Add(100.0f, 7.0f, &TweenEasing::Linear);
    second.Update(100.0f);
    EXPECT_EQ(plain.P(), 7.0f);
}

TEST_F(MemberTweensTest, SharedTargetIsKeptAliveByTheTrack) {
    auto shared = std::make_shared<Animated>();
    std::weak_ptr<Animated> weak = shared;
    auto* track = timeline.AddFloat(shared, "P");
    ASSERT_NE(track, nullptr);
    // Dropping the local pointer leaves the Animated alive, so the track holds ownership of the
    // target.
    shared.reset();
    EXPECT_FALSE(weak.expired());
    // No easing is given. At the keyframe's own time the value is exactly 2 whatever the curve.
    track->Add(10.0f, 2.0f);
    timeline.Update(10.0f);
    EXPECT_EQ(weak.lock()->P(), 2.0f);
}

TEST_F(MemberTweensTest, RegisteringAgainReplacesTheTable) {
    // The new table replaces the old one for Animated rather than merging, so P no longer binds.
    // The fixture restores it for the next test.
    MemberRegistry::Default().Register(ClassMembers<Animated>().Field("F", &Animated::F));
    EXPECT_EQ(timeline.AddFloat(target, "P"), nullptr);
    EXPECT_NE(timeline.AddFloat(target, "F"), nullptr);
}

TEST(CallbackTween, HandsEveryValueToTheCallback) {
    TweenTimeline timeline;
    std::vector<float> values;
    // The callback gets every value. From 4 to 8 over 100, time 25 gives 4 + 4·0.25 = 5. At 100 it
    // gets 8 and returns not busy.
    auto* track = timeline.AddFloatCallback(4.0f, [&](float v) { values.push_back(v); });
    track->Add(100.0f, 8.0f, &TweenEasing::Linear);
    EXPECT_TRUE(track->Update(25.0f));
    EXPECT_FALSE(track->Update(100.0f));
    EXPECT_EQ(values, (std::vector<float>{5.0f, 8.0f}));
}

TEST(TweenPropertyFactory, RectangleLerpTruncatesTowardZero) {
    using Clavern::Scene::Rectangle;
    // At 0.55: X 5.5 becomes 5, Y −5.5 becomes −5, width 15.5 becomes 15, height 4.5 becomes 4.
    // The −5 is truncation toward zero; flooring would give −6.
    EXPECT_EQ(TweenPropertyFactory::RectangleLerp(Rectangle(0, 0, 10, 10), Rectangle(10, -10, 20, 0), 0.55f),
              Rectangle(5, -5, 15, 4));
    // t = 2 extrapolates past the end: 0 + 10·2 = 20 in each component.
    EXPECT_EQ(TweenPropertyFactory::RectangleLerp(Rectangle(0, 0, 0, 0), Rectangle(10, 10, 10, 10), 2.0f),
              Rectangle(20, 20, 20, 20));
    // Far extrapolation saturates instead of overflowing.
    EXPECT_EQ(TweenPropertyFactory::RectangleLerp(Rectangle(0, 0, 0, 0), Rectangle(INT32_MAX, 0, 0, 0), 4.0f).X,
              INT32_MAX);
}

TEST(TweenPropertyFactory, FrameworkInterpolations) {
    using namespace Clavern::Scene;
    // At 0.25, x goes from 0 toward 4 and gives 1, and y goes from 2 toward 4 and gives 2.5.
    EXPECT_EQ(TweenPropertyFactory::Vector2Lerp(Vector2(0, 2), Vector2(4, 4), 0.25f), Vector2(1, 2.5f));
    EXPECT_EQ(TweenPropertyFactory::Vector3Lerp(Vector3(0, 0, 0), Vector3(4, 8, -4), 0.5f), Vector3(2, 4, -2));
    EXPECT_EQ(TweenPropertyFactory::Vector4Lerp(Vector4(0, 0, 0, 1), Vector4(4, 8, -4, 3), 0.5f), Vector4(2, 4, -2, 2));
    EXPECT_EQ(TweenPropertyFactory::ColorLerp(Color(0, 0, 0, 0), Color(255, 100, 10, 255), 1.0f), Color(255, 100, 10, 255));
    // Halfway from identity to a quarter turn about Z is the eighth turn. Only Z and W are
    // compared, since X and Y are zero for a Z rotation.
    const Quaternion half = TweenPropertyFactory::QuaternionLerp(
        Quaternion::Identity(), Quaternion::CreateFromAxisAngle({0, 0, 1}, MathHelper::PiOver2), 0.5f);
    const Quaternion expected = Quaternion::CreateFromAxisAngle({0, 0, 1}, MathHelper::PiOver4);
    EXPECT_NEAR(half.Z, expected.Z, 1e-5f);
    EXPECT_NEAR(half.W, expected.W, 1e-5f);
}

// A plain struct with no virtual functions, bound by its static type.
struct Rig {
    Clavern::Scene::Vector3 Target;
    Clavern::Scene::Color Tint;
};

TEST(TweenTimeline, TypedEntryPointsBindTheirOwnType) {
    MemberRegistry::Default().Register(ClassMembers<Rig>().Field("Target", &Rig::Target).Field("Tint", &Rig::Tint));
    Rig rig;
    TweenTimeline timeline;
    auto* target = timeline.AddVector3(rig, "Target");
    ASSERT_NE(target, nullptr);
    // Each typed entry point binds only a member of exactly its type, so the Vector3 member fails
    // as Vector2 or Color.
    EXPECT_EQ(timeline.AddVector2(rig, "Target"), nullptr);
    EXPECT_EQ(timeline.AddColor(rig, "Target"), nullptr);
    EXPECT_NE(timeline.AddColor(rig, "Tint"), nullptr);
    target->Add(100.0f, Clavern::Scene::Vector3(10, 0, -10));
    timeline.Update(50.0f);
    EXPECT_EQ(rig.Target, Clavern::Scene::Vector3(5, 0, -5));

    std::vector<Clavern::Scene::Rectangle> seen;
    timeline.AddRectangleCallback(Clavern::Scene::Rectangle(0, 0, 10, 10),
                                  [&](Clavern::Scene::Rectangle r) { seen.push_back(r); })
        ->Add(100.0f, Clavern::Scene::Rectangle(10, -10, 20, 0));
    // Timeline time accumulates, so this track, added after the update at 50, sees 55. That gives
    // t = 0.55 and the same rectangle as in RectangleLerpTruncatesTowardZero.
    timeline.Update(5.0f);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], Clavern::Scene::Rectangle(5, -5, 15, 4));
}

TEST(TweenPropertyFactory, FloatLerpExtrapolates) {
    EXPECT_EQ(TweenPropertyFactory::FloatLerp(2.0f, 4.0f, 0.25f), 2.5f);
    // Unclamped: 2 + (4 − 2)·1.5 = 5.
    EXPECT_EQ(TweenPropertyFactory::FloatLerp(2.0f, 4.0f, 1.5f), 5.0f);
}

} // namespace
