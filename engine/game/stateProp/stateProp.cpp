/*
 * Describes props that move through named states with timed events, checks these data blocks and
 * carries them over the network. A StateProp points to its states, events and contexts, but a
 * stream can carry only their ids. unpackData therefore stores ids, and preload later turns them
 * into pointers; mReferencesPending tells which of the two holds the links. The pointers are also
 * watched, so that deleting a block empties the slots that name it. Each packData and its
 * unpackData must handle the same values in the same order.
 */
#include "game/stateProp/stateProp.h"

#include "console/console.h"
#include "console/consoleRegistration.h"
#include "console/consoleTypes.h"
#include "console/mathTypes.h"
#include "console/stringTable.h"
#include "core/refCountedObj.h"
#include "core/resourceManager.h"
#include "game/fx/fxNet.h"
#include "net/bitStream.h"
#include "ts/tsShape.h"

#include <cstdio>
#include <iterator>
#include <vector>
#include <strings.h>

IMPLEMENT_CO_DATABLOCK_V1(StateProp);
IMPLEMENT_CO_DATABLOCK_V1(StatePropState);
IMPLEMENT_CO_DATABLOCK_V1(StatePropEvent);
ConsoleDataBlockType(TypeStatePropPtr, StateProp) ConsoleDataBlockType(TypeStatePropStatePtr, StatePropState)
    ConsoleDataBlockType(TypeStatePropEventPtr, StatePropEvent)

        namespace
{

   // Null and the empty string both count as not set.
   bool isSet(StringTableEntry text)
   {
      return text && text[0];
   }

   // 0 stands for an empty slot, and resolveSlots skips it on the other side.
   template <class T> SimObjectId idOf(const T* block)
   {
      return block ? block->getId() : 0;
   }

} // namespace

// Gives error messages something to name a block by: its name, its id as text if it has no name,
// or "?" for null.
std::string describeDataBlock(const SimObject* block)
{
   if (!block)
      return "?";
   if (isSet(block->getName()))
      return block->getName();
   return std::to_string(block->getId());
}

//------------------------------------------------------------------------------ network helpers

void StatePropNet::writeText(BitStream* stream, StringTableEntry text)
{
   // Null is sent as an empty string, so the stream cannot tell the two apart. The limit of 255
   // characters leaves room for the terminator in readText's 256-byte buffer.
   stream->writeString(text ? text : "", 255);
}

StringTableEntry StatePropNet::readText(BitStream* stream, bool emptyIsNone)
{
   char buffer[256] = "";
   stream->readString(buffer, sizeof buffer);
   // The caller decides what an empty text means: null for optional names, or the empty string for
   // fields that must not be null.
   if (!buffer[0] && emptyIsNone)
      return nullptr;
   // The string table keeps the text, so the result outlives the local buffer.
   return StringTable::insert(buffer);
}

void StatePropNet::writeFixed(BitStream* stream, float value)
{
   // The value travels as a 32-bit fixed-point integer; readFixed has to use the same width and
   // conversion.
   stream->writeSignedInt(FxNet::toFixed(value), 32);
}

float StatePropNet::readFixed(BitStream* stream)
{
   return FxNet::fromFixed(stream->readSignedInt(32));
}

void StatePropNet::writeColor(BitStream* stream, const ColorI& colour)
{
   // The channels go out as red, green, blue, alpha, and readColor relies on that order.
   stream->write(colour.red);
   stream->write(colour.green);
   stream->write(colour.blue);
   stream->write(colour.alpha);
}

ColorI StatePropNet::readColor(BitStream* stream)
{
   ColorI c;
   stream->read(&c.red);
   stream->read(&c.green);
   stream->read(&c.blue);
   stream->read(&c.alpha);
   return c;
}

//------------------------------------------------------------------------------ StatePropState

