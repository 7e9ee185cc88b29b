#pragma once
// TSMeshSource: a detail level's triangles as plain data, for building a physics triangle
// mesh from a shape's collision detail. It is a view: every span points into the TSShape it
// came from and stays valid while that shape lives and is not changed. The physics side joins
// it through a thin adapter; this header knows nothing of the physics library.

#include "math/mMatrix.h"
#include "math/mPoint3.h"
#include "ts/tsMesh.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// One mesh of the detail: vertices and 16-bit indices in the mesh's own space, its primitives
// (first index, index count, and the word of kind bits, the no-material bit and material
// index), and the transform of the object's node in the shape's default pose.
struct TSMeshSourcePart {
   std::string_view objectName;
   std::span<const Point3F> vertices;
   std::span<const std::uint16_t> indices;
   std::span<const TSDrawPrimitive> primitives;
   MatrixF nodeTransform;
};

struct TSMeshSource {
   std::vector<TSMeshSourcePart> parts;
   std::span<const std::string> materialNames; // indexed by a primitive's material index
};
