// The near callback of the world's collision passes: contacts of one pair of geometries,
// offered to their owners, become contact joints for one step.
#include "physics/physicsOwner.h"
#include "physics/physicsWorld.h"
#include "physics/physicsWorld_impl.h"

#include <array>
#include <cmath>

namespace Physics {

namespace {

// The parts of a contact dCollide does not fill.
void prepareContact(dContact& contact)
{
   contact.surface = dSurfaceParameters{};
   for (dReal& v : contact.fdir1)
      v = 0;
   contact.surface.mode = dContactBounce;
   contact.surface.mu = dInfinity;
   contact.surface.bounce = 0;
   contact.surface.bounce_vel = 0;
}

// The owner may go while it is asked (its geometry is then disabled and ownerless).
PhysicsOwner* askableOwner(dGeomID geom, std::uint32_t meets)
{
   PhysicsOwner* owner = ownerOfGeom(geom);
   if (!owner || meets == 0 || !owner->isPhysicsRegistered() || !owner->isPhysicsEnabled())
      return nullptr;
   return owner;
}

// ODE's colliders can report a contact without numbers (a tiny sphere against a triangle mesh
// gives a NaN depth); a joint made from it turns the body's state into NaN, which ODE's
// checks abort on at the next step.
bool isUsableContact(const dContactGeom& c)
{
   const double nn = c.normal[0] * c.normal[0] + c.normal[1] * c.normal[1] + c.normal[2] * c.normal[2];
   return std::isfinite(c.depth) && std::isfinite(c.pos[0]) && std::isfinite(c.pos[1]) && std::isfinite(c.pos[2]) &&
          std::isfinite(nn) && nn > 0.0;
}

} // namespace

void physicsNearCallback(void* data, dGeomID g1, dGeomID g2)
{
   Detail::WorldState& w = Detail::world();
   // A mesh shape's private space: its pieces are handled as pairs of their own first.
   if (dGeomIsSpace(g1) || dGeomIsSpace(g2))
      dSpaceCollide2(g1, g2, data, &physicsNearCallback);

   const dBodyID b1 = dGeomGetBody(g1);
   const dBodyID b2 = dGeomGetBody(g2);
   // ODE refuses a joint between a body and itself; jointed bodies do not touch.
   if (b1 && b2 && (b1 == b2 || dAreConnectedExcluding(b1, b2, dJointTypeContact)))
      return;

   std::array<dContact, kContactsPerPair> contacts; // dCollide fills the geometry of those it gives
   const std::uint32_t m1 = std::uint32_t(dGeomGetCollideBits(g1) & dGeomGetCategoryBits(g2));
   const std::uint32_t m2 = std::uint32_t(dGeomGetCategoryBits(g1) & dGeomGetCollideBits(g2));

   const int n = dCollide(g1, g2, kContactsPerPair, &contacts[0].geom, sizeof(dContact));
   for (int i = 0; i < n; ++i) {
      if (!dGeomIsEnabled(g1) || !dGeomIsEnabled(g2))
         return; // one of them was destroyed by an earlier answer
      dContact& contact = contacts[std::size_t(i)];
      prepareContact(contact);
      if (!isUsableContact(contact.geom))
         continue;
      bool accepted = true;
      if (PhysicsOwner* o1 = askableOwner(g1, m1))
         accepted = o1->onPhysicsContact(contact, g2, true);
      if (!accepted)
         continue;
      if (PhysicsOwner* o2 = askableOwner(g2, m2))
         accepted = o2->onPhysicsContact(contact, g1, false);
      // A joint between two static geometries would move nothing.
      if (accepted && (b1 || b2)) {
         const dJointID joint = dJointCreateContact(w.world, w.contactGroup, &contact);
         dJointAttach(joint, b1, b2);
      }
   }
}

} // namespace Physics
