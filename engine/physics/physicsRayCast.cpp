// Ray casts through the shared ray geometry: picking, ground and line-of-sight tests.
#include "physics/physicsOwner.h"
#include "physics/physicsRayChoice.h"
#include "physics/physicsWorld.h"
#include "physics/physicsWorld_impl.h"

#include <array>
#include <cmath>

namespace Physics {

namespace {

// Far beyond the world (objects stay within ±5000), yet near enough that ODE's contact of a
// ray with the smallest sphere keeps its precision: a contact point that rounds onto the
// sphere's centre has no normal, and ODE's check of it aborts.
constexpr float kRayCoordinateLimit = 1e6f;

bool isUsablePoint(const Point3F& p)
{
   for (int i = 0; i < 3; ++i)
      if (!(std::fabs(p[i]) <= kRayCoordinateLimit)) // NaN fails too
         return false;
   return true;
}

// The geometry of a ray contact that is not the ray.
dGeomID hitGeomOf(const dContactGeom& contact, dGeomID ray)
{
   return contact.g1 == ray ? contact.g2 : contact.g1;
}

} // namespace

int chooseRayContact(std::span<const dContactGeom> contacts, dGeomID ray, const dReal direction[3], dReal length,
                     const PhysicsOwner* exclude)
{
   dReal best = length;
   int chosen = -1;
   for (std::size_t i = 0; i < contacts.size(); ++i) {
      const dContactGeom& c = contacts[i];
      const dGeomID geom = hitGeomOf(c, ray);
      // A geometry whose owner is going away during a collision pass is no longer there.
      // Without an excluded owner nothing is skipped, ownerless geometries included.
      if (!dGeomIsEnabled(geom) || (exclude && ownerOfGeom(geom) == exclude))
         continue;
      if (!(c.depth < best))
         continue;
      const dReal facing = c.normal[0] * direction[0] + c.normal[1] * direction[1] + c.normal[2] * direction[2];
      if (!(facing < 0))
         continue;
      chosen = int(i);
      best = c.depth;
   }
   return chosen;
}

bool odeCastRay(PhysicsRayHit& hit, const Point3F& start, const Point3F& end, std::uint32_t mask,
                const PhysicsOwner* exclude)
{
   Detail::WorldState& w = Detail::world();
   if (!w.active || !isUsablePoint(start) || !isUsablePoint(end) || start == end)
      return false;
   const double dx = double(end.x) - double(start.x);
   const double dy = double(end.y) - double(start.y);
   const double dz = double(end.z) - double(start.z);
   const double length = std::sqrt(dx * dx + dy * dy + dz * dz);
   if (!(length > 0.0))
      return false;
   const double dirX = dx / length, dirY = dy / length, dirZ = dz / length;

   dGeomRaySetLength(w.ray, length);
   dGeomRaySet(w.ray, start.x, start.y, start.z, dirX, dirY, dirZ);
   dGeomSetCollideBits(w.ray, mask);

   std::array<dContactGeom, kContactsPerRay> contacts;
   int found = 0;
   for (CollisionSpace space : {CollisionSpace::SoftCollidees, CollisionSpace::HardCollidees,
                                CollisionSpace::Contexts, CollisionSpace::Colliders}) {
      const int room = kContactsPerRay - found;
      if (room <= 0)
         break; // ODE must be given room for one contact at least
      found += dCollide(w.ray, reinterpret_cast<dGeomID>(w.spaces[std::size_t(space)]), room,
                        &contacts[std::size_t(found)], sizeof(dContactGeom));
   }

   const dReal direction[3] = {dirX, dirY, dirZ};
   const int choice = chooseRayContact(std::span(contacts.data(), std::size_t(found)), w.ray, direction, length, exclude);
   if (choice < 0)
      return false;
   const dContactGeom* chosen = &contacts[std::size_t(choice)];
   const dGeomID chosenGeom = hitGeomOf(*chosen, w.ray);
   hit.object = ownerOfGeom(chosenGeom);
   hit.geom = chosenGeom;
   hit.category = std::uint32_t(dGeomGetCategoryBits(chosenGeom));
   hit.position.set(float(chosen->pos[0]), float(chosen->pos[1]), float(chosen->pos[2]));
   hit.normal.set(float(chosen->normal[0]), float(chosen->normal[1]), float(chosen->normal[2]));
   hit.distance = float(chosen->depth);
   return true;
}

} // namespace Physics
