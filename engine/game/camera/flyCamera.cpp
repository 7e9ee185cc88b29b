// FlyCamera: fly and orbit steps from moves, the mode changes and the script methods.
#include "game/camera/flyCamera.h"

#include "console/console.h"
#include "console/consoleRegistration.h"
#include "game/camera/camera.h"
#include "game/camera/cameraPlacement.h"
#include "game/core/move.h"
#include "net/bitStream.h"

#include <algorithm>
#include <cstdlib>

IMPLEMENT_CO_DATABLOCK_V1(FlyCameraData);
IMPLEMENT_CO_NETOBJECT_V1(FlyCamera);

namespace {

constexpr float kOrbitReach = 1.5f;

} // namespace

FlyCamera::FlyCamera()
{
   setGhostable(true);
   setScopeAlways(true);
   addTypeMask(kCameraTypeBit);
}

bool FlyCamera::onAdd()
{
   if (!Parent::onAdd())
      return false;
   // Filed only after the parent has accepted the object, so a failed registration leaves nothing
   // in the container.
   CameraPlacement::enterContainer(*this);
   return true;
}

void FlyCamera::onRemove()
{
   CameraPlacement::leaveContainer(*this);
   Parent::onRemove();
}

bool FlyCamera::onNewDataBlock(GameBaseData* dataBlock)
{
   // A block of another class leaves mFlyData null and is refused before the parent sees it.
   mFlyData = dynamic_cast<FlyCameraData*>(dataBlock);
   return mFlyData && Parent::onNewDataBlock(dataBlock);
}

void FlyCamera::onWatchedObjectDeleted(SimObject* object)
{
   Parent::onWatchedObjectDeleted(object);
   // Compares addresses only. Both members are cleared before setFlyMode, which then finds no old
   // object and does not call stopWatchingForDeletion on the one being deleted.
   if (!object || object != mOrbitWatch)
      return;
   mOrbitWatch = nullptr;
   mOrbitObject = nullptr;
   setFlyMode();
}

void FlyCamera::setWorldTransform(const MatrixF& transform)
{
   // The matrix is reduced to pitch and yaw and rebuilt, so roll is lost but mRotation always
   // matches the transform set here.
   setPosition(transform.getPosition(), CameraPlacement::rotationFrom(transform));
}

void FlyCamera::setRenderTransform(const MatrixF& transform)
{
   setRenderPosition(transform.getPosition(), CameraPlacement::rotationFrom(transform));
}

void FlyCamera::setPosition(const Point3F& position, const Point3F& rotation)
{
   Parent::setWorldTransform(CameraPlacement::transformFrom(position, rotation));
   // processTick adds the next move's angles to mRotation, so it must follow every placement;
   // setRenderPosition leaves it alone.
   mRotation = rotation;
}

void FlyCamera::setRenderPosition(const Point3F& position, const Point3F& rotation)
{
   Parent::setRenderTransform(CameraPlacement::transformFrom(position, rotation));
}

void FlyCamera::getCameraTransform(float*, MatrixF* out)
{
   computeEyeTransform(out);
}

void FlyCamera::setOrbitMode(SceneObject* object, float minDistance)
{
   if (isGhost() || !object)
      return;
   // The centre is the object's position at this call; processTick circles this stored point.
   mOrbitPosition = object->getWorldPosition();
   mOrbitMode = OrbitMode;
   const Point3F eye = getWorldPosition();
   // Only turns the eye toward the centre. The distance set below takes effect at the next tick
   // that brings a move.
   setPosition(eye, CameraPlacement::facingRotation(eye - mOrbitPosition));
   mMinOrbitDistance = minDistance;
   // An upper box corner of (1, 2, 2) has length 3, so the orbit starts at distance 4.5.
   mOrbitDistance = kOrbitReach * object->getObjBox().maxExtents.len();
   // Calling again with the same object refreshes centre and distances but does not register a
   // second deletion watch.
   if (mOrbitWatch != object) {
      if (SceneObject* old = mOrbitObject.get()) {
         clearProcessAfter();
         stopWatchingForDeletion(old);
      }
      mOrbitObject = object;
      mOrbitWatch = object;
      watchForDeletion(object);
   }
   // Only game objects tick, so only they can be put ahead of the camera in the processing order.
   if (auto* gameObject = dynamic_cast<GameBase*>(object))
      processAfter(gameObject);
}

