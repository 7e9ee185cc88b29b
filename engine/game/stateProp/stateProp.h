#pragma once
// The data blocks that describe a state prop: StateProp (the shape, up to 16 states and 16
// timed events shared by all states, 4 contexts and the physics settings), StatePropState (one
// named state: a range of a sequence, a lifetime and what follows it) and StatePropEvent, the
// base of the eight event kinds (statePropEvents.h). An event acts for one instance through
// StatePropEventHost and keeps what it started for that instance in the instance's
// StatePropEventSlot.
//
// Lifetimes: the Sim's. A StateProp keeps its loaded shape until it is destroyed. A block
// read from the network holds the ids of its references until its preload resolves them.
// Main thread only. Failures: preload answers false with its message in the error buffer,
// which the data-block loading reports on the console.

#include "console/sim/dataBlockTypes.h"
#include "console/sim/simBase.h"
#include "console/sim/simWatchList.h"
#include "game/world/contextDatablock.h"
#include "game/fx/light.h"
#include "game/particles/particleEmitter.h"
#include "math/mColor.h"
#include "math/mMatrix.h"
#include "math/mPoint3.h"

#include <cstdint>
#include <string>

class TSShape;
class TSShapeInstance;

// The text by which state-prop messages name a data block: its name, else its id, "?" for none.
std::string describeDataBlock(const SimObject* block);

// What an event sees of the instance it acts for (implemented by the instance).
class StatePropEventHost {
public:
   virtual ~StatePropEventHost() = default;
   // The client-side copy (the ghost) rather than the server object.
   virtual bool isGhostInstance() const = 0;
   virtual const MatrixF& getInstanceTransform() const = 0; // object to world
   virtual const MatrixF& getInstanceRenderTransform() const = 0;
   virtual const Point3F& getInstanceScale() const = 0;
   virtual Point3F getInstanceVelocity() const = 0;
   // Null when the prop has no shape.
   virtual TSShapeInstance* getInstanceShape() const = 0;
   // True once after the instance was marked silent; the mark is cleared.
   virtual bool takeSilentOnce() = 0;
   // Calls the instance's script method with one argument.
   virtual void callInstanceMethod(const char* method, const char* argument) = 0;
};

class StatePropEvent;

// What one event started for one instance.
struct StatePropEventSlot {
   StatePropEvent* event = nullptr;
   SimObjectPtr<NewParticleEmitter> emitter;
   SimObjectPtr<ParticleLight> light;
   bool active = false;
};

class StatePropState : public SimDataBlock {
   typedef SimDataBlock Parent;

public:
   DECLARE_CONOBJECT(StatePropState);
   static void initPersistFields();

   bool onAdd() override;
   void packData(BitStream* stream) override;
   void unpackData(BitStream* stream) override;
   bool preload(bool server, char errorBuffer[256]) override;

   StringTableEntry name = nullptr;
   StringTableEntry sequenceName = nullptr;
   std::int32_t firstFrame = -1;
   std::int32_t lastFrame = -1;
   bool loop = false;
   bool randomInitialFrame = false;
   std::int32_t lifeTime = -1;
   std::int32_t lifeTimeVariance = 0;
   float timeScale = 1.0f;
   StringTableEntry nextStateName = nullptr;
   StringTableEntry nextStateOnCollision = nullptr;
   bool removeCollisionInThisState = false;
   bool collideWithActors = true;
   bool collideWithProps = true;
   bool collideWithBounds = true;
};

class StatePropEvent : public SimDataBlock {
   typedef SimDataBlock Parent;

public:
   enum Kind : std::uint32_t {
      Audio = 0,
      Particle = 1,
      ParticleLightKind = 2,
      CameraShakeKind = 3,
      AttackKind = 4,
      Script = 5,
      BillboardQuad = 6,
      MotionTrail = 7,
      Plain = 255, // the base class: does nothing
   };

   StatePropEvent() = default;
   DECLARE_CONOBJECT(StatePropEvent);
   static void initPersistFields();

   bool onAdd() override;
   void packData(BitStream* stream) override;
   // A kind in the packet other than the class's own marks the stream bad.
   void unpackData(BitStream* stream) override;
   bool preload(bool server, char errorBuffer[256]) override;

