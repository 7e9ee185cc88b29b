#pragma once
// OdeMeshShape: the triangle meshes of a 3-D shape's collision details ("collision-" names)
// as ODE triangle-mesh geometries, one per primitive, in a private simple space that is one
// entry among the world's collidees. Pieces take their category from their material's name
// (material mode) or from the owner. The shape never collides by itself (collide bits 0).
//
// Lifetimes: a member of its owner. Vertices and indices are copied once at build time and
// never move until release; geometries die before their mesh data. The kept shape instance
// (only with the keep flag) must outlive the shape or its next build. Main thread only.
//
// Failure: the meshes are outside data. Non-standard meshes and meshes with strips or fans are
// left out; a mesh with a non-finite vertex, and primitives with fewer than 3 indices or an
// index past the vertices, are left out with a warning; only whole triangles are used, and
// triangles without a normal (repeated or collinear corners) are dropped.

#include "math/mColor.h"
#include "math/mMatrix.h"
#include "physics/collisionMeshSource.h"
#include "physics/odeConfig.h"
#include "physics/surfaceKeywords.h"

#include <cstdint>
#include <memory>
#include <vector>

class PhysicsOwner;

struct OdeMeshPiece {
   std::int32_t firstIndex = 0; // in the mesh data's index list
   std::int32_t indexCount = 0;
   std::uint32_t category = 0;
   Physics::DebugColour debugColour;
   dTriMeshDataID meshData = nullptr;
   dGeomID geom = nullptr;
};

struct OdeMeshData {
   std::vector<Point3F> vertices;  // mesh space
   std::vector<dTriIndex> indices; // every triangle's winding reversed: (i0, i2, i1)
   std::int32_t vertexCount = 0;
   std::int32_t indexCount = 0;
   std::vector<OdeMeshPiece> pieces;
};

struct OdeMeshNode {
   std::int32_t objectIndex = 0;
   MatrixF worldTransform; // owner's object-to-world × the object's node transform
   std::vector<std::unique_ptr<OdeMeshData>> meshes;
};

class OdeMeshShape {
public:
   OdeMeshShape() = default;
   ~OdeMeshShape() { release(); }
   OdeMeshShape(const OdeMeshShape&) = delete;
   OdeMeshShape& operator=(const OdeMeshShape&) = delete;

   // Releases the old build, then builds from instance (nothing without one).
   void build(PhysicsOwner* owner, const Physics::CollisionMeshSource* instance, bool keepInstance,
              bool materialMode);
   void buildSpace(const Physics::CollisionMeshSource* instance, bool keepInstance);
   // Destroys every piece, the copies and the private space; owner and instance become null.
   void release();
   // Follows the kept instance's node transforms; nothing without a kept instance.
   void syncTransform();
   // Owner mode: every piece takes the owner's category. Material mode: nothing.
   void applyCategory();
   std::uint32_t getCategory() const { return mCategory; }
   bool isMaterialMode() const { return mMaterialMode; }
   dSpaceID getSpace() const { return mSpace; }
   const std::vector<OdeMeshNode>& getNodes() const { return mNodes; }
   // Every piece's triangles: filled first when fill (in its debug colour in material mode,
   // else in fillColour), then as lines in colour.
   void renderDebug(const ColorF& colour, bool fill, const ColorF& fillColour) const;

private:
   void addMesh(OdeMeshNode& node, const Physics::CollisionMesh& mesh, const Physics::CollisionMeshSource& source);
   MatrixF nodeWorldTransform(const Physics::CollisionMeshSource& source, int object) const;

   PhysicsOwner* mOwner = nullptr;
   const Physics::CollisionMeshSource* mInstance = nullptr;
   dSpaceID mSpace = nullptr;
   std::vector<OdeMeshNode> mNodes;
   std::uint32_t mCategory = 0;
   bool mMaterialMode = false;
};
