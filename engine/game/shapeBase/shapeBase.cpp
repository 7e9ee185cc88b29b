// ShapeBase: construction, data block, script threads, fading, names, eye and camera, ticks.
#include "game/shapeBase/shapeBase.h"

#include "combat/combatRules.h"
#include "console/console.h"
#include "console/consoleTypes.h"
#include "console/stringTable.h"
#include "game/core/gameConnection.h"
#include "game/core/move.h"
#include "game/shapeBase/shapeBaseData.h"
#include "game/stateProp/statePropInstance.h"
#include "sim/sceneContainer.h"
#include "ts/tsShape.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <strings.h>

IMPLEMENT_CO_NETOBJECT_V1(ShapeBase);

namespace {

constexpr std::uint32_t kWaterTypeBit = 0x10;
constexpr float kCameraWallMargin = 0.1f;
constexpr float kControlledUpdatePriority = 10.0f;

// The game's field of view: current and target at once. The view's tween state reads the
// mirror variable until it keeps its own.
void setGameCameraFovNow(float fov)
{
   Con::setFloatVariable("cameraFov", fov);
}

} // namespace

ShapeBase::ShapeBase()
{
   addTypeMask(kShapeBaseTypeBit);
}

ShapeBase::~ShapeBase() = default;

void ShapeBase::initPersistFields()
{
   Parent::initPersistFields();
   addField("cameraFov", TypeF32, FieldOf(ShapeBase, mCameraFov), "Current camera field of view (degrees).");
   addField("arbitraryDamageMultiplier", TypeF32, FieldOf(ShapeBase, mArbitraryDamageMultiplier),
            "Factor on every computed damage while useArbitraryDamageMultiplier is set.");
   addField("useArbitraryDamageMultiplier", TypeBool, FieldOf(ShapeBase, mUseArbitraryDamageMultiplier),
            "Applies arbitraryDamageMultiplier.");
   bindRuleVariables();
}

bool ShapeBase::onAdd()
{
   if (!Parent::onAdd())
      return false;
   // Threads created before the add get their stored state, direction and end flag applied to the
   // shape instance again.
   for (ScriptThread& thread : mScriptThreads)
      if (thread.thread != ShapeBaseInstance::kNoThread)
         updateThread(thread);
   // Images mounted before the add (a ghost's first update) join the light set now.
   updateLightSet();
   return true;
}

void ShapeBase::onRemove()
{
   // Each unmount() has to take the head off this list, which is what removeMountedProp does, or
   // the loop would not end.
   while (mMountedPropList)
      mMountedPropList->unmount();
   releaseImages();
   Parent::onRemove();
}

void ShapeBase::onStaticModified(const char* fieldName)
{
   // The game base's hook is skipped on purpose: its field names mean nothing here.
   SceneObject::onStaticModified(fieldName);
   if (!fieldName || strcasecmp(fieldName, "cameraFov") != 0)
      return;
   // The field already holds the raw value written by script; it is clamped in place first, so the
   // game's view gets the limited angle.
   setCameraFovClamped(mCameraFov);
   setGameCameraFovNow(mCameraFov);
}

