// Script functions over the server container: box test, radius search and ray cast.
#include "console/console.h"
#include "console/consoleRegistration.h"
#include "platformSDL/platformStrings.h"
#include "sim/sceneContainer.h"
#include "sim/sceneObject.h"

#include <cstdio>
#include <cstdlib>

namespace {

// Decimal only: "0x10" reads as 0, as does text without a number, and a mask of 0 matches no
// object. "-1" sets all 32 bits.
std::uint32_t readMask(const char* text)
{
   return std::uint32_t(std::strtoul(text, nullptr, 10));
}

Point3F readPoint(const char* text)
{
   // Preset so that components the text does not supply stay 0.
   Point3F p(0.0f, 0.0f, 0.0f);
   scanString(text, "%g %g %g", &p.x, &p.y, &p.z);
   return p;
}

// Stops a polygon query at the first polygon.
class FirstPolygon final : public ScenePolyList {
public:
   // The polygon itself is ignored. done is asked between objects, so one object may still add
   // several.
   void addPolygon(const SceneObject*, const Point3F*, std::uint32_t) override { mFound = true; }
   bool done() const override { return mFound; }

private:
   bool mFound = false;
};

} // namespace

ConsoleFunction(containerBoxEmpty, bool, 4, 6,
                "(mask, \"x y z\", xRadius [, yRadius [, zRadius]]) - true when no object has polygons in the box.")
{
   const std::uint32_t mask = readMask(argv[1]);
   const Point3F centre = readPoint(argv[2]);
   const float rx = float(std::atof(argv[3]));
   // Radii left out follow xRadius: a lone 5 tests a cube with sides of 10.
   const float ry = argc > 4 ? float(std::atof(argv[4])) : rx;
   const float rz = argc > 5 ? float(std::atof(argv[5])) : rx;
   const Box3F box(centre - Point3F(rx, ry, rz), centre + Point3F(rx, ry, rz));
   FirstPolygon list;
   SceneContainers::server().buildPolyList(box, mask, &list);
   // Answers from the list rather than from buildPolyList's result, so only a polygon actually
   // delivered makes the box count as occupied.
   return !list.done();
}

ConsoleFunction(initContainerRadiusSearch, void, 4, 4, "(\"x y z\", radius, mask) - starts a radius search.")
{
   // The server container holds one search, so a script that starts another inside its loop loses
   // the rest of the first. The mask comes last here but first in containerBoxEmpty.
   SceneContainers::server().initRadiusSearch(readPoint(argv[1]), float(std::atof(argv[2])), readMask(argv[3]));
}

ConsoleFunction(containerSearchNext, std::int32_t, 1, 1, "() - the next object of the radius search, 0 after the last.")
{
   const SceneObject* object = SceneContainers::server().radiusSearchNext();
   // 0 serves as the end mark, so a script can loop until the answer is 0.
   return object ? std::int32_t(object->getId()) : 0;
}

ConsoleFunction(containerSearchCurrDist, float, 1, 1, "() - distance to the current object's box centre.")
{
   return SceneContainers::server().radiusSearchCurrDist();
}

ConsoleFunction(containerSearchCurrRadiusDist, float, 1, 1, "() - that distance less the object's smallest extent.")
{
   return SceneContainers::server().radiusSearchCurrRadiusDist();
}

ConsoleFunction(containerRayCast, const char*, 4, 5,
                "(\"start\", \"end\", mask [, exempt]) - \"id x y z nx ny nz\" of the nearest hit, or 0.")
{
   SceneObject* exempt = nullptr;
   if (argc > 4)
      Sim::findObject(argv[4], exempt);
   // castRay passes over objects with collision disabled. The matching enable runs before the
   // result is looked at, so a miss restores the object too.
   if (exempt)
      exempt->disableCollision();
   SceneRayHit hit;
   const bool found = SceneContainers::server().castRay(readPoint(argv[1]), readPoint(argv[2]), readMask(argv[3]), &hit);
   if (exempt)
      exempt->enableCollision();
   if (!found)
      return "0";
   char* buf = Con::getReturnBuffer(256);
   // %g keeps six significant digits: 1234.567 is returned as 1234.57.
   std::snprintf(buf, 256, "%d %g %g %g %g %g %g", int(hit.object->getId()), double(hit.point.x), double(hit.point.y),
                 double(hit.point.z), double(hit.normal.x), double(hit.normal.y), double(hit.normal.z));
   return buf;
}
