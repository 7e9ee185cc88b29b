#include "game/stateProp/statePropInstance.h"

#include "console/console.h"
#include "console/consoleTypes.h"
#include "game/processList.h"
#include "game/stateProp/statePropEvents.h"
#include "math/mRandom.h"
#include "ts/tsShape.h"
#include "ts/tsShapeInstance.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <strings.h>

IMPLEMENT_CO_NETOBJECT_V1(StatePropInstance);

namespace {

constexpr float kRangeEpsilon = 1.1920929e-07f;

bool isSet(StringTableEntry text)
{
   return text && text[0];
}

const char* nameOf(const StateProp* prop)
{
   static std::string text;
   text = describeDataBlock(prop);
   return text.c_str();
}

} // namespace

StatePropInstance::StatePropInstance()
{
   addTypeMask(kTypeBit);
   addCollisionCategory(kCollisionCategory);
   setGhostable(true);
   setScopeAlways(true);
}

StatePropInstance::~StatePropInstance() = default;

void StatePropInstance::initPersistFields()
{
   Parent::initPersistFields();
   addField("prop", TypeStatePropPtr, FieldOf(StatePropInstance, mProp), "The StateProp that the instance runs.");
   addField("stateName", TypeString, FieldOf(StatePropInstance, mStateName), "Name of the current state.");
   addField("ignoreLights", TypeBool, FieldOf(StatePropInstance, mIgnoreLights), "Drawn without scene lights.");
   addField("contextCollisionDisabled", TypeBool, FieldOf(StatePropInstance, mContextCollisionDisabled),
            "The instance does not carry the context collision category.");
   addField("contextIconsOnMouse", TypeBool, FieldOf(StatePropInstance, mContextIconsOnMouse),
            "Context icons show on mouse-over.");
}

bool StatePropInstance::onAdd()
{
   if (!Parent::onAdd())
      return false;
   if (const char* own = getName(); isSet(own))
      if (Con::linkNamespacesByName(getClassName(), own))
         setNamespace(Con::lookupNamespace(own));
   if (!mProp) {
      setObjectBox(Box3F(-5, -5, -5, 5, 5, 5));
      updateWorldBox();
   }
   enterScene();
   return true;
}

void StatePropInstance::onRemove()
{
   clearProp();
   mProp = nullptr;
   leaveScene();
   removeNow();
   Parent::onRemove();
}

void StatePropInstance::onDeferredRemove()
{
   deleteObject();
}

void StatePropInstance::raiseFieldChange(const char* field)
{
   onStaticModified(field);
}

void StatePropInstance::onStaticModified(const char* fieldName)
{
   Parent::onStaticModified(fieldName);
   const std::string field = fieldName ? fieldName : "";
   auto is = [&field](const char* name) { return strcasecmp(field.c_str(), name) == 0; };
   if (is("prop")) {
      setPropById(0);
      setMaskBits(PropMask);
   } else if (is("stateName")) {
      if (mStateName && !mStateName[0])
         mStateName = nullptr;
      adoptState();
      mStateSent = false;
      setMaskBits(StateMask);
   } else if (is("position") || is("rotation") || is("scale")) {
      setMaskBits(TransformMask);
   } else if (is("ignoreLights")) {
      setMaskBits(LightsMask);
   } else if (is("contextCollisionDisabled")) {
      if (mContextCollisionDisabled)
         removeCollisionCategory(0x20000);
      else
         addCollisionCategory(0x20000);
      setMaskBits(ContextMask);
   } else if (is("Contexts")) {
      setMaskBits(ContextMask);
   }
}

bool StatePropInstance::takeSilentOnce()
{
   const bool was = mSilentOnce;
   mSilentOnce = false;
   return was;
}

void StatePropInstance::callInstanceMethod(const char* method, const char* argument)
{
   const char* argv[] = {method, "", argument};
   Con::execute(this, 3, argv);
}

void StatePropInstance::setProp(StateProp* prop)
{
   mProp = prop;
   raiseFieldChange("prop");
}

void StatePropInstance::setStateName(const char* name)
{
   mStateName = name ? StringTable::insert(name) : nullptr;
   raiseFieldChange("stateName");
}

void StatePropInstance::setPropById(SimObjectId id)
{
   if (id != 0) {
      mProp = dynamic_cast<StateProp*>(Sim::findObjectById(id));
      if (!mProp)
         Con::printWarning("StatePropInstance:%s: Failed to find prop with id: %i", getIdString(), int(id));
   }
   clearProp();
   if (mProp)
      buildFromProp();
}