void StatePropState::initPersistFields()
{
   Parent::initPersistFields();
   addField("name", TypeString, FieldOf(StatePropState, name), "The state's name (required).");
   addField("sequenceName", TypeString, FieldOf(StatePropState, sequenceName), "Sequence played in the state.");
   addField("firstFrame", TypeS32, FieldOf(StatePropState, firstFrame), "First frame of the range; -1: start.");
   addField("lastFrame", TypeS32, FieldOf(StatePropState, lastFrame), "Last frame of the range; -1: end.");
   addField("loop", TypeBool, FieldOf(StatePropState, loop), "The range repeats.");
   addField("randomInitialFrame", TypeBool, FieldOf(StatePropState, randomInitialFrame),
            "A looping state starts at a random point.");
   addField("lifeTime", TypeS32, FieldOf(StatePropState, lifeTime), "Milliseconds until the state is over; <0: none.");
   addField("lifeTimeVariance", TypeS32, FieldOf(StatePropState, lifeTimeVariance),
            "Up to this many random extra milliseconds.");
   addField("timeScale", TypeF32, FieldOf(StatePropState, timeScale), "Playback speed.");
   addField("nextStateName", TypeString, FieldOf(StatePropState, nextStateName), "State that follows.");
   addField("nextStateOnCollision", TypeString, FieldOf(StatePropState, nextStateOnCollision),
            "State entered after hitting static geometry.");
   // This switch and the three collideWith fields below are not written by packData, so a block
   // filled from a stream keeps its own values for them.
   addField("removeCollisionInThisState", TypeBool, FieldOf(StatePropState, removeCollisionInThisState),
            "No physics while in this state.");
   addField("collideWithActors", TypeBool, FieldOf(StatePropState, collideWithActors), "A body hits characters.");
   addField("collideWithProps", TypeBool, FieldOf(StatePropState, collideWithProps), "A body hits props.");
   addField("collideWithBounds", TypeBool, FieldOf(StatePropState, collideWithBounds), "A body hits the environment.");
}

bool StatePropState::onAdd()
{
   return Parent::onAdd();
}

void StatePropState::packData(BitStream* stream)
{
   Parent::packData(stream);
   // The values carry no tags. A field added, dropped or moved here but not in unpackData would
   // shift everything read after it.
   StatePropNet::writeText(stream, name);
   StatePropNet::writeText(stream, sequenceName);
   stream->write(firstFrame);
   stream->write(lastFrame);
   stream->writeFlag(loop);
   stream->writeFlag(randomInitialFrame);
   stream->write(lifeTime);
   stream->write(lifeTimeVariance);
   StatePropNet::writeFixed(stream, timeScale);
   StatePropNet::writeText(stream, nextStateName);
   StatePropNet::writeText(stream, nextStateOnCollision);
}

void StatePropState::unpackData(BitStream* stream)
{
   Parent::unpackData(stream);
   // Empty texts come back as null, which isSet treats the same way.
   name = StatePropNet::readText(stream, true);
   sequenceName = StatePropNet::readText(stream, true);
   stream->read(&firstFrame);
   stream->read(&lastFrame);
   loop = stream->readFlag();
   randomInitialFrame = stream->readFlag();
   stream->read(&lifeTime);
   stream->read(&lifeTimeVariance);
   timeScale = StatePropNet::readFixed(stream);
   nextStateName = StatePropNet::readText(stream, true);
   nextStateOnCollision = StatePropNet::readText(stream, true);
}

bool StatePropState::preload(bool server, char errorBuffer[256])
{
   // The parent's check runs first and leaves its own message; on failure, nothing more is tested.
   if (!Parent::preload(server, errorBuffer))
      return false;
   // findState passes over states without a name, so such a state could not be reached by name.
   if (!isSet(name)) {
      std::snprintf(errorBuffer, 256, "StatePropState:%s: Field stateName must be defined.",
                    describeDataBlock(this).c_str());
      return false;
   }
   return true;
}

//------------------------------------------------------------------------------ StatePropEvent

void StatePropEvent::initPersistFields()
{
   Parent::initPersistFields();
   addField("stateName", TypeString, FieldOf(StatePropEvent, stateName), "State in which the event fires (required).");
   addField("triggerFrame", TypeS32, FieldOf(StatePropEvent, triggerFrame), "Frame at which it fires; <0: unused.");
   addField("triggerTime", TypeS32, FieldOf(StatePropEvent, triggerTime), "Milliseconds into the state; <0: unused.");
   addField("stateChangeKill", TypeBool, FieldOf(StatePropEvent, stateChangeKill),
            "Leaving the state stops what the event started.");
}

bool StatePropEvent::onAdd()
{
   return Parent::onAdd();
}

void StatePropEvent::packData(BitStream* stream)
{
   Parent::packData(stream);
   StatePropNet::writeText(stream, stateName);
   stream->write(triggerFrame);
   stream->write(triggerTime);
   // Sent only for comparison: the receiving block already has its kind from its class.
   stream->write(mKind);
   stream->writeFlag(stateChangeKill);
}

