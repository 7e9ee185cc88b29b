#pragma once
// SceneState: one view of the scene for one traversal: the frustum extents, far distance,
// viewport, camera, view matrix and fog the traversal was started with, the render images the
// visible objects queued, and the sub-states seen through portals (owned). drawImages draws
// the images in the engine's order: opaque ones in queue order, then shadow images, then
// decals, then the other translucent ones back to front by reference point (stable).
//
// Lifetime: made by SceneGraph::renderScene for one frame and deleted at its end; queued
// images name their owners, which must live until the state is drawn. Main thread only.

#include "dgl/device/frustumPlanes.h"
#include "math/mBox.h"
#include "math/mColor.h"
#include "math/mMatrix.h"
#include "math/mPoint3.h"
#include "math/mRect.h"
#include "sim/sceneGraphSeam.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class SceneZoneManager;
struct TextureObject;

// An engine fog band.
struct FogVolume {
   float visibleDistance = 0.0f;
   float minHeight = 0.0f;
   float maxHeight = 0.0f;
   ColorF color{0, 0, 0, 1};
};

struct SceneStateDesc {
   std::uint32_t zoneCount = 1;
   float left = -1.0f, right = 1.0f, bottom = -1.0f, top = 1.0f, nearDistance = 0.1f; // frustum extents
   float farDistance = 5000.0f;
   bool ortho = false;
   RectF viewport{0, 0, 0, 0};
   Point3F cameraPosition{0, 0, 0};
   Point3F cameraForward{0, 1, 0};
   MatrixF viewMatrix;
   float fogDistance = 250.0f;
   float visibleDistance = 5000.0f;
   ColorF fogColor{128, 128, 128, 1};
   std::array<FogVolume, 3> fogVolumes{};
   std::uint32_t fogVolumeCount = 0;
   const TextureObject* environmentMap = nullptr;
};

class SceneState final : public SceneRenderQueue {
public:
   // parent null for the root.
   SceneState(SceneState* parent, const SceneStateDesc& desc);
   SceneState(const SceneState&) = delete;
   SceneState& operator=(const SceneState&) = delete;

   // --- SceneRenderQueue ------------------------------------------------------------------
   void insertRenderImage(const SceneRenderImage& image) override;
   std::uint32_t getStateKey() const override { return mStateKey; }
   // By world box against the frustum of the projection x view at construction; a box
   // touching a plane counts as visible.
   bool isObjectVisible(const Box3F& worldBox) const override;
   void setupBaseProjection() const override;
   void setupObjectProjection(const SceneObject& object) const override;

   // Gives an image its own sorting point (else its owner's world-box centre).
   static void setRenderImageRefPoint(SceneRenderImage& image, const Point3F& point)
   {
      image.refPoint = point;
      image.hasRefPoint = true;
   }

   // --- tree ------------------------------------------------------------------------------
   // A new state seen through a portal of owner (flipCull: the portal mirrors the view).
   SceneState& addSubState(const SceneStateDesc& desc, SceneZoneManager* portalOwner, std::uint32_t portalIndex,
                           bool flipCull);
   const std::vector<std::unique_ptr<SceneState>>& getSubStates() const { return mSubStates; }
   SceneState* getParent() const { return mParent; }
   SceneZoneManager* getPortalOwner() const { return mPortalOwner; }
   std::uint32_t getPortalIndex() const { return mPortalIndex; }
   bool isCullFlipped() const { return mFlipCull; }

   // Draws the queued images in drawing order (each owner's renderObject).
   void drawImages();
   // The queued images in drawing order (valid until the next insert).
   std::vector<const SceneRenderImage*> sortedImages() const;
   const std::vector<SceneRenderImage>& images() const { return mImages; }

   const SceneStateDesc& desc() const { return mDesc; }
   const Point3F& getCameraPosition() const { return mDesc.cameraPosition; }

private:
   SceneState* mParent;
   SceneStateDesc mDesc;
   std::uint32_t mStateKey;
   FrustumPlanes mFrustum;
   std::vector<SceneRenderImage> mImages;
   std::vector<std::unique_ptr<SceneState>> mSubStates;
   SceneZoneManager* mPortalOwner = nullptr;
   std::uint32_t mPortalIndex = 0;
   bool mFlipCull = false;
};
