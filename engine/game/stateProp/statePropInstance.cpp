/*
 * Runs one placed prop through the states of its StateProp, as a server object and as the ghost
 * that mirrors it. Setting the prop tears down the old shape, events and contexts and builds new
 * ones; setting the state name restarts the clock and applies that state's sequence and collision
 * settings. advanceTime then drives everything: it moves the clock and animation, follows the
 * physics body, and fires and updates the events in their slots. The server decides state changes
 * and sends them through packUpdate; a ghost whose state has ended waits for the next name. A prop
 * must be set before its state, because clearing the prop drops the state name.
 */
#include "game/stateProp/statePropInstance.h"

#include "console/console.h"
#include "console/consoleTypes.h"
#include "game/core/processList.h"
#include "game/stateProp/statePropEvents.h"
#include "math/mRandom.h"
#include "net/bitStream.h"
#include "ts/tsCollisionMeshSource.h"
#include "ts/tsShape.h"
#include "ts/tsShapeInstance.h"

#include <algorithm>
#include <vector>
#include <cmath>
#include <cstdio>
#include <string>
#include <strings.h>

IMPLEMENT_CO_NETOBJECT_V1(StatePropInstance);

namespace {

// Sequence positions are fractions of the whole sequence. A range no wider than this is a still
// pose, and its thread is not advanced.
constexpr float kRangeEpsilon = 1.1920929e-07f;

// Null and empty text both count as not set.
bool isSet(StringTableEntry text)
{
   return text && text[0];
}

// The result points into one shared buffer that the next call overwrites, so it must be used at
// once and not twice in the same message.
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
   addGroup("Context");
   // Exposes the array inside mContexts as a plain indexed field. A write through it goes past
   // mContexts.add, which is why onStaticModified calls sync afterwards.
   FieldSlot contexts = FieldOf(StatePropInstance, mContexts);
   contexts.offset += ContextSlots::slotsOffset();
   contexts.elementSize = sizeof(ContextDatablock*);
   contexts.elementCount = ContextSlots::kMaxContexts;
   addField("Contexts", TypeContextDatablockPtr, contexts, "Click-to-interact options.");
   endGroup("Context");
}

// The server object answers itself. A ghost asks the network layer, and gets null if the object
// there is not a StatePropInstance.
StatePropInstance* StatePropInstance::getServerObject() const
{
   if (!isGhost())
      return const_cast<StatePropInstance*>(this);
   return dynamic_cast<StatePropInstance*>(NetObject::getServerObject());
}

StatePropInstance* StatePropInstance::getClientObject() const
{
   if (isGhost())
      return const_cast<StatePropInstance*>(this);
   // Null on a server object until its ghost has registered itself in onAdd, and null again once
   // that ghost is removed.
   return mClientObject;
}

bool StatePropInstance::onAdd()
{
   if (!Parent::onAdd())
      return false;
   // A named instance gets its own script namespace, linked with that of its class. If the link
   // fails, the namespace stays as it was.
   if (const char* own = getName(); isSet(own))
      if (Con::linkNamespacesByName(getClassName(), own))
         setNamespace(Con::lookupNamespace(own));
   // The ghost writes itself into the server object directly, which gives getClientObject its
   // answer. A link already present is kept: a second ghost reports the clash and stays unlinked.
   if (isGhost()) {
      StatePropInstance* server = getServerObject();
      if (!server) {
         Con::printError("Client StatePropInstance: %s (%i) doesn't have a valid server object pointer.",
                         getName() ? getName() : "", int(getId()));
      }
      else if (server->mClientObject) {
         Con::printError("Server StatePropInstance: %s (%i) already is refrencing a client.",
                         server->getName() ? server->getName() : "", int(server->getId()));
      }
      else {
         server->mClientObject = this;
      }
   }
   else if (!isHidden()) {
      // A hidden instance is left out here; applyHidden registers its contexts when it is shown.
      registerContextSlots(&mContexts);
   }
   // Without a prop there are no shape bounds, so the instance gets a box 10 units wide on each
   // axis.
   if (!mProp) {
      setObjectBox(Box3F(-5, -5, -5, 5, 5, 5));
      updateWorldBox();
   }
   enterScene();
   return true;
}

