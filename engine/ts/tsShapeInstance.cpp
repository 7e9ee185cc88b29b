// TSShapeInstance: building, materials, drawing, detail levels, queries, named-trigger bits
// and motion trails. Threads and node animation are in tsShapeInstanceAnimate.cpp.
#include "ts/tsShapeInstance.h"

#include "console/console.h"
#include "dgl/device/frustumPlanes.h"
#include "dgl/bitmap/gBitmap.h"
#include "dgl/font/gSurface.h"
#include "dgl/device/gfxResources.h"
#include "dgl/shader/lightManager.h"
#include "dgl/shader/shader.h"
#include "ts/tsMaterialList.h"
#include "ts/tsMesh.h"
#include "ts/tsRenderContext.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>

// Both switches only narrow the object range that render(detail) walks. With neither set the whole
// subshape is drawn, and with both set the range is empty. They are static, so whoever sets one
// must clear it again before other instances draw.
bool TSShapeInstance::smDrawOpaqueOnly = false;
bool TSShapeInstance::smDrawTranslucentOnly = false;
std::int32_t TSShapeInstance::smNumSkipRenderDetails = 0;

namespace {

// The frustum of the mesh being drawn; follows the device's combined matrix.
FrustumPlanes& shapeFrustum()
{
   // A function-local static is built on the first call, not at program start. All instances share
   // it, so its planes mean nothing until update() has run for the current matrices.
   static FrustumPlanes sFrustum;
   return sFrustum;
}

bool startsWithNoCase(const std::string& text, const char* prefix)
{
   const std::size_t n = std::strlen(prefix);
   if (text.size() < n)
      return false;
   // The cast to unsigned char is needed because tolower has undefined behaviour for negative
   // values, which a plain char can hold for non-ASCII letters.
   for (std::size_t i = 0; i < n; ++i)
      if (std::tolower(static_cast<unsigned char>(text[i])) != std::tolower(static_cast<unsigned char>(prefix[i])))
         return false;
   return true;
}

// Scales only the translation and leaves the axes as they are, so a node moves with the object's
// scale while its rotation stays unscaled. A node at (1, 2, 3) under scale (2, 1, 1) ends up at
// (2, 2, 3).
MatrixF scaledTranslation(const MatrixF& node, const Point3F& scale)
{
   MatrixF m = node;
   const Point3F p = node.getPosition();
   m.setPosition(Point3F(p.x * scale.x, p.y * scale.y, p.z * scale.z));
   return m;
}

} // namespace

// --- construction ------------------------------------------------------------------------------

TSShapeInstance::TSShapeInstance(TSShape* shape, bool loadMaterials)
    : mShape(RefCountedObj::retain(shape))
{
   // With a null shape nothing is built: there are no nodes or mesh objects, and getNodeCount()
   // answers 0.
   if (mShape)
      buildInstanceData(loadMaterials);
   mTriggerDebug = false;
}

// The shape is released last because mesh objects point into it and mMaterialList may be the list
// inside it. By then nothing in the instance that refers to the shape is still in use.
TSShapeInstance::~TSShapeInstance()
{
   mThreads.clear();
   mMeshObjects.clear();
   mOwnedMaterialList.reset();
   mMaterialList = nullptr;
   for (auto& trail : mTrails)
      trail.reset();
   RefCountedObj::release(mShape);
}

