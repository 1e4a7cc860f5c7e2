/*
 * Tests the part-state registry, which keeps, for each named group registered with a count,
 * per-index states of alpha, transform and offset.
 */
#include "scene/PartStateRegistry.h"

#include <gtest/gtest.h>

using namespace Clavern::Scene;

namespace {

// Registering 88 makes indices 0 to 87 valid. A fresh state is opaque, untransformed and has a
// zero offset.
TEST(PartStateRegistry, NewStatesAreOpaqueUntransformedAndUnmoved) {
    PartStateRegistry registry;
    registry.Register("keys", 88);
    const PartState& state = registry.Get("keys", 87);
    EXPECT_EQ(state.Alpha, 1.0f);
    EXPECT_EQ(state.Transform, Matrix::Identity());
    EXPECT_EQ(state.Offset, Vector3::Zero());
    EXPECT_EQ(registry.GetAlpha("keys", 0), 1.0f);
    EXPECT_EQ(registry.GetTransform("keys", 0), Matrix::Identity());
}

// An index equal to the count, or a negative one, is out of range. An unknown name raises
// KeyNotFoundError, and an empty name is rejected as invalid, both on lookup and on Register.
TEST(PartStateRegistry, LookUpErrors) {
    PartStateRegistry registry;
    registry.Register("dampers", 71);
    EXPECT_THROW(registry.Get("dampers", 71), std::out_of_range);
    EXPECT_THROW(registry.Get("dampers", -1), std::out_of_range);
    EXPECT_THROW(registry.Get("hammers", 0), KeyNotFoundError);
    EXPECT_THROW(registry.Get("", 0), std::invalid_argument);
    EXPECT_NO_THROW(registry.Get("dampers", 70));
    EXPECT_THROW(registry.Register("", 3), std::invalid_argument);
    EXPECT_THROW(registry.Register("pedals", -1), std::out_of_range);
}

// Get returns a reference into the registry, so changes to it stick and it stays valid across
// Reset. Reset restores alpha and transform but keeps the offset, and it ignores unknown names.
// Clear drops the registrations themselves.
TEST(PartStateRegistry, ResetKeepsTheOffset) {
    PartStateRegistry registry;
    registry.Register("hammers", 3);
    PartState& state = registry.Get("hammers", 1);
    state.Alpha = 0.25f;
    state.Transform = Matrix::CreateTranslation(1, 2, 3);
    state.Offset = {0, -1, 0};
    registry.Reset("hammers");
    EXPECT_EQ(state.Alpha, 1.0f);
    EXPECT_EQ(state.Transform, Matrix::Identity());
    EXPECT_EQ(state.Offset, Vector3(0, -1, 0));
    EXPECT_NO_THROW(registry.Reset("never registered"));

    registry.Clear();
    EXPECT_THROW(registry.Get("hammers", 0), KeyNotFoundError);
}

} // namespace
