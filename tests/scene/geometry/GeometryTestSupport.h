/*
 * Checks each coordinate of a vector against the expected one within a shared tolerance, one
 * expectation per axis.
 */
#pragma once

#include "framework/math/Math.h"

#include <gtest/gtest.h>

namespace Clavern::Scene::Testing {

inline void ExpectNear(const Vector3& actual, const Vector3& expected, float tolerance = 1e-5f) {
    EXPECT_NEAR(actual.X, expected.X, tolerance);
    EXPECT_NEAR(actual.Y, expected.Y, tolerance);
    EXPECT_NEAR(actual.Z, expected.Z, tolerance);
}

} // namespace Clavern::Scene::Testing
