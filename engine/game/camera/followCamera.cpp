// FollowCamera and its data block: the follow step with its box, the kept facing, the script methods.
#include "game/camera/followCamera.h"

#include "console/console.h"
#include "console/consoleRegistration.h"
#include "console/mathTypes.h"
#include "game/camera/cameraPlacement.h"
#include "game/core/gameConnection.h"
#include "net/bitStream.h"

#include <algorithm>
#include <cstdio>

IMPLEMENT_CO_DATABLOCK_V1(FollowCameraData);
IMPLEMENT_CO_NETOBJECT_V1(FollowCamera);

FollowCameraData::FollowCameraData() = default;

void FollowCameraData::initPersistFields()
{
   Parent::initPersistFields();
   addField("hasExtents", TypeBool, FieldOf(FollowCameraData, hasExtents), "Keeps the eye inside the box.");
   addField("minExtent", TypePoint3F, FieldOf(FollowCameraData, minExtent), "Lower corner of the box.");
   addField("maxExtent", TypePoint3F, FieldOf(FollowCameraData, maxExtent), "Upper corner of the box.");
}

void FollowCameraData::packData(BitStream* stream)
{
   Parent::packData(stream);
   // The corners travel only when the box is in use; unpackData must test the same flag before
   // reading them.
   if (stream->writeFlag(hasExtents)) {
      stream->writePoint3F(minExtent);
      stream->writePoint3F(maxExtent);
   }
}

void FollowCameraData::unpackData(BitStream* stream)
{
   Parent::unpackData(stream);
   hasExtents = stream->readFlag();
   // Without the flag the corners keep their old values, which updateFollow does not look at while
   // hasExtents is false.
   if (hasExtents) {
      stream->readPoint3F(&minExtent);
      stream->readPoint3F(&maxExtent);
   }
}

//------------------------------------------------------------------------------ FollowCamera

bool FollowCamera::onNewDataBlock(GameBaseData* dataBlock)
{
   // A block of another class leaves mFollowData null, and updateFollow does nothing in that
   // state.
   mFollowData = dynamic_cast<FollowCameraData*>(dataBlock);
   return mFollowData && Parent::onNewDataBlock(dataBlock);
}

void FollowCamera::updateFollow()
{
   GameBase* tracked = getTrackingObject();
   if (!tracked || !mFollowData)
      return;
   const FollowCameraData& data = *mFollowData;
   // Uses the render position, not the tick position, because this step runs once per frame and
   // would otherwise trail the drawn object.
   const Point3F target = tracked->getRenderPosition() + data.targetOffset;
   const Point3F freeEye = target + data.ray;
   Point3F eye = freeEye;
   if (data.hasExtents) {
      // std::clamp needs its upper bound not below the lower one. The max ensures that: reversed
      // corners of 5 and 2 pin the eye to 5.
      eye.x = std::clamp(eye.x, data.minExtent.x, std::max(data.minExtent.x, data.maxExtent.x));
      eye.y = std::clamp(eye.y, data.minExtent.y, std::max(data.minExtent.y, data.maxExtent.y));
      eye.z = std::clamp(eye.z, data.minExtent.z, std::max(data.minExtent.z, data.maxExtent.z));
   }
   Point3F direction = eye - target;
   // Exact comparison works here because clamp returns an inside value unchanged; a difference
   // means that the box moved the eye.
   const bool heldBack = data.hasExtents && (eye.x != freeEye.x || eye.y != freeEye.y || eye.z != freeEye.z);
   // Keeps the view from swinging as the target moves on. With the target at the origin, ray (0,
   // -10, 5) and a lower y limit of -6, the eye stops at (0, -6, 5) but still faces along the kept
   // (0, -10, 5).
   if (heldBack && mFacingAcquired) {
      direction = mFacingDirection;
   } else {
      // Also runs when the very first step is already held back, so the clamped direction becomes
      // the kept one unless forceAcquiredOnLoad was called before.
      mFacingDirection = direction;
      mFacingAcquired = true;
   }
   setPosition(eye, CameraPlacement::facingRotation(direction));
}

void FollowCamera::snapToTarget()
{
   // Callable on either side: a ghost redirects to its server object, and nothing happens if it
   // has none.
   FollowCamera* server = isGhost() ? dynamic_cast<FollowCamera*>(getServerObject()) : this;
   if (!server)
      return;
   server->updateFollow();
   // The qualified call goes past any override in the camera classes and hands the server's matrix
   // over unchanged.
   if (FollowCamera* ghost = server->findLocalGhost())
      ghost->SceneObject::setWorldTransform(server->getTransform());
}

void FollowCamera::advanceTime(float seconds)
{
   Parent::advanceTime(seconds);
   // Only the ghost drives the step, so a server camera and its ghost do not both advance it in
   // one frame.
   if (!isGhost())
      return;
   auto* server = dynamic_cast<FollowCamera*>(getServerObject());
   if (!server || !server->getTrackingObject())
      return;
   // The server camera must step before its transform is copied, or the ghost would show the
   // previous frame's placement.
   server->updateFollow();
   SceneObject::setWorldTransform(server->getTransform());
}

// Goes from server object to ghost index on the connection to the local client, then looks that
// index up on the connection to the server. Null when either connection is absent or the camera is
// not ghosted.
FollowCamera* FollowCamera::findLocalGhost() const
{
   NetConnection* toClient = GameConnection::getLocalClientConnection();
   NetConnection* toServer = GameConnection::getConnectionToServer();
   if (!toClient || !toServer)
      return nullptr;
   const std::int32_t index = toClient->findGhostIndex(const_cast<FollowCamera*>(this));
   if (index == -1)
      return nullptr;
   return dynamic_cast<FollowCamera*>(toServer->getGhostObject(index));
}

void FollowCamera::forceAcquiredOnLoad()
{
   mFacingAcquired = true;
   if (isGhost())
      return;
   if (FollowCamera* ghost = findLocalGhost()) {
      // The direction goes along with the flag, so a script that sets its own facing must do so
      // before this call for the ghost to receive it.
      ghost->mFacingDirection = mFacingDirection;
      ghost->mFacingAcquired = true;
   }
}

//------------------------------------------------------------------------------ script methods

ConsoleMethod(FollowCamera, getPosition, const char*, 2, 2, "() - the camera's position.")
{
   return CameraPlacement::formatPoint(object->getTransform().getPosition());
}

ConsoleMethod(FollowCamera, setTrackingObject, void, 3, 3, "(object) - follows the object; none stops.")
{
   // Stays null when the lookup fails, and null ends the tracking.
   GameBase* target = nullptr;
   Sim::findObject(argv[2], target);
   object->setTrackingObject(target);
}

ConsoleMethod(FollowCamera, forceAcquiredOnLoad, void, 2, 2, "() - keeps the current facing from the start.")
{
   object->forceAcquiredOnLoad();
}

ConsoleMethod(FollowCamera, getFacingDirection, const char*, 2, 2, "() - the direction from target to eye.")
{
   return CameraPlacement::formatPoint(object->getFacingDirection());
}

ConsoleMethod(FollowCamera, setFacingDirection, void, 3, 3, "(direction) - the direction from target to eye.")
{
   // Components that sscanf cannot read stay zero: "1 2" gives (1, 2, 0).
   Point3F direction(0.0f, 0.0f, 0.0f);
   std::sscanf(argv[2], "%g %g %g", &direction.x, &direction.y, &direction.z);
   object->setFacingDirection(direction);
}