void StatePropInstance::clearProp()
{
   destroyPhysics();
   mThread = nullptr;
   mShapeInstance.reset();
   setObjectBox(Box3F(-0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f));
   updateWorldBox();
   setRenderTransform(getTransform());
   mStateName = nullptr;
   mState = nullptr;
   mKeyframes = 0;
   mStartPos = mEndPos = mPos = 0.0f;
   mDirection = 0;
   mElapsedMs = 0.0f;
   mExtraLifeMs = 0;
   mStateDone = mCollisionPending = false;
   for (StatePropEventSlot& slot : mSlots) {
      if (slot.event)
         slot.event->detach(slot, *this);
      slot = StatePropEventSlot{};
   }
   mFiredMask = 0;
}

void StatePropInstance::buildFromProp()
{
   if (TSShape* shape = mProp->getShape()) {
      mShapeInstance = std::make_unique<TSShapeInstance>(shape, isGhost());
      setObjectBox(shape->bounds);
      updateWorldBox();
      setRenderTransform(getTransform());
   }
   for (int i = 0; i < StateProp::kEvents; ++i) {
      mSlots[i].event = mProp->events[i];
      if (mSlots[i].event)
         mSlots[i].event->attach(mSlots[i], *this);
   }
   createPhysics();
}

void StatePropInstance::adoptState()
{
   if (!mProp)
      return;
   resetStateClock();
   if (!mStateName)
      return;
   mState = mProp->findState(mStateName);
   if (!mState) {
      Con::printWarning("StatePropInstance:%s: Failed to find state: %s in prop: %s", getIdString(), mStateName,
                        nameOf(mProp));
      return;
   }
   applyState();
}

void StatePropInstance::resetStateClock()
{
   if (mThread && mShapeInstance)
      mShapeInstance->destroyThread(mThread);
   mThread = nullptr;
   mState = nullptr;
   mStateDone = mCollisionPending = false;
   mKeyframes = 0;
   mStartPos = mEndPos = mPos = 0.0f;
   mDirection = 0;
   mElapsedMs = 0.0f;
   mExtraLifeMs = 0;
   for (StatePropEventSlot& slot : mSlots) {
      StatePropEvent* event = slot.event;
      if (!event)
         continue;
      if (event->stateChangeKill) {
         const std::uint32_t kind = event->getKind();
         if (kind == StatePropEvent::Particle || kind == StatePropEvent::ParticleLightKind)
            slot.active = false;
         else if (kind == StatePropEvent::MotionTrail)
            event->detach(slot, *this);
      }
      if (event->getKind() == StatePropEvent::Particle) {
         auto* particle = static_cast<StatePropParticleEvent*>(event);
         if (particle->cleanUpStatePropParticlesOnStateChange)
            particle->renewParticleGroup();
      }
   }
   mFiredMask = 0;
}

void StatePropInstance::applyState()
{
   const StatePropState& state = *mState;
   mExtraLifeMs = std::int32_t(float(state.lifeTimeVariance) * MRandomLCG::shared().randF());

   if (isSet(state.sequenceName)) {
      const std::int32_t sequence =
          mShapeInstance ? mShapeInstance->getShape()->findSequence(std::string(state.sequenceName)) : -1;
      if (!mShapeInstance) {
         Con::printWarning("StatePropInstance:%s: State: %s uses sequence: %s but prop: %s has no shape.",
                           getIdString(), state.name, state.sequenceName, nameOf(mProp));
      } else if (sequence < 0) {
         Con::printWarning("StatePropInstance:%s: Couldn't find sequence: %s for state: %s of prop: %s",
                           getIdString(), state.sequenceName, state.name, nameOf(mProp));
      } else {
         mThread = mShapeInstance->addThread();
         mShapeInstance->setSequence(mThread, sequence, 0.0f);
         // A sequence without key frames counts as one frame long.
         mKeyframes = std::max(mShapeInstance->getShape()->sequences[std::size_t(sequence)].numKeyframes, 1);
         const float frames = float(mKeyframes);
         mStartPos = state.firstFrame == -1 ? 0.0f : float(state.firstFrame) / frames;
         mEndPos = state.lastFrame == -1 ? 1.0f : float(state.lastFrame) / frames;
         mDirection = mStartPos <= mEndPos ? 1 : -1;
         mPos = mStartPos;
         if (state.loop && state.randomInitialFrame)
            mPos = mStartPos + (mEndPos - mStartPos) * MRandomLCG::shared().randF();
         mShapeInstance->setPos(mThread, mPos);
         mShapeInstance->setTimeScale(mThread, state.timeScale * float(mDirection));
      }
   }

   if (state.removeCollisionInThisState) {
      destroyPhysics();
   } else {
      createPhysics();
      if (isServerObject() && mProp->hasRigidBody && !mProp->noCollision) {
         const struct {
            bool on;
            std::uint32_t bits;
         } masks[] = {{state.collideWithActors, 7168}, {state.collideWithProps, 24576}, {state.collideWithBounds, 255}};
         for (const auto& m : masks) {
            if (m.on)
               addCollisionMask(m.bits);
            else
               removeCollisionMask(m.bits);
         }
      }
   }

   if (isServerObject() && mProp->saveState && isProperlyAdded())
      callInstanceMethod("onAdoptNewState", mState->getIdString());
}