bool ShapeBase::onNewDataBlock(GameBaseData* dataBlock)
{
   if (!Parent::onNewDataBlock(dataBlock))
      return false;
   // A data block of another type leaves mShapeData null and fails the call.
   mShapeData = dynamic_cast<ShapeBaseData*>(dataBlock);
   if (!mShapeData)
      return false;
   setMaskBits(CharacterValuesMask);

   if (const TSShape* shape = mShapeData->getShape()) {
      // Replacing the instance makes the thread handles of the old one meaningless, so the loop
      // below rebuilds each slot that has a sequence.
      mShapeInstance = std::make_unique<ShapeBaseInstance>(shape, isClientObject());
      setObjectBox(shape->bounds);
      updateWorldBox();
      for (std::uint32_t slot = 0; slot < kMaxScriptThreads; ++slot) {
         ScriptThread& thread = mScriptThreads[slot];
         if (thread.sequence == -1)
            continue;
         const bool hadThread = thread.thread != ShapeBaseInstance::kNoThread;
         const std::int32_t sequence = thread.sequence;
         // With the old handle kept, setThreadSequence would find the same sequence on a live
         // thread and return early, leaving the new instance without it. hadThread serves as the
         // reset flag: a slot that was already running starts over forward, while one that had
         // only stored its sequence keeps the state, direction and end flag it was given.
         thread.thread = ShapeBaseInstance::kNoThread;
         thread.sequence = -1;
         setThreadSequence(slot, sequence, hadThread);
      }
   }

   // Start values come from the server's copy only (the client's lacks the "Combat" group).
   if (isServerObject()) {
      if (mShapeData->level < 1) {
         mXP = mShapeData->startingXP;
      } else {
         // When no record can be selected for the level, the starting XP is used as it is below
         // level 1.
         LevelStatRecord record;
         mXP = selectLevelStats(record) ? record.xp : mShapeData->startingXP;
      }
      applyLevelStats();
   }
   // Runs on server and client alike, and a new data block discards an angle set earlier.
   mCameraFov = mShapeData->cameraDefaultFov;
   return true;
}

// Runs a script callback on the data block, with this object's id ahead of the caller's arguments.
// A trigger press thus passes five entries: the callback name, a null, the id, the key index and
// "1". On the client, or without a data block, it does nothing, so callers need no test of their
// own.
void ShapeBase::callDataBlock(const char* callback, std::initializer_list<const char*> args)
{
   if (!isServerObject() || !mDataBlock)
      return;
   std::vector<const char*> argv{callback, nullptr, getIdString()};
   argv.insert(argv.end(), args.begin(), args.end());
   Con::execute(mDataBlock, int(argv.size()), argv.data());
}

//------------------------------------------------------------------------------ state props

bool ShapeBase::isStateProp(const SimObject* object)
{
   return dynamic_cast<const StatePropInstance*>(object) != nullptr;
}

// Puts the prop at the head of a list threaded through the props' own next pointers, so the newest
// mount comes first and a prop can be on only one such list. The deletion watch set here is
// dropped again by removeMountedProp.
bool ShapeBase::mountStateProp(SimObject* object, std::int32_t node)
{
   auto* prop = dynamic_cast<StatePropInstance*>(object);
   if (!prop || node < 0 || node >= ShapeBaseData::kMaxMountPoints)
      return false;
   prop->mountTo(this, node);
   prop->setNextMounted(mMountedPropList);
   mMountedPropList = prop;
   watchForDeletion(prop);
   prop->setMaskBits(StatePropInstance::MountMask);
   return true;
}

void ShapeBase::unmountStateProp(SimObject* object)
{
   auto* prop = dynamic_cast<StatePropInstance*>(object);
   if (prop && prop->getMountOwner() == this)
      prop->unmount();
}

// Unlinks the prop and ends its deletion watch. A null prop, or one that is not on the list,
// changes nothing.
void ShapeBase::removeMountedProp(StatePropInstance* prop)
{
   if (!prop)
      return;
   StatePropInstance* previous = nullptr;
   for (StatePropInstance* at = mMountedPropList; at; previous = at, at = at->getNextMounted()) {
      if (at != prop)
         continue;
      // Without a predecessor the prop is the head, so the list itself has to move on.
      if (previous)
         previous->setNextMounted(at->getNextMounted());
      else
         mMountedPropList = at->getNextMounted();
      stopWatchingForDeletion(prop);
      return;
   }
}

// With several props on one node, the one mounted last is found.
SimObject* ShapeBase::findMountedStateProp(std::int32_t node) const
{
   for (StatePropInstance* prop = mMountedPropList; prop; prop = prop->getNextMounted())
      if (prop->getMountNode() == node)
         return prop;
   return nullptr;
}

// A prop deleted while mounted is unmounted here, so that the list does not keep a dangling
// pointer. The owner test leaves alone a prop that is mounted on another object.
void ShapeBase::onWatchedObjectDeleted(SimObject* object)
{
   auto* prop = dynamic_cast<StatePropInstance*>(object);
   if (prop && prop->getMountOwner() == this)
      prop->unmount();
   Parent::onWatchedObjectDeleted(object);
}

