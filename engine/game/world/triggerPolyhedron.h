#pragma once
// TriggerPolyhedron: the convex shape of a context zone or trigger in object space, as a
// point list, a plane list and an edge list. Scripts give it as twelve numbers, an origin and
// three edge vectors, which make a parallelepiped; it reads back in the same form. Ghost
// updates carry the three lists whole.
//
// Failure: text with fewer than twelve finite numbers prints "Bad polyhedron!" and changes
// nothing. A face whose edge vectors are parallel gets the zero plane. A network read with a
// count above kMaxNetCount, or one that runs past the update, is refused as a whole.
// Plain value; main thread only (its console type uses the console's return space).

#include "math/mBox.h"
#include "math/mPlane.h"
#include "math/mPoint3.h"

#include <cstdint>
#include <vector>

class BitStream;

struct TriggerPolyhedron {
   struct Edge {
      std::uint32_t face[2] = {0, 0};
      std::uint32_t vertex[2] = {0, 0};
   };
   // The most points, planes or edges a ghost update may carry.
   static constexpr std::uint32_t kMaxNetCount = 256;

   std::vector<Point3F> points;
   std::vector<PlaneF> planes;
   std::vector<Edge> edges;

   // The parallelepiped of origin o and edge vectors e1, e2, e3 (8 points, 6 planes, 12 edges).
   void buildParallelepiped(const Point3F& o, const Point3F& e1, const Point3F& e2, const Point3F& e3);
   // The origin and the three vectors from point 0 along the edges that meet it (zero for
   // what is missing); gives back what buildParallelepiped was given.
   void getParallelepiped(Point3F& o, Point3F& e1, Point3F& e2, Point3F& e3) const;
   // The bounding box of the points; the unit box around the origin when there are none or
   // they are not all finite.
   Box3F getBoundingBox() const;

   // The three lists with 32-bit counts.
   void write(BitStream* stream) const;
   // False (this left as it was) when a count exceeds kMaxNetCount or the stream runs out.
   bool read(BitStream* stream);

   bool operator==(const TriggerPolyhedron&) const = default;
};

inline bool operator==(const TriggerPolyhedron::Edge& a, const TriggerPolyhedron::Edge& b)
{
   return a.face[0] == b.face[0] && a.face[1] == b.face[1] && a.vertex[0] == b.vertex[0] && a.vertex[1] == b.vertex[1];
}

// The plane through point with the unit normal along normal; the zero plane for a zero or
// non-finite normal.
PlaneF planeThrough(const Point3F& point, const Point3F& normal);

#include "console/consoleTypes.h"
DeclareConsoleType(TypeTriggerPolyhedron)
