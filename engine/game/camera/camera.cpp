// Camera: placement, looking at an object, path following and its script methods.
#include "game/camera/camera.h"

#include "console/console.h"
#include "console/consoleRegistration.h"
#include "console/consoleTypes.h"
#include "game/camera/cameraPlacement.h"
#include "sim/marker.h"
#include "sim/pathManager.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

IMPLEMENT_CO_DATABLOCK_V1(CameraData);
IMPLEMENT_CO_NETOBJECT_V1(Camera);

namespace {

constexpr Point3F kStartPosition{0.0f, 0.0f, 100.0f};
constexpr float kDefaultMovementSpeed = 40.0f;

} // namespace

// A function-local static exists from its first use, whatever the start-up order, and keeps one
// address for the whole run. The console variable below is bound to that address, so script and
// code share the value.
float& Camera::movementSpeed()
{
   static float speed = kDefaultMovementSpeed;
   return speed;
}

Camera::Camera()
{
   setGhostable(true);
   setScopeAlways(true);
   addTypeMask(kCameraTypeBit);
   mObjToWorld.setPosition(kStartPosition);
   // Without rotation the inverse of a move is the opposite move, so (0, 0, 100) pairs with (0, 0,
   // -100) and no matrix inversion is needed. A rotated start would need a real inverse.
   mWorldToObj = mObjToWorld;
   mWorldToObj.setPosition(-kStartPosition);
   mRenderObjToWorld = mObjToWorld;
   mRenderWorldToObj = mWorldToObj;
}

void Camera::initPersistFields()
{
   Parent::initPersistFields();
   addField("cutCamOnRangedAttack", TypeBool, FieldOf(Camera, mCutCamOnRangedAttack),
            "Scripts cut to this camera on a ranged attack.");
   Con::bindVariable("Camera::movementSpeed", TypeF32, &movementSpeed());
}

bool Camera::onAdd()
{
   if (!Parent::onAdd())
      return false;
   // The camera enters the container only once the parent has accepted it; onRemove undoes the two
   // steps in reverse order.
   CameraPlacement::enterContainer(*this);
   return true;
}

void Camera::onRemove()
{
   CameraPlacement::leaveContainer(*this);
   Parent::onRemove();
}

// Splits the matrix into position and rotation so that mRotation stays in step with the transform.
// It goes through setPosition and therefore does nothing on a ghost.
void Camera::setWorldTransform(const MatrixF& transform)
{
   setPosition(transform.getPosition(), CameraPlacement::rotationFrom(transform));
}

void Camera::setRenderTransform(const MatrixF& transform)
{
   setRenderPosition(transform.getPosition(), CameraPlacement::rotationFrom(transform));
}

void Camera::setPosition(const Point3F& position, const Point3F& rotation)
{
   if (isGhost())
      return;
   Parent::setWorldTransform(CameraPlacement::transformFrom(position, rotation));
   mRotation = rotation;
}

void Camera::setRenderPosition(const Point3F& position, const Point3F& rotation)
{
   // Ghosts keep their render transform with the server camera's transform they copy.
   Parent::setRenderTransform(CameraPlacement::transformFrom(position, rotation));
   mRotation = rotation;
}

// The position argument is ignored; the view comes from the eye transform alone.
void Camera::getCameraTransform(float*, MatrixF* out)
{
   computeEyeTransform(out);
}

void Camera::renderObject(const SceneRenderImage&)
{
   CameraPlacement::renderEditorBox(getRenderTransform(), getScale());
}

void Camera::setStationaryMode()
{
   mPathMode = StationaryMode;
}

void Camera::lookAtObject(SceneObject* object, float distance, float height)
{
   if (!object)
      return;
   // Leaves path mode first, or the next advance along the path would overwrite this placement.
   mPathMode = StationaryMode;
   const MatrixF& at = object->getTransform();
   const Point3F lift(0.0f, 0.0f, height);
   const Point3F target = at.getPosition() + lift;
   // For an object at (10, 0, 0) facing along +y, distance 5 and height 2 give the target (10, 0,
   // 2) and the eye (10, 5, 2). A negative distance puts the eye behind the object.
   const Point3F eye = target + at.getColumn(1) * distance;
   setPosition(eye, CameraPlacement::facingRotation(eye - target));
}

//------------------------------------------------------------------------------ paths

void Camera::startPathFollow(std::int32_t pathObjectId)
{
   mPathMode = PathFollowMode;
   mPathObjectId = pathObjectId;
   mPathIndex = -1;
   mEndOfPathReached = false;
}

// Turns the path object's id into the manager's index and restarts the time at 0. It also notes
// the manager's generation, by which samplePath later detects a stale index. Paths without knots
// are refused because samplePath reads knot 0 of a path without length. After a failure the index
// is -1, so the next sample tries again.
bool Camera::resolvePath()
{
   auto* path = dynamic_cast<Path*>(Sim::findObjectById(SimObjectId(mPathObjectId)));
   if (!path) {
      Con::printWarning("Unable to retrieve path %d for dynamic object", mPathObjectId);
      return false;
   }
   mPathIndex = path->getPathIndex();
   const PathManager* paths = PathManager::get();
   if (!paths || mPathIndex < 0 || !paths->isValidPath(std::uint32_t(mPathIndex)) ||
       paths->getPathKnotCount(std::uint32_t(mPathIndex)) == 0) {
      Con::printWarning("Invalid PATH!!!");
      mPathIndex = -1;
      return false;
   }
   mPathGeneration = paths->getGeneration();
   mPathLooping = path->isLooping();
   mPathTime = 0;
   return true;
}

