#pragma once
// The canvas's mapping from canvas (GUI space) coordinates to window pixels, which the 2-D
// layer applies to the corners of clip and viewport rectangles. The canvas owns it; until a
// canvas exists it leaves a point unchanged. Main thread only.

#include "math/mPoint2.h"

Point2F globalToScreenPoint(const Point2F& point);