void StatePropInstance::onRemove()
{
   if (isGhost()) {
      if (StatePropInstance* server = getServerObject()) {
         // Clears the link only if it names this ghost. One that onAdd refused must not cut the
         // link of the ghost that holds it.
         if (server->mClientObject == this)
            server->mClientObject = nullptr;
         else if (server->mClientObject)
            Con::printError("Server StatePropInstance: %s (%i) is refrencing a different client.",
                            server->getName() ? server->getName() : "", int(server->getId()));
      }
   }
   unmount();
   unregisterContextSlots(&mContexts);
   // Events detach here, while the instance is still in the scene and the base class has not yet
   // removed it.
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

// Lets the setters in code take the same path as a field written from script, so rebuilding and
// network marking happen in one place.
void StatePropInstance::raiseFieldChange(const char* field)
{
   onStaticModified(field);
}

// Reacts to a field that already holds its new value. Names are compared without regard to case.
void StatePropInstance::onStaticModified(const char* fieldName)
{
   Parent::onStaticModified(fieldName);
   const std::string field = fieldName ? fieldName : "";
   auto is = [&field](const char* name) { return strcasecmp(field.c_str(), name) == 0; };
   if (is("prop")) {
      // The pointer is already in mProp, so id 0 asks only for a rebuild around it. The rebuild
      // also drops the state name.
      setPropById(0);
      setMaskBits(PropMask);
   }
   else if (is("stateName")) {
      // An empty name becomes null, which adoptState takes as a request for no state.
      if (mStateName && !mStateName[0])
         mStateName = nullptr;
      // The adoption's script callback may delete this instance.
      SimObjectPtr<StatePropInstance> self(this);
      adoptState();
      if (!self || isRemoved())
         return;
      // Holds back the next timed change until packUpdate has written this name, so a very short
      // state still reaches the stream.
      mStateSent = false;
      setMaskBits(StateMask);
   }
   else if (is("position") || is("rotation") || is("scale")) {
      setMaskBits(TransformMask);
   }
   else if (is("ignoreLights")) {
      setMaskBits(LightsMask);
   }
   else if (is("contextCollisionDisabled")) {
      if (mContextCollisionDisabled)
         removeCollisionCategory(0x20000);
      else
         addCollisionCategory(0x20000);
      setMaskBits(ContextMask);
   }
   else if (is("Contexts")) {
      mContexts.sync();
      setMaskBits(ContextMask);
   }
}

// Reading the flag also clears it, so one setting is answered with true once.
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
   // The name is interned, so the caller's buffer need not outlive the call.
   mStateName = name ? StringTable::insert(name) : nullptr;
   raiseFieldChange("stateName");
}

// A nonzero id looks the prop up; id 0 keeps whatever mProp holds. An id that finds no StateProp
// leaves the instance with no prop, and the old one is still torn down.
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
   watchDataBlocks();
}

// Replaces the whole watch list with the prop, the state and the slot events in use now. Call it
// after changing any of these, or a deleted block could stay referenced.
void StatePropInstance::watchDataBlocks()
{
   std::vector<SimObject*> named{mProp, mState};
   for (const StatePropEventSlot& slot : mSlots)
      named.push_back(slot.event);
   mWatchedBlocks.assign(named);
}

// Handles the deletion of a block in use. Losing the prop strips the instance, losing the state
// stops its clock, and losing an event empties the slots that name it while the rest play on.
void StatePropInstance::dropDeletedDataBlock(SimObject* object)
{
   if (!mWatchedBlocks.isWatching(object))
      return;
   mWatchedBlocks.forget(object);
   // Still whole while its deletion is announced: what names it is emptied now.
   const char* what = object == mProp ? "prop" : object == mState ? "state" : "event";
   Con::printWarning("StatePropInstance:%s: its %s %s was deleted while in use; it runs without it.", getIdString(),
                     what, object->getIdString());
   if (object == mProp) {
      clearProp();
      mProp = nullptr;
   }
   else {
      if (object == mState)
         resetStateClock();
      for (StatePropEventSlot& slot : mSlots)
         if (slot.event == object) {
            // Detach needs the slot's contents to end what the event started, so the slot is wiped
            // only afterwards.
            slot.event->detach(slot, *this);
            slot = StatePropEventSlot{};
         }
   }
   watchDataBlocks();
}

// Returns the instance to its bare condition: no shape, physics, state, events or contexts, and a
// box one unit wide. mProp itself is left alone, since setPropById goes on to build from it.
void StatePropInstance::clearProp()
{
   destroyPhysics();
   clearToonShaders();
   // The thread belongs to the shape instance destroyed next, so the pointer is dropped with it.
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
   mContexts.clear();
}