//------------------------------------------------------------------------------ script threads

bool ShapeBase::setThreadSequence(std::uint32_t slot, std::int32_t sequence, bool reset)
{
   if (slot >= kMaxScriptThreads)
      return false;
   ScriptThread& thread = mScriptThreads[slot];
   // The same sequence on a live thread is left running, even when a reset is asked for.
   if (thread.thread != ShapeBaseInstance::kNoThread && thread.sequence == sequence)
      return true;
   if (sequence > kMaxSequenceIndex)
      return false;
   setMaskBits(ScriptThreadMask);
   // The mask bit says that some thread changed and this bit says which: slot 2 sets 4.
   mThreadDirtyBits |= 1u << slot;
   thread.sequence = sequence;
   if (reset) {
      thread.state = Play;
      thread.atEnd = false;
      thread.forward = true;
   }
   // Before a shape exists only the slot's data is stored; onNewDataBlock creates the thread once
   // there is an instance.
   if (mShapeInstance) {
      if (thread.thread == ShapeBaseInstance::kNoThread)
         thread.thread = mShapeInstance->addThread();
      mShapeInstance->setSequence(thread.thread, sequence, 0.0f);
      updateThread(thread);
   }
   return true;
}

// Turns the slot's state into a position and a time scale. A playing thread gets 1 or -1 by
// direction, and one that has ended is pinned at 1 (forward) or 0 (backward) with no speed. Stop
// rewinds to 0 whatever the direction, while Pause freezes the thread where it is.
void ShapeBase::updateThread(ScriptThread& thread)
{
   if (!mShapeInstance || thread.thread == ShapeBaseInstance::kNoThread)
      return;
   switch (thread.state) {
   case Play:
      if (thread.atEnd) {
         mShapeInstance->setPos(thread.thread, thread.forward ? 1.0f : 0.0f);
         mShapeInstance->setTimeScale(thread.thread, 0.0f);
      } else {
         mShapeInstance->setTimeScale(thread.thread, thread.forward ? 1.0f : -1.0f);
      }
      break;
   case Stop:
      mShapeInstance->setPos(thread.thread, 0.0f);
      mShapeInstance->setTimeScale(thread.thread, 0.0f);
      break;
   case Pause:
      mShapeInstance->setTimeScale(thread.thread, 0.0f);
      break;
   default:
      break;
   }
}

void ShapeBase::advanceThreads(float dt)
{
   if (!mShapeInstance)
      return;
   for (std::uint32_t slot = 0; slot < kMaxScriptThreads; ++slot) {
      ScriptThread& thread = mScriptThreads[slot];
      if (thread.thread == ShapeBaseInstance::kNoThread)
         continue;
      // The test comes before the advance, so an end is noticed on the call after the one that
      // reached it. Setting atEnd freezes the thread and keeps onEndSequence from firing again
      // until a reset or a change of direction clears the flag. Cyclic sequences have no end.
      if (!mShapeInstance->isCyclic(thread.thread) && !thread.atEnd) {
         const float pos = mShapeInstance->getPos(thread.thread);
         if (thread.forward ? pos >= 1.0f : pos <= 0.0f) {
            thread.atEnd = true;
            updateThread(thread);
            if (isServerObject()) {
               char slotText[16];
               std::snprintf(slotText, sizeof slotText, "%u", slot);
               callDataBlock("onEndSequence", {slotText});
            }
         }
      }
      mShapeInstance->advanceTime(dt, thread.thread);
   }
}

bool ShapeBase::playThread(std::uint32_t slot)
{
   return changeThreadState(slot, Play);
}

// An unchanged state returns false, unlike setThreadDir, which returns true for an unchanged
// direction. atEnd is kept, so playing a thread that has run out holds it at its end.
bool ShapeBase::changeThreadState(std::uint32_t slot, std::uint32_t state)
{
   if (slot >= kMaxScriptThreads)
      return false;
   ScriptThread& thread = mScriptThreads[slot];
   if (thread.sequence == -1 || thread.state == state)
      return false;
   thread.state = state;
   setMaskBits(ScriptThreadMask);
   mThreadDirtyBits |= 1u << slot;
   updateThread(thread);
   return true;
}

