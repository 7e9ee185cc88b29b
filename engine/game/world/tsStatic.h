#pragma once
// TSStatic: the level's static 3-D shapes (buildings, floors, rocks). It collides only
// through the physics world: the server object's "collision-" meshes become a mesh shape
// whose pieces take their surface categories from the material names, and the object's own
// category is the OR of them. Ghosts draw the shape and copy the server object's category;
// the engine's own collision (ray tests, polygon lists, convexes) finds nothing here.
//
// Failure: a missing "shapeName" or a shape that does not load fails the registration with
// an error line. Scaling after creation leaves the mesh at its size (error line).
//
// Lifetimes: the shape instance and the collision view live from registration to removal;
// the mesh shape (server only) from entering the scene to leaving it or being hidden.
// Main thread only.

#include "math/mColor.h"
#include "physics/odeMeshShape.h"
#include "sim/sceneObject.h"

#include <cstdint>
#include <memory>
#include <vector>

class TSShape;
class TSShapeInstance;
class TSCollisionMeshSource;

class TSStatic : public SceneObject {
   typedef SceneObject Parent;

public:
   static constexpr std::uint32_t kStaticTypeMask = 0x15000001;
   // Dirty bits: placement and the hidden flag, the lighting options.
   static constexpr std::uint32_t PlacementMask = 1u << 2;
   static constexpr std::uint32_t LightingMask = 1u << 3;
   static constexpr std::uint32_t kMaxLightIds = 7;
   static constexpr std::uint32_t kLightCountBits = 3;
   static constexpr std::uint32_t kLightIdBits = 12;

   TSStatic();
   ~TSStatic() override;
   DECLARE_CONOBJECT(TSStatic);
   static void initPersistFields();

   bool onAdd() override;
   void onRemove() override;
   void onInspectApplied() override;
   void setWorldTransform(const MatrixF& transform) override;
   std::uint32_t packUpdate(NetConnection* conn, std::uint32_t mask, BitStream* stream) override;
   void unpackUpdate(NetConnection* conn, BitStream* stream) override;
   void applyHidden(bool hidden) override;

   void createPhysics() override;
   void destroyPhysics() override;
   void syncPhysicsTransform() override;
   void onPhysicsScaleChanged() override;
   void renderPhysicsShape(const ColorF& colour, bool fill, const ColorF& fillColour) override;

   bool prepRenderImage(SceneRenderQueue& queue, std::uint32_t stateKey) override;
   void renderObject(const SceneRenderImage& image) override;

   StringTableEntry getShapeName() const { return mShapeName; }
   const TSShape* getShape() const { return mShape; }
   TSShapeInstance* getShapeInstance() const { return mShapeInstance.get(); }
   const OdeMeshShape& getMeshShape() const { return mMeshShape; }

   // Lighting options carried to the ghosts.
   bool mReceiveSunLight = true;
   bool mReceiveLMLighting = true;
   bool mUseAdaptiveSelfIllumination = false;
   bool mUseCustomAmbientLighting = false;
   bool mCustomAmbientSelfIllumination = false;
   ColorF mCustomAmbientLighting{0.0f, 0.0f, 0.0f, 1.0f};
   StringTableEntry mLightGroupName = nullptr;
   std::vector<std::uint32_t> mLightIds;

private:
   void releaseShape();

   StringTableEntry mShapeName = nullptr;
   TSShape* mShape = nullptr;
   std::unique_ptr<TSShapeInstance> mShapeInstance;
   std::unique_ptr<TSCollisionMeshSource> mCollisionSource;
   OdeMeshShape mMeshShape;
};
