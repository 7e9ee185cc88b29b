// The physics world's debug console functions and the collision-space dump.
#include "console/console.h"
#include "console/consoleRegistration.h"
#include "physics/physicsOwner.h"
#include "physics/physicsWorld.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace Physics {

namespace {

// Addresses are printed by their low 32 bits.
unsigned int low32(const void* p)
{
   // The mask drops the upper half of a 64-bit address, so 0x00007f1234567890 prints as
   // 0x34567890; two objects can therefore print alike, and null prints as zeros.
   return unsigned(std::uintptr_t(p) & 0xffffffffu);
}

// Each label carries its own indentation, since the caller prints the line whole. A class not
// listed here gets the default text, so the dump goes on.
const char* geomClassLine(int cls)
{
   switch (cls) {
   case dSphereClass: return "     type: Sphere";
   case dBoxClass: return "     type: Box";
   case dCapsuleClass: return "     type: Capsule";
   case dPlaneClass: return "     type: Plane";
   case dTriMeshClass: return "     type: TriMesh";
   case dSimpleSpaceClass: return "     type: SimpleSpace";
   case dHashSpaceClass: return "     type: HashSpace";
   case dQuadTreeSpaceClass: return "     type: QuadTreeSpace";
   default: return "     type: <no case in switch>";
   }
}

// Both limits are excluded, so 10000.0 itself is outside. A NaN fails both comparisons and counts
// as outside too, which sends such a position to the error output.
bool insideDumpRange(dReal v)
{
   return v > -10000.0 && v < 10000.0;
}

// index is the geometry's place in its space's list. A geometry without an owner still gets its
// entry: the owner address prints as zeros and the name, class, id and side are skipped.
void dumpCollisionGeom(int index, dGeomID geom)
{
   Con::printMessage("%3i) id: 0x%08x", index, low32(geom));
   const int cls = dGeomGetClass(geom);
   Con::printMessage("%s", geomClassLine(cls));
   PhysicsOwner* owner = ownerOfGeom(geom);
   Con::printMessage("     sceneobject: 0x%08x", low32(owner));
   if (owner) {
      const char* name = owner->getPhysicsName();
      // An owner may have no name; passing null to %s is undefined behaviour, so an empty string
      // takes its place.
      Con::printMessage("       name: %s", name ? name : "");
      Con::printMessage("       className: %s", owner->getPhysicsClassName());
      Con::printMessage("       id: %i", int(owner->getPhysicsId()));
      Con::printMessage("       type: %s", owner->isPhysicsClientGhost() ? "client" : "server");
   }
   Con::printMessage("     category bits: 0x%08x", unsigned(dGeomGetCategoryBits(geom)));
   Con::printMessage("     collide bits: 0x%08x", unsigned(dGeomGetCollideBits(geom)));
   // A plane has no position: ODE's checks abort on asking for one.
   if (dGeomIsSpace(geom) || cls == dPlaneClass)
      return;
   const dReal* p = dGeomGetPosition(geom);
   if (insideDumpRange(p[0]) && insideDumpRange(p[1]) && insideDumpRange(p[2]))
      Con::printMessage("     pos: [ %.4f, %.4f %.4f ]", double(p[0]), double(p[1]), double(p[2]));
   else
      Con::printError("     pos: [ %.4f, %.4f %.4f ]", double(p[0]), double(p[1]), double(p[2]));
}

struct DumpedSpace {
   CollisionSpace space;
   const char* header;
};
// The rows set the order of the dump. A space added to CollisionSpace needs a row here: the
// assertion below compares the number of rows, not which spaces they name.
constexpr DumpedSpace kDumpOrder[] = {
    {CollisionSpace::Colliders, "= Colliders ======================================================"},
    {CollisionSpace::HardCollidees, "= Hard Collidees ================================================="},
    {CollisionSpace::SoftCollidees, "= Soft Collidees ================================================="},
    {CollisionSpace::Contexts, "= Contexts ======================================================="},
    {CollisionSpace::Ignored, "= Ignored ======================================================="},
};
static_assert(std::size(kDumpOrder) == std::size_t(CollisionSpace::Count));

} // namespace

void dumpCollisionSpaces()
{
   // Tested before any space handle is fetched, so without an active world the command prints
   // nothing, not even the title.
   if (!isPhysicsWorldActive())
      return;
   Con::printMessage("ODE collision space dump:");
   for (const DumpedSpace& d : kDumpOrder) {
      Con::printMessage("%s", d.header);
      const dSpaceID space = getCollisionSpace(d.space);
      const int count = dSpaceGetNumGeoms(space);
      // This loop does not open nested spaces: a mesh shape's private space shows up as one
      // SimpleSpace entry, without its pieces.
      for (int i = 0; i < count; ++i)
         dumpCollisionGeom(i, dSpaceGetGeom(space, i));
   }
}

} // namespace Physics

ConsoleFunction(todeToggleCollisionRender, void, 1, 1, "()")
{
   Physics::toggleCollisionRender();
}

ConsoleFunction(todeSet_CFM_ERP, void, 3, 3, "(cfm, erp)")
{
   // argv[0] is the function's own name, which is why two arguments are declared as a count of 3.
   // atof turns text that is not a number into 0.
   Physics::setWorldCfmErp(std::atof(argv[1]), std::atof(argv[2]));
}

ConsoleFunction(todeDumpCollisionSpace, void, 1, 1, "()")
{
   Physics::dumpCollisionSpaces();
}