// Puts the instance into the shape's default pose. The node arrays are all sized to the node count
// and share its indices, so they must be resized together. The mesh objects keep raw pointers into
// shape.objects, so that vector must not be reallocated while the instance lives.
void TSShapeInstance::buildInstanceData(bool loadMaterials)
{
   const TSShape& shape = *mShape;
   mNodeTransforms = shape.getDefaultNodeTransforms();
   const std::size_t nodeCount = shape.nodes.size();
   mNodeRotations.resize(nodeCount);
   mNodeTranslations.resize(nodeCount);
   mNodeScales.assign(nodeCount, Point3F(1.0f));
   for (std::size_t i = 0; i < nodeCount; ++i) {
      mNodeRotations[i] = shape.nodes[i].defaultRotation;
      mNodeTranslations[i] = shape.nodes[i].defaultTranslation;
   }
   mNodeHandling.assign(nodeCount, NodeFree);
   mStationaryNodeFlags.assign(nodeCount, 0);
   mAnimated = false;

   mMeshObjects.clear();
   for (const TSShape::Object& obj : shape.objects) {
      auto mo = std::make_unique<MeshObjectInstance>();
      mo->object = &obj;
      mo->nodeIndex = obj.nodeIndex;
      // This is the address of the vector, not of its data, so it stays right when the transforms
      // are reassigned or resized. It would dangle if the instance were moved in memory.
      mo->nodeTransforms = &mNodeTransforms;
      // The position in this list is the object detail number, so a negative index becomes a null
      // entry and is not skipped. Indices {5, -1, 7} give a mesh, null and a mesh, and detail 2
      // still finds the third.
      for (std::int32_t m : obj.meshIndices)
         mo->meshes.push_back(m >= 0 ? shape.meshes[std::size_t(m)].get() : nullptr);
      mMeshObjects.push_back(std::move(mo));
   }
   mTriggerBits.reset();
   mCurrentDetail = 0;
   mCurrentIntraDetail = 1.0f;
   if (loadMaterials)
      setMaterialList(&mShape->materialList);
   // Has to follow the mesh object loop, because the check indexes mMeshObjects by the shape's
   // object numbers.
   checkCollisionNames();
}

// Only prints warnings; nothing is renamed or rejected. It looks up the details "Collision-1" to
// "Collision-16", and gaps in the numbering are allowed because a missing one is just passed over.
void TSShapeInstance::checkCollisionNames() const
{
   for (int n = 1; n <= 16; ++n) {
      char name[32];
      std::snprintf(name, sizeof(name), "Collision-%d", n);
      const std::int32_t dl = mShape->findDetail(name);
      if (dl < 0)
         continue;
      const TSShape::Detail& d = mShape->details[std::size_t(dl)];
      if (d.subShapeNum < 0)
         continue;
      const TSShape::SubShape& ss = mShape->subShapes[std::size_t(d.subShapeNum)];
      for (std::int32_t o = ss.firstObject; o < ss.firstObject + ss.numObjects; ++o) {
         // An object without a mesh at this detail takes no part in the collision level, so its
         // name does not matter.
         if (!mMeshObjects[std::size_t(o)]->getMesh(d.objectDetailNum))
            continue;
         const std::string& objectName = mShape->getName(mShape->objects[std::size_t(o)].nameIndex);
         if (!startsWithNoCase(objectName, "Col") && !startsWithNoCase(objectName, "LOSCol"))
            Con::printWarning("%s.dts - Collision mesh names should start with Col or LOSCol, encountered '%s' in "
                              "detail level %d",
                              mShape->getFolder().c_str(), objectName.c_str(), dl);
      }
   }
}

void TSShapeInstance::setMaterialList(TSMaterialList* list)
{
   // The owned copy is dropped only when another list replaces it. Passing the owned list back in
   // must keep it alive, since it is about to be loaded and used. A null list also drops the copy
   // and leaves the instance without materials.
   if (list != mOwnedMaterialList.get())
      mOwnedMaterialList.reset();
   mMaterialList = list;
   if (mMaterialList)
      mMaterialList->load(MeshTexture, mShape->getFolder(), true);
}

// Call this before changing materials on one instance, as the shared list belongs to the shape and
// a change there would show on the others using it. A second call does nothing, so earlier changes
// to the copy are kept.
void TSShapeInstance::cloneMaterialList()
{
   if (!mMaterialList || mOwnedMaterialList)
      return;
   mOwnedMaterialList = std::make_unique<TSMaterialList>(*mMaterialList);
   mMaterialList = mOwnedMaterialList.get();
}

// --- drawing --------------------------------------------------------------------------------------