void StatePropEvent::unpackData(BitStream* stream)
{
   Parent::unpackData(stream);
   stateName = StatePropNet::readText(stream, true);
   stream->read(&triggerFrame);
   stream->read(&triggerTime);
   // The kind is read into a local so that the stream cannot overwrite mKind. The flag after it is
   // read before the comparison, so the whole block is consumed even when the kinds differ.
   std::uint32_t kind = mKind;
   stream->read(&kind);
   stateChangeKill = stream->readFlag();
   // The instance treats an event by its kind: a packet may not make one class pass for another.
   if (kind != mKind)
      stream->setError();
}

bool StatePropEvent::preload(bool server, char errorBuffer[256])
{
   if (!Parent::preload(server, errorBuffer))
      return false;
   // Checks only that a state is named, not that a prop has a state of that name.
   if (!isSet(stateName)) {
      std::snprintf(errorBuffer, 256, "StatePropEvent:%s: Field stateName must be defined.",
                    describeDataBlock(this).c_str());
      return false;
   }
   // One trigger is enough: triggerFrame 12 with triggerTime left at -1 passes.
   if (triggerFrame == -1 && triggerTime == -1) {
      std::snprintf(errorBuffer, 256, "StatePropEvent:%s: Field triggerFrame or triggerTime must be defined.",
                    describeDataBlock(this).c_str());
      return false;
   }
   return true;
}

//------------------------------------------------------------------------------ StateProp

StateProp::StateProp()
    : geometryType(StringTable::insert("")), collisionSound(geometryType), collisionDecal(geometryType)
{
}

StateProp::~StateProp()
{
   releaseShape();
}

void StateProp::releaseShape()
{
   // The pointer is cleared after the release, so a second call does nothing and the reference is
   // given back once.
   if (mShape)
      RefCountedObj::release(mShape);
   mShape = nullptr;
}

void StateProp::initPersistFields()
{
   Parent::initPersistFields();
   addField("shapeName", TypeFilename, FieldOf(StateProp, shapeName), "The prop's shape.");
   addField("states", TypeStatePropStatePtr, FieldOf(StateProp, states), "The prop's states.");
   addField("events", TypeStatePropEventPtr, FieldOf(StateProp, events), "The timed events of all states.");
   addField("contexts", TypeContextDatablockPtr, FieldOf(StateProp, contexts), "Click-to-interact options.");
   addField("hasRigidBody", TypeBool, FieldOf(StateProp, hasRigidBody), "A simulated physics body.");
   addField("saveState", TypeBool, FieldOf(StateProp, saveState), "Report each adopted state to script.");
   addField("orientOnVelocity", TypeBool, FieldOf(StateProp, orientOnVelocity), "Drawn facing along the velocity.");
   addField("geometryType", TypeString, FieldOf(StateProp, geometryType), "sphere, capsule or (else) box.");
   addField("collisionSound", TypeString, FieldOf(StateProp, collisionSound), "Event played at an impact.");
   addField("collisionDecal", TypeString, FieldOf(StateProp, collisionDecal), "Decal data block placed at an impact.");
   addField("collisionDecalColor", TypeColorF, FieldOf(StateProp, collisionDecalColor), "Colour of that decal.");
   addField("substantialImpactThreshold", TypeF32, FieldOf(StateProp, substantialImpactThreshold),
            "Impact speed that counts against static geometry.");
   addField("overrideCollisionRadius", TypeF32, FieldOf(StateProp, overrideCollisionRadius),
            "Radius of a sphere body; 0: from the box.");
   addField("noCollision", TypeBool, FieldOf(StateProp, noCollision), "No physics at all.");
   addField("bouncyThreshold", TypeF32, FieldOf(StateProp, bouncyThreshold), "Above 0: least speed of a bounce.");
   addField("bouncyness", TypeF32, FieldOf(StateProp, bouncyness), "Restitution with bouncyThreshold.");
   // Not part of packData, so a block filled from a stream keeps its own value.
   addField("disableBodyAtRest", TypeBool, FieldOf(StateProp, disableBodyAtRest), "A resting body sleeps.");
   addField("mountScale", TypePoint3F, FieldOf(StateProp, mountScale), "Scale while mounted on a character.");
}

bool StateProp::onAdd()
{
   if (!Parent::onAdd())
      return false;
   // A named prop gets a script namespace of its own, linked to that of its class, so callbacks
   // can be written for this one prop. If linking fails, the prop keeps the namespace it had.
   if (const char* own = getName(); isSet(own))
      if (Con::linkNamespacesByName(getClassName(), own))
         setNamespace(Con::lookupNamespace(own));
   // Fields set before registration are picked up here; later changes come through
   // onStaticModified.
   watchReferences();
   return true;
}

