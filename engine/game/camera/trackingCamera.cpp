// TrackingCamera and its data block: the target fields, placement, container registration,
// the editor box and the tracked object.
#include "game/camera/trackingCamera.h"

#include "console/mathTypes.h"
#include "game/camera/cameraPlacement.h"
#include "net/bitStream.h"

void TrackingCameraData::initPersistFields()
{
   Parent::initPersistFields();
   addField("targetOffset", TypePoint3F, FieldOf(TrackingCameraData, targetOffset),
            "Added to the tracked object's position to give the target point.");
   addField("ray", TypePoint3F, FieldOf(TrackingCameraData, ray), "From the target point toward the camera.");
}

// The stream carries no field names, so unpackData must read the same fields in this same order,
// parent's part first.
void TrackingCameraData::packData(BitStream* stream)
{
   Parent::packData(stream);
   stream->writePoint3F(targetOffset);
   stream->writePoint3F(ray);
}

void TrackingCameraData::unpackData(BitStream* stream)
{
   Parent::unpackData(stream);
   stream->readPoint3F(&targetOffset);
   stream->readPoint3F(&ray);
}

//------------------------------------------------------------------------------ TrackingCamera

TrackingCamera::TrackingCamera()
{
   setGhostable(true);
   setScopeAlways(true);
   addTypeMask(kCameraTypeBit);
}

bool TrackingCamera::onAdd()
{
   if (!Parent::onAdd())
      return false;
   // Entered only once the parent has accepted the object, so a refused add leaves nothing in the
   // container.
   CameraPlacement::enterContainer(*this);
   return true;
}

void TrackingCamera::onRemove()
{
   // Tracking ends first, while the object is still registered: this undoes the processing order
   // and the deletion watch on the old target.
   setTrackingObject(nullptr);
   CameraPlacement::leaveContainer(*this);
   Parent::onRemove();
}

void TrackingCamera::onWatchedObjectDeleted(SimObject* object)
{
   Parent::onWatchedObjectDeleted(object);
   // A notice about some other watched object must not end tracking, hence the comparison.
   if (object == mTrackedObject.get())
      mTrackedObject = nullptr;
}

void TrackingCamera::setWorldTransform(const MatrixF& transform)
{
   setPosition(transform.getPosition(), CameraPlacement::rotationFrom(transform));
}

void TrackingCamera::setRenderTransform(const MatrixF& transform)
{
   setRenderPosition(transform.getPosition(), CameraPlacement::rotationFrom(transform));
}

void TrackingCamera::setPosition(const Point3F& position, const Point3F& rotation)
{
   // The call names Parent because this class's own setWorldTransform calls setPosition and would
   // recurse without end.
   Parent::setWorldTransform(CameraPlacement::transformFrom(position, rotation));
}

// Virtual, and setRenderTransform goes through it, so an override in a derived camera sees matrix
// placements too.
void TrackingCamera::setRenderPosition(const Point3F& position, const Point3F& rotation)
{
   Parent::setRenderTransform(CameraPlacement::transformFrom(position, rotation));
}

void TrackingCamera::getCameraTransform(float*, MatrixF* out)
{
   computeEyeTransform(out);
}

void TrackingCamera::renderObject(const SceneRenderImage&)
{
   CameraPlacement::renderEditorBox(getRenderTransform(), getScale());
}

void TrackingCamera::setTrackingObject(GameBase* object)
{
   GameBase* old = mTrackedObject.get();
   // Setting the same object again returns here, so it is not watched twice.
   if (old == object)
      return;
   // The old target's ties are undone before new ones are made; a null object stops after this
   // step.
   if (old) {
      clearProcessAfter();
      stopWatchingForDeletion(old);
   }
   mTrackedObject = object;
   if (object) {
      processAfter(object);
      watchForDeletion(object);
   }
}