bool ShapeBase::setThreadDir(std::uint32_t slot, bool forward)
{
   if (slot >= kMaxScriptThreads)
      return false;
   ScriptThread& thread = mScriptThreads[slot];
   if (thread.sequence == -1)
      return false;
   if (thread.forward == forward)
      return true;
   thread.forward = forward;
   // Turning round makes an ended thread playable again: one pinned at 1 runs back toward 0.
   thread.atEnd = false;
   setMaskBits(ScriptThreadMask);
   mThreadDirtyBits |= 1u << slot;
   updateThread(thread);
   return true;
}

//------------------------------------------------------------------------------ fading, names

void ShapeBase::startFade(float seconds, float delaySeconds, bool fadeOut)
{
   setMaskBits(FadeMask);
   mFading = true;
   mFadeElapsedTime = 0.0f;
   mFadeOut = fadeOut;
   mFadeTime = std::max(seconds, 0.0f);
   mFadeDelay = std::max(delaySeconds, 0.0f);
   // The start value applies at once, delay included: a fade-in sits at 0 while it waits.
   mFadeVal = fadeOut ? 1.0f : 0.0f;
}

// Times the fade on the server, where the value does not follow the fade gradually: it stays at
// its start and jumps to the end value once delay and duration have both passed.
void ShapeBase::stepFadeTick()
{
   if (!mFading)
      return;
   const float before = mFadeElapsedTime;
   mFadeElapsedTime += kTickSeconds;
   // True on exactly one tick, the one that crosses the delay, so the fade is marked for sending
   // once more as it really begins. With no delay that is the first tick.
   if (before <= mFadeDelay && mFadeElapsedTime > mFadeDelay)
      setMaskBits(FadeMask);
   if (mFadeElapsedTime > mFadeDelay + mFadeTime) {
      mFading = false;
      mFadeVal = mFadeOut ? 0.0f : 1.0f;
   }
}

void ShapeBase::stepFadeFrame(float dt)
{
   if (!mFading)
      return;
   mFadeElapsedTime += dt;
   if (mFadeElapsedTime <= mFadeTime) {
      // A 2 s fade-out after 0.5 s has t = 0.25 and a value of 0.75. The zero test matters for a
      // frame of no length in a fade of no length, which would divide 0 by 0.
      const float t = mFadeTime > 0.0f ? mFadeElapsedTime / mFadeTime : 1.0f;
      mFadeVal = mFadeOut ? 1.0f - t : t;
   } else {
      mFading = false;
      mFadeVal = mFadeOut ? 0.0f : 1.0f;
   }
}

void ShapeBase::setNameHandle(NetStringHandle& handle, const char* name)
{
   // Text that starts with the tag prefix carries a decimal id of an existing string, so prefix
   // and "12" refer to entry 12. Other text becomes a string of its own, and null counts as an
   // empty name.
   if (name && name[0] == NetStringTable::kTagPrefix)
      handle = NetStringHandle::fromId(std::uint32_t(std::strtoul(name + 1, nullptr, 10)));
   else
      handle = NetStringHandle(name ? name : "");
}

void ShapeBase::setShapeName(const char* name)
{
   if (!isServerObject())
      return;
   setNameHandle(mShapeNameHandle, name);
   setMaskBits(ShapeNameMask);
}

void ShapeBase::setSkinName(const char* name)
{
   if (!isServerObject())
      return;
   setNameHandle(mSkinNameHandle, name);
   setMaskBits(SkinNameMask);
}

void ShapeBase::toggleRenderSkeleton()
{
   mRenderSkeleton = !mRenderSkeleton;
   setMaskBits(RenderSkeletonMask);
}

//------------------------------------------------------------------------------ eye and camera