TSMesh* TSShapeInstance::MeshObjectInstance::getMesh(std::int32_t objectDetail) const
{
   if (objectDetail < 0 || std::size_t(objectDetail) >= meshes.size())
      return nullptr;
   return meshes[std::size_t(objectDetail)];
}

// Draws one object within the bracket set up by TSShapeInstance::render, which provides the render
// context and later pops the node matrix this method may leave on the world stack.
void TSShapeInstance::MeshObjectInstance::render(std::int32_t objectDetail, const TSMaterialList* materials)
{
   // Written as a negated comparison so that a NaN visibility is also treated as invisible.
   if (!(visibility > 0.01f) || !shown)
      return;
   TSMesh* mesh = getMesh(objectDetail);
   if (!mesh)
      return;
   TSRenderContext& ctx = TSRenderContext::current();
   const MatrixF* transform =
       nodeIndex >= 0 && nodeTransforms ? &(*nodeTransforms)[std::size_t(nodeIndex)] : nullptr;
   // At most one node matrix is on the stack at a time, and the context remembers which.
   // Consecutive objects on the same node compare equal here and reuse it; a different node pops
   // the old one first. An object without a node draws with the caller's world matrix.
   if (transform != ctx.currentNodeTransform) {
      if (ctx.currentNodeTransform)
         gfxPopMatrix(kGfxWorld);
      if (transform) {
         gfxPushMatrix(kGfxWorld);
         gfxMultMatrix(kGfxWorld, transform);
      }
      ctx.currentNodeTransform = transform;
   }
   // Skin meshes bypass the box test and are not culled here, whatever their bounds say.
   const bool skin = mesh->getMeshType() == TSMesh::SkinMeshType;
   if (!skin) {
      // The planes follow the combined matrix: brought up to date before every test, so no
      // mesh is culled against the planes of a previous draw.
      FrustumPlanes& frustum = shapeFrustum();
      frustum.update();
      const float box[6] = {mesh->bounds.minExtents.x, mesh->bounds.minExtents.y, mesh->bounds.minExtents.z,
                            mesh->bounds.maxExtents.x, mesh->bounds.maxExtents.y, mesh->bounds.maxExtents.z};
      // Returning here leaves the node matrix pushed on purpose: currentNodeTransform still names
      // it, so the next object or the end of the shape's render pops it.
      if (frustum.testBox(box) == FrustumPlanes::Outside)
         return;
   }
   MatrixF world;
   gfxGetMatrix(kGfxWorld, &world);
   // The mesh bounds are in the mesh's own space, so the inverse of the world matrix goes along to
   // relate the lights to them. The matrix is read back after the node push above, so it includes
   // the node.
   clientLightManager().filterLightsByBox(world.affineInverted(), mesh->bounds.minExtents, mesh->bounds.maxExtents,
                                          kMaxLightsPerMesh);
   const std::uint32_t deviceFrame = gfxGetFrame();
   // The buffer handle is trusted only while the device frame number stays the same, so several
   // draws in one frame ask the mesh once. A zero handle is asked for again even within the frame.
   if (deviceFrame != cachedFrame || !cachedBuffer) {
      cachedFrame = deviceFrame;
      cachedBuffer = mesh->getVertexBuffer();
   }
   mesh->render(cachedBuffer, materials);
}

void TSShapeInstance::setRenderContext(std::int32_t detail, float intraDetail, const Point3F* scale) const
{
   // Only the x component of the scale reaches the context, and a null scale counts as 1. The node
   // matrices handed over are not scaled here.
   TSRenderContext::set(detail, intraDetail, mNodeTransforms.data(), std::int32_t(mNodeTransforms.size()),
                        scale ? scale->x : 1.0f);
}

void TSShapeInstance::clearRenderContext()
{
   TSRenderContext::clear();
}

