// Shape and sequence files: read whole, then used the way the engine uses a shape it loaded
// (bounds, ray casts, the mesh source, skinning in the default pose, a sequence import, and
// writing it out again, which must read back).

#include "core/memStream.h"
#include "ts/tsShape.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
   TSShape shape;
   std::string error;
   if (!shape.read(std::span(data, size), error)) {
      if (error.empty())
         __builtin_trap();
      return 0;
   }
   const std::vector<MatrixF> pose = shape.getDefaultNodeTransforms();
   for (std::size_t d = 0; d < shape.details.size() && d < 4; ++d) {
      Box3F box;
      shape.computeDetailBounds(std::int32_t(d), box);
      TSRayInfo hit;
      shape.castRay(std::int32_t(d), Point3F(0.1f, 0.2f, 10), Point3F(0.1f, 0.2f, -10), hit);
      const TSMeshSource source = shape.getMeshSource(std::int32_t(d));
      std::vector<std::uint32_t> tris;
      for (const auto& mesh : shape.meshes)
         mesh->appendTriangles(tris);
      (void)source;
   }
   for (const auto& mesh : shape.meshes)
      if (mesh->getMeshType() == TSMesh::SkinMeshType) {
         std::vector<Point3F> pos(mesh->verts.size()), nrm(mesh->verts.size());
         static_cast<const TSSkinMesh&>(*mesh).skin(pose, pos, nrm);
      }
   // The input as a sequence file imported into itself.
   MemStream stream(data, std::uint32_t(size));
   TSShape copy;
   if (copy.read(std::span(data, size), error) && !copy.importSequences(stream, error))
      __builtin_trap();
   // What was read writes out and reads back.
   const std::vector<std::uint8_t> image = shape.write(shape.fileVersion);
   TSShape again;
   if (!again.read(image, error))
      __builtin_trap();
   return 0;
}
