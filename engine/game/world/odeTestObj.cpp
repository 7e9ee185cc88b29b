// ODETestObj: the capsule body, its upright pull and kicks, the frame pose copy, its render
// and "spawnOdeTestObjs".
#include "game/world/odeTestObj.h"

#include "console/console.h"
#include "console/consoleRegistration.h"
#include "console/stringTable.h"
#include "core/resourceManager.h"
#include "game/core/gameConnection.h"
#include "math/mRandom.h"
#include "physics/physicsDebugDraw.h"
#include "physics/physicsMath.h"
#include "physics/physicsOwner.h"
#include "physics/physicsWorld.h"
#include "physics/shapeSizing.h"
#include "sim/sceneGraphSeam.h"
#include "ts/tsShape.h"
#include "ts/tsShapeInstance.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

IMPLEMENT_CO_NETOBJECT_V1(ODETestObj);

namespace {

constexpr int kStandardRandomRange = 32768;
constexpr double kDensity = 1.0;
// ODE numbers its axes from 1, so 3 is z. dCreateCapsule lies along z as well, and the mass must
// use the same axis as the shape.
constexpr int kCapsuleAxisZ = 3;

// One NaN or infinite element rejects the whole matrix. placeBody uses this to keep a bad pose out
// of ODE, and odeTestObjPose to report a bad pose coming back from it.
bool isFinite(const MatrixF& m)
{
   for (int i = 0; i < 16; ++i)
      if (!std::isfinite(m[i]))
         return false;
   return true;
}

// A negative scale counts by its magnitude, so -2 is treated as 2 before clamping. NaN needs its
// own branch because comparisons with it are false, and std::clamp would return it unchanged.
float capsuleSize(float value)
{
   return std::isfinite(value) ? std::clamp(std::fabs(value), Physics::kMinShapeExtent, Physics::kMaxShapeExtent)
                               : Physics::kMinShapeExtent;
}

// The returned shape carries a reference that the destructor releases. A path that loads as some
// other kind of resource fails in the same way as one that does not load.
TSShape* loadShape(const char* path, const char* error)
{
   auto* shape = dynamic_cast<TSShape*>(ResourceMgr::getShared()->load(path));
   if (!shape) {
      Con::printError("%s", error);
      return nullptr;
   }
   return RefCountedObj::retain(shape);
}

} // namespace

int ODETestObj::drawStandardRandom()
{
   // RAND_MAX differs between C libraries but is at least 32767, so the remainder gives the same
   // range on each of them.
   return std::rand() % kStandardRandomRange;
}

float ODETestObj::capsuleRadius(const Point3F& scale)
{
   return capsuleSize(scale.x);
}

float ODETestObj::capsuleLength(const Point3F& scale)
{
   return capsuleSize(scale.z);
}

ODETestObj::ODETestObj()
{
   addTypeMask(kEnvironmentTypeBit);
   setGhostable(true);
   mObjBox = Box3F(-1.0f, -1.0f, -1.0f, 1.0f, 1.0f, 1.0f);
}

ODETestObj::~ODETestObj()
{
   // Covers an object destroyed while it still has a body or geom. It is unregistered first, so
   // the physics registry does not hold an object whose body has already been destroyed.
   if (mBody || mGeom) {
      Physics::unregisterPhysicsObject(this);
      Physics::destroyGeomAndBody(mGeom, mBody);
   }
   // The instances were built on the shapes, so they go before the shape references are released.
   mCylinderInstance.reset();
   mSphereInstance.reset();
   RefCountedObj::release(mCylinder);
   RefCountedObj::release(mSphere);
}

bool ODETestObj::onAdd()
{
   if (!Parent::onAdd())
      return false;
   // A shape that is already held is kept, so registering again takes no second reference. If the
   // sphere fails after the cylinder has loaded, the destructor releases the cylinder.
   if (!mCylinder && !(mCylinder = loadShape(kCylinderShape, "Failed to load cylinder shape.")))
      return false;
   if (!mSphere && !(mSphere = loadShape(kSphereShape, "Failed to load sphere shape.")))
      return false;
   mCylinderInstance = std::make_unique<TSShapeInstance>(mCylinder, isClientObject());
   mSphereInstance = std::make_unique<TSShapeInstance>(mSphere, isClientObject());
   setObjectBox(Box3F(-1.0f, -1.0f, -1.0f, 1.0f, 1.0f, 1.0f));
   // Category and mask are set before entering the scene because createPhysics copies them to the
   // new geom.
   setCollisionCategory(kCategory);
   setCollisionMask(kCollideMask);
   enterScene();
   return true;
}

