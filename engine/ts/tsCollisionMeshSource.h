#pragma once
// TSCollisionMeshSource: a shape's details, objects, meshes and material names as the physics
// mesh collision shape reads them. It views the shape (which must outlive it and stay
// unchanged) with node transforms of its own: the default pose, or an instance's.
//
// An object's meshes are offered only at the details whose names mark collision ("collision-"),
// so the visible meshes of an object that also collides never do; an object is listed under
// the first collision detail where it has a mesh, so each of its meshes is offered once.

#include "physics/collisionMeshSource.h"
#include "ts/tsShape.h"

#include <vector>

class TSCollisionMeshSource final : public Physics::CollisionMeshSource {
public:
   // nodeTransforms: one per node in shape space; empty for the default pose.
   explicit TSCollisionMeshSource(const TSShape& shape, std::vector<MatrixF> nodeTransforms = {});

   int getDetailCount() const override;
   const char* getDetailName(int detail) const override;
   int getDetailObjectCount(int detail) const override;
   int getDetailObject(int detail, int i) const override;
   MatrixF getObjectNodeTransform(int object) const override;
   int getObjectMeshCount(int object) const override;
   const Physics::CollisionMesh* getObjectMesh(int object, int mesh) const override;
   int getMaterialCount() const override;
   const char* getMaterialName(int material) const override;

private:
   struct MeshView {
      std::vector<Physics::CollisionMeshPrimitive> primitives;
      Physics::CollisionMesh mesh;
   };

   const TSShape& mShape;
   std::vector<MatrixF> mNodeTransforms;
   std::vector<std::vector<int>> mDetailObjects; // per detail
   std::vector<MeshView> mMeshes;                // per shape mesh
   std::vector<std::vector<bool>> mCollides;     // per object, per object detail
};
