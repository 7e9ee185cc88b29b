// Drawing of the precipitation: one translucent image a traversal; every drop and splash is a
// four-vertex fan with a cell of its texture (drops: 4 x 4 cells, splashes: 2 x 2 frames).
#include "game/fx/precipitation.h"

#include "dgl/device/gfxDevice.h"
#include "game/particles/newParticle.h"
#include "sceneGraph/sceneState.h"
#include "sim/sceneGraphSeam.h"

#include <algorithm>

namespace {

constexpr float kLeanFactor = -0.3f;
constexpr float kLeanSpeedFloor = 2.0f;

struct Cell {
   float u[4], v[4];
};

// Corners (k w, j w), ((k+1) w, j w), ((k+1) w, (j+1) w), (k w, (j+1) w) of cell j x n + k.
Cell cellOf(std::uint32_t index, std::uint32_t perRow)
{
   // Cell 6 of a four-wide sheet has w = 0.25, k = 2 and j = 1, so u runs from 0.5 to 0.75 and v
   // from 0.25 to 0.5.
   const float w = 1.0f / float(perRow);
   const float k = float(index % perRow), j = float(index / perRow);
   return {{k * w, (k + 1) * w, (k + 1) * w, k * w}, {j * w, j * w, (j + 1) * w, (j + 1) * w}};
}

// side and up are half extents: with size 0.5 the fan is one unit wide and high. The corners go
// round in the same order as those of cellOf, so changing one order alone turns or mirrors the
// picture.
void fan(const Point3F& at, const Point3F& side, const Point3F& up, const Cell& cell)
{
   const Point3F corners[4] = {at + side + up, at - side + up, at - side - up, at + side - up};
   gfxBegin(kGfxTriangleFan, kGfxFormatPT, 4);
   for (int i = 0; i < 4; ++i) {
      gfxVertex3f(corners[i].x, corners[i].y, corners[i].z);
      gfxTexCoord2f(cell.u[i], cell.v[i]);
   }
   gfxEnd();
}

Point3F normalised(Point3F p)
{
   // A zero vector has no direction and comes back as zero, so callers may pass a degenerate cross
   // product.
   if (p.len() > 0.0f)
      p.normalize();
   return p;
}

} // namespace

bool Precipitation::prepRenderImage(SceneRenderQueue& queue, std::uint32_t stateKey)
{
   // A repeat with the same key and the same queue adds nothing, so the drops are not blended
   // twice. The queue is kept because renderObject casts it to a SceneState for the camera
   // position.
   if (isLastState(stateKey) && mLastQueue == &queue)
      return false;
   setLastState(stateKey);
   mLastQueue = &queue;
   if (!isGhost() || isHidden() || !hasDrawableBox())
      return false;
   SceneRenderImage image;
   image.object = this;
   image.isTranslucent = true;
   image.sortKind = kRenderSortKind;
   queue.insertRenderImage(image);
   return false;
}

void Precipitation::renderObject(const SceneRenderImage&)
{
   if (!hasDrawableBox() || !mPrecipitationData)
      return;
   const auto* state = dynamic_cast<const SceneState*>(mLastQueue);
   MatrixF cameraAxes;
   gfxGetMatrix(kGfxModelView, &cameraAxes);
   cameraAxes.transpose(); // the view's rows are the camera's axes
   const Point3F camera = state ? state->getCameraPosition() : cameraAxes.getPosition();
   MatrixF eye;
   float fov = 90.0f;
   Point3F viewVelocity(0, 0, 0);
   if (!PrecipitationView::current().getView(eye, fov, viewVelocity))
      viewVelocity.set(0, 0, 0);

   gfxPushMatrix(kGfxWorld);
   gfxPushState();
   gfxSetBlendMode(1);
   // Translucent drops write no depth, or a near one would hide what is drawn behind it later.
   gfxSetDepthWrite(0);
   gfxSetTextureMode(3);
   gfxSetTexture(mDropTexture.getHandle(), 0);
   renderDrops(camera, cameraAxes, viewVelocity);
   if (hasSplashTexture()) {
      gfxSetTexture(mSplashTexture.getHandle(), 0);
      renderSplashes(cameraAxes);
   }
   gfxPopState();
   gfxPopMatrix(kGfxWorld);
}

void Precipitation::renderDrops(const Point3F& camera, const MatrixF& cameraAxes, const Point3F& viewVelocity) const
{
   const float size = mPrecipitationData->dropSize;
   const Point3F right = normalised(cameraAxes.getColumn(0)) * size;
   const Point3F up = normalised(cameraAxes.getColumn(2)) * size;
   Point3F lean(0, 0, 0);
   // The lean points against the view's motion and its length stops at 0.3: at speed 10 the factor
   // is -0.03 and the length 0.3, while at speed 1 the floor of 2 gives -0.15 and 0.15, so it
   // fades out smoothly.
   if (rotateWithCamVel && !viewVelocity.isZero())
      lean = viewVelocity * (kLeanFactor / std::max(viewVelocity.len(), kLeanSpeedFloor));
   const Point3F& wind = getWindVelocity();
   for (const Drop& drop : mDrops) {
      if (!drop.toRender)
         continue;
      const Cell cell = cellOf(drop.cell, 4);
      if (mPrecipitationData->useTrueBillboards) {
         fan(drop.renderPosition, right, up, cell);
         continue;
      }
      Point3F axis = wind / drop.mass + lean;
      axis.z -= drop.fallSpeed;
      axis = normalised(axis);
      const Point3F toCamera = normalised(camera - drop.renderPosition);
      // The side is at right angles to both the fall and the line of sight, which keeps the
      // streak's width turned to the camera. A fall straight along that line gives a zero side and
      // a fan without width.
      const Point3F side = normalised(mCross(-axis, toCamera));
      const Point3F rise = normalised(mCross(side, toCamera) * 0.5f - axis * 0.5f);
      fan(drop.renderPosition, side * size, rise * size, cell);
   }
}

void Precipitation::renderSplashes(const MatrixF& cameraAxes) const
{
   const float size = mPrecipitationData->splashSize;
   const Point3F right = normalised(cameraAxes.getColumn(0)) * size;
   const Point3F up = normalised(cameraAxes.getColumn(2)) * size;
   // mSplashes holds indices into mDrops, so each must be below its size when this runs.
   for (std::uint32_t index : mSplashes) {
      const Drop& drop = mDrops[index];
      fan(drop.hitPosition, right, up, cellOf(drop.splashFrame, 2));
   }
}