void ODETestObj::onRemove()
{
   leaveScene();
   Parent::onRemove();
}

void ODETestObj::setObjectScale(const Point3F& scale)
{
   // The incoming y is dropped: (0.5, 2, 1) is passed on as (0.5, 0.5, 1), which keeps the
   // cross-section round like the capsule.
   Parent::setObjectScale(Point3F(scale.x, scale.x, scale.z));
}

void ODETestObj::onStaticModified(const char* fieldName)
{
   Parent::onStaticModified(fieldName);
   if (!fieldName)
      return;
   // The edited value is sent through the matching setter so that its side effects happen too. The
   // temporary copies keep a setter from reading the very member it is writing.
   if (std::strcmp(fieldName, "position") == 0 || std::strcmp(fieldName, "rotation") == 0)
      setWorldTransform(MatrixF(mObjToWorld));
   else if (std::strcmp(fieldName, "scale") == 0)
      setObjectScale(Point3F(mObjScale));
}

//------------------------------------------------------------------------------ physics

void ODETestObj::setCapsuleMass()
{
   // With density 1 the mass equals the volume, and the length leaves out the round caps. Radius
   // 0.25 and length 0.5 give about 0.098 for the cylinder plus 0.065 for the caps, roughly 0.164.
   // The body must already exist.
   dMass mass;
   dMassSetCapsule(&mass, kDensity, kCapsuleAxisZ, capsuleRadius(mObjScale), capsuleLength(mObjScale));
   dBodySetMass(mBody, &mass);
}

void ODETestObj::placeBody()
{
   if (!isFinite(mObjToWorld))
      return;
   dReal position[3];
   dMatrix3 rotation;
   Physics::matrixToOde(position, rotation, mObjToWorld, false);
   dBodySetPosition(mBody, position[0], position[1], position[2]);
   dBodySetRotation(mBody, rotation);
}

void ODETestObj::createPhysics()
{
   const dWorldID world = Physics::getPhysicsWorld();
   // Ghosts get no body of their own, and calling this again while a body exists changes nothing.
   if (isGhost() || !world || mBody)
      return;
   mBody = dBodyCreate(world);
   setCapsuleMass();
   // The null space leaves the geom unfiled until assignCollisionSpace below, by which time its
   // owner and collision bits are set.
   mGeom = dCreateCapsule(nullptr, capsuleRadius(mObjScale), capsuleLength(mObjScale));
   dGeomSetBody(mGeom, mBody);
   setGeomOwner(mGeom, this);
   dGeomSetCategoryBits(mGeom, mCollisionCategory);
   dGeomSetCollideBits(mGeom, mCollisionMask);
   Physics::assignCollisionSpace(mGeom);
   // The geom is attached to the body and follows it, so placing the body is enough.
   placeBody();
   mPhysicsCreated = true;
   // Registered last, so that whatever reaches the object through the registry finds a complete
   // body and geom.
   Physics::registerPhysicsObject(this);
}

void ODETestObj::destroyPhysics()
{
   Physics::unregisterPhysicsObject(this);
   Physics::destroyGeomAndBody(mGeom, mBody);
   // Cleared so that the null tests in the other methods and in the destructor see that nothing is
   // left, and createPhysics can build again.
   mGeom = nullptr;
   mBody = nullptr;
   mPhysicsCreated = false;
}

void ODETestObj::syncPhysicsTransform()
{
   if (!mBody)
      return;
   placeBody();
   // A moved capsule starts from rest, so speed gained at the old place is not carried to the new
   // one.
   dBodySetLinearVel(mBody, 0, 0, 0);
   dBodySetAngularVel(mBody, 0, 0, 0);
}