void ShapeBase::computeEyeTransform(MatrixF* out) const
{
   // The node transform is relative to the object, hence the product with the object's transform.
   // Without an eye node or a shape the object's own transform serves as the eye.
   const std::int32_t eye = mShapeData ? mShapeData->eyeNode : -1;
   if (eye != -1 && mShapeInstance)
      out->mul(getTransform(), mShapeInstance->getNodeTransform(eye));
   else
      *out = getTransform();
}

// Same rule as computeEyeTransform, but on the render transform, so the view moves with what is
// drawn rather than with the tick position.
void ShapeBase::computeRenderEyeTransform(MatrixF* out) const
{
   const std::int32_t eye = mShapeData ? mShapeData->eyeNode : -1;
   if (eye != -1 && mShapeInstance)
      out->mul(getRenderTransform(), mShapeInstance->getNodeTransform(eye));
   else
      *out = getRenderTransform();
}

void ShapeBase::getCameraParameters(float* min, float* max, Point3F* offset, MatrixF* rotation) const
{
   *min = mShapeData ? mShapeData->cameraMinDist : 0.0f;
   *max = mShapeData ? mShapeData->cameraMaxDist : 0.0f;
   *offset = Point3F(0.0f, 0.0f, 0.0f);
   rotation->identity();
}

// Places the camera behind the eye, at a distance set by the fraction in position, and pulls it in
// when something blocks the way. A null or zero position gives the plain eye transform. The
// orientation is the eye's in either case; only the point changes.
void ShapeBase::getCameraTransform(float* position, MatrixF* out)
{
   MatrixF eye;
   computeRenderEyeTransform(&eye);
   if (!position || *position == 0.0f) {
      *out = eye;
      return;
   }
   float min = 0.0f;
   float max = 0.0f;
   Point3F offset;
   MatrixF rotation;
   getCameraParameters(&min, &max, &offset, &rotation);

   Point3F start = getRenderPosition();
   const std::int32_t eyeNode = mShapeData ? mShapeData->eyeNode : -1;
   if (eyeNode != -1 && mShapeInstance) {
      Point3F local = mShapeInstance->getNodeTransform(eyeNode).getPosition();
      // The node's offset is in unscaled shape units, so the object's scale goes in before the
      // render transform.
      local.convolve(getScale());
      start = getRenderTransform().transformPoint(local);
   }
   // Column 1 is the eye's forward axis and the minus sign leads backward: distances 1 and 9 with
   // a position of 0.5 give 4 units behind the start.
   const Point3F vec = eye.getColumn(1) * (-(max - min) * *position);
   const Point3F end = start + vec + offset;

   // The ray starts inside this object and would hit it. Collision has to come back on below, so
   // nothing between the two calls may return.
   disableCollision();
   SceneRayHit hit;
   const std::uint32_t mask = ~(kWaterTypeBit | GameBase::kGameBaseTypeBit);
   Point3F cameraPoint = end;
   SceneContainer* container = getContainer();
   if (container && container->castRay(start, end, mask, &hit)) {
      Point3F back = -vec;
      back.normalize();
      const float cosine = mDot(back, hit.normal);
      // hit.t is a fraction of the way, and so is the margin taken off it. A wall met head-on
      // (cosine 1) at 0.5 puts the camera at 0.4; a grazing hit loses less. If nothing is left,
      // the camera goes to the eye itself.
      const float f = hit.t - kCameraWallMargin * cosine;
      cameraPoint = f <= 0.0f ? eye.getPosition() : start + offset + vec * f;
   }
   enableCollision();

   *out = eye;
   out->setPosition(cameraPoint);
}

// Ignores its float and asks for position 0, so the result is the eye transform without any
// pull-back.
bool ShapeBase::getCameraTransform(float, MatrixF* transform)
{
   float position = 0.0f;
   getCameraTransform(&position, transform);
   return true;
}

// A slot out of range or a missing data block gives identity, which is the world origin and not
// this object. A slot without a node, or an object without a shape, gives the object's own
// transform.
MatrixF ShapeBase::getSlotTransform(std::int32_t slot) const
{
   if (slot < 0 || slot >= kMaxMountedImages || !mShapeData)
      return MatrixF::Identity;
   const std::int32_t node = mShapeData->mountPointNode[slot];
   if (node == -1 || !mShapeInstance)
      return getTransform();
   return getTransform() * mShapeInstance->getNodeTransform(node);
}