// Expects clearProp to have run and mProp to be set. A prop without a shape keeps the one-unit box
// but still gets its events, contexts and physics call.
void StatePropInstance::buildFromProp()
{
   if (TSShape* shape = mProp->getShape()) {
      mShapeInstance = std::make_unique<TSShapeInstance>(shape, isGhost());
      // The ghost's outlines change its materials' shaders: they must be its own.
      if (isGhost())
         mShapeInstance->cloneMaterialList();
      setObjectBox(shape->bounds);
      updateWorldBox();
      setRenderTransform(getTransform());
      collectToonShaders();
   }
   // Events attach after the shape is built, so a host asked for its shape at that point has one.
   for (int i = 0; i < StateProp::kEvents; ++i) {
      mSlots[i].event = mProp->events[i];
      if (mSlots[i].event)
         mSlots[i].event->attach(mSlots[i], *this);
   }
   for (ContextDatablock* context : mProp->contexts)
      if (context)
         mContexts.add(context);
   createPhysics();
}

void StatePropInstance::adoptState()
{
   if (!mProp)
      return;
   // Comes before the name is checked, so the old state ends even when the new name is null or
   // unknown.
   resetStateClock();
   if (!mStateName)
      return;
   mState = mProp->findState(mStateName);
   watchDataBlocks();
   if (!mState) {
      Con::printWarning("StatePropInstance:%s: Failed to find state: %s in prop: %s", getIdString(), mStateName,
                        nameOf(mProp));
      return;
   }
   applyState();
}

