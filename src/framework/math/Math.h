#pragma once
// Every type of the scene's math.

#include "framework/math/BoundingBox.h"
#include "framework/math/BoundingFrustum.h"
#include "framework/math/BoundingSphere.h"
#include "framework/math/Color.h"
#include "framework/math/MathHelper.h"
#include "framework/math/Matrix.h"
#include "framework/math/Plane.h"
#include "framework/math/Quaternion.h"
#include "framework/math/Ray.h"
#include "framework/math/Rectangle.h"
#include "framework/math/Vector2.h"
#include "framework/math/Vector3.h"
#include "framework/math/Vector4.h"
#include "framework/math/Viewport.h"
