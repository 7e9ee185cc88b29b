#pragma once
// ODETestObj: a development object that exercises the physics world. A capsule body falls,
// collides and tumbles, is pulled upright by torques and now and then kicked sideways; every
// frame each copy (server object and ghost) takes its pose from the body, so the ghost update
// is empty. "spawnOdeTestObjs" drops 10 to 15 of them around the control object.
//
// The capsule is the object's scale: radius = scale x (y is forced equal), length = scale z,
// each at least the world's smallest shape size (ODE aborts on a zero mass). A pose that is
// not finite leaves the body where it was.
//
// Lifetimes: the body and geometry (server only) live from entering the scene to leaving it.
// Main thread only.

#include "sim/tickable.h"
#include "physics/odeConfig.h"
#include "sim/sceneObject.h"

#include <cstdint>
#include <memory>

class TSShape;
class TSShapeInstance;

class ODETestObj : public SceneObject, public ITickable {
   typedef SceneObject Parent;

public:
   static constexpr std::uint32_t kCategory = 0x400;
   static constexpr std::uint32_t kCollideMask = 31999;
   static constexpr std::uint32_t kEnvironmentTypeBit = 0x2;
   static constexpr const char* kCylinderShape = "korub/data/shapes/misc/cylinder.dts";
   static constexpr const char* kSphereShape = "korub/data/shapes/misc/sphere.dts";
   static constexpr float kKickStrength = 1000.0f;
   static constexpr int kKickOdds = 512;

   ODETestObj();
   ~ODETestObj() override;
   DECLARE_CONOBJECT(ODETestObj);

   bool onAdd() override;
   void onRemove() override;
   void setObjectScale(const Point3F& scale) override;
   void onStaticModified(const char* fieldName) override;

   void createPhysics() override;
   void destroyPhysics() override;
   void syncPhysicsTransform() override;
   void onPhysicsScaleChanged() override;
   void applyCollisionCategory() override;
   void applyCollisionMask() override;
   void onPhysicsStep(float dt) override;

   void interpolateTick(float) override {}
   void processTick() override {}
   void advanceTime(float seconds) override;

   bool prepRenderImage(SceneRenderQueue& queue, std::uint32_t stateKey) override;
   void renderObject(const SceneRenderImage& image) override;

   dBodyID getBody() const { return mBody; }
   dGeomID getPhysicsGeom() const override { return mGeom; }
   // The capsule size ODE gets from a scale.
   static float capsuleRadius(const Point3F& scale);
   static float capsuleLength(const Point3F& scale);

   // The draws "spawnOdeTestObjs" and the kicks take: 0..32767.
   static int drawStandardRandom();

private:
   void setCapsuleMass();
   void placeBody();

   TSShape* mCylinder = nullptr;
   TSShape* mSphere = nullptr;
   std::unique_ptr<TSShapeInstance> mCylinderInstance;
   std::unique_ptr<TSShapeInstance> mSphereInstance;
   dBodyID mBody = nullptr;
   dGeomID mGeom = nullptr;
};

// The body's pose as an engine transform (the body of the object, or of a ghost's server
// object); false without a body.
bool odeTestObjPose(const ODETestObj& object, MatrixF& transform, Point3F& scale);
