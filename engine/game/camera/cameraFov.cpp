/*
 * Moves the camera's view angle towards a target and passes it to the server connection. The
 * setters only write to one shared state; each GameUpdateCameraFov call takes a step, lets the
 * connection correct the angle and publishes it as a console variable. setDefaultCameraFov and
 * setCameraTargetFov clamp their angle, while the two GameSet functions store it as given.
 */
#include "game/camera/cameraFov.h"

#include "console/console.h"
#include "game/core/gameConnection.h"
#include "platformSDL/platform.h"

#include <algorithm>
#include <cmath>

CameraFovState& cameraFovState()
{
   static CameraFovState state;
   return state;
}

float GameGetCameraFov()
{
   return cameraFovState().currentFov;
}

void GameSetCameraFov(float degrees)
{
   cameraFovState().targetFov = degrees;
}

void GameSetCameraFovNow(float degrees)
{
   CameraFovState& s = cameraFovState();
   s.currentFov = degrees;
   s.targetFov = degrees;
}

void GameUpdateCameraFov()
{
   CameraFovState& s = cameraFovState();
   const float now = float(Platform::getGameTimeMs());
   const float dt = now - s.lastUpdateMs;

   if (s.currentFov != s.targetFov) {
      // A zoom speed of 0 means an immediate jump and would otherwise be a division by zero.
      if (s.zoomSpeedMs == 0 || dt <= 0.0f) {
         s.currentFov = s.targetFov;
      }
      else {
         // At 16 ms and a zoom speed of 500 the step is 0.032 of kDegreesPerZoomSpeed; min and max
         // below keep it from passing the target.
         const float step = dt / float(s.zoomSpeedMs) * CameraFovState::kDegreesPerZoomSpeed;
         if (s.currentFov < s.targetFov)
            s.currentFov = std::min(s.currentFov + step, s.targetFov);
         else
            s.currentFov = std::max(s.currentFov - step, s.targetFov);
      }
   }

   if (GameConnection* connection = GameConnection::getConnectionToServer()) {
      if (connection->isValidCameraFov(s.currentFov)) {
         connection->setCameraFov(s.currentFov);
      }
      else if (connection->setCameraFov(s.currentFov)) {
         // The object clamped the value: follow what it took.
         float taken = s.currentFov;
         // The target follows too, or the next update would push against the same limit again.
         if (connection->getViewFov(&taken)) {
            s.currentFov = taken;
            s.targetFov = taken;
         }
      }
   }

   Con::setFloatVariable("cameraFov", s.currentFov);
   s.lastUpdateMs = now;
}

void setDefaultCameraFov(float degrees)
{
   if (!std::isfinite(degrees))
      return; // no angle to clamp
   CameraFovState& s = cameraFovState();
   s.defaultFov = std::clamp(degrees, CameraFovState::kMinFov, CameraFovState::kMaxFov);
   // A zoom under way keeps its own target; only a resting view moves to the new default.
   if (s.targetFov == s.currentFov)
      s.targetFov = s.defaultFov;
}

void setCameraZoomSpeed(std::int32_t ms)
{
   cameraFovState().zoomSpeedMs = std::clamp(ms, 0, CameraFovState::kMaxZoomSpeedMs);
}

void setCameraTargetFov(float degrees)
{
   if (!std::isfinite(degrees))
      return;
   cameraFovState().targetFov = std::clamp(degrees, CameraFovState::kMinFov, CameraFovState::kMaxFov);
}
