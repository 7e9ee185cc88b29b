/*
 * Builds the camera from the server connection and draws the world with it. Camera queries collect
 * their answers in locals first, so a failed step leaves the caller's data as it was. World
 * drawing clears depth and stencil, reserves a stencil bit for later readers and then hands over
 * to the client scene graph.
 */
#include "game/view/gameView.h"

#include "audio/fmodEventManager.h"
#include "core/frameAllocator.h"
#include "dgl/device/gfxDevice.h"
#include "game/camera/cameraFX.h"
#include "game/core/gameConnection.h"
#include "game/screens/guiPresentationManager.h"
#include "game/view/gameViewSeams.h"
#include "gui/core/guiTSCtrl.h"

#include <algorithm>
#include <numbers>

namespace {

std::int32_t gWorldStencilBit = 0;

} // namespace

bool GameFillCameraQuery(CameraQuery* query)
{
   const GameConnection* connection = GameConnection::getConnectionToServer();
   if (!query || !connection)
      return false;
   MatrixF view;
   if (!connection->getViewTransform(GameView::kViewTransformDt, &view))
      return false;
   float fovDegrees = 0.0f;
   if (!connection->getViewFov(&fovDegrees))
      return false;
   // The order of the product matters, since matrices do not commute: the effects stand to the
   // right of the view transform.
   query->cameraMatrix = view * CameraFXManager::shared().getCombinedTransform();
   query->object = connection->getControlObject();
   query->nearPlane = GameView::kNearPlane;
   query->farPlane = GameView::kFarPlane;
   query->ortho = false;
   // The connection answers in degrees and the query wants radians: 90 becomes about 1.571.
   query->fov = fovDegrees * std::numbers::pi_v<float> / 180.0f;
   return true;
}

bool GameGetCameraTransform(MatrixF* transform, Point3F* velocity)
{
   const GameConnection* connection = GameConnection::getConnectionToServer();
   if (!connection)
      return false;
   MatrixF m;
   Point3F v;
   if (!connection->getViewTransform(GameView::kViewTransformDt, &m) || !connection->getCameraVelocity(&v))
      return false;
   *transform = m;
   *velocity = v;
   return true;
}

void GameRenderWorld()
{
   // When the world is switched off nothing is cleared, and gWorldStencilBit keeps its last value.
   if (!getPresentationManager().isRenderWorldEnabled())
      return;
   // Scratch memory of the callers above stays theirs.
   FrameAllocatorMarker mark;
   gfxClear(kGfxClearDepth | kGfxClearStencil, 0.0f, 0.0f, 0.0f, 0.0f);
   // Resetting before allocating lets each frame start from a full set of stencil bits instead of
   // using up one more per frame.
   gfxResetStencilBits();
   gWorldStencilBit = gfxAllocStencilBits(1);
   // The push and the pop below must stay paired, or these depth and cull settings would leak into
   // later drawing.
   gfxPushState();
   gfxSetDepthFunc(4); // less or equal
   gfxSetCullMode(0);
   GameViewSeams::renderClientSceneGraph(0xFFFFFFFFu);
   gfxPopState();
}

std::int32_t gameWorldStencilBit()
{
   return gWorldStencilBit;
}

void installCameraListener()
{
   gFMODEventManager.setListenerSource([](float out[16]) {
      MatrixF transform;
      Point3F velocity;
      if (!GameGetCameraTransform(&transform, &velocity))
         return false;
      std::copy(transform.data(), transform.data() + 16, out);
      return true;
   });
}
