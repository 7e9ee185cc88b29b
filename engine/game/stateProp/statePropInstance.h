#pragma once
// StatePropInstance: the placed object that runs a StateProp. It shows the prop's shape, plays
// the sequence of its current state, moves from state to state by time, by the end of the
// state's range or by a collision, and fires the prop's timed events.
//
// The server object decides every state change; its ghost adopts each state it receives and
// runs the same clock for its own effects. A server object waits until its current state's
// name has gone out before it follows the state's nextStateName, so the ghost sees every state.
//
// Lifetimes: the Sim's; the shape instance is owned. A queued removal (the delete timer) deletes
// the object at the next advance of the tick lists. Main thread only. Failures are reported on
// the console and leave the instance running with what it has (no state, or a state without a
// thread).

#include "game/contextSlots.h"
#include "game/stateProp/stateProp.h"
#include "game/tickable.h"
#include "sim/sceneObject.h"

#include <cstdint>
#include <memory>

class TSAnimThread;

class StatePropInstance : public SceneObject, public ITickable, public StatePropEventHost {
   typedef SceneObject Parent;

public:
   // Ghost update bits.
   static constexpr std::uint32_t HiddenMask = 0x4;
   static constexpr std::uint32_t PropMask = 0x8;
   static constexpr std::uint32_t StateMask = 0x10;
   static constexpr std::uint32_t TransformMask = 0x20;
   static constexpr std::uint32_t JointDisplayMask = 0x40;
   static constexpr std::uint32_t LightsMask = 0x80;
   static constexpr std::uint32_t ContextMask = 0x100;
   static constexpr std::uint32_t ColorMask = 0x200;
   static constexpr std::uint32_t kTypeBit = 2;
   static constexpr std::uint32_t kCollisionCategory = 0x122000;
   static constexpr int kMaxColors = 6;

   StatePropInstance();
   ~StatePropInstance() override;
   DECLARE_CONOBJECT(StatePropInstance);
   static void initPersistFields();

   bool onAdd() override;
   void onRemove() override;
   void onStaticModified(const char* fieldName) override;
   void applyHidden(bool hidden) override;
   std::uint32_t packUpdate(NetConnection* conn, std::uint32_t mask, BitStream* stream) override;
   void unpackUpdate(NetConnection* conn, BitStream* stream) override;
   bool hasContexts() const override { return true; }
   ContextSlots* getContexts() override { return &mContexts; }

   // The server object (this one on the server) and the ghost (this one on a ghost); null
   // when the other side does not exist.
   StatePropInstance* getServerObject() const;
   StatePropInstance* getClientObject() const;

   // ITickable: only the per-frame advance does anything.
   void interpolateTick(float) override {}
   void processTick() override {}
   void advanceTime(float seconds) override;
   void onDeferredRemove() override;

   // StatePropEventHost.
   bool isGhostInstance() const override { return isGhost(); }
   const MatrixF& getInstanceTransform() const override { return getTransform(); }
   const MatrixF& getInstanceRenderTransform() const override { return getRenderTransform(); }
   const Point3F& getInstanceScale() const override { return getScale(); }
   Point3F getInstanceVelocity() const override { return getLinearVelocity(); }
   TSShapeInstance* getInstanceShape() const override { return mShapeInstance.get(); }
   bool takeSilentOnce() override;
   void callInstanceMethod(const char* method, const char* argument) override;

   void setProp(StateProp* prop);
   void setStateName(const char* name);
   void setDeleteTimer(float seconds) { mDeleteTimer = seconds; }
   void setContactGrace(float seconds) { mContactGrace = seconds; }
   void setSilentOnce() { mSilentOnce = true; }
   // Hands the emitter's particle colours on to the emitters of the event slots.
   void setParticleColors(const NewParticleEmitter& emitter);
   std::uint32_t getColorCount() const { return mColorCount; }
   const ColorF& getColor(std::uint32_t i) const { return mColors[i]; }
   bool isSilentOnce() const { return mSilentOnce; }
   bool isJointDisplay() const { return mJointDisplay; }
   void toggleJointDisplay();

   // A non-zero id finds the prop; 0 keeps the current one. Then clears and rebuilds.
   void setPropById(SimObjectId id);
   void clearProp();
   void buildFromProp();
   // Resets the clock and looks up stateName in the prop.
   void adoptState();
   void resetStateClock();
   void applyState();
   void advanceStateClock(float seconds);
   bool shouldFireEvent(int slot) const;
   void pumpEvents(float seconds);

   StateProp* getProp() const { return mProp; }
   StringTableEntry getStateName() const { return mStateName; }
   const StatePropState* getState() const { return mState; }
   const StatePropEventSlot& getSlot(int slot) const { return mSlots[slot]; }
   std::uint32_t getFiredMask() const { return mFiredMask; }
   TSAnimThread* getThread() const { return mThread; }
   std::int32_t getKeyframeCount() const { return mKeyframes; }
   float getStartPos() const { return mStartPos; }
   float getEndPos() const { return mEndPos; }
   float getPos() const { return mPos; }
   std::int32_t getDirection() const { return mDirection; }
   float getElapsedMs() const { return mElapsedMs; }
   bool isStateDone() const { return mStateDone; }
   bool isStateSent() const { return mStateSent; }
   void markStateSent() { mStateSent = true; }
   void setCollisionPending() { mCollisionPending = true; }
   float getDeleteTimer() const { return mDeleteTimer; }
   float getContactGrace() const { return mContactGrace; }

private:
   void raiseFieldChange(const char* field);
   // Every slot emitter's colour list becomes the instance's.
   void passColorsToSlots();

   StateProp* mProp = nullptr;
   StringTableEntry mStateName = nullptr;
   bool mIgnoreLights = false;
   bool mContextCollisionDisabled = false;
   bool mContextIconsOnMouse = false;

   std::unique_ptr<TSShapeInstance> mShapeInstance;

   // The state clock.
   StatePropState* mState = nullptr;
   TSAnimThread* mThread = nullptr;
   std::int32_t mKeyframes = 1;
   float mStartPos = 0.0f;
   float mEndPos = 1.0f;
   std::int32_t mDirection = 1;
   float mPos = 0.0f;
   float mElapsedMs = 0.0f;
   std::int32_t mExtraLifeMs = 0;
   bool mStateDone = false;
   bool mCollisionPending = false;
   bool mStateSent = true;

   StatePropEventSlot mSlots[StateProp::kEvents];
   std::uint32_t mFiredMask = 0;

   bool mSilentOnce = false;
   bool mJointDisplay = false;
   ColorF mColors[kMaxColors];
   std::uint32_t mColorCount = 0;
   ContextSlots mContexts{this};
   SimObjectPtr<StatePropInstance> mClientObject; // on the server: its ghost
   float mDeleteTimer = 0.0f;
   float mContactGrace = 0.0f;
};