void StateProp::onStaticModified(const char* fieldName)
{
   Parent::onStaticModified(fieldName);
   // Only these three arrays hold links to other blocks. The comparison ignores case, so a script
   // may write "States" as well.
   if (fieldName && (strcasecmp(fieldName, "states") == 0 || strcasecmp(fieldName, "events") == 0 ||
                     strcasecmp(fieldName, "contexts") == 0))
      watchReferences();
}

void StateProp::watchReferences()
{
   // The list is built anew from all three arrays, so a block that was replaced in its slot is no
   // longer watched. Empty slots go in as null.
   std::vector<SimObject*> named;
   named.insert(named.end(), std::begin(states), std::end(states));
   named.insert(named.end(), std::begin(events), std::end(events));
   named.insert(named.end(), std::begin(contexts), std::end(contexts));
   mWatched.assign(named);
}

void StateProp::onWatchedObjectDeleted(SimObject* object)
{
   Parent::onWatchedObjectDeleted(object);
   // Objects that this prop does not name are left to the parent's handling.
   if (!mWatched.isWatching(object))
      return;
   mWatched.forget(object);
   // A generic lambda, since the three arrays hold different pointer types. It goes through the
   // whole array because the same block may fill several slots.
   const auto empty = [object](auto& slots) {
      bool any = false;
      for (auto& slot : slots)
         if (slot == object) {
            slot = nullptr;
            any = true;
         }
      return any;
   };
   // Every array is emptied, not only the first that names it.
   bool any = empty(states);
   // The call stands to the left of ||; the other way round, an earlier hit would skip it and
   // leave dangling pointers in this array.
   any = empty(events) || any;
   any = empty(contexts) || any;
   if (any)
      Con::printWarning("StateProp:%s: %s %s was deleted while the prop named it; its slot is empty now.",
                        describeDataBlock(this).c_str(), object->getClassName(), object->getIdString());
}

void StateProp::packData(BitStream* stream)
{
   Parent::packData(stream);
   StatePropNet::writeText(stream, shapeName);
   // Between unpackData and a successful preload the pointers are null. Sending the stored ids in
   // that time passes the block on with its links instead of with zeros.
   for (int i = 0; i < kStates; ++i)
      stream->write(mReferencesPending ? mStateIds[i] : idOf(states[i]));
   for (int i = 0; i < kEvents; ++i)
      stream->write(mReferencesPending ? mEventIds[i] : idOf(events[i]));
   for (int i = 0; i < kContexts; ++i)
      stream->write(mReferencesPending ? mContextIds[i] : idOf(contexts[i]));
   stream->writeFlag(hasRigidBody);
   stream->writeFlag(saveState);
   stream->writeFlag(orientOnVelocity);
   stream->writeFlag(noCollision);
   stream->write(bouncyThreshold);
   stream->write(bouncyness);
   // The precision of 0.01 has to be the same in unpackData.
   stream->writePackedPoint(mountScale, 0.01f);
   StatePropNet::writeText(stream, geometryType);
   StatePropNet::writeText(stream, collisionSound);
   StatePropNet::writeText(stream, collisionDecal);
   // The colour is sent as integer channels, so it comes back rounded: 0.5 returns as a nearby
   // multiple of 1/255.
   StatePropNet::writeColor(stream, collisionDecalColor.toColorI());
   StatePropNet::writeFixed(stream, substantialImpactThreshold);
   stream->write(overrideCollisionRadius);
}

void StateProp::unpackData(BitStream* stream)
{
   Parent::unpackData(stream);
   shapeName = StatePropNet::readText(stream, true);
   // No counts are sent. The array sizes fix how many ids follow, with 0 for an empty slot.
   for (SimObjectId& id : mStateIds)
      stream->read(&id);
   for (SimObjectId& id : mEventIds)
      stream->read(&id);
   for (SimObjectId& id : mContextIds)
      stream->read(&id);
   // Pointers from earlier contents must not stay beside the new ids, so each slot is empty until
   // resolveReferences fills it.
   for (auto& s : states)
      s = nullptr;
   for (auto& e : events)
      e = nullptr;
   for (auto& c : contexts)
      c = nullptr;
   mReferencesPending = true;
   hasRigidBody = stream->readFlag();
   saveState = stream->readFlag();
   orientOnVelocity = stream->readFlag();
   noCollision = stream->readFlag();
   stream->read(&bouncyThreshold);
   stream->read(&bouncyness);
   stream->readPackedPoint(&mountScale, 0.01f);
   // These three texts keep the empty string instead of null, matching what the constructor gives
   // them.
   geometryType = StatePropNet::readText(stream, false);
   collisionSound = StatePropNet::readText(stream, false);
   collisionDecal = StatePropNet::readText(stream, false);
   const ColorI c = StatePropNet::readColor(stream);
   // Turns 0..255 back into 0..1: 255 gives 1.0 and 51 gives 0.2.
   collisionDecalColor = ColorF(c.red / 255.0f, c.green / 255.0f, c.blue / 255.0f, c.alpha / 255.0f);
   substantialImpactThreshold = StatePropNet::readFixed(stream);
   stream->read(&overrideCollisionRadius);
}

