#include "dgl/canvasPointSeam.h"

// No canvas yet: canvas coordinates are window pixels.
Point2F globalToScreenPoint(const Point2F& point)
{
   return point;
}