// The capsule is the object's own geom, not the scene object's shape: bit changes go to it.
void ODETestObj::applyCollisionCategory()
{
   if (mGeom)
      Physics::setGeomCategoryBits(mGeom, getCollisionCategory());
}

void ODETestObj::applyCollisionMask()
{
   if (mGeom)
      Physics::setGeomCollideBitsAndRefile(mGeom, getCollisionMask());
}

void ODETestObj::onPhysicsScaleChanged()
{
   if (!mBody)
      return;
   setCapsuleMass();
   // ODE locks a space while colliding it, so the resize waits until none is locked. Size and geom
   // are captured by value: a delayed run uses the size from this call and does not read the
   // object.
   Physics::whenSpacesUnlocked([geom = mGeom, radius = capsuleRadius(mObjScale), length = capsuleLength(mObjScale)] {
      dGeomCapsuleSetParams(geom, radius, length);
   });
   dBodySetLinearVel(mBody, 0, 0, 0);
   dBodySetAngularVel(mBody, 0, 0, 0);
}

void ODETestObj::onPhysicsStep(float dt)
{
   if (!mBody)
      return;
   Point3F axes[3];
   Physics::odeAxesFromRotation(axes[0], axes[1], axes[2], dBodyGetRotation(mBody));
   const dReal* w = dBodyGetAngularVel(mBody);
   const Point3F omega{float(w[0]), float(w[1]), float(w[2])};
   dMass mass;
   dBodyGetMass(mBody, &mass);
   const float m = float(mass.mass);
   const Point3F worldAxes[3] = {Point3F(1, 0, 0), Point3F(0, 1, 0), Point3F(0, 0, 1)};
   Point3F torque(0.0f, 0.0f, 0.0f);
   for (int i = 0; i < 3; ++i) {
      // Each body axis is pulled towards its world counterpart, and the three torques are added up
      // and applied once. Because x and y are aligned as well as z, the capsule's heading is
      // pulled back too, not only its tilt.
      const Point3F desired = Physics::angularVelocityToAlign(worldAxes[i], axes[i], dt, 1.0f);
      torque += Physics::torqueToReachAngularVelocity(desired, omega, m, dt, m);
   }
   dBodyAddTorque(mBody, torque.x, torque.y, torque.z);

   // 32768 is a multiple of 512, so 64 of the possible draws pass, which is one in 512. The chance
   // applies per physics step, so a different step rate changes how often kicks occur.
   if (drawStandardRandom() % kKickOdds != 0)
      return;
   MRandomLCG& random = MRandomLCG::shared();
   // Separate statements fix the order of the two draws; as arguments of one call their order
   // would be unspecified.
   const float v = random.randF();
   const float u = random.randF();
   // Maps 0..1 to -1..1 on each axis: u 0.75 and v 0.5 give (0.5, 0, 0), which normalises to (1,
   // 0, 0). Both at 0.5 give the zero vector, which has no direction and is skipped.
   Point3F direction(2.0f * u - 1.0f, 2.0f * v - 1.0f, 0.0f);
   if (direction.isZero())
      return;
   direction.normalize();
   // Scaling by the mass gives light and heavy capsules the same acceleration, 1000 units per
   // second squared for the step.
   direction *= m * kKickStrength;
   // The force is relative to the body, so a tilted capsule is pushed across its own long axis
   // rather than along the world's horizontal.
   dBodyAddRelForce(mBody, direction.x, direction.y, direction.z);
}

bool odeTestObjPose(const ODETestObj& object, MatrixF& transform, Point3F& scale)
{
   const ODETestObj* owner = &object;
   if (object.isGhost())
      owner = dynamic_cast<const ODETestObj*>(object.getServerObject());
   if (!owner || !owner->getBody())
      return false;
   Physics::matrixFromOde(transform, dBodyGetPosition(owner->getBody()), dBodyGetRotation(owner->getBody()));
   dReal radius = 0;
   dReal length = 0;
   dGeomCapsuleGetParams(owner->getPhysicsGeom(), &radius, &length);
   scale.set(float(radius), float(radius), float(length));
   // Both outputs are already written when a pose that is not finite makes this false, so callers
   // must test the result before using them.
   return isFinite(transform);
}

