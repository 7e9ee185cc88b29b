/*
 * Collects the render images of one view and draws them in a fixed order of groups. Each state
 * takes a fresh key and captures its frustum from the device matrices when it is built, so those
 * must be set first. Objects are tested against that frustum and queue images, which are sorted
 * when drawImages runs and handed back to their objects.
 */
#include "sceneGraph/sceneState.h"

#include "dgl/font/gSurface.h"
#include "dgl/device/gfxDevice.h"
#include "sim/sceneObject.h"

#include <algorithm>
#include <cmath>

namespace {

std::uint32_t nextStateKey()
{
   static std::uint32_t sLastKey = 0;
   // After 4294967295 the counter wraps to 0 and is stepped on to 1.
   if (++sLastKey == 0) // 0 means "never prepared" to the objects
      ++sLastKey;
   return sLastKey;
}

// Drawing groups, in drawing order.
enum class DrawGroup : int { Opaque = 0, Shadow = 1, Decal = 2, Translucent = 3 };

DrawGroup drawGroupOf(const SceneRenderImage& image)
{
   // Tested first, so a shadow image that is also translucent stays in the shadow group.
   if (image.isShadow)
      return DrawGroup::Shadow;
   if (!image.isTranslucent)
      return DrawGroup::Opaque;
   return image.sortKind == SceneRenderImage::Decal ? DrawGroup::Decal : DrawGroup::Translucent;
}

Point3F sortPointOf(const SceneRenderImage& image)
{
   // An image with neither a reference point nor an object still falls back to its refPoint field,
   // which avoids a null object below.
   if (image.hasRefPoint || !image.object)
      return image.refPoint;
   return image.object->getWorldBox().getCenter();
}

// Squared distance to the camera; a point that is not a number sorts as at the camera, so
// the order stays well defined.
float sortDistance(const SceneRenderImage& image, const Point3F& camera)
{
   const float d = (sortPointOf(image) - camera).lenSquared();
   return std::isnan(d) ? 0.0f : d;
}

} // namespace

SceneState::SceneState(SceneState* parent, const SceneStateDesc& desc)
    : mParent(parent), mDesc(desc), mStateKey(nextStateKey())
{
   MatrixF projection;
   MatrixF view;
   gfxGetMatrix(kGfxProjection, &projection);
   gfxGetMatrix(kGfxView, &view);
   mFrustum.extract(projection * view);
}

void SceneState::insertRenderImage(const SceneRenderImage& image)
{
   mImages.push_back(image);
}

bool SceneState::isObjectVisible(const Box3F& worldBox) const
{
   const float box[6] = {worldBox.minExtents.x, worldBox.minExtents.y, worldBox.minExtents.z,
                         worldBox.maxExtents.x, worldBox.maxExtents.y, worldBox.maxExtents.z};
   return mFrustum.testBox(box) != FrustumPlanes::Outside;
}

void SceneState::setupBaseProjection() const
{
   GSurface::setFrustum(mDesc.left, mDesc.right, mDesc.bottom, mDesc.top, mDesc.nearDistance, mDesc.farDistance,
                        mDesc.ortho);
   GSurface::setViewport(mDesc.viewport);
}

void SceneState::setupObjectProjection(const SceneObject&) const
{
   // One zone: every object sees the base projection.
   setupBaseProjection();
}

SceneState& SceneState::addSubState(const SceneStateDesc& desc, SceneZoneManager* portalOwner,
                                    std::uint32_t portalIndex, bool flipCull)
{
   auto state = std::make_unique<SceneState>(this, desc);
   state->mPortalOwner = portalOwner;
   state->mPortalIndex = portalIndex;
   state->mFlipCull = flipCull;
   mSubStates.push_back(std::move(state));
   // The reference outlives later additions: the vector holds owning pointers, so its growth moves
   // those and not the states.
   return *mSubStates.back();
}

std::vector<const SceneRenderImage*> SceneState::sortedImages() const
{
   std::vector<const SceneRenderImage*> order;
   order.reserve(mImages.size());
   for (const SceneRenderImage& image : mImages)
      order.push_back(&image);
   const Point3F camera = mDesc.cameraPosition;
   std::stable_sort(order.begin(), order.end(), [camera](const SceneRenderImage* a, const SceneRenderImage* b) {
      const DrawGroup ga = drawGroupOf(*a);
      const DrawGroup gb = drawGroupOf(*b);
      if (ga != gb)
         return ga < gb;
      // Equal here means that the stable sort keeps the queueing order within the other groups.
      if (ga != DrawGroup::Translucent)
         return false;
      // Back to front: the farther image first.
      return sortDistance(*a, camera) > sortDistance(*b, camera);
   });
   return order;
}

void SceneState::drawImages()
{
   // The sorted list points into mImages, so renderObject must not queue further images on this
   // state while the loop runs.
   for (const SceneRenderImage* image : sortedImages())
      if (image->object)
         image->object->renderObject(*image);
}