// While controlled, the object takes no process ticks of its own and is ordered after its
// controller. Passing null undoes both, so the two settings stay in step with the stored
// reference.
void ShapeBase::setControllingObject(ShapeBase* object)
{
   if (object) {
      setProcessTickEnabled(false);
      processAfter(object);
   } else {
      setProcessTickEnabled(true);
      clearProcessAfter();
   }
   mControllingObject = SimObjectRef(object);
}

ShapeBase* ShapeBase::getControllingObject() const
{
   return mControllingObject.resolveAs<ShapeBase>();
}

float ShapeBase::getDefaultFov() const
{
   return mShapeData ? mShapeData->cameraDefaultFov : 90.0f;
}

void ShapeBase::setCameraFovClamped(float fov)
{
   // std::clamp is undefined when the lower limit exceeds the upper, so the upper one is raised
   // first: limits of 60 and 40 give 60. Without a data block the value passes unchanged.
   if (mShapeData)
      fov = std::clamp(fov, mShapeData->cameraMinFov, std::max(mShapeData->cameraMinFov, mShapeData->cameraMaxFov));
   mCameraFov = fov;
}

bool ShapeBase::isCameraFovInRange(float fov) const
{
   return mShapeData && mShapeData->cameraMinFov <= fov && fov <= mShapeData->cameraMaxFov;
}

void ShapeBase::notifyImpact(const Point3F& vector)
{
   notifyImpactWith(nullptr, vector);
}

// Hands the impact to script as text: (3, 4, 0) becomes "3 4 0" with length "5". Without another
// object the id passed is "0".
void ShapeBase::notifyImpactWith(SceneObject* other, const Point3F& vector)
{
   if (!isServerObject())
      return;
   char vectorText[96];
   char lengthText[32];
   std::snprintf(vectorText, sizeof vectorText, "%g %g %g", double(vector.x), double(vector.y), double(vector.z));
   std::snprintf(lengthText, sizeof lengthText, "%g", double(vector.len()));
   callDataBlock("onImpact", {other ? other->getIdString() : "0", vectorText, lengthText});
}

//------------------------------------------------------------------------------ ticks

void ShapeBase::processTick(const Move* move)
{
   stepImages(kTickSeconds);
   // The client steps its threads and fade by frame in advanceTime; stepping them here too would
   // run them at twice the speed.
   if (isServerObject()) {
      advanceThreads(kTickSeconds);
      stepFadeTick();
   }
   if (isServerObject() && move && mDataBlock)
      stepTriggers(move);
   stepBuff();
}

void ShapeBase::stepTriggers(const Move* move)
{
   for (int i = 0; i < kMaxTriggerKeys; ++i) {
      // Moves carry three triggers; the others read as up.
      const bool down = i < int(std::size(move->trigger)) && move->trigger[i];
      // Only changes reach script, so a held key gives one call when pressed and one when let go.
      if (mTriggerState[std::size_t(i)] == down)
         continue;
      mTriggerState[std::size_t(i)] = down;
      // Builds a one-digit text, which holds for indexes 0 to 9: pressing key 2 passes "2" and
      // "1".
      const char index[2] = {char('0' + i), 0};
      callDataBlock("onTrigger", {index, down ? "1" : "0"});
   }
}

void ShapeBase::advanceTime(float dt)
{
   mLastFrameTime = dt;
   advanceThreads(dt);
   stepFadeFrame(dt);
}

float ShapeBase::getUpdatePriority(CameraScopeQuery* query, std::uint32_t updateMask, std::int32_t updateSkips)
{
   // The object the client looks through gets a fixed priority, whatever its mask or skipped
   // updates; others are rated by the parent.
   if (query && query->camera == this)
      return kControlledUpdatePriority;
   return Parent::getUpdatePriority(query, updateMask, updateSkips);
}
