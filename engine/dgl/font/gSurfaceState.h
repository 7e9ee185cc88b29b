#pragma once
// The one set of state of the 2-D layer, shared by its source files (gSurface*.cpp only).

#include "math/mColor.h"
#include "math/mRect.h"

namespace GSurface {

struct SurfaceState {
   ColorI tint{255, 255, 255, 255};
   float depth = 0;
   RectF clip{0, 0, 0, 0};
   RectF viewport{0, 0, 0, 0};
   float left = 0, right = 0, bottom = 0, top = 0, nearZ = 0, farZ = 0;
   bool ortho = false;
   float pixelScale = 0;
   float worldToScreen = 0;
};

SurfaceState& state();

} // namespace GSurface