// Draws the pose already held in mNodeTransforms and does not animate, so animateCurrentDetail
// must come first if the threads have moved. A detail without a subshape draws nothing.
void TSShapeInstance::render(std::int32_t detail, float intraDetail, const Point3F* scale)
{
   if (detail < 0 || std::size_t(detail) >= mShape->details.size())
      return;
   const TSShape::Detail& d = mShape->details[std::size_t(detail)];
   if (d.subShapeNum < 0)
      return;
   const TSShape::SubShape& ss = mShape->subShapes[std::size_t(d.subShapeNum)];
   setRenderContext(detail, intraDetail, scale);
   TSMesh::beginShapeRender();
   // Objects of a subshape are ordered opaque first, then translucent. With firstObject 4,
   // numObjects 5 and firstTranslucentObject 7, the opaque pass draws 4 to 6 and the translucent
   // pass 7 to 8.
   const std::int32_t start = smDrawTranslucentOnly ? ss.firstTranslucentObject : ss.firstObject;
   const std::int32_t end = smDrawOpaqueOnly ? ss.firstTranslucentObject : ss.firstObject + ss.numObjects;
   for (std::int32_t o = start; o < end; ++o)
      mMeshObjects[std::size_t(o)]->render(d.objectDetailNum, mMaterialList);
   // Removes the node matrix left by the last object drawn. It must happen before
   // clearRenderContext, because the context is what records whether one is still pushed.
   if (TSRenderContext::current().currentNodeTransform)
      gfxPopMatrix(kGfxWorld);
   TSMesh::endShapeRender();
   clearRenderContext();
}

void TSShapeInstance::render(const Point3F* scale)
{
   if (mCurrentDetail >= 0)
      render(mCurrentDetail, 0.0f, scale);
}

bool TSShapeInstance::hasOpaqueObjects() const
{
   if (mShape->details.empty() || mShape->details[0].subShapeNum < 0)
      return false;
   const TSShape::SubShape& ss = mShape->subShapes[std::size_t(mShape->details[0].subShapeNum)];
   return ss.firstTranslucentObject > ss.firstObject;
}

bool TSShapeInstance::hasTranslucentObjects() const
{
   if (mShape->details.empty() || mShape->details[0].subShapeNum < 0)
      return false;
   const TSShape::SubShape& ss = mShape->subShapes[std::size_t(mShape->details[0].subShapeNum)];
   return ss.firstTranslucentObject < ss.firstObject + ss.numObjects;
}

// Unlike getObjectShaders, this does not remove duplicates: two materials with the same shader
// give two entries. Materials without a shader are left out, so an index in out is not a material
// index.
std::int32_t TSShapeInstance::getMaterialShaders(Shader** out, std::int32_t max, std::uint32_t typeId) const
{
   if (!mMaterialList || !out)
      return 0;
   std::int32_t count = 0;
   for (std::uint32_t i = 0; i < mMaterialList->size() && count < max; ++i) {
      Shader* s = mMaterialList->getMaterialShader(i);
      if (s && (typeId == 0 || s->getTypeId() == typeId))
         out[count++] = s;
   }
   return count;
}

std::int32_t TSShapeInstance::getObjectShaders(Shader** out, std::int32_t max, std::int32_t objectIndex) const
{
   if (!mMaterialList || !out || max <= 0 || objectIndex < 0 || objectIndex >= std::int32_t(mMeshObjects.size()))
      return 0;
   if (mCurrentDetail < 0 || std::size_t(mCurrentDetail) >= mShape->details.size())
      return 0;
   const TSMesh* mesh =
       mMeshObjects[std::size_t(objectIndex)]->getMesh(mShape->details[std::size_t(mCurrentDetail)].objectDetailNum);
   if (!mesh)
      return 0;
   std::int32_t count = 0;
   for (const TSDrawPrimitive& prim : mesh->primitives) {
      if (count >= max)
         break;
      // matIndex carries flag bits beside the material number, so the flag is tested first and the
      // number is masked out before the lookup.
      if (prim.matIndex & TSDrawPrimitive::NoMaterial)
         continue;
      Shader* s = mMaterialList->getMaterialShader(prim.matIndex & TSDrawPrimitive::MaterialMask);
      // Searches only the part of out filled so far, which keeps the entries distinct without
      // extra storage.
      if (s && std::find(out, out + count, s) == out + count)
         out[count++] = s;
   }
   return count;
}

