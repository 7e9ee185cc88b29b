/*
 * Owns the single physics world and advances it in fixed steps. Elapsed time collects in an
 * accumulator; each whole step collides the spaces, lets ODE solve, empties the contact joints and
 * calls the registered owners. Geometry edits are routed by passDepth: at zero they run at once,
 * otherwise they wait in afterPass until the outermost pass returns. initPhysicsWorld must come
 * first, because stepping and filing return early while active is false.
 */
#include "physics/physicsWorld.h"

#include "console/console.h"
#include "physics/physicsBroadPhase.h"
#include "physics/physicsOwner.h"
#include "physics/physicsWorld_impl.h"
#include "physics/rayColliders.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace Physics {

namespace Detail {

WorldState& world()
{
   static WorldState sWorld;
   return sWorld;
}

namespace {

// Must run with no pass under way, since it edits the spaces directly. ODE allows a geometry in
// one space at a time, so it leaves the old one before it joins the new.
void fileNow(dGeomID geom, CollisionSpace target)
{
   const dSpaceID to = world().spaces[std::size_t(target)];
   const dSpaceID from = dGeomGetSpace(geom);
   if (from == to)
      return;
   if (from)
      dSpaceRemove(from, geom);
   dSpaceAdd(to, geom);
}

void finishPass()
{
   WorldState& w = world();
   // Edits may queue more (a filing after a bit change): run until none is left.
   while (!w.afterPass.empty()) {
      // The batch is moved out first: an edit that pushed onto the vector being walked would
      // invalidate the loop's iterators.
      auto edits = std::move(w.afterPass);
      w.afterPass.clear();
      for (auto& edit : edits)
         edit();
   }
   // The destroy edits have run, so these ids are stale. Left here, one could match a new geometry
   // at the same address, and assignCollisionSpace would ignore it in a later pass.
   w.dying.clear();
}

} // namespace

void runCollisionPass(const std::function<void()>& pass)
{
   WorldState& w = world();
   ++w.passDepth;
   pass();
   // The depth is already zero when finishPass runs, so an edit that calls assignCollisionSpace
   // files at once instead of queueing again.
   if (--w.passDepth == 0)
      finishPass();
}

} // namespace Detail

using Detail::world;
using Detail::WorldState;

namespace {

void printOdeMessage(Con::ConsoleLogLevel level, const char* kind, int errnum, const char* msg, va_list ap)
{
   char text[1024];
   std::vsnprintf(text, sizeof text, msg, ap);
   if (level == Con::Error)
      Con::printError("ODE %s %d: %s", kind, errnum, text);
   else
      Con::printWarning("ODE %s %d: %s", kind, errnum, text);
}

// ODE does not return from its error and debug reports; the line is printed first.
void odeErrorHandler(int errnum, const char* msg, va_list ap)
{
   printOdeMessage(Con::Error, "error", errnum, msg, ap);
   std::abort();
}
void odeDebugHandler(int errnum, const char* msg, va_list ap)
{
   printOdeMessage(Con::Error, "check", errnum, msg, ap);
   std::abort();
}
void odeMessageHandler(int errnum, const char* msg, va_list ap)
{
   printOdeMessage(Con::Warning, "message", errnum, msg, ap);
}

// Returned by reference so that initPhysicsWorld can store the new spaces through it. Count is not
// a valid argument here: it would index past the array.
dSpaceID& spaceOf(CollisionSpace s)
{
   return world().spaces[std::size_t(s)];
}

bool isDying(dGeomID geom)
{
   const auto& dying = world().dying;
   return std::find(dying.begin(), dying.end(), geom) != dying.end();
}

} // namespace

void initPhysicsWorld()
{
   WorldState& w = world();
   if (w.active)
      return;
   // Set before ODE starts, so that reports made during its initialisation also reach the console.
   dSetErrorHandler(&odeErrorHandler);
   dSetDebugHandler(&odeDebugHandler);
   dSetMessageHandler(&odeMessageHandler);

   dInitODE2(0);
   dAllocateODEDataForThread(dAllocateMaskAll);
   installRayColliders();
   w.world = dWorldCreate();
   w.contactGroup = dJointGroupCreate(0);
   dWorldSetGravity(w.world, 0, 0, kGravityZ);
   // The double build's own CFM is far stiffer than the single build's that the game was tuned on.
   dWorldSetCFM(w.world, kDefaultCFM);
   dWorldSetERP(w.world, kDefaultERP);
   for (CollisionSpace s : {CollisionSpace::Colliders, CollisionSpace::SoftCollidees, CollisionSpace::HardCollidees,
                            CollisionSpace::Contexts, CollisionSpace::Ignored})
      spaceOf(s) = dSimpleSpaceCreate(nullptr);
   // The ray belongs to no space and has no category bits, so the world's passes never meet it;
   // odeCastRay sets its place, length and collide bits for each cast.
   w.ray = dCreateRay(nullptr, 0);
   dGeomSetCategoryBits(w.ray, 0);
   dGeomRaySetClosestHit(w.ray, 1);
   w.accumulator = 0.0f;
   w.registered.clear();
   w.active = true;
}

