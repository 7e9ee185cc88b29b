#pragma once
// A square collision floor built in code and added to the resource dictionary: one object in
// the xy plane at z = 0 on "Collision-1", with one material.

#include "core/resourceManager.h"
#include "ts/tsMesh.h"
#include "ts/tsShape.h"

#include <memory>

namespace collisionfloor {

inline void installFloor(const char* path, const char* material, float half)
{
   if (ResourceMgr::getShared()->find(path))
      return;
   auto* shape = new TSShape;
   TSShape::Node root;
   root.nameIndex = shape->addName("root");
   shape->nodes.push_back(root);
   shape->materialList.push_back(material, 0);
   auto mesh = std::make_unique<TSMesh>();
   mesh->verts = {{-half, -half, 0}, {half, -half, 0}, {half, half, 0}, {-half, half, 0}};
   mesh->norms.assign(4, Point3F(0, 0, 1));
   mesh->tverts.assign(4, Point2F(0, 0));
   mesh->indices = {0, 2, 1, 0, 3, 2};
   mesh->primitives = {{0, 6, TSDrawPrimitive::Triangles | 0u}};
   mesh->vertsPerFrame = 4;
   mesh->updateBounds();
   shape->meshes.push_back(std::move(mesh));
   TSShape::Object object;
   object.nameIndex = shape->addName("ColFloor");
   object.nodeIndex = 0;
   object.meshIndices = {0};
   shape->objects.push_back(std::move(object));
   shape->subShapes.push_back({0, 1, 1});
   shape->details.push_back({shape->addName("Collision-1"), 0, 0, -1.0f});
   shape->bounds = Box3F(-half, -half, -0.1f, half, half, 0.1f);
   shape->setPath(path);
   ResourceMgr::getShared()->addResource(shape);
   RefCountedObj::release(shape);
}

} // namespace collisionfloor