void TSShapeInstance::renderNodeAxes(const MatrixF& transform, const Point3F& scale) const
{
   gfxPushState();
   gfxSetBlendMode(0);
   gfxSetTextureMode(2);
   gfxSetLineWidth(2.0f);
   gfxSetDepthFunc(4);
   const std::size_t n = mNodeTransforms.size();
   std::vector<MatrixF> world(n);
   // All world matrices are computed before drawing, so the parent lookup below works whatever
   // order the nodes are in.
   for (std::size_t i = 0; i < n; ++i)
      world[i] = transform * scaledTranslation(mNodeTransforms[i], scale);
   // Each node takes four lines of two vertices: three axes and the link to its parent. gfxBegin
   // is told the total in advance, so a line added to or removed from the loop must change the 8
   // as well.
   const std::int32_t vertexCount = std::int32_t(n * 8);
   if (vertexCount > 0) {
      gfxBegin(kGfxLines, kGfxFormatPC, vertexCount);
      auto line = [](const Point3F& a, const Point3F& b, const ColorI& ca, const ColorI& cb) {
         gfxVertex3f(a.x, a.y, a.z);
         gfxColor4ub(ca.red, ca.green, ca.blue, ca.alpha);
         gfxVertex3f(b.x, b.y, b.z);
         gfxColor4ub(cb.red, cb.green, cb.blue, cb.alpha);
      };
      const ColorI red(255, 0, 0, 255), green(0, 255, 0, 255), blue(0, 0, 255, 255), magenta(255, 0, 255, 255);
      for (std::size_t i = 0; i < n; ++i) {
         const MatrixF& m = world[i];
         const Point3F o = m.getPosition();
         line(o, o + m.getColumn(0) * 0.025f, red, red);
         line(o, o + m.getColumn(1) * 0.025f, green, green);
         line(o, o + m.getColumn(2) * 0.025f, blue, blue);
         const std::int32_t parent = mShape->nodes[i].parentIndex;
         // A root draws a point-long line so the vertex count stays fixed.
         const Point3F p = parent >= 0 ? world[std::size_t(parent)].getPosition() : o;
         line(p, o, blue, magenta);
      }
      gfxEnd();
   }
   gfxPopState();
}

GBitmap* TSShapeInstance::snapshot(std::int32_t width, std::int32_t height, bool mipmap, const MatrixF& camera,
                                   std::int32_t detail, float intraDetail, bool antialias)
{
   (void)antialias;
   if (width <= 0 || height <= 0)
      return nullptr;
   gfxPushState();
   gfxPushMatrix(kGfxProjection);
   gfxPushMatrix(kGfxView);
   gfxPushMatrix(kGfxWorld);
   // The floor keeps the orthographic box from collapsing for a shape of radius 0. With radius 2
   // and a 200 x 100 image the box spans -4 to 4 across and -2 to 2 upwards, with the far plane at
   // 108.
   const float r = std::max(mShape->radius, 0.001f);
   const float aspect = float(width) / float(height);
   gfxSetViewport(0.0f, 0.0f, float(width), float(height));
   gfxSetOrtho(-r * aspect, r * aspect, -r, r, 0.01f, 4.0f * r + 100.0f);
   // The camera matrix places the camera in the scene, so the view matrix is its inverse. World is
   // set to identity, which makes the camera's position relative to the shape's own origin.
   MatrixF view = camera.affineInverted();
   gfxLoadMatrix(kGfxView, &view);
   gfxLoadIdentity(kGfxWorld);
   gfxClear(1 | 2, 0.0f, 0.0f, 0.0f, 1.0f);
   animateCurrentDetail();
   render(detail, intraDetail);
   auto* bitmap = new GBitmap(std::uint32_t(width), std::uint32_t(height), mipmap, GBitmap::RGBA);
   gfxReadPixels(0, 0, width, height, bitmap->pixelAddress(0, 0));
   gfxPopMatrix(kGfxWorld);
   gfxPopMatrix(kGfxView);
   gfxPopMatrix(kGfxProjection);
   gfxPopState();
   return bitmap;
}