// Ends the current state without choosing another. The prop, its shape, the slots and mStateName
// stay; the animation thread, clock, range and record of fired events go.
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
      // Events marked to end with the state are stopped here. Particles and lights are only marked
      // inactive and keep their slot contents, while a trail is detached at once. Unmarked events
      // run on into the next state.
      if (event->stateChangeKill) {
         const std::uint32_t kind = event->getKind();
         if (kind == StatePropEvent::Particle || kind == StatePropEvent::ParticleLightKind)
            slot.active = false;
         else if (kind == StatePropEvent::MotionTrail)
            event->detach(slot, *this);
      }
      // The group belongs to the event, not the slot, so renewing it also clears the particles of
      // other instances of the same prop.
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
   // Picks the random extra life once per adoption. With a variance of 400 and a draw of 0.5 it is
   // 200 ms, so a lifeTime of 1000 ends at 1200 ms.
   mExtraLifeMs = std::int32_t(float(state.lifeTimeVariance) * MRandomLCG::shared().randF());

   // A missing shape or sequence only warns. The state still runs on its clock, but mKeyframes
   // stays 0, so its frame triggers cannot fire.
   if (isSet(state.sequenceName)) {
      const std::int32_t sequence =
          mShapeInstance ? mShapeInstance->getShape()->findSequence(std::string(state.sequenceName)) : -1;
      if (!mShapeInstance) {
         Con::printWarning("StatePropInstance:%s: State: %s uses sequence: %s but prop: %s has no shape.",
                           getIdString(), state.name, state.sequenceName, nameOf(mProp));
      }
      else if (sequence < 0) {
         Con::printWarning("StatePropInstance:%s: Couldn't find sequence: %s for state: %s of prop: %s", getIdString(),
                           state.sequenceName, state.name, nameOf(mProp));
      }
      else {
         mThread = mShapeInstance->addThread();
         mShapeInstance->setSequence(mThread, sequence, 0.0f);
         // A sequence without key frames counts as one frame long.
         mKeyframes = std::max(mShapeInstance->getShape()->sequences[std::size_t(sequence)].numKeyframes, 1);
         const float frames = float(mKeyframes);
         // Frames become fractions of the sequence, and -1 stands for its natural start or end.
         // Frames 5 to 15 of 20 give 0.25 to 0.75 with direction 1; 15 to 5 give the reverse range
         // with direction -1.
         mStartPos = state.firstFrame == -1 ? 0.0f : float(state.firstFrame) / frames;
         mEndPos = state.lastFrame == -1 ? 1.0f : float(state.lastFrame) / frames;
         mDirection = mStartPos <= mEndPos ? 1 : -1;
         mPos = mStartPos;
         if (state.loop && state.randomInitialFrame)
            mPos = mStartPos + (mEndPos - mStartPos) * MRandomLCG::shared().randF();
         mShapeInstance->setPos(mThread, mPos);
         // The sign makes the thread itself run backwards for a reversed range.
         mShapeInstance->setTimeScale(mThread, state.timeScale * float(mDirection));
      }
   }

   if (state.removeCollisionInThisState) {
      destroyPhysics();
   }
   else {
      createPhysics();
      if (isServerObject() && mProp->hasRigidBody && !mProp->noCollision) {
         // Each group is either added or removed, so nothing of the former state's mask lingers.
         // The three bit groups do not overlap, so their order does not matter.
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

   // Stays last because the script may delete this instance or change its state. Nothing here
   // touches a member after it.
   if (isServerObject() && mProp->saveState && isProperlyAdded())
      callInstanceMethod("onAdoptNewState", mState->getIdString());
}

// One simulation step. Pausing or hiding freezes all of it, including the delete timer. The clock
// moves before the events, so triggers are judged by the new time and position.
void StatePropInstance::advanceTime(float seconds)
{
   if (areProcessListsPaused() || isHidden())
      return;
   // Zero means no timer. A remainder equal to the step already counts as expired, so the
   // subtraction cannot land on zero and switch the timer off.
   if (isServerObject() && mDeleteTimer != 0.0f) {
      if (mDeleteTimer <= seconds) {
         queueForRemoval();
         return;
      }
      mDeleteTimer -= seconds;
   }
   // State changes and events call out to script, which may delete this instance or take its
   // prop away: each pass stops once either is gone.
   SimObjectPtr<StatePropInstance> self(this);
   const StateProp* prop = mProp;
   advanceStateClock(seconds);
   if (!self || isRemoved() || mProp != prop)
      return;
   mSecondsSincePhysics += seconds;
   if (!followBody(seconds))
      return;
   pumpEvents(seconds);
}

// Moves time and animation on and decides whether the state has ended. mStateDone then stops
// further calls until another state is adopted.
void StatePropInstance::advanceStateClock(float seconds)
{
   if (!mState || mStateDone)
      return;
   const StatePropState& state = *mState;
   mElapsedMs += seconds * 1000.0f;
   // A negative lifeTime means no time limit.
   const bool timedOut = state.lifeTime >= 0 && float(state.lifeTime + mExtraLifeMs) <= mElapsedMs;

   bool rangeEnded = false;
   if (mThread) {
      // A one-frame range, such as first and last both 8, is not advanced. Unless it loops, it
      // counts as ended on its first step.
      if (std::fabs(mEndPos - mStartPos) > kRangeEpsilon)
         mShapeInstance->advanceAllThreads(seconds);
      const float previous = mPos;
      mPos = mShapeInstance->getPos(mThread);
      // Movement against the playing direction means the sequence wrapped round. Going forwards
      // from 0.95 to 0.03 is taken as having reached the end, so the position is put there.
      if ((mDirection > 0 && mPos < previous) || (mDirection < 0 && mPos > previous)) {
         mShapeInstance->setPos(mThread, mEndPos);
         mPos = mEndPos;
      }
      rangeEnded = (mDirection > 0 && mEndPos <= mPos) || (mDirection < 0 && mPos <= mEndPos);
      // A loop restarts at the range's start and lets its events fire again. The elapsed time runs
      // on, since lifeTime covers all the passes together.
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

   // A timed or finished state with a successor takes precedence over a collision. A ghost stays
   // done and waits for the server's name.
   if ((timedOut || rangeEnded) && isSet(state.nextStateName)) {
      if (isGhost())
         return;
      // The current state has not been written to a packet yet. Undoing mStateDone makes the next
      // step try the change again.
      if (!mStateSent) {
         mStateDone = false;
         return;
      }
      // Adoption replaces mState and may run script that deletes this instance, so neither state
      // nor members may be used after it.
      setStateName(state.nextStateName);
   }
   else if (mCollisionPending) {
      // Unlike a timed change, this one does not wait for mStateSent. The ghost only clears the
      // flag.
      mCollisionPending = false;
      if (isServerObject())
         setStateName(state.nextStateOnCollision);
   }
   else if (rangeEnded) {
      mShapeInstance->setPos(mThread, mDirection > 0 ? mEndPos : mStartPos);
      mPos = mDirection > 0 ? mEndPos : mStartPos;
   }
}

bool StatePropInstance::shouldFireEvent(int slot) const
{
   const StatePropEvent* event = mSlots[slot].event;
   // Names are compared as interned pointers. The mask bit limits an event to one firing per
   // adoption or loop pass.
   if (!mState || !event || event->stateName != mState->name || (mFiredMask & (1u << slot)) != 0)
      return false;
   if (event->triggerTime >= 0 && mElapsedMs >= float(event->triggerTime))
      return true;
   // Uses the same scale as the range. Frame 10 of 20 is 0.5: forwards the event fires from 0.5
   // up, backwards from 0.5 down. An event with both triggers fires at whichever comes first.
   if (event->triggerFrame >= 0 && mKeyframes > 0 && mDirection != 0) {
      const float frame = float(event->triggerFrame) / float(mKeyframes);
      return (mDirection > 0 && mPos >= frame) || (mDirection < 0 && mPos <= frame);
   }
   return false;
}

void StatePropInstance::pumpEvents(float seconds)
{
   SimObjectPtr<StatePropInstance> self(this);
   const StateProp* prop = mProp;
   for (int i = 0; i < StateProp::kEvents; ++i) {
      StatePropEventSlot& slot = mSlots[i];
      if (!slot.event)
         continue;
      if (shouldFireEvent(i)) {
         // Marked before firing, because fire may change the state and so clear the mask. Marking
         // afterwards would block this slot in the new state.
         mFiredMask |= 1u << i;
         slot.event->fire(slot, *this);
         // A script event may have deleted this instance or changed its prop.
         if (!self || isRemoved() || mProp != prop)
            return;
         // The call may have led to the event's own deletion, which empties the slot.
         if (!slot.event)
            continue;
      }
      // Runs for each filled slot whether or not its event fired or belongs to this state, so
      // effects begun earlier keep being updated.
      slot.event->update(slot, *this, seconds);
   }
}

void StatePropInstance::toggleJointDisplay()
{
   mJointDisplay = !mJointDisplay;
   setMaskBits(JointDisplayMask);
}

void StatePropInstance::passColorsToSlots()
{
   for (StatePropEventSlot& slot : mSlots) {
      NewParticleEmitter* emitter = slot.emitter;
      if (!emitter)
         continue;
      // The emitter's colours are appended one by one, so the old ones are removed first.
      emitter->setColorCount(0);
      for (std::uint32_t i = 0; i < mColorCount; ++i)
         emitter->addParticleColor(mColors[i]);
   }
}

void StatePropInstance::setParticleColors(const NewParticleEmitter& emitter)
{
   // Takes at most kMaxColors from the emitter and blanks the unused entries, then updates the
   // running emitters here and marks the colours for the ghost.
   mColorCount = std::min<std::uint32_t>(emitter.getColorCount(), kMaxColors);
   for (std::uint32_t i = 0; i < std::uint32_t(kMaxColors); ++i)
      mColors[i] = i < mColorCount ? emitter.getParticleColor(i) : ColorF(0, 0, 0, 0);
   passColorsToSlots();
   setMaskBits(ColorMask);
}

void StatePropInstance::applyHidden(bool hidden)
{
   Parent::applyHidden(hidden);
   // Physics and context slots are switched here for the server object only.
   if (isGhost())
      return;
   if (hidden) {
      destroyPhysics();
      unregisterContextSlots(&mContexts);
   }
   else {
      createPhysics();
      // Before registration is complete, onAdd does this instead.
      if (isProperlyAdded())
         registerContextSlots(&mContexts);
   }
}

std::uint32_t StatePropInstance::packUpdate(NetConnection* conn, std::uint32_t mask, BitStream* stream)
{
   Parent::packUpdate(conn, mask, stream);
   // The mask goes first so the reader knows which sections follow. Their order and types must
   // match unpackUpdate exactly.
   stream->write(mask);
   if (mask & PropMask)
      stream->write(std::int32_t(mProp ? mProp->getId() : 0));
   if (mask & StateMask) {
      // The limit of 255 characters leaves room for the terminator in the reader's 256-byte
      // buffer.
      stream->writeString(mStateName ? mStateName : "", 255);
      // Releases the timed state change that advanceStateClock may be holding back.
      mStateSent = true;
   }
   if (mask & TransformMask) {
      stream->writeAffineTransform(getTransform());
      stream->write(getScale().x);
      stream->write(getScale().y);
      stream->write(getScale().z);
   }
   if (mask & JointDisplayMask)
      stream->writeFlag(mJointDisplay);
   if (mask & LightsMask)
      stream->writeFlag(mIgnoreLights);
   if (mask & HiddenMask)
      stream->writeFlag(isHidden());
   if (mask & ContextMask) {
      stream->writeFlag(mContextCollisionDisabled);
      stream->writeFlag(mContextIconsOnMouse);
      for (std::uint32_t i = 0; i < ContextSlots::kMaxContexts; ++i) {
         const ContextDatablock* context = mContexts.slotStorage()[i];
         // Empty slots are sent as -1, so the number of ids is fixed and positions are kept.
         stream->write(std::int32_t(context ? std::int32_t(context->getId()) : -1));
      }
   }
   if (mask & ColorMask) {
      stream->write(mColorCount);
      for (std::uint32_t i = 0; i < mColorCount; ++i)
         StatePropNet::writeColor(stream, mColors[i].toColorI());
   }
   // Nothing is left over to be sent again later.
   return 0;
}

// Applies the sections in the order they were written. The prop comes before the state because
// building a prop discards the state name. A broken stream stops the reading, but sections already
// applied stay.
void StatePropInstance::unpackUpdate(NetConnection* conn, BitStream* stream)
{
   Parent::unpackUpdate(conn, stream);
   std::uint32_t mask = 0;
   stream->read(&mask);
   if (!stream->isValid())
      return;
   if (mask & PropMask) {
      std::int32_t id = 0;
      stream->read(&id);
      if (!stream->isValid())
         return;
      // setPropById takes 0 as keeping the current prop, so the pointer must be emptied first for
      // the server's 0 to mean none.
      if (id == 0)
         mProp = nullptr;
      setPropById(SimObjectId(id));
   }
   if (mask & StateMask) {
      char name[256] = {};
      stream->readString(name, sizeof(name));
      if (!stream->isValid())
         return;
      // Set directly rather than through setStateName, which would also mark the ghost's own
      // network bits.
      mStateName = name[0] ? StringTable::insert(name) : nullptr;
      adoptState();
   }
   if (mask & TransformMask) {
      MatrixF transform;
      stream->readAffineTransform(&transform);
      Point3F scale;
      stream->read(&scale.x);
      stream->read(&scale.y);
      stream->read(&scale.z);
      if (!stream->isValid())
         return;
      setObjectScale(scale);
      setWorldTransform(transform);
      setRenderTransform(transform);
   }
   if (mask & JointDisplayMask)
      mJointDisplay = stream->readFlag();
   if (mask & LightsMask)
      mIgnoreLights = stream->readFlag();
   if (mask & HiddenMask) {
      const bool hidden = stream->readFlag();
      if (!stream->isValid())
         return;
      applyHidden(hidden);
   }
   if (mask & ContextMask) {
      mContextCollisionDisabled = stream->readFlag();
      mContextIconsOnMouse = stream->readFlag();
      // All ids are read before a slot changes, so a broken packet leaves the slots as they were.
      // An id that finds no ContextDatablock empties its slot.
      std::int32_t ids[ContextSlots::kMaxContexts];
      for (std::int32_t& id : ids) {
         id = -1;
         stream->read(&id);
      }
      if (!stream->isValid())
         return;
      for (std::uint32_t i = 0; i < ContextSlots::kMaxContexts; ++i)
         mContexts.slotStorage()[i] =
             ids[i] < 0 ? nullptr : dynamic_cast<ContextDatablock*>(Sim::findObjectById(SimObjectId(ids[i])));
      mContexts.sync();
   }
   if (mask & ColorMask) {
      std::uint32_t count = 0;
      stream->read(&count);
      // More colours than an emitter carries can only be a broken packet.
      if (!stream->isValid() || count > std::uint32_t(kMaxColors)) {
         stream->setError();
         return;
      }
      // Held locally until the stream proves valid, so a broken packet leaves the old colours.
      ColorF colours[kMaxColors];
      for (std::uint32_t i = 0; i < count; ++i) {
         const ColorI c = StatePropNet::readColor(stream);
         // Channels travel as whole numbers up to 255 and become fractions: 51 gives 0.2 and 255
         // gives 1.
         colours[i] = ColorF(c.red / 255.0f, c.green / 255.0f, c.blue / 255.0f, c.alpha / 255.0f);
      }
      if (!stream->isValid())
         return;
      mColorCount = count;
      for (std::uint32_t i = 0; i < std::uint32_t(kMaxColors); ++i)
         mColors[i] = i < count ? colours[i] : ColorF(0, 0, 0, 0);
      passColorsToSlots();
   }
}
