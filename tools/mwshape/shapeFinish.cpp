/*
 * Derives a shape's overall bounds, centre, radius and smallest visible detail from its details,
 * overwriting what was there.
 */
#include "shapeBuild.h"

#include <cmath>

namespace MwShape {

void finishShapeBounds(TSShape& shape)
{
   Box3F all = Box3F::invalid();
   for (std::size_t d = 0; d < shape.details.size(); ++d) {
      Box3F box;
      shape.computeDetailBounds(std::int32_t(d), box);
      if (box.isValidBox()) {
         all.minExtents.setMin(box.minExtents);
         all.maxExtents.setMax(box.maxExtents);
      }
   }
   // Without one valid detail box, the default box stands in.
   if (!all.isValidBox())
      all = Box3F();
   shape.bounds = all;
   shape.center = all.getCenter();
   shape.radius = (all.maxExtents - shape.center).len();
   // Details of negative size (collision levels) are never drawn.
   shape.smallestVisibleDL = -1;
   // The last detail of size 0 or more wins: sizes 100, 20, -1 give index 1, size 20.
   shape.smallestVisibleSize = 0.0f;
   for (std::size_t d = 0; d < shape.details.size(); ++d)
      if (shape.details[d].size >= 0.0f) {
         shape.smallestVisibleDL = std::int32_t(d);
         shape.smallestVisibleSize = shape.details[d].size;
      }
}

} // namespace MwShape