GBitmap* TSShapeInstance::snapshot(TSShape* shape, std::int32_t width, std::int32_t height, bool mipmap,
                                   const MatrixF& camera, std::int32_t detail, float intraDetail, bool antialias)
{
   if (!shape)
      return nullptr;
   // The temporary instance has no threads and is destroyed on return; the bitmap is a separate
   // allocation that the caller keeps.
   TSShapeInstance instance(shape, true);
   return instance.snapshot(width, height, mipmap, camera, detail, intraDetail, antialias);
}

// --- detail levels -------------------------------------------------------------------------------

void TSShapeInstance::setCurrentDetail(std::int32_t detail, float intraDetail)
{
   intraDetail = std::clamp(intraDetail, 0.0f, 1.0f);
   // The cut-off never goes past the coarsest visible level, so a large skip count still leaves
   // something to draw. With smallestVisibleDL 3 and a skip count of 2, detail 0 becomes 2. A
   // detail of -1 passes through untouched and means nothing is drawn.
   const std::int32_t cutOff = std::min(mShape->smallestVisibleDL, smNumSkipRenderDetails);
   if (detail >= 0 && detail < cutOff) {
      detail = cutOff;
      intraDetail = 1.0f;
   }
   mCurrentDetail = detail;
   mCurrentIntraDetail = intraDetail;
}

std::int32_t TSShapeInstance::selectCurrentDetailByPixelSize(float pixelSize)
{
   const std::vector<TSShape::Detail>& details = mShape->details;
   const std::int32_t last = mShape->smallestVisibleDL;
   if (last < 0 || pixelSize < mShape->smallestVisibleSize) {
      setCurrentDetail(-1, 0.0f);
      return mCurrentDetail;
   }
   // Levels run from fine (large) to coarse (small); take the first whose size is reached.
   for (std::int32_t i = 0; i <= last; ++i) {
      const float size = details[std::size_t(i)].size;
      // Levels with a negative size are not chosen by size and are passed over.
      if (size < 0.0f)
         continue;
      if (pixelSize >= size) {
         float intra = 1.0f;
         // The intra value says how far the size lies between this level and the next finer one.
         // For sizes 100 and 40, a pixel size of 70 picks level 1 with (70 - 40) / (100 - 40) =
         // 0.5. The test for a larger neighbour also rules out a division by zero.
         if (i > 0 && details[std::size_t(i - 1)].size > size)
            intra = (pixelSize - size) / (details[std::size_t(i - 1)].size - size);
         setCurrentDetail(i, intra);
         // Answers the stored level instead of i, because setCurrentDetail may have raised it to
         // the cut-off.
         return mCurrentDetail;
      }
   }
   setCurrentDetail(last, 0.0f);
   return mCurrentDetail;
}

float TSShapeInstance::projectedPixelSize(float distance) const
{
   return GSurface::projectRadius(std::max(distance, 0.0001f), mShape->radius);
}

std::int32_t TSShapeInstance::selectCurrentDetail(bool ignoreScale)
{
   (void)ignoreScale;
   MatrixF modelView;
   gfxGetMatrix(kGfxModelView, &modelView);
   // The length of the transformed centre is its distance from the eye, so the model-view matrix
   // must already be set for this object when this is called.
   const Point3F centre = modelView.transformPoint(mShape->center);
   return selectCurrentDetailByPixelSize(projectedPixelSize(centre.len()));
}

std::int32_t TSShapeInstance::selectDetailBySize(float distance)
{
   float size = projectedPixelSize(distance);
   // Lifts the size just above the smallest visible one so the selection does not answer -1 for
   // being too small: with a limit of 5, a projected size of 2 becomes 5.01. The negated test
   // catches NaN too. A shape with no visible level still gets -1.
   if (!(size > mShape->smallestVisibleSize))
      size = mShape->smallestVisibleSize + 0.01f;
   return selectCurrentDetailByPixelSize(size);
}

