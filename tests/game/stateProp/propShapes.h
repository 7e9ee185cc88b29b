#pragma once
// Small state-prop shapes built in code and added to the resource dictionary.

#include "core/resourceManager.h"
#include "ts/tsMesh.h"
#include "ts/tsShape.h"

#include <memory>

namespace propstest {

inline std::unique_ptr<TSMesh> quad(float z)
{
   auto m = std::make_unique<TSMesh>();
   m->verts = {{-1, -1, z}, {1, -1, z}, {1, 1, z}, {-1, 1, z}};
   m->norms.assign(4, Point3F(0, 0, 1));
   m->tverts = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
   m->indices = {0, 2, 1, 0, 3, 2}; // clockwise seen from above: the front
   m->primitives = {{0, 6, TSDrawPrimitive::Triangles | 0u}};
   m->vertsPerFrame = 4;
   m->updateBounds();
   return m;
}

// A root node, an opaque quad and, with glass, a translucent one above it; one material
// without texture whose toon shader has an outline 2 wide.
inline void installPropShape(const char* path, bool glass)
{
   if (ResourceMgr::getShared()->find(path))
      return;
   auto* shape = new TSShape;
   TSShape::Node root;
   root.nameIndex = shape->addName("root");
   root.parentIndex = -1;
   shape->nodes.push_back(root);
   shape->materialList.push_back("", 0);
   TSShaderRecord toon;
   toon.typeName = "toon";
   toon.supported = true;
   TSShaderParam width;
   width.name = "lineWidth";
   width.kind = TSShaderParam::Float;
   width.floatValue = 2.0f;
   toon.params.push_back(width);
   shape->materialList.addShaderRecord(toon);
   shape->materialList.setShaderIndex(0, 0);
   const int objects = glass ? 2 : 1;
   for (int i = 0; i < objects; ++i) {
      shape->meshes.push_back(quad(float(i)));
      TSShape::Object object;
      object.nameIndex = shape->addName(i == 0 ? "Body" : "Glass");
      object.nodeIndex = 0;
      object.meshIndices = {i};
      shape->objects.push_back(std::move(object));
   }
   shape->subShapes.push_back({0, objects, 1});
   shape->details.push_back({shape->addName("Detail-0"), 0, 0, 64.0f});
   shape->bounds = Box3F(-1, -1, 0, 1, 1, 1);
   shape->radius = 1.5f;
   shape->setPath(path);
   ResourceMgr::getShared()->addResource(shape);
   RefCountedObj::release(shape);
}

} // namespace propstest