// Evaluates the path at mPathTime, and may resolve the path or wrap or clamp the time as it does
// so. A path that can't be resolved answers as ended but without a position: the camera stays put,
// yet a held player can still be released.
Camera::PathSample Camera::samplePath()
{
   PathSample sample;
   const PathManager* paths = PathManager::get();
   // An index from before the manager's paths were cleared names some other path or none.
   if (mPathIndex != -1 && (!paths || paths->getGeneration() != mPathGeneration ||
                            !paths->isValidPath(std::uint32_t(mPathIndex))))
      mPathIndex = -1;
   if (mPathIndex == -1 && !resolvePath()) {
      sample.ended = true;
      return sample;
   }
   paths = PathManager::get();
   const std::uint32_t index = std::uint32_t(mPathIndex);
   const std::int64_t total = paths->getPathTotalTime(index);
   // With a total of 4000 ms, a time of 4500 becomes 500 on a looping path, which goes on, and
   // 4000 on any other, which then counts as ended.
   if (mPathLooping) {
      // A looping path of no length rests on its first knot.
      mPathTime = total > 0 ? std::int32_t(mPathTime % total) : 0;
   } else if (mPathTime >= total) {
      mPathTime = std::int32_t(total);
      sample.ended = true;
   }
   QuatF rotation;
   if (total > 0) {
      paths->getPathPosition(index, double(mPathTime), sample.position, rotation);
   } else {
      const PathKnot* first = paths->getPathKnot(index, 0);
      sample.position = first->position;
      rotation = first->rotation;
   }
   MatrixF frame;
   rotation.setMatrix(&frame);
   // Only the forward axis is handed on, so placeOnPath can't reproduce any roll of the knots.
   sample.forward = frame.getColumn(1);
   sample.hasPosition = true;
   mLastPathPosition = sample.position;
   return sample;
}

void Camera::placeOnPath(const PathSample& sample)
{
   MatrixF frame = MatrixF::fromForwardDirection(sample.forward);
   frame.setPosition(sample.position);
   setWorldTransform(frame);
}

// Places the camera at time 0 in any mode, even when paused, and leaves the mode and the
// end-of-path flag as they are.
void Camera::resetToPathStart()
{
   mPathTime = 0;
   const PathSample sample = samplePath();
   if (sample.hasPosition)
      placeOnPath(sample);
   mPathTime = 0;
}

void Camera::advanceAlongPath(float seconds)
{
   if (mPathMode == PathFollowMode && !mPathPaused) {
      // Path time counts whole milliseconds, so 0.0167 s adds 16. A step that isn't finite adds
      // nothing.
      const double step = std::trunc(double(seconds) * 1000.0);
      const double next = double(mPathTime) + (std::isfinite(step) ? step : 0.0);
      // The sum is made and clamped as a double because converting an out-of-range value to a
      // 32-bit integer is undefined.
      mPathTime = std::int32_t(std::clamp(next, 0.0, 2147483647.0));
      const PathSample sample = samplePath();
      mEndOfPathReached = sample.ended;
      if (sample.hasPosition)
         placeOnPath(sample);
   }
   // Stands outside the path-mode test, so the player is also released while the camera is
   // stationary or paused. The lock stays armed until the release reports success, and is tried
   // again on the next advance.
   if (mPathLockArmed && mEndOfPathReached && CameraPlayerHold::setPlayerIgnoreMovement(false))
      mPathLockArmed = false;
}

// Call this after startPathFollow, which clears the end-of-path flag. With the flag still set, the
// next advance would release the player at once.
void Camera::lockPlayerForPath()
{
   mPathLockArmed = true;
   CameraPlayerHold::setPlayerIgnoreMovement(true);
}

void Camera::advanceTime(float seconds)
{
   Parent::advanceTime(seconds);
   // The server object stops here, so only its ghost's frame moves the path time, not both.
   if (!isGhost())
      return;
   auto* server = dynamic_cast<Camera*>(getServerObject());
   if (!server)
      return;
   server->advanceAlongPath(seconds);
   // Names the SceneObject version because Camera's own override refuses ghosts.
   SceneObject::setWorldTransform(server->getTransform());
}

//------------------------------------------------------------------------------ script methods

ConsoleMethod(Camera, getPosition, const char*, 2, 2, "() - the camera's position.")
{
   return CameraPlacement::formatPoint(object->getTransform().getPosition());
}

ConsoleMethod(Camera, getFacingDirection, const char*, 2, 2, "() - the camera's forward axis.")
{
   return CameraPlacement::formatPoint(object->getTransform().getColumn(1));
}

ConsoleMethod(Camera, setFacingDirection, void, 3, 3, "(direction) - kept for scripts; does nothing.") {}

ConsoleMethod(Camera, forceAcquiredOnLoad, void, 2, 2, "() - kept for scripts; does nothing.") {}

ConsoleMethod(Camera, setStationaryMode, void, 2, 2, "() - stops following a path.")
{
   object->setStationaryMode();
}

// The path is given by its numeric id; a name would parse as 0.
ConsoleMethod(Camera, setFollowMode, void, 3, 4, "(path, [unused]) - follows the path.")
{
   object->startPathFollow(std::int32_t(std::strtol(argv[2], nullptr, 10)));
}

ConsoleMethod(Camera, setLookAtPlayer, void, 5, 5, "(object, distance, height) - looks at the object from in front.")
{
   SceneObject* target = nullptr;
   if (!Sim::findObject(argv[2], target)) {
      Con::printWarning("Cannot find non-existing object.");
      return;
   }
   object->lookAtObject(target, float(std::atof(argv[3])), float(std::atof(argv[4])));
}

// Also true before any path was started, since the flag begins set.
ConsoleMethod(Camera, reachedEndOfPath, bool, 2, 2, "() - whether a path's end was reached.")
{
   return object->hasReachedEndOfPath();
}