// --- queries ----------------------------------------------------------------------------------------

bool TSShapeInstance::getNodeTransform(MatrixF& out, std::int32_t node) const
{
   if (node < 0 || node >= getNodeCount())
      return false;
   out = mNodeTransforms[std::size_t(node)];
   return true;
}

Point3F TSShapeInstance::getNodeWorldPosition(const MatrixF& object, const MatrixF& node, const Point3F& scale)
{
   return (object * scaledTranslation(node, scale)).getPosition();
}

std::int32_t TSShapeInstance::findClosestNode(const Point3F& point) const
{
   std::int32_t best = 0;
   float bestDist = 0.0f;
   for (std::size_t i = 0; i < mNodeTransforms.size(); ++i) {
      const float d = (mNodeTransforms[i].getPosition() - point).lenSquared();
      // The first node seeds the search, and the strict comparison keeps the earlier node when two
      // are equally near.
      if (i == 0 || d < bestDist) {
         best = std::int32_t(i);
         bestDist = d;
      }
   }
   return best;
}

TSShapeInstance::MeshObjectInstance* TSShapeInstance::findMeshObject(const char* name)
{
   if (!name)
      return nullptr;
   for (auto& mo : mMeshObjects)
      if (mShape->getName(mo->object->nameIndex) == name)
         return mo.get();
   return nullptr;
}

TSShapeInstance::MeshObjectInstance* TSShapeInstance::getMeshObject(std::int32_t index)
{
   return index >= 0 && index < getMeshObjectCount() ? mMeshObjects[std::size_t(index)].get() : nullptr;
}

// --- named triggers -------------------------------------------------------------------------------

bool TSShapeInstance::testNamedTrigger(const char* name, bool clear, const char** firstArgument,
                                       const char** secondArgument)
{
   const std::int32_t hash = TSShape::hashTriggerName(name);
   // One name can own several slots, for example on different sequences. Only the first set slot
   // is reported and cleared, so with clear set, repeated calls report the remaining ones one at a
   // time.
   for (std::int32_t k = mShape->findTriggerSlot(hash, 0); k >= 0; k = mShape->findTriggerSlot(hash, k + 1)) {
      if (!testNamedTriggerBit(k, clear))
         continue;
      if (firstArgument)
         *firstArgument = mShape->getTriggerArgument(k, 0);
      if (secondArgument)
         *secondArgument = mShape->getTriggerArgument(k, 1);
      return true;
   }
   return false;
}

void TSShapeInstance::setNamedTriggerBit(std::int32_t slot, bool on)
{
   if (slot >= 0 && slot < kTriggerBits)
      mTriggerBits.set(std::size_t(slot), on);
}

bool TSShapeInstance::testNamedTriggerBit(std::int32_t slot, bool clear)
{
   if (slot < 0 || slot >= kTriggerBits)
      return false;
   const bool on = mTriggerBits.test(std::size_t(slot));
   if (clear)
      mTriggerBits.reset(std::size_t(slot));
   return on;
}

// --- motion trails ---------------------------------------------------------------------------------

std::int32_t TSShapeInstance::addMotionTrail(std::int32_t nodeA, std::int32_t nodeB, const ColorF& color,
                                             const TextureRef& texture, float lifeSeconds)
{
   if (nodeA < 0 || nodeA >= getNodeCount() || nodeB < 0 || nodeB >= getNodeCount() || !(lifeSeconds > 0.0f))
      return -1;
   for (std::int32_t i = 0; i < kMaxMotionTrails; ++i) {
      if (mTrails[std::size_t(i)])
         continue;
      auto trail = std::make_unique<MotionTrail>();
      trail->nodeA = nodeA;
      trail->nodeB = nodeB;
      trail->color = color;
      trail->texture = texture;
      // Stored as life lost per second, with life starting at 1: a trail of 0.5 seconds decays at
      // 2 per second.
      trail->decay = 1.0f / lifeSeconds;
      mTrails[std::size_t(i)] = std::move(trail);
      return i;
   }
   return -1;
}

