#pragma once
// The canvas's mapping from canvas (GUI space) coordinates to window pixels, which the 2-D
// layer applies to the corners of clip and viewport rectangles. The canvas installs it while it
// exists; without one a point is left unchanged. Main thread only.

#include "math/mPoint2.h"

Point2F globalToScreenPoint(const Point2F& point);

using CanvasPointMapping = Point2F (*)(const Point2F& point);
// Null puts the identity back.
void setCanvasPointMapping(CanvasPointMapping mapping);
