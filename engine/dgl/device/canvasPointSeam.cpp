#include "dgl/device/canvasPointSeam.h"

namespace {
CanvasPointMapping gMapping = nullptr;
}

void setCanvasPointMapping(CanvasPointMapping mapping)
{
   gMapping = mapping;
}

// No canvas: canvas coordinates are window pixels.
Point2F globalToScreenPoint(const Point2F& point)
{
   return gMapping ? gMapping(point) : point;
}
