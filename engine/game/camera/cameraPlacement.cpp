// Camera placement helpers, the container registration and the editor's wire box.
#include "game/camera/cameraPlacement.h"

#include "console/console.h"
#include "console/sim/simBase.h"
#include "console/stringTable.h"
#include "game/player/player.h"
#include "physics/physicsDebugDraw.h"
#include "sim/sceneContainer.h"
#include "sim/sceneObject.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace CameraPlacement {

MatrixF transformFrom(const Point3F& position, const Point3F& rotation)
{
   // Only x (pitch) and z (yaw) are used; a roll in rotation.y is dropped.
   return MatrixF(EulerF(rotation.x, 0.0f, rotation.z), position);
}

// Reads the forward axis from column 1, so a matrix with roll does not survive a trip through here
// and transformFrom. Forward (1, 0, 0) gives yaw -atan2(-1, 0) = π/2 and pitch 0.
Point3F rotationFrom(const MatrixF& m)
{
   const float pitch = -std::atan2(m[9], std::sqrt(m[1] * m[1] + m[5] * m[5]));
   const float yaw = -std::atan2(-m[1], m[5]);
   return {pitch, 0.0f, yaw};
}

void anglesFromVector(const Point3F& v, float& yaw, float& pitch)
{
   yaw = std::atan2(v.x, v.y);
   // atan2 gives -π..π: v = (-1, 0, 0) yields -π/2, stored as 3π/2.
   if (yaw < 0.0f)
      yaw += 2.0f * kPi;
   pitch = std::atan2(std::fabs(v.z), std::max(std::fabs(v.x), std::fabs(v.y)));
   if (v.z < 0.0f)
      pitch = -pitch;
}

// Positive pitch looks down, so an eye above its target (v.z > 0) needs no sign change; only the
// yaw turns by half a circle. v = (0, -5, 0) has yaw π and comes out as 2π, looking along +y.
Point3F facingRotation(const Point3F& v)
{
   float yaw = 0.0f;
   float pitch = 0.0f;
   anglesFromVector(v, yaw, pitch);
   return {pitch, 0.0f, yaw + kPi};
}

void enterContainer(SceneObject& camera)
{
   const Point3F& s = camera.getScale();
   camera.setObjectBox(Box3F(-s.x, -s.y, -s.z, s.x, s.y, s.z));
   camera.updateWorldBox();
   // A camera that is already filed keeps its container and is not added again.
   if (!camera.getContainer())
      (camera.isGhost() ? SceneContainers::client() : SceneContainers::server()).addObject(&camera);
}

void leaveContainer(SceneObject& camera)
{
   if (SceneContainer* container = camera.getContainer())
      container->removeObject(&camera);
}

void renderEditorBox(const MatrixF& transform, const Point3F& scale)
{
   if (!Con::getBoolVariable("editingMission", false))
      return;
   using Device = Physics::PhysicsDebugDevice;
   Device& d = Physics::debugDevice();
   d.pushState();
   d.setTextureMode(Device::kUntextured);
   d.setCullMode(Device::kCullNone);
   d.setFillMode(Device::kFillLines);
   d.pushMatrix(Device::kWorldMatrixStack);
   // The scale applies to the unit box before the placement, so scale (2, 1, 1) draws a box of ±2,
   // ±1, ±1, the size enterContainer sets for that scale.
   d.multMatrix(Device::kWorldMatrixStack, transform * MatrixF::fromScale(scale));
   d.drawWireBox(Point3F(-1.0f, -1.0f, -1.0f), Point3F(1.0f, 1.0f, 1.0f), ColorF(1.0f, 1.0f, 1.0f, 1.0f));
   d.popMatrix(Device::kWorldMatrixStack);
   d.popState();
}

const char* formatPoint(const Point3F& p)
{
   char* buf = Con::getReturnBuffer(96);
   std::snprintf(buf, 96, "%g %g %g", double(p.x), double(p.y), double(p.z));
   return buf;
}

} // namespace CameraPlacement

namespace CameraPlayerHold {

bool setPlayerIgnoreMovement(bool ignore)
{
   auto* player = dynamic_cast<Player*>(Sim::findObjectByName(StringTable::insert("Ruvi")));
   if (!player)
      return false;
   player->mIgnoreMovement = ignore;
   return true;
}

} // namespace CameraPlayerHold
