/*
 * Converts a parallelepiped between script text and lists of points, planes and edges, and moves
 * those lists through a bit stream. Setting the console type scans twelve numbers into
 * buildParallelepiped; getting it runs getParallelepiped and prints the result. The two directions
 * depend on the order of kParallelepipedEdges, since the vectors are recovered from the edges that
 * meet point 0. Text and stream input are both taken into locals first, so a refused value leaves
 * the old shape in place.
 */
#include "game/world/triggerPolyhedron.h"

#include "console/console.h"
#include "net/bitStream.h"
#include "platformSDL/platformStrings.h"

#include <cmath>
#include <cstdio>

ConsoleType(TypeTriggerPolyhedron, TriggerPolyhedron, "TriggerPolyhedron")

namespace {

bool isFinite(const Point3F& p)
{
   return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

// An entry is a pair of plane indices, then the two points that end the edge those planes share,
// numbered as in buildParallelepiped. The edges touching point 0 lead to points 1, 3 and 2 in that
// order, which getParallelepiped relies on.
constexpr TriggerPolyhedron::Edge kParallelepipedEdges[] = {
    {{0, 1}, {0, 1}}, {{0, 4}, {1, 5}}, {{0, 3}, {5, 3}}, {{0, 2}, {3, 0}}, {{3, 2}, {3, 6}}, {{2, 5}, {6, 2}},
    {{2, 1}, {2, 0}}, {{4, 1}, {1, 4}}, {{1, 5}, {4, 2}}, {{4, 5}, {4, 7}}, {{3, 4}, {5, 7}}, {{3, 5}, {7, 6}},
};

} // namespace

PlaneF planeThrough(const Point3F& point, const Point3F& normal)
{
   // In double: a nearly parallel pair must not overflow the division into inf.
   const double x = normal.x, y = normal.y, z = normal.z;
   const double length = std::sqrt(x * x + y * y + z * z);
   // Written as a negation so that NaN fails too. A normal of (0, 3, 4) has length 5 and becomes
   // (0, 0.6, 0.8).
   if (!(length > 0.0) || !std::isfinite(length))
      return PlaneF(0.0f, 0.0f, 0.0f, 0.0f);
   const Point3F unit(float(x / length), float(y / length), float(z / length));
   return PlaneF(point, unit);
}

void TriggerPolyhedron::buildParallelepiped(const Point3F& o, const Point3F& e1, const Point3F& e2, const Point3F& e3)
{
   points = {o, o + e1, o + e2, o + e3, o + e1 + e2, o + e1 + e3, o + e2 + e3, o + e1 + e2 + e3};
   const Point3F& far = points[7];
   // Opposite faces take the same cross product in reverse order, so their normals oppose. With
   // e1, e2, e3 along x, y, z, plane 0 faces +y from o and plane 5 faces -y from the far corner,
   // both into the box; vectors of the other handedness turn all six outward.
   planes = {planeThrough(o, mCross(e3, e1)),   planeThrough(o, mCross(e1, e2)),   planeThrough(o, mCross(e2, e3)),
             planeThrough(far, mCross(e2, e1)), planeThrough(far, mCross(e3, e2)), planeThrough(far, mCross(e1, e3))};
   edges.assign(std::begin(kParallelepipedEdges), std::end(kParallelepipedEdges));
}

void TriggerPolyhedron::getParallelepiped(Point3F& o, Point3F& e1, Point3F& e2, Point3F& e3) const
{
   o = points.empty() ? Point3F(0.0f, 0.0f, 0.0f) : points[0];
   Point3F found[3] = {Point3F(0.0f, 0.0f, 0.0f), Point3F(0.0f, 0.0f, 0.0f), Point3F(0.0f, 0.0f, 0.0f)};
   int count = 0;
   for (const Edge& e : edges) {
      if (count == 3)
         break;
      std::uint32_t other = 0;
      if (e.vertex[0] == 0)
         other = e.vertex[1];
      else if (e.vertex[1] == 0)
         other = e.vertex[0];
      else
         continue;
      // An edge to a point that does not exist is passed over without using up a slot.
      if (other < points.size())
         found[count++] = points[other] - o;
   }
   // Taken in edge order, the second and third found are the third and second vector.
   e1 = found[0];
   e2 = found[2];
   e3 = found[1];
}

Box3F TriggerPolyhedron::getBoundingBox() const
{
   const Box3F unit(-0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f);
   if (points.empty())
      return unit;
   // Starts inside out, so the first point extended becomes both minimum and maximum.
   Box3F box(Point3F(1e10f), Point3F(-1e10f));
   for (const Point3F& p : points) {
      if (!isFinite(p))
         return unit;
      box.extend(p);
   }
   return box;
}

void TriggerPolyhedron::write(BitStream* stream) const
{
   // No limit is applied here: a list longer than kMaxNetCount is written whole and then refused
   // by read, so shapes have to stay within it.
   stream->write(std::uint32_t(points.size()));
   for (const Point3F& p : points)
      stream->writePoint3F(p);
   stream->write(std::uint32_t(planes.size()));
   for (const PlaneF& p : planes)
      stream->writePlaneF(p);
   stream->write(std::uint32_t(edges.size()));
   for (const Edge& e : edges)
      for (std::uint32_t v : {e.face[0], e.face[1], e.vertex[0], e.vertex[1]})
         stream->write(v);
}

bool TriggerPolyhedron::read(BitStream* stream)
{
   TriggerPolyhedron in;
   std::uint32_t count = 0;
   stream->read(&count);
   // Checked before the resize, so a corrupt count cannot ask for a huge allocation.
   if (count > kMaxNetCount || !stream->isValid())
      return false;
   in.points.resize(count);
   for (Point3F& p : in.points)
      stream->readPoint3F(&p);
   stream->read(&count);
   if (count > kMaxNetCount || !stream->isValid())
      return false;
   in.planes.resize(count);
   for (PlaneF& p : in.planes)
      stream->readPlaneF(&p);
   stream->read(&count);
   if (count > kMaxNetCount || !stream->isValid())
      return false;
   in.edges.resize(count);
   for (Edge& e : in.edges) {
      stream->read(&e.face[0]);
      stream->read(&e.face[1]);
      stream->read(&e.vertex[0]);
      stream->read(&e.vertex[1]);
   }
   if (!stream->isValid())
      return false;
   *this = std::move(in);
   return true;
}

ConsoleSetType(TypeTriggerPolyhedron)
{
   if (argc != 1) {
      Con::printMessage("(TypeTriggerPolyhedron) multiple args not supported for polyhedra");
      return;
   }
   Point3F o, e1, e2, e3;
   const int read = scanString(argv[0], "%g %g %g %g %g %g %g %g %g %g %g %g", &o.x, &o.y, &o.z, &e1.x, &e1.y, &e1.z,
                               &e2.x, &e2.y, &e2.z, &e3.x, &e3.y, &e3.z);
   if (read != 12 || !isFinite(o) || !isFinite(e1) || !isFinite(e2) || !isFinite(e3)) {
      Con::printMessage("Bad polyhedron!");
      return;
   }
   // Writes the field alone; the owner's box and clip list are not touched from here.
   static_cast<TriggerPolyhedron*>(dptr)->buildParallelepiped(o, e1, e2, e3);
}

ConsoleGetType(TypeTriggerPolyhedron)
{
   Point3F o, e1, e2, e3;
   static_cast<const TriggerPolyhedron*>(dptr)->getParallelepiped(o, e1, e2, e3);
   // Seven decimals of twelve floats: up to about 48 characters each for the largest values.
   constexpr std::size_t kSize = 1024;
   // Twelve values of 48 characters, eleven spaces and the terminator make 588, within the 1024
   // asked for.
   char* buffer = Con::getReturnBuffer(kSize);
   std::snprintf(buffer, kSize, "%7.7f %7.7f %7.7f %7.7f %7.7f %7.7f %7.7f %7.7f %7.7f %7.7f %7.7f %7.7f", double(o.x),
                 double(o.y), double(o.z), double(e1.x), double(e1.y), double(e1.z), double(e2.x), double(e2.y),
                 double(e2.z), double(e3.x), double(e3.y), double(e3.z));
   return buffer;
}