void ODETestObj::advanceTime(float)
{
   MatrixF transform;
   Point3F scale;
   if (!odeTestObjPose(*this, transform, scale))
      return;
   const bool enabled = mPhysicsEnabled;
   // The pose came from the body and must not be pushed back into it: syncPhysicsTransform and
   // onPhysicsScaleChanged zero the velocities, which would stop the capsule every frame. The flag
   // returns to its earlier value, not simply to true.
   mPhysicsEnabled = false;
   setWorldTransform(transform);
   setObjectScale(scale);
   mPhysicsEnabled = enabled;
}

//------------------------------------------------------------------------------ rendering

bool ODETestObj::prepRenderImage(SceneRenderQueue& queue, std::uint32_t stateKey)
{
   if (isLastState(stateKey))
      return false;
   // Stored before the visibility test, so an object reached again with the same key is neither
   // tested nor queued a second time, even if it was culled.
   setLastState(stateKey);
   if (!isHidden() && queue.isObjectVisible(getWorldBox()))
      queue.insertRenderImage({this, SceneRenderImage::Opaque});
   return false;
}

void ODETestObj::renderObject(const SceneRenderImage&)
{
   if (!mCylinderInstance || !mSphereInstance)
      return;
   using Device = Physics::PhysicsDebugDevice;
   Device& d = Physics::debugDevice();
   const float r = mObjScale.x;
   const float halfLength = mObjScale.z * 0.5f;
   const Point3F cylinderScale(r, r, mObjScale.z);
   const Point3F sphereScale(r, r, r);
   d.pushMatrix(Device::kWorldMatrixStack);
   d.multMatrix(Device::kWorldMatrixStack, getRenderTransform());
   mCylinderInstance->render(&cylinderScale);
   // The length covers only the straight part, so the sphere centres sit at its ends: a z scale of
   // 1 puts them at 0.5 and -0.5.
   for (const float end : {halfLength, -halfLength}) {
      d.pushMatrix(Device::kWorldMatrixStack);
      d.translate(Device::kWorldMatrixStack, 0.0f, 0.0f, end);
      mSphereInstance->render(&sphereScale);
      d.popMatrix(Device::kWorldMatrixStack);
   }
   d.popMatrix(Device::kWorldMatrixStack);
}

//------------------------------------------------------------------------------ console

ConsoleFunction(spawnOdeTestObjs, void, 1, 1, "() - drops 10 to 15 test capsules around the control object.")
{
   GameConnection* connection = GameConnection::getConnectionToServer();
   auto* control = connection ? dynamic_cast<SceneObject*>(connection->getControlObject()) : nullptr;
   if (!control)
      return;
   const Point3F p = control->getWorldPosition();
   const int count = 10 + ODETestObj::drawStandardRandom() % 6;
   for (int i = 0; i < count; ++i) {
      auto* object = new ODETestObj;
      // Until registration succeeds the object belongs to this loop, so a failure deletes it. That
      // also ends the batch, while capsules made earlier stay.
      if (!object->registerObject()) {
         delete object;
         return;
      }
      Sim::getRootGroup()->addObject(object);
      // A draw of 0..100 in steps of 0.1 covers p.x - 5 to p.x + 5, and a draw of 50 lands on p.x
      // itself. In the same way the radius runs from 0.25 to 1.0 and the length from 0.5 to 1.5.
      const float x = p.x - 5.0f + 0.1f * float(ODETestObj::drawStandardRandom() % 101);
      const float y = p.y - 5.0f + 0.1f * float(ODETestObj::drawStandardRandom() % 101);
      const float radius = 0.25f + 0.075f * float(ODETestObj::drawStandardRandom() % 11);
      const float length = 0.5f + 0.1f * float(ODETestObj::drawStandardRandom() % 11);
      object->setWorldTransform(MatrixF::fromTranslation(Point3F(x, y, 25.0f)));
      object->setObjectScale(Point3F(radius, radius, length));
   }
}