void shutdownPhysicsWorld()
{
   WorldState& w = world();
   if (!w.active)
      return;
   // With clean-up off, dSpaceDestroy only takes the remaining geometries out; with it on, it
   // would destroy them and leave their shapes holding dead ids.
   for (dSpaceID space : w.spaces)
      dSpaceSetCleanup(space, 0);
   dGeomDestroy(w.ray);
   dJointGroupDestroy(w.contactGroup);
   for (auto it = w.spaces.rbegin(); it != w.spaces.rend(); ++it)
      dSpaceDestroy(*it);
   dWorldDestroy(w.world);
   dCloseODE();
   // The debug view switch outlives the world; everything else, the registered list included, goes
   // back to its defaults.
   const bool render = w.collisionRenderEnabled;
   w = WorldState{};
   w.collisionRenderEnabled = render;
}

bool isPhysicsWorldActive()
{
   return world().active;
}

dWorldID getPhysicsWorld()
{
   return world().world;
}

float getStepAccumulator()
{
   return world().accumulator;
}

void stepPhysicsWorld(float seconds)
{
   WorldState& w = world();
   if (!w.active)
      return;
   if (!std::isfinite(seconds) || seconds < 0.0f)
      seconds = 0.0f;
   w.accumulator += seconds;
   // Compared before the conversion: a huge accumulator must not overflow the count. More
   // than five whole steps: the time beyond five is dropped.
   const double wanted = double(w.accumulator / kStepSeconds);
   int steps = 0;
   // With 0.095 s waiting (5.7 steps) five steps run and about 0.0117 s stays for the next call.
   // With 0.11 s (6.6 steps) the accumulator is cut to 5/60 s and ends near zero. The negated test
   // also catches a quotient that overflowed to infinity.
   if (!(wanted < double(kMostStepsPerCall + 1))) {
      w.accumulator = kMostStepsSeconds;
      steps = kMostStepsPerCall;
   }
   else
      steps = int(wanted);
   // Less than one step has gathered: the time stays in the accumulator, and no pass or callback
   // runs.
   if (steps == 0)
      return;
   const double simulated = double(steps) * (1.0 / 60.0);
   w.accumulator = float(double(w.accumulator) - simulated);

   // Soft Collidees are collided once per call, however many steps follow. Joints put into
   // contactGroup here last through the first step only, as the group is emptied after each.
   Detail::runCollisionPass([&] {
      dSpaceCollide2(reinterpret_cast<dGeomID>(spaceOf(CollisionSpace::Colliders)),
                     reinterpret_cast<dGeomID>(spaceOf(CollisionSpace::SoftCollidees)), nullptr, &physicsNearCallback);
   });
   for (int i = 0; i < steps; ++i) {
      Detail::runCollisionPass([&] {
         dSpaceCollide2(reinterpret_cast<dGeomID>(spaceOf(CollisionSpace::Colliders)),
                        reinterpret_cast<dGeomID>(spaceOf(CollisionSpace::HardCollidees)), nullptr,
                        &physicsNearCallback);
      });
      Detail::runCollisionPass(
          [&] { Detail::collideWithin(spaceOf(CollisionSpace::Colliders), nullptr, &physicsNearCallback); });
      // The solver needs this step's contact joints in place, so both passes come before it.
      // Emptying the group afterwards keeps old contacts from piling up in the next step.
      dWorldQuickStep(w.world, kStepSeconds);
      dJointGroupEmpty(w.contactGroup);
      // By index, size read each round: an owner may unregister itself here.
      for (std::size_t k = 0; k < w.registered.size(); ++k)
         if (PhysicsOwner* owner = w.registered[k]; owner->isPhysicsEnabled())
            owner->onPhysicsStep(kStepSeconds);
   }
   for (std::size_t k = 0; k < w.registered.size(); ++k)
      if (PhysicsOwner* owner = w.registered[k]; owner->isPhysicsEnabled())
         owner->onPhysicsPostStep(float(simulated));
}

void registerPhysicsObject(PhysicsOwner* owner)
{
   if (!owner)
      return;
   auto& list = world().registered;
   if (std::find(list.begin(), list.end(), owner) == list.end())
      list.push_back(owner);
   owner->setPhysicsRegistered(true);
}

void unregisterPhysicsObject(PhysicsOwner* owner)
{
   auto& list = world().registered;
   const auto it = std::find(list.begin(), list.end(), owner);
   if (it == list.end())
      return;
   list.erase(it);
   owner->setPhysicsRegistered(false);
}