std::int32_t TSShapeInstance::addMotionTrailByName(std::int32_t nodeA, std::int32_t nodeB, const ColorF& color,
                                                   const char* textureName, float lifeSeconds)
{
   TextureRef texture;
   if (textureName && *textureName)
      texture.set(textureName, MeshTexture, true);
   return addMotionTrail(nodeA, nodeB, color, texture, lifeSeconds);
}

// The freed slot goes to the next addMotionTrail that reaches it, so a slot number kept after
// removal may later name a different trail.
void TSShapeInstance::removeMotionTrail(std::int32_t slot)
{
   if (slot >= 0 && slot < kMaxMotionTrails)
      mTrails[std::size_t(slot)].reset();
}

const TSShapeInstance::MotionTrail* TSShapeInstance::getMotionTrail(std::int32_t slot) const
{
   return slot >= 0 && slot < kMaxMotionTrails ? mTrails[std::size_t(slot)].get() : nullptr;
}

// Ages every trail and adds one sample to each from the current node transforms, so call it after
// animating and once per step. The points are stored in world space, which lets the trail stay
// behind as the object moves on.
void TSShapeInstance::updateMotionTrails(float seconds, const MatrixF& object, const Point3F& scale)
{
   for (auto& trail : mTrails) {
      if (!trail)
         continue;
      std::size_t dead = 0;
      for (MotionTrailSample& s : trail->samples) {
         s.life -= seconds * trail->decay;
         if (s.life <= 0.0f)
            ++dead;
      }
      // Samples are appended with full life and all lose the same amount, so the oldest are at the
      // front and run out first. That is why a count is enough to erase the dead ones as one
      // block.
      trail->samples.erase(trail->samples.begin(), trail->samples.begin() + std::ptrdiff_t(dead));
      MotionTrailSample sample;
      sample.pointA = getNodeWorldPosition(object, mNodeTransforms[std::size_t(trail->nodeA)], scale);
      sample.pointB = getNodeWorldPosition(object, mNodeTransforms[std::size_t(trail->nodeB)], scale);
      sample.life = 1.0f;
      trail->samples.push_back(sample);
   }
}

void TSShapeInstance::renderMotionTrails() const
{
   gfxPushMatrix(kGfxWorld);
   // The samples are in world space already, so the world matrix must be identity or the object's
   // transform would be applied twice.
   gfxLoadIdentity(kGfxWorld);
   gfxPushState();
   gfxSetBlendMode(2);
   for (const auto& trail : mTrails) {
      // A strip needs two samples to have any area, and this also keeps n - 1 below from being
      // zero.
      if (!trail || trail->samples.size() < 2)
         continue;
      if (trail->texture) {
         gfxSetTextureMode(4);
         gfxSetTexture(trail->texture.getHandle(), 0);
      }
      else
         gfxSetTextureMode(2);
      const std::size_t n = trail->samples.size();
      gfxBegin(kGfxTriangleStrip, kGfxFormatPCT, std::int32_t(n * 2));
      for (std::size_t i = 0; i < n; ++i) {
         const MotionTrailSample& s = trail->samples[i];
         // The texture runs along the trail from 0 at the oldest sample to 1 at the newest; with
         // five samples the third gets 0.5. As spacing goes by index, the image slides along as
         // samples come and go.
         const float u = float(i) / float(n - 1);
         // Older samples fade out: life 0.5 on a trail with alpha 0.8 draws at 0.4.
         const float alpha = s.life * trail->color.alpha;
         gfxVertex3f(s.pointA.x, s.pointA.y, s.pointA.z);
         gfxColor4f(trail->color.red, trail->color.green, trail->color.blue, alpha);
         gfxTexCoord2f(u, 0.0f);
         gfxVertex3f(s.pointB.x, s.pointB.y, s.pointB.z);
         gfxColor4f(trail->color.red, trail->color.green, trail->color.blue, alpha);
         gfxTexCoord2f(u, 1.0f);
      }
      gfxEnd();
   }
   gfxPopState();
   gfxPopMatrix(kGfxWorld);
}
