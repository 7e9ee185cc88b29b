#include "physics/physicsBroadPhase.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace Physics::Detail {

namespace {

// Below this many geometries trying every pair costs less than sorting.
constexpr int kSweepFrom = 48;

struct Box {
   dReal b[6]; // min x, max x, min y, max y, min z, max z
   std::uint32_t index;
};

bool hasNaN(const dReal b[6])
{
   for (int i = 0; i < 6; ++i)
      if (std::isnan(b[i]))
         return true;
   return false;
}

// ODE's test: boxes apart on some axis (a box that does not compare is never apart).
bool apart(const dReal a[6], const dReal b[6])
{
   return a[0] > b[1] || a[1] < b[0] || a[2] > b[3] || a[3] < b[2] || a[4] > b[5] || a[5] < b[4];
}

// The tests ODE makes before calling back a pair that holds a space (which ODE's pair entry
// point would open instead of calling back).
bool spacePairPasses(dGeomID g1, dGeomID g2)
{
   const dBodyID b1 = dGeomGetBody(g1);
   if (b1 && b1 == dGeomGetBody(g2))
      return false;
   if (!((dGeomGetCategoryBits(g1) & dGeomGetCollideBits(g2)) || (dGeomGetCategoryBits(g2) & dGeomGetCollideBits(g1))))
      return false;
   dReal a[6], b[6];
   dGeomGetAABB(g1, a);
   dGeomGetAABB(g2, b);
   return !apart(a, b);
}

struct Scratch {
   std::vector<dGeomID> geoms;
   std::vector<Box> boxes;
   std::vector<std::uint32_t> wild; // boxes with NaN: ODE's test never finds them apart
   std::vector<std::uint64_t> pairs;
};

} // namespace

void collideWithin(dSpaceID space, void* data, dNearCallback* callback)
{
   const int count = dSpaceGetNumGeoms(space);
   if (count < kSweepFrom) {
      dSpaceCollide(space, data, callback);
      return;
   }
   // Passes may nest (a mesh space opened from the callback): each keeps its own lists.
   Scratch s;
   dSpaceClean(space);
   s.geoms.resize(std::size_t(count));
   s.boxes.reserve(std::size_t(count));
   for (int i = 0; i < count; ++i) {
      const dGeomID g = dSpaceGetGeom(space, i);
      s.geoms[std::size_t(i)] = g;
      if (!dGeomIsEnabled(g))
         continue;
      Box box;
      dGeomGetAABB(g, box.b);
      box.index = std::uint32_t(i);
      if (hasNaN(box.b))
         s.wild.push_back(box.index);
      else
         s.boxes.push_back(box);
   }
   std::sort(s.boxes.begin(), s.boxes.end(), [](const Box& a, const Box& b) { return a.b[0] < b.b[0]; });
   const auto pairOf = [](std::uint32_t i, std::uint32_t j) {
      return i < j ? (std::uint64_t(i) << 32) | j : (std::uint64_t(j) << 32) | i;
   };
   for (std::size_t a = 0; a < s.boxes.size(); ++a) {
      const Box& A = s.boxes[a];
      for (std::size_t b = a + 1; b < s.boxes.size() && s.boxes[b].b[0] <= A.b[1]; ++b)
         if (!apart(A.b, s.boxes[b].b))
            s.pairs.push_back(pairOf(A.index, s.boxes[b].index));
   }
   for (std::size_t w = 0; w < s.wild.size(); ++w) {
      for (const Box& B : s.boxes)
         s.pairs.push_back(pairOf(s.wild[w], B.index));
      for (std::size_t v = w + 1; v < s.wild.size(); ++v)
         s.pairs.push_back(pairOf(s.wild[w], s.wild[v]));
   }
   // The simple space's order: each geometry in list order with those after it. It checks the
   // first one's switch when it comes to it and the second's at each pair.
   std::sort(s.pairs.begin(), s.pairs.end());
   std::uint32_t current = UINT32_MAX;
   bool currentEnabled = false;
   for (const std::uint64_t p : s.pairs) {
      const std::uint32_t i = std::uint32_t(p >> 32), j = std::uint32_t(p);
      if (i != current) {
         current = i;
         currentEnabled = dGeomIsEnabled(s.geoms[i]) != 0;
      }
      const dGeomID g1 = s.geoms[i], g2 = s.geoms[j];
      if (!currentEnabled || !dGeomIsEnabled(g2))
         continue;
      if (dGeomIsSpace(g1) || dGeomIsSpace(g2)) {
         if (spacePairPasses(g1, g2))
            callback(data, g1, g2);
      }
      else
         dSpaceCollide2(g1, g2, data, callback);
   }
}

} // namespace Physics::Detail