void FlyCamera::setFlyMode()
{
   if (isGhost())
      return;
   mOrbitMode = FlyMode;
   if (SceneObject* old = mOrbitObject.get()) {
      clearProcessAfter();
      stopWatchingForDeletion(old);
   }
   mOrbitObject = nullptr;
   mOrbitWatch = nullptr;
}

void FlyCamera::processTick(const Move* move)
{
   Parent::processTick(move);
   if (!move)
      return;
   const float speed = Camera::movementSpeed();
   // Taken before this tick's turn is applied: fly movement below runs along the old axes, and the
   // new rotation is set together with the new position.
   const MatrixF before = getTransform();
   Point3F rotation = mRotation;
   // Pitch stops at about 80 degrees either way, which keeps the view from tipping over the
   // vertical; yaw is left to grow without wrapping.
   rotation.x = std::clamp(rotation.x + move->pitch, -kMaxPitch, kMaxPitch);
   rotation.z += move->yaw;

   if (mOrbitMode == OrbitMode) {
      // Forward input shortens the distance. From 4.5, an input worth 1 unit gives 3.5, or 4 when
      // the minimum is 4.
      mOrbitDistance = std::max(mOrbitDistance - speed * move->y * ShapeBase::kTickSeconds, mMinOrbitDistance);
      // Placed at the centre first so that column 1 holds the new forward axis, which the next
      // step backs away along. With forward (0, 1, 0), distance 4.5 and the centre at the origin,
      // the eye ends at (0, -4.5, 0).
      setPosition(mOrbitPosition, rotation);
      // The eye stands back from the point; the transform is not applied again.
      mObjToWorld.setPosition(mOrbitPosition - mObjToWorld.getColumn(1) * mOrbitDistance);
      return;
   }
   const bool fast = move->trigger[0] || move->trigger[1];
   // Either trigger doubles the speed; holding both does not double it again.
   const float step = ShapeBase::kTickSeconds * speed * (fast ? 2.0f : 1.0f);
   const Point3F offset = before.getColumn(0) * move->x + before.getColumn(1) * move->y + before.getColumn(2) * move->z;
   setPosition(before.getPosition() + offset * step, rotation);
}

void FlyCamera::interpolateTick(float delta)
{
   Parent::interpolateTick(delta);
   if (!isGhost())
      return;
   // Without a server object in reach the ghost keeps the transform it has.
   if (auto* server = dynamic_cast<FlyCamera*>(getServerObject()))
      setWorldTransform(server->getTransform());
}

void FlyCamera::writePacketData(GameConnection* conn, BitStream* stream)
{
   Parent::writePacketData(conn, stream);
   stream->writeFlag(true);
}

void FlyCamera::readPacketData(GameConnection* conn, BitStream* stream)
{
   Parent::readPacketData(conn, stream);
   // The value is ignored, but the bit must be consumed or whatever follows in the packet would be
   // read one bit off.
   stream->readFlag();
}

//------------------------------------------------------------------------------ script methods

ConsoleMethod(FlyCamera, getPosition, const char*, 2, 2, "() - the camera's position.")
{
   return CameraPlacement::formatPoint(object->getTransform().getPosition());
}

ConsoleMethod(FlyCamera, setOrbitMode, void, 4, 4, "(object, minDistance) - circles the object.")
{
   SceneObject* target = nullptr;
   if (!Sim::findObject(argv[2], target)) {
      Con::printWarning("Cannot orbit non-existing object.");
      object->setFlyMode();
      return;
   }
   object->setOrbitMode(target, float(std::atof(argv[3])));
}

ConsoleMethod(FlyCamera, setFlyMode, void, 2, 2, "() - flies freely.")
{
   object->setFlyMode();
}