   // The instance is cleared or rebuilt (kind 7: also when its state ends with stateChangeKill).
   virtual void detach(StatePropEventSlot& slot, StatePropEventHost& host) {}
   // The instance has been built from its prop.
   virtual void attach(StatePropEventSlot& slot, StatePropEventHost& host) {}
   // The trigger is reached in the event's state.
   virtual void fire(StatePropEventSlot& slot, StatePropEventHost& host) {}
   // Every instance advance, whatever the state.
   virtual void update(StatePropEventSlot& slot, StatePropEventHost& host, float seconds) {}
   // No kind uses it.
   virtual void reserved(StatePropEventSlot& slot, StatePropEventHost& host) {}

   std::uint32_t getKind() const { return mKind; }

   StringTableEntry stateName = nullptr;
   std::int32_t triggerFrame = -1;
   std::int32_t triggerTime = -1;
   bool stateChangeKill = false;

protected:
   explicit StatePropEvent(Kind kind) : mKind(kind) {}

private:
   std::uint32_t mKind = Plain;
};

class StateProp : public SimDataBlock {
   typedef SimDataBlock Parent;

public:
   static constexpr int kStates = 16;
   static constexpr int kEvents = 16;
   static constexpr int kContexts = 4;

   StateProp();
   ~StateProp() override;
   DECLARE_CONOBJECT(StateProp);
   static void initPersistFields();

   // A named prop takes its own name's namespace, with the class's behind it.
   bool onAdd() override;
   void onStaticModified(const char* fieldName) override;
   // A state, event or context deleted while the prop names it leaves its slot empty.
   void onWatchedObjectDeleted(SimObject* object) override;
   void packData(BitStream* stream) override;
   void unpackData(BitStream* stream) override;
   bool preload(bool server, char errorBuffer[256]) override;

   // The first state whose name equals name without regard to case; null when none.
   StatePropState* findState(const char* stateName) const;
   TSShape* getShape() const { return mShape; }
   bool areReferencesPending() const { return mReferencesPending; }

   StringTableEntry shapeName = nullptr;
   StatePropState* states[kStates] = {};
   StatePropEvent* events[kEvents] = {};
   ContextDatablock* contexts[kContexts] = {};
   bool hasRigidBody = false;
   bool saveState = false;
   bool orientOnVelocity = false;
   StringTableEntry geometryType = nullptr;
   StringTableEntry collisionSound = nullptr;
   StringTableEntry collisionDecal = nullptr;
   ColorF collisionDecalColor{0, 0, 0, 1};
   float substantialImpactThreshold = 2.0f;
   float overrideCollisionRadius = 0.0f;
   bool noCollision = false;
   float bouncyThreshold = 0.0f;
   float bouncyness = 1.0f;
   bool disableBodyAtRest = false;
   Point3F mountScale{1, 1, 1};

private:
   void releaseShape();
   bool resolveReferences(char errorBuffer[256]);
   // Watches every state, event and context the slots name.
   void watchReferences();

   TSShape* mShape = nullptr;
   bool mReferencesPending = false;
   SimObjectId mStateIds[kStates] = {};
   SimObjectId mEventIds[kEvents] = {};
   SimObjectId mContextIds[kContexts] = {};
   SimWatchList mWatched{this};
};

DeclareConsoleType(TypeStatePropPtr) DeclareConsoleType(TypeStatePropStatePtr) DeclareConsoleType(TypeStatePropEventPtr)

    // The network form's helpers shared by the state-prop blocks: strings of at most 255
    // characters, 16.16 fixed values clamped to +-32767 and colours as four bytes.
    namespace StatePropNet
{
   void writeText(BitStream * stream, StringTableEntry text);
   // Empty texts come back as none when emptyIsNone, else as "".
   StringTableEntry readText(BitStream * stream, bool emptyIsNone);
   void writeFixed(BitStream * stream, float value);
   float readFixed(BitStream * stream);
   void writeColor(BitStream * stream, const ColorI& colour);
   ColorI readColor(BitStream * stream);
} // namespace StatePropNet
