#pragma once
// The physics world: one ODE world, one contact-joint group, five collision spaces and one
// shared ray. It steps at a fixed 1/60 s from an accumulator, makes contact joints unless an
// owner refuses the contact, calls registered owners back after each step and answers ray
// casts.
//
// Lifetimes: initPhysicsWorld at the game module's start-up; the program never tears it down
// (only tests call shutdownPhysicsWorld, after releasing their shapes). Every call made while
// no world exists does nothing (casts find nothing).
//
// Collision passes: while a dSpaceCollide/dSpaceCollide2 of the world runs, its spaces are
// locked, and ODE's checks abort on any change to a geometry in them (filing, bits, place,
// size). Such changes asked for from a contact callback are recorded and carried out, in the
// order asked, as soon as the pass returns (whenSpacesUnlocked; assignCollisionSpace does so
// itself, the last request winning). Destruction asked for then (destroyGeomAndBody) disables
// the geometry and clears its owner at once and frees it after the pass.
//
// Failure: bad numbers (non-finite or negative step times, rays with equal or non-finite
// ends) are refused before ODE sees them; ODE's own messages reach the console.
//
// Threads: main thread only.

#include "math/mPoint3.h"
#include "physics/odeConfig.h"

#include <cstdint>
#include <functional>
#include <utility>

class PhysicsOwner;

namespace Physics {

inline constexpr float kGravityZ = -19.62f;
inline constexpr float kStepSeconds = 0.016666668f; // 1/60 as a float
inline constexpr int kMostStepsPerCall = 5;
inline constexpr float kMostStepsSeconds = 0.083333336f; // 5/60 as a float
inline constexpr int kContactsPerPair = 16;
inline constexpr int kContactsPerRay = 64;
inline constexpr dReal kDefaultCFM = 1e-5;
inline constexpr dReal kDefaultERP = 0.2;

// Category bits that file a geometry without collide bits among the Hard Collidees.
inline constexpr std::uint32_t kHardCategoryMask = 0x207cff;
inline constexpr std::uint32_t kContextCategoryMask = 0x30000;
inline constexpr std::uint32_t kIgnoreCategoryBit = 0x80000;

// The five spaces, in the order they are created.
enum class CollisionSpace { Colliders, SoftCollidees, HardCollidees, Contexts, Ignored, Count };

// The result of a ray cast. Floats only here: the world computes in ODE's double precision.
struct PhysicsRayHit {
   PhysicsOwner* object = nullptr; // owner of the geometry hit
   dGeomID geom = nullptr;
   std::uint32_t category = 0; // that geometry's category bits
   Point3F position;
   Point3F normal; // faces against the ray
   float distance = 0.0f; // from the ray start
};

// Creates the world state; a second call does nothing.
void initPhysicsWorld();
// Destroys it (the spaces' clean-up turned off first: shapes own their geometries).
void shutdownPhysicsWorld();
bool isPhysicsWorldActive();

// Adds the elapsed seconds (non-finite or negative taken as 0) and takes up to five fixed
// steps, calling registered owners back.
void stepPhysicsWorld(float seconds);
// Time received but not yet simulated.
float getStepAccumulator();

// Appends owner to the step callbacks unless it is there; sets its registered flag.
void registerPhysicsObject(PhysicsOwner* owner);
// Removes owner (keeping the others' order) and clears its flag; nothing when absent.
void unregisterPhysicsObject(PhysicsOwner* owner);
// True when owner is on the list.
bool isPhysicsObjectRegistered(const PhysicsOwner* owner);

// The space a geometry of these bits belongs in.
CollisionSpace chooseCollisionSpace(std::uint32_t category, std::uint32_t collide);
// Files geom into the space its bits select (deferred during a collision pass).
void assignCollisionSpace(dGeomID geom);
// The space, or null without a world.
dSpaceID getCollisionSpace(CollisionSpace space);
// Which of the five spaces geom is in; Count for none.
CollisionSpace findCollisionSpace(dGeomID geom);
// The ODE world, or null.
dWorldID getPhysicsWorld();

// ODE near callback of every world collision pass (data is always null).
void physicsNearCallback(void* data, dGeomID g1, dGeomID g2);
// True while a world collision pass runs.
bool isInCollisionPass();
// Destroys geom, then body (either may be null); during a pass see the header comment.
void destroyGeomAndBody(dGeomID geom, dBodyID body);
// Queues edit for the end of the running collision pass.
void deferUntilSpacesUnlocked(std::function<void()> edit);
// Runs edit now, or after the running collision pass. An edit that is deferred must hold
// geometries by their ids and values by copy: the shape that asked may be gone by then.
template <typename Edit>
void whenSpacesUnlocked(Edit&& edit)
{
   if (isInCollisionPass())
      deferUntilSpacesUnlocked(std::function<void()>(std::forward<Edit>(edit)));
   else
      edit();
}

// A geometry's category bits, or its collide bits and the space they file it in, set now or
// after the running collision pass.
void setGeomCategoryBits(dGeomID geom, std::uint32_t bits);
void setGeomCollideBitsAndRefile(dGeomID geom, std::uint32_t bits);

// Casts a ray from start to end against every space but the Ignored one; the nearest contact
// that faces the ray, whose owner is not exclude and whose category meets mask, fills hit.
// False (hit untouched) when nothing is hit or the ray is degenerate: equal ends, or an end
// with a coordinate that is not finite or lies beyond ±1e6.
bool odeCastRay(PhysicsRayHit& hit, const Point3F& start, const Point3F& end, std::uint32_t mask,
                const PhysicsOwner* exclude);

// The physics debug view switch.
bool isCollisionRenderEnabled();
void toggleCollisionRender();
// Prints the five spaces to the console.
void dumpCollisionSpaces();
// Sets the world's CFM and ERP; false (nothing set, error printed) for values ODE cannot use.
bool setWorldCfmErp(double cfm, double erp);

} // namespace Physics
