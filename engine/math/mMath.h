#pragma once
// Every math value type in one include: points, rectangles, boxes, spheres, planes,
// matrices, quaternions, colours and the random generators.

#include "math/mBox.h"
#include "math/mColor.h"
#include "math/mMathFn.h"
#include "math/mMatrix.h"
#include "math/mPlane.h"
#include "math/mPoint2.h"
#include "math/mPoint3.h"
#include "math/mPoint4.h"
#include "math/mQuat.h"
#include "math/mRandom.h"
#include "math/mRect.h"
#include "math/mSphere.h"
