// PlanarCamera and its data block: the per-tick placement on the plane, interpolation, the
// ghost update and the controlling client's packet data.
#include "game/camera/planarCamera.h"

#include "console/console.h"
#include "console/consoleRegistration.h"
#include "console/mathTypes.h"
#include "game/camera/cameraPlacement.h"
#include "game/core/gameConnection.h"
#include "net/bitStream.h"

IMPLEMENT_CO_DATABLOCK_V1(PlanarCameraData);
IMPLEMENT_CO_NETOBJECT_V1(PlanarCamera);

PlanarCameraData::PlanarCameraData()
{
   plane.normalize();
   // Puts the plane through (0, 0, 10), using d = -(normal · point). The normal must have unit
   // length first; a normal of (0, 0, 1) gives d = -10.
   plane.d = -mDot(plane.getNormal(), Point3F(0.0f, 0.0f, 10.0f));
}

void PlanarCameraData::initPersistFields()
{
   Parent::initPersistFields();
   addField("plane", TypePlaneF, FieldOf(PlanarCameraData, plane), "The plane the camera stands in.");
}

void PlanarCameraData::packData(BitStream* stream)
{
   Parent::packData(stream);
   // Four raw floats, read back by unpackData in the same order.
   stream->write(plane.x);
   stream->write(plane.y);
   stream->write(plane.z);
   stream->write(plane.d);
}

void PlanarCameraData::unpackData(BitStream* stream)
{
   Parent::unpackData(stream);
   stream->read(&plane.x);
   stream->read(&plane.y);
   stream->read(&plane.z);
   stream->read(&plane.d);
}

//------------------------------------------------------------------------------ PlanarCamera

bool PlanarCamera::onNewDataBlock(GameBaseData* dataBlock)
{
   mPlanarData = dynamic_cast<PlanarCameraData*>(dataBlock);
   return mPlanarData && Parent::onNewDataBlock(dataBlock);
}

void PlanarCamera::setRenderPosition(const Point3F& position, const Point3F& rotation)
{
   Parent::setRenderPosition(position, rotation);
   // interpolateTick places the camera with mRotation, so the rotation given here carries over
   // into the next interpolation.
   mRotation = rotation;
}

void PlanarCamera::processTick(const Move* move)
{
   Parent::processTick(move);
   GameBase* tracked = getTrackingObject();
   if (!tracked || !mPlanarData)
      return;
   // Read before setPosition overwrites it; the ghost's interpolation needs the place it came
   // from.
   const Point3F previous = getWorldPosition();
   const Point3F target = tracked->getWorldPosition() + mPlanarData->targetOffset;
   const Point3F far = target + mPlanarData->ray * kRayReach;
   // t is the fraction of the way from target to far at which the plane is met. For a target at
   // height 0, a far point at height 1000 and a plane at height 10, t is 0.01 and the camera lands
   // at height 10.
   const float t = mPlanarData->plane.intersect(target, far);
   // Written as a negated range so that a NaN is rejected too. When the plane is not met the
   // camera stays where it was.
   if (!(t >= 0.0f && t <= 1.0f))
      return;
   const Point3F position = target + (far - target) * t;
   setPosition(position, CameraPlacement::facingRotation(position - target));
   setMaskBits(PlanarPositionMask);
   if (isGhost()) {
      mNewPosition = position;
      // Points backward, from the new position to the old one, as interpolateTick expects.
      mPositionDelta = previous - position;
   }
}

void PlanarCamera::interpolateTick(float delta)
{
   Parent::interpolateTick(delta);
   // delta 1 is the old position and 0 the new one. Moving from x = 4 to x = 6 stores 6 and -2, so
   // delta 0.25 gives 5.5. It starts from mNewPosition, not the current position, so repeated
   // calls in a tick do not add up.
   if (getTrackingObject())
      setPosition(mNewPosition + mPositionDelta * delta, mRotation);
}