void StatePropInstance::advanceTime(float seconds)
{
   if (areProcessListsPaused() || isHidden())
      return;
   if (isServerObject() && mDeleteTimer != 0.0f) {
      if (mDeleteTimer <= seconds) {
         queueForRemoval();
         return;
      }
      mDeleteTimer -= seconds;
   }
   advanceStateClock(seconds);
   pumpEvents(seconds);
}

void StatePropInstance::advanceStateClock(float seconds)
{
   if (!mState || mStateDone)
      return;
   const StatePropState& state = *mState;
   mElapsedMs += seconds * 1000.0f;
   const bool timedOut = state.lifeTime >= 0 && float(state.lifeTime + mExtraLifeMs) <= mElapsedMs;

   bool rangeEnded = false;
   if (mThread) {
      if (std::fabs(mEndPos - mStartPos) > kRangeEpsilon)
         mShapeInstance->advanceAllThreads(seconds);
      const float previous = mPos;
      mPos = mShapeInstance->getPos(mThread);
      if ((mDirection > 0 && mPos < previous) || (mDirection < 0 && mPos > previous)) {
         mShapeInstance->setPos(mThread, mEndPos);
         mPos = mEndPos;
      }
      rangeEnded = (mDirection > 0 && mEndPos <= mPos) || (mDirection < 0 && mPos <= mEndPos);
      if (rangeEnded && state.loop) {
         mShapeInstance->setPos(mThread, mStartPos);
         mPos = mStartPos;
         mFiredMask = 0;
         rangeEnded = false;
      }
   }

   mStateDone = timedOut || rangeEnded || mCollisionPending;
   if (!mStateDone)
      return;

   if ((timedOut || rangeEnded) && isSet(state.nextStateName)) {
      if (isGhost())
         return;
      if (!mStateSent) {
         mStateDone = false;
         return;
      }
      setStateName(state.nextStateName);
   } else if (mCollisionPending) {
      if (isServerObject())
         setStateName(state.nextStateOnCollision);
      mCollisionPending = false;
   } else if (rangeEnded) {
      mShapeInstance->setPos(mThread, mDirection > 0 ? mEndPos : mStartPos);
      mPos = mDirection > 0 ? mEndPos : mStartPos;
   }
}

bool StatePropInstance::shouldFireEvent(int slot) const
{
   const StatePropEvent* event = mSlots[slot].event;
   if (!mState || !event || event->stateName != mState->name || (mFiredMask & (1u << slot)) != 0)
      return false;
   if (event->triggerTime >= 0 && mElapsedMs >= float(event->triggerTime))
      return true;
   if (event->triggerFrame >= 0 && mKeyframes > 0 && mDirection != 0) {
      const float frame = float(event->triggerFrame) / float(mKeyframes);
      return (mDirection > 0 && mPos >= frame) || (mDirection < 0 && mPos <= frame);
   }
   return false;
}

void StatePropInstance::pumpEvents(float seconds)
{
   for (int i = 0; i < StateProp::kEvents; ++i) {
      StatePropEventSlot& slot = mSlots[i];
      if (!slot.event)
         continue;
      if (shouldFireEvent(i)) {
         mFiredMask |= 1u << i;
         slot.event->fire(slot, *this);
      }
      slot.event->update(slot, *this, seconds);
   }
}