bool isPhysicsObjectRegistered(const PhysicsOwner* owner)
{
   const auto& list = world().registered;
   return std::find(list.begin(), list.end(), owner) != list.end();
}

// The tests run in order and the first match wins. Without collide bits, 0x80001 is a Hard
// Collidee despite its ignore bit; 0x10000 goes to Contexts, but 0x10100 has a bit outside the
// context mask and ends in SoftCollidees; 0x90000 is Ignored.
CollisionSpace chooseCollisionSpace(std::uint32_t category, std::uint32_t collide)
{
   if (collide != 0)
      return CollisionSpace::Colliders;
   if (category & kHardCategoryMask)
      return CollisionSpace::HardCollidees;
   if ((category & kContextCategoryMask) && !(category & ~kContextCategoryMask))
      return CollisionSpace::Contexts;
   if (category == 0 || (category & kIgnoreCategoryBit))
      return CollisionSpace::Ignored;
   return CollisionSpace::SoftCollidees;
}

void assignCollisionSpace(dGeomID geom)
{
   WorldState& w = world();
   if (!w.active || !geom)
      return;
   if (w.passDepth == 0) {
      Detail::fileNow(geom, chooseCollisionSpace(std::uint32_t(dGeomGetCategoryBits(geom)),
                                                 std::uint32_t(dGeomGetCollideBits(geom))));
      return;
   }
   // The queued destruction would run before a filing queued now, which would then touch a freed
   // geometry.
   if (isDying(geom))
      return;
   // Chosen when carried out: bit changes asked for before it in the same pass count.
   w.afterPass.push_back([geom] { assignCollisionSpace(geom); });
}

dSpaceID getCollisionSpace(CollisionSpace space)
{
   return space < CollisionSpace::Count ? world().spaces[std::size_t(space)] : nullptr;
}

CollisionSpace findCollisionSpace(dGeomID geom)
{
   const dSpaceID in = dGeomGetSpace(geom);
   const auto& spaces = world().spaces;
   // A geometry in no space has a null space; without the test on in, it would match the null
   // entries held while no world exists.
   for (std::size_t i = 0; in && i < spaces.size(); ++i)
      if (spaces[i] == in)
         return CollisionSpace(i);
   return CollisionSpace::Count;
}

bool isInCollisionPass()
{
   return world().passDepth > 0;
}

void setGeomCategoryBits(dGeomID geom, std::uint32_t bits)
{
   whenSpacesUnlocked([geom, bits] { dGeomSetCategoryBits(geom, bits); });
}

void setGeomCollideBitsAndRefile(dGeomID geom, std::uint32_t bits)
{
   // The bits go in before the filing because assignCollisionSpace reads them back from the
   // geometry. Both sit in one edit, so they are deferred together.
   whenSpacesUnlocked([geom, bits] {
      dGeomSetCollideBits(geom, bits);
      assignCollisionSpace(geom);
   });
}

void destroyGeomAndBody(dGeomID geom, dBodyID body)
{
   WorldState& w = world();
   if (w.passDepth == 0) {
      if (geom)
         dGeomDestroy(geom);
      if (body)
         dBodyDestroy(body);
      return;
   }
   if (geom) {
      // Disabling makes ODE pass over the geometry for the rest of the pass, the null data pointer
      // makes ownerOfGeom report no owner, and the dying entry stops later requests to file it.
      dGeomDisable(geom);
      dGeomSetData(geom, nullptr);
      w.dying.push_back(geom);
   }
   w.afterPass.push_back([geom, body] {
      if (geom)
         dGeomDestroy(geom);
      if (body)
         dBodyDestroy(body);
   });
}

void deferUntilSpacesUnlocked(std::function<void()> edit)
{
   WorldState& w = world();
   // An edit handed in outside a pass runs now; queued, it would wait until some later pass ended.
   if (w.passDepth == 0)
      edit();
   else
      w.afterPass.push_back(std::move(edit));
}

bool isCollisionRenderEnabled()
{
   return world().collisionRenderEnabled;
}

void toggleCollisionRender()
{
   world().collisionRenderEnabled = !world().collisionRenderEnabled;
}

bool setWorldCfmErp(double cfm, double erp)
{
   WorldState& w = world();
   if (!w.active)
      return false;
   // A negative CFM or an ERP outside 0..1 drives the solver to NaN, which ODE's checks abort on.
   if (!std::isfinite(cfm) || !std::isfinite(erp) || cfm < 0.0 || erp < 0.0 || erp > 1.0) {
      Con::printError("todeSet_CFM_ERP: cfm must be at least 0 and erp within 0..1 (got %g, %g).", cfm, erp);
      return false;
   }
   dWorldSetCFM(w.world, cfm);
   dWorldSetERP(w.world, erp);
   return true;
}

} // namespace Physics