std::uint32_t PlanarCamera::packUpdate(NetConnection* conn, std::uint32_t mask, BitStream* stream)
{
   Parent::packUpdate(conn, mask, stream);
   // The controlling client gets its placement through writePacketData instead, except in the
   // initial update, which must carry it.
   const bool toController = conn && conn == getControllingClient() && !(mask & InitialUpdateMask);
   if (stream->writeFlag(toController))
      return 0;
   if (stream->writeFlag((mask & PlanarPositionMask) != 0)) {
      const Point3F p = getWorldPosition();
      stream->write(p.x);
      stream->write(p.y);
      stream->write(p.z);
      stream->write(mRotation.x);
      stream->write(mRotation.z);
   }
   return 0;
}

void PlanarCamera::unpackUpdate(NetConnection* conn, BitStream* stream)
{
   Parent::unpackUpdate(conn, stream);
   // Relies on short-circuit order: the second flag is in the stream only when the first is false,
   // so it must not be read otherwise.
   if (stream->readFlag() || !stream->readFlag())
      return;
   Point3F p;
   Point3F rotation(0.0f, 0.0f, 0.0f);
   stream->read(&p.x);
   stream->read(&p.y);
   stream->read(&p.z);
   stream->read(&rotation.x);
   stream->read(&rotation.z);
   // A truncated stream is dropped before the values reach the camera.
   if (!stream->isValid())
      return;
   setPosition(p, rotation);
   mNewPosition = p;
   // A zero offset holds interpolation at the received position instead of sliding back along the
   // last tick's motion.
   mPositionDelta.set(0.0f, 0.0f, 0.0f);
}

void PlanarCamera::writePacketData(GameConnection* conn, BitStream* stream)
{
   Parent::writePacketData(conn, stream);
   const Point3F p = getWorldPosition();
   stream->setCompressionPoint(p);
   stream->writePoint3F(p);
   stream->write(mRotation.x);
   stream->write(mRotation.z);
   // -1 covers three cases: nothing tracked, no connection, or a tracked object that is not
   // ghosted to this client.
   const std::int32_t index = getTrackingObject() && conn ? conn->findGhostIndex(getTrackingObject()) : -1;
   if (stream->writeFlag(index != -1))
      stream->writeInt(std::uint32_t(index), kGhostIndexBits);
}

void PlanarCamera::readPacketData(GameConnection* conn, BitStream* stream)
{
   Parent::readPacketData(conn, stream);
   Point3F p;
   Point3F rotation(0.0f, 0.0f, 0.0f);
   stream->readPoint3F(&p);
   // Both ends take the camera position as compression point, so it has to be set before later
   // compressed points are read.
   stream->setCompressionPoint(p);
   stream->read(&rotation.x);
   stream->read(&rotation.z);
   if (!stream->isValid())
      return;
   setPosition(p, rotation);
   mNewPosition = p;
   mPositionDelta.set(0.0f, 0.0f, 0.0f);
   // With the flag clear, the client keeps the object it was tracking.
   if (stream->readFlag()) {
      const std::int32_t index = std::int32_t(stream->readInt(kGhostIndexBits));
      // An index that resolves to no game object clears the tracking.
      if (stream->isValid())
         setTrackingObject(conn ? dynamic_cast<GameBase*>(conn->getGhostObject(index)) : nullptr);
   }
}

//------------------------------------------------------------------------------ script methods

ConsoleMethod(PlanarCamera, getPosition, const char*, 2, 2, "() - the camera's position.")
{
   return CameraPlacement::formatPoint(object->getTransform().getPosition());
}

ConsoleMethod(PlanarCamera, setTrackingObject, void, 3, 3, "(object) - watches the object; none stops.")
{
   // Stays null for an unknown object; processTick then leaves the camera in place.
   GameBase* target = nullptr;
   Sim::findObject(argv[2], target);
   object->setTrackingObject(target);
}
