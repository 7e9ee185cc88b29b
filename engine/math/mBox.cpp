/*
 * Clips the segment's range of fractions, at first 0 to 1, against the two faces of each axis in
 * turn; what remains lies inside the box.
 */
#include "math/mBox.h"

bool Box3F::collideLine(const Point3F& start, const Point3F& end, float* t, Point3F* normal) const
{
   if (!isValidBox())
      return false;
   const Point3F dir = end - start;
   float tEnter = 0.0f, tExit = 1.0f;
   int enterAxis = -1;
   float enterSign = 0.0f;
   for (int i = 0; i < 3; ++i) {
      const float s = start[i], d = dir[i], lo = minExtents[i], hi = maxExtents[i];
      // A segment parallel to these faces cannot be divided by d; it only has to start between
      // them.
      if (d == 0.0f) {
         if (s < lo || s > hi)
            return false;
         continue;
      }
      float t0 = (lo - s) / d, t1 = (hi - s) / d;
      float sign = -1.0f; // entering through the minimum face
      if (t0 > t1) {
         const float tmp = t0;
         t0 = t1;
         t1 = tmp;
         sign = 1.0f;
      }
      // Strict, so a start inside leaves enterAxis at -1 and the normal zero.
      if (t0 > tEnter) {
         tEnter = t0;
         enterAxis = i;
         enterSign = sign;
      }
      if (t1 < tExit)
         tExit = t1;
      if (tEnter > tExit)
         return false;
   }
   if (t)
      *t = tEnter;
   if (normal) {
      normal->zero();
      if (enterAxis >= 0)
         (*normal)[enterAxis] = enterSign;
   }
   return true;
}
