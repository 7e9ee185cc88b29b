/*
 * Presents a shape's collision details as meshes for the physics code. The constructor does the
 * work once: it builds a view of each mesh, then walks the details whose names mark them as
 * collision, flagging the object meshes they use and listing their objects. The getters only look
 * up these tables, and getObjectMesh answers null for a mesh that was not flagged. Detail, object
 * and mesh numbers are those of the shape, so the tables keep its indexing.
 */
#include "ts/tsCollisionMeshSource.h"

#include <strings.h>

namespace {

bool isCollisionName(const std::string& name)
{
   // Case is ignored but the hyphen counts: "Collision-1" matches and "collision" does not.
   return strncasecmp(name.c_str(), "collision-", 10) == 0;
}

} // namespace

TSCollisionMeshSource::TSCollisionMeshSource(const TSShape& shape, std::vector<MatrixF> nodeTransforms)
    : mShape(shape), mNodeTransforms(std::move(nodeTransforms))
{
   // Transforms are looked up by node index, so a list of another length is replaced by the
   // shape's default pose.
   if (mNodeTransforms.size() != shape.nodes.size())
      mNodeTransforms = shape.getDefaultNodeTransforms();

   mMeshes.resize(shape.meshes.size());
   for (std::size_t i = 0; i < shape.meshes.size(); ++i) {
      const TSMesh* m = shape.meshes[i].get();
      // An empty slot keeps its place, so mesh indices still match the shape's.
      if (!m)
         continue;
      MeshView& view = mMeshes[i];
      for (const TSDrawPrimitive& p : m->primitives)
         view.primitives.push_back({p.start, p.numElements, p.matIndex});
      // The view's primitive list is complete before the mesh is built from it.
      view.mesh = {int(m->getMeshType()), m->verts, m->indices, view.primitives};
   }

   const int objectCount = int(shape.objects.size());
   mCollides.resize(std::size_t(objectCount));
   // Marks objects already given to a detail, so an object used by two collision details is listed
   // just under the first.
   std::vector<bool> listed(std::size_t(objectCount), false);
   mDetailObjects.resize(shape.details.size());
   for (std::size_t d = 0; d < shape.details.size(); ++d) {
      const TSShape::Detail& detail = shape.details[d];
      if (!isCollisionName(shape.getName(detail.nameIndex)) || detail.subShapeNum < 0 ||
          std::size_t(detail.subShapeNum) >= shape.subShapes.size())
         continue;
      const TSShape::SubShape& sub = shape.subShapes[std::size_t(detail.subShapeNum)];
      // A subshape with first object 4 and count 3 covers 4, 5 and 6; the last test stops a range
      // that runs past the object table.
      for (int o = sub.firstObject; o < sub.firstObject + sub.numObjects && o < objectCount; ++o) {
         const std::vector<std::int32_t>& meshes = shape.objects[std::size_t(o)].meshIndices;
         const int at = detail.objectDetailNum;
         // An object may have no mesh at this detail, shown by a short list or a negative index,
         // and is then not listed for it.
         if (at < 0 || std::size_t(at) >= meshes.size() || meshes[std::size_t(at)] < 0)
            continue;
         std::vector<bool>& collides = mCollides[std::size_t(o)];
         // Repeating the resize for a later detail changes nothing, so flags set earlier survive.
         collides.resize(meshes.size(), false);
         collides[std::size_t(at)] = true;
         if (!listed[std::size_t(o)]) {
            listed[std::size_t(o)] = true;
            mDetailObjects[d].push_back(o);
         }
      }
   }
}

int TSCollisionMeshSource::getDetailCount() const
{
   return int(mShape.details.size());
}

const char* TSCollisionMeshSource::getDetailName(int detail) const
{
   return mShape.getName(mShape.details[std::size_t(detail)].nameIndex).c_str();
}

int TSCollisionMeshSource::getDetailObjectCount(int detail) const
{
   return int(mDetailObjects[std::size_t(detail)].size());
}

int TSCollisionMeshSource::getDetailObject(int detail, int i) const
{
   return mDetailObjects[std::size_t(detail)][std::size_t(i)];
}

MatrixF TSCollisionMeshSource::getObjectNodeTransform(int object) const
{
   const std::int32_t node = mShape.objects[std::size_t(object)].nodeIndex;
   // An object without a valid node is placed by the identity matrix.
   return node >= 0 && std::size_t(node) < mNodeTransforms.size() ? mNodeTransforms[std::size_t(node)]
                                                                   : MatrixF::Identity;
}

int TSCollisionMeshSource::getObjectMeshCount(int object) const
{
   return int(mShape.objects[std::size_t(object)].meshIndices.size());
}

const Physics::CollisionMesh* TSCollisionMeshSource::getObjectMesh(int object, int mesh) const
{
   const std::vector<bool>& collides = mCollides[std::size_t(object)];
   // An object in no collision detail has an empty flag list, so every mesh number is refused for
   // it.
   if (mesh < 0 || std::size_t(mesh) >= collides.size() || !collides[std::size_t(mesh)])
      return nullptr;
   const std::int32_t index = mShape.objects[std::size_t(object)].meshIndices[std::size_t(mesh)];
   if (index < 0 || std::size_t(index) >= mMeshes.size() || !mShape.meshes[std::size_t(index)])
      return nullptr;
   // The pointer leads into mMeshes and is valid only as long as this source exists.
   return &mMeshes[std::size_t(index)].mesh;
}

int TSCollisionMeshSource::getMaterialCount() const
{
   return int(mShape.materialList.size());
}

const char* TSCollisionMeshSource::getMaterialName(int material) const
{
   return mShape.materialList.getMaterialName(std::uint32_t(material)).c_str();
}
