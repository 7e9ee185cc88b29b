#pragma once
// CollisionMeshSource: what the mesh collision shape reads of a 3-D shape instance: its
// details, the objects of each detail with their node transforms, their meshes and the
// material names. The shape layer implements it; tests build meshes in memory.
//
// Everything here is outside data: counts, indices and material words are checked by the
// reader. Returned views stay valid while the source lives and is not changed.

#include "math/mMatrix.h"

#include <cstdint>
#include <span>

namespace Physics {

struct CollisionMeshPrimitive {
   std::uint32_t start = 0;    // first index in the mesh's index list
   std::uint32_t count = 0;    // number of indices
   std::uint32_t material = 0; // low 27 bits: material index; 0xc0000000: strip or fan
};

inline constexpr std::uint32_t kPrimitiveStripOrFan = 0xc0000000u;
inline constexpr std::uint32_t kPrimitiveMaterialMask = 0x07ffffffu;
inline constexpr int kStandardMeshType = 0;

struct CollisionMesh {
   int type = kStandardMeshType;
   std::span<const Point3F> vertices;
   std::span<const std::uint16_t> indices;
   std::span<const CollisionMeshPrimitive> primitives;
};

class CollisionMeshSource {
public:
   virtual ~CollisionMeshSource() = default;

   virtual int getDetailCount() const = 0;
   virtual const char* getDetailName(int detail) const = 0;
   // Objects of the detail's sub-shape, as shape object indices.
   virtual int getDetailObjectCount(int detail) const = 0;
   virtual int getDetailObject(int detail, int i) const = 0;
   // The instance's current transform of the object's node.
   virtual MatrixF getObjectNodeTransform(int object) const = 0;
   virtual int getObjectMeshCount(int object) const = 0;
   // Null when the object has no mesh there.
   virtual const CollisionMesh* getObjectMesh(int object, int mesh) const = 0;
   virtual int getMaterialCount() const = 0;
   virtual const char* getMaterialName(int material) const = 0;
};

} // namespace Physics
