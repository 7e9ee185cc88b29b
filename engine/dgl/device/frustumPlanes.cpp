#include "dgl/device/frustumPlanes.h"

#include "dgl/device/gfxDevice.h"
#include "math/mMatrix.h"

#include <cmath>

void normalizePlane(float plane[4])
{
   const float length = std::sqrt(plane[0] * plane[0] + plane[1] * plane[1] + plane[2] * plane[2]);
   if (!(length > 0.0f))
      return;
   for (int i = 0; i < 4; ++i)
      plane[i] /= length;
}

void FrustumPlanes::extract(const MatrixF& m)
{
   // Rows R0..R3 of the matrix; each plane is a sign times R3 plus or minus one row.
   struct Rule {
      int row;
      float rowSign, lastSign;
   };
   constexpr Rule kRules[6] = {
       {0, -1, -1}, // left: -(R3 + R0)
       {0, 1, -1},  // right: R0 - R3
       {1, 1, -1},  // top: R1 - R3
       {1, -1, -1}, // bottom: -(R3 + R1)
       {2, -1, -1}, // near: -(R3 + R2)
       {2, 1, -1},  // far: R2 - R3
   };
   for (std::size_t p = 0; p < 6; ++p) {
      const Rule& r = kRules[p];
      for (int c = 0; c < 4; ++c)
         mPlanes[p][std::size_t(c)] = r.rowSign * m(r.row, c) + r.lastSign * m(3, c);
      normalizePlane(mPlanes[p].data());
   }
   ++mExtractions;
}

void FrustumPlanes::update()
{
   const std::uint32_t count = gfxGetMatrixChangeCount(kGfxViewProjection);
   if (count == mChangeCount)
      return;
   if (const MatrixF* m = gfxGetMatrixRef(kGfxViewProjection))
      extract(*m);
   mChangeCount = count;
}

FrustumPlanes::BoxResult FrustumPlanes::testBox(const float box[6]) const
{
   bool crossing = false;
   for (const auto& p : mPlanes) {
      float nearCorner = p[3], farCorner = p[3];
      for (int axis = 0; axis < 3; ++axis) {
         const float n = p[std::size_t(axis)];
         const float low = box[axis], high = box[axis + 3];
         nearCorner += n * (n >= 0.0f ? low : high);
         farCorner += n * (n >= 0.0f ? high : low);
      }
      if (nearCorner > 0.0f)
         return Outside;
      if (farCorner >= 0.0f)
         crossing = true;
   }
   return crossing ? Crossing : Inside;
}