namespace {

// Looks each non-zero id up as a T; false with the message for the first that is none.
template <class T, int N>
bool resolveSlots(const SimObjectId (&ids)[N], T* (&slots)[N], const char* format, const std::string& prop,
                  char errorBuffer[256])
{
   for (int i = 0; i < N; ++i) {
      // Cleared first, so that a slot with id 0 ends up null whatever it held before.
      slots[i] = nullptr;
      if (ids[i] == 0)
         continue;
      // The cast gives null for an object of another class, so a wrong id fails just like an
      // unknown one.
      slots[i] = dynamic_cast<T*>(Sim::findObjectById(ids[i]));
      if (!slots[i]) {
         // The format has to take a string and then an int, in that order.
         std::snprintf(errorBuffer, 256, format, prop.c_str(), int(ids[i]));
         return false;
      }
   }
   return true;
}

} // namespace

bool StateProp::resolveReferences(char errorBuffer[256])
{
   const std::string me = describeDataBlock(this);
   // The || chain stops at the first array that fails, so the message in errorBuffer is about that
   // one. Slots resolved before it stay filled.
   if (!resolveSlots(mStateIds, states, "StateProp:%s: Failed to find StatePropState datablock with id: %d.", me,
                     errorBuffer) ||
       !resolveSlots(mEventIds, events, "StateProp:%s: Failed to find StatePropEvent datablock with id: %d.", me,
                     errorBuffer) ||
       !resolveSlots(mContextIds, contexts, "StateProp:%s: Failed to find ContextDatablock with id: %d.", me,
                     errorBuffer))
      return false;
   // Cleared only after all three arrays are resolved. After a failure the ids still count, and a
   // later preload starts the lookup again.
   mReferencesPending = false;
   // These pointers were not set through console fields, so onStaticModified did not put them on
   // the watch list.
   watchReferences();
   return true;
}

bool StateProp::preload(bool server, char errorBuffer[256])
{
   if (!Parent::preload(server, errorBuffer))
      return false;
   // A prop may do without a shape, but a named one has to load.
   if (isSet(shapeName)) {
      // A file that loads as some other kind of resource is refused like one that does not load.
      auto* shape = dynamic_cast<TSShape*>(ResourceMgr::getShared()->load(shapeName));
      if (!shape) {
         std::snprintf(errorBuffer, 256, "StateProp:%s: Failed to load shape: %s.", describeDataBlock(this).c_str(),
                       shapeName);
         return false;
      }
      // Preloading again with the same shape takes no second reference, which matters because
      // releaseShape gives back just one.
      if (shape != mShape) {
         releaseShape();
         mShape = RefCountedObj::retain(shape);
      }
   }
   // Has to come before the search for a state: until the ids are resolved all slots are null, and
   // a received prop would be turned down as having no states.
   if (mReferencesPending && !resolveReferences(errorBuffer))
      return false;
   // One filled slot anywhere is enough; gaps between states are allowed.
   for (const StatePropState* s : states)
      if (s)
         return true;
   std::snprintf(errorBuffer, 256, "StateProp:%s: No states defined.", describeDataBlock(this).c_str());
   return false;
}

StatePropState* StateProp::findState(const char* stateName) const
{
   // An unset name finds nothing, so a state's optional next-state names can be passed in
   // unchecked.
   if (!isSet(stateName))
      return nullptr;
   // Names are compared without regard to case and the lowest slot wins among equals. Slots can be
   // null, either left empty or cleared when their block was deleted.
   for (StatePropState* s : states)
      if (s && isSet(s->name) && strcasecmp(s->name, stateName) == 0)
         return s;
   return nullptr;
}
