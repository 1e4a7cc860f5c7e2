#pragma once
// Every type of the scene's math.

#include "scene/framework/math/BoundingBox.h"
#include "scene/framework/math/BoundingFrustum.h"
#include "scene/framework/math/BoundingSphere.h"
#include "scene/framework/math/Color.h"
#include "scene/framework/math/MathHelper.h"
#include "scene/framework/math/Matrix.h"
#include "scene/framework/math/Plane.h"
#include "scene/framework/math/Quaternion.h"
#include "scene/framework/math/Ray.h"
#include "scene/framework/math/Rectangle.h"
#include "scene/framework/math/Vector2.h"
#include "scene/framework/math/Vector3.h"
#include "scene/framework/math/Vector4.h"
#include "scene/framework/math/Viewport.h"
