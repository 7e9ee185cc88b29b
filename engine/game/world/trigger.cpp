/*
 * Turns reported physics contacts into enter and leave callbacks for scripts. potentialEnterObject
 * puts an object in both mInsideObjects and mPendingEnters; processTick then empties the pending
 * list through announceEntries and, at intervals, drops what no longer overlaps through
 * testLeaves. Whatever is pending is also inside, so code that takes an object out must clear both
 * lists. Script runs in the middle of these walks, so the lists are changed before a callback and
 * the trigger's own survival is tested after it.
 */
#include "game/world/trigger.h"

#include "console/console.h"
#include "console/consoleRegistration.h"
#include "console/consoleTypes.h"
#include "net/bitStream.h"
#include "physics/physicsWorld.h"
#include "sim/sceneGraphSeam.h"

#include <algorithm>
#include <cstdlib>
#include <string>

IMPLEMENT_CO_DATABLOCK_V1(TriggerData);
IMPLEMENT_CO_NETOBJECT_V1(Trigger);

namespace {

const ColorF kShapeColour(1.0f, 0.2f, 0.0f, 1.0f);
const ColorF kPolyhedronColour(0.9f, 0.9f, 0.1f, 1.0f);

// A deleted trigger leaves the pointer null; one that is removed but still in memory is caught by
// isRemoved.
bool isAlive(const SimObjectPtr<Trigger>& self)
{
   return self && !self->isRemoved();
}

} // namespace

//------------------------------------------------------------------------------ TriggerData

void TriggerData::initPersistFields()
{
   Parent::initPersistFields();
   addField("tickPeriodMS", TypeS32, FieldOf(TriggerData, mTickPeriodMs), "Time between leave tests (ms).");
}

void TriggerData::packData(BitStream* stream)
{
   Parent::packData(stream);
   stream->write(mTickPeriodMs);
}

void TriggerData::unpackData(BitStream* stream)
{
   Parent::unpackData(stream);
   stream->read(&mTickPeriodMs);
}

//------------------------------------------------------------------------------ Trigger

Trigger::Trigger()
{
   addTypeMask(kTriggerTypeBit);
   setGhostable(false);
   setCollisionCategory(kTriggerCategory);
}

void Trigger::initPersistFields()
{
   Parent::initPersistFields();
   addField("polyhedron", TypeTriggerPolyhedron, FieldOf(Trigger, mPolyhedron), "Shape in object space.");
}

bool Trigger::onAdd()
{
   if (!Parent::onAdd())
      return false;
   Con::callMethod(this, "onAdd", {getIdString()});
   // The console writes the field straight into mPolyhedron, so the box and clip list are derived
   // from it here, before the scene gets the object. The copy keeps source and destination apart,
   // as the region writes to mPolyhedron through its reference.
   setPolyhedron(TriggerPolyhedron(mPolyhedron));
   enterScene();
   return true;
}

void Trigger::onRemove()
{
   // Script is told first, while getNumObjects and getObject still answer for what is inside. No
   // onLeaveTrigger is sent for these objects.
   Con::callMethod(this, "onRemove", {getIdString()});
   for (GameBase* object : mInsideObjects)
      stopWatchingForDeletion(object);
   mInsideObjects.clear();
   mPendingEnters.clear();
   mRegion.clearConvexes();
   leaveScene();
   Parent::onRemove();
}

void Trigger::onEditorEnable()
{
   setGhostable(true);
   setScopeAlways(true);
   mShown = true;
}

void Trigger::onEditorDisable()
{
   setGhostable(false);
   setScopeAlways(false);
   mShown = false;
}

void Trigger::setWorldTransform(const MatrixF& transform)
{
   Parent::setWorldTransform(transform);
   // Parent runs first because updateClipTransform reads the transform back from the object.
   if (isServerObject()) {
      mRegion.updateClipTransform(*this);
      setMaskBits(kShapeMask);
   }
}

bool Trigger::onNewDataBlock(GameBaseData* dataBlock)
{
   // The cast gives null for a null block as well as for one of another class, so either is
   // refused before Parent takes it.
   auto* triggerData = dynamic_cast<TriggerData*>(dataBlock);
   if (!triggerData || !Parent::onNewDataBlock(dataBlock))
      return false;
   mTriggerData = triggerData;
   scriptOnNewDataBlock();
   return true;
}

void Trigger::setPolyhedron(const TriggerPolyhedron& polyhedron)
{
   mRegion.setPolyhedron(*this, polyhedron);
}

void Trigger::buildConvex(const Box3F& queryBox, ConvexWorkingList& list)
{
   mRegion.buildConvex(*this, queryBox, list);
}

//------------------------------------------------------------------------------ entering and leaving

bool Trigger::testObject(const GameBase* object) const
{
   if (!object || object == this)
      return false;
   dGeomID mine = getPhysicsGeom();
   dGeomID theirs = object->getPhysicsGeom();
   // ODE aborts on a null geometry.
   if (!mine || !theirs)
      return false;
   dContactGeom contact;
   return dCollide(mine, theirs, 1, &contact, sizeof contact) > 0;
}

// touching true means the caller has already found a contact, so the overlap test is skipped. An
// object already inside is ignored, which keeps repeated contacts from announcing it twice.
void Trigger::potentialEnterObject(GameBase* object, bool touching)
{
   if (!object || std::find(mInsideObjects.begin(), mInsideObjects.end(), object) != mInsideObjects.end())
      return;
   if (!touching && !testObject(object))
      return;
   mInsideObjects.push_back(object);
   watchForDeletion(object);
   mPendingEnters.push_back(object);
}

bool Trigger::isPending(const GameBase* object) const
{
   return std::find(mPendingEnters.begin(), mPendingEnters.end(), object) != mPendingEnters.end();
}

// Indices follow the order of entry, and a departure moves later ones down: with three inside,
// when index 0 leaves, the old index 1 answers to 0.
GameBase* Trigger::getObject(std::int32_t index) const
{
   if (index < 0 || std::uint32_t(index) >= mInsideObjects.size())
      return nullptr;
   return mInsideObjects[std::size_t(index)];
}

void Trigger::callDataBlock(const char* callback, const GameBase* object)
{
   if (!mDataBlock)
      return;
   // Copies: the callback may delete either object.
   const std::string triggerId = getIdString();
   const std::string objectId = object->getIdString();
   Con::callMethod(mDataBlock, callback, {triggerId.c_str(), objectId.c_str()});
}

// Lifts no watch, unlike testLeaves, because it serves the notice that the object is being
// deleted.
void Trigger::forget(GameBase* object)
{
   std::erase(mInsideObjects, object);
   std::erase(mPendingEnters, object);
}

void Trigger::followCollisionRender()
{
   const bool on = Physics::isCollisionRenderEnabled();
   if (on && !isGhostable()) {
      setGhostable(true);
      setScopeAlways(true);
   }
   else if (!on && isGhostable()) {
      setGhostable(false);
      setScopeAlways(false);
   }
}

// Takes from the back, so objects that entered as A, B, C are announced C, B, A. The loop looks at
// the list afresh after a callback, so an entry added by one is announced in the same call.
bool Trigger::announceEntries()
{
   const SimObjectPtr<Trigger> self(this);
   while (!mPendingEnters.empty()) {
      GameBase* object = mPendingEnters.back();
      mPendingEnters.pop_back();
      callDataBlock("onEnterTrigger", object);
      if (!isAlive(self))
         return false;
   }
   return true;
}

// Walks backwards so that erasing index i shifts only objects already tested. Suppose four are
// inside and index 3 has left: if its callback deletes two of the remaining three, i is cut from 3
// to 1 and index 0 is tested next.
bool Trigger::testLeaves()
{
   const SimObjectPtr<Trigger> self(this);
   for (std::size_t i = mInsideObjects.size(); i > 0;) {
      // A callback may have taken objects out: start again from the end that is left.
      i = std::min(i, mInsideObjects.size());
      if (i == 0)
         break;
      --i;
      GameBase* object = mInsideObjects[i];
      if (testObject(object))
         continue;
      // The object is out of both lists and unwatched before the script hears of it, so deleting
      // it in the callback brings no second onLeaveTrigger.
      mInsideObjects.erase(mInsideObjects.begin() + std::ptrdiff_t(i));
      std::erase(mPendingEnters, object);
      stopWatchingForDeletion(object);
      callDataBlock("onLeaveTrigger", object);
      if (!isAlive(self))
         return false;
   }
   return true;
}

void Trigger::processTick(const Move* move)
{
   Parent::processTick(move);
   if (isGhost())
      return;
   followCollisionRender();
   // Pending objects are inside too, so an empty inside list leaves nothing to announce. The
   // accumulator keeps its value meanwhile.
   if (mInsideObjects.empty())
      return;
   if (!announceEntries())
      return;
   const std::int32_t period = mTriggerData ? mTriggerData->mTickPeriodMs : 100;
   // The accumulator must pass the period, not just reach it. With a period of 100 and ticks of,
   // say, 32 ms, four ticks bring it to 128 and the fifth runs testLeaves. Comparing in 64 bits
   // keeps a negative period negative, which then tests on each tick.
   if (std::int64_t(mTickAccumulator) <= std::int64_t(period)) {
      mTickAccumulator += ProcessList::kTickMs;
      return;
   }
   mTickAccumulator = 0;
   testLeaves();
}

void Trigger::onWatchedObjectDeleted(SimObject* object)
{
   auto* gameObject = dynamic_cast<GameBase*>(object);
   if (gameObject && std::find(mInsideObjects.begin(), mInsideObjects.end(), gameObject) != mInsideObjects.end()) {
      const SimObjectPtr<Trigger> self(this);
      forget(gameObject);
      callDataBlock("onLeaveTrigger", gameObject);
      // Parent's handler runs on this trigger, so it must not be reached once the callback has
      // deleted it.
      if (!self)
         return;
   }
   Parent::onWatchedObjectDeleted(object);
}

//------------------------------------------------------------------------------ display and rays

bool Trigger::castRay(const Point3F& start, const Point3F& end, SceneRayHit* hit)
{
   float t = 0.0f;
   Point3F normal;
   if (!mObjBox.collideLine(start, end, &t, &normal))
      return false;
   hit->t = t;
   hit->normal = normal;
   return true;
}

bool Trigger::prepRenderImage(SceneRenderQueue& queue, std::uint32_t stateKey)
{
   if (isLastState(stateKey))
      return false;
   setLastState(stateKey);
   if (mShown)
      queue.insertRenderImage({this, SceneRenderImage::Opaque});
   return false;
}

void Trigger::renderObject(const SceneRenderImage&)
{
   if (Physics::isCollisionRenderEnabled())
      renderPhysicsShape(kShapeColour, false, kShapeColour);
   else
      renderPolyhedron(*this, mPolyhedron, kPolyhedronColour);
}

std::uint32_t Trigger::packUpdate(NetConnection* conn, std::uint32_t mask, BitStream* stream)
{
   Parent::packUpdate(conn, mask, stream);
   mRegion.writeShape(*this, stream);
   return 0;
}

void Trigger::unpackUpdate(NetConnection* conn, BitStream* stream)
{
   Parent::unpackUpdate(conn, stream);
   // After a failed Parent read the stream position means nothing, so the region keeps its shape.
   if (stream->isValid())
      mRegion.readShape(*this, stream);
}

//------------------------------------------------------------------------------ script

ConsoleMethod(Trigger, getNumObjects, std::int32_t, 2, 2, "()")
{
   // Includes objects whose entry is still to be announced.
   return std::int32_t(object->getNumObjects());
}

ConsoleMethod(Trigger, getObject, std::int32_t, 3, 3, "(index)")
{
   const GameBase* inside = object->getObject(std::atoi(argv[2]));
   return inside ? std::int32_t(inside->getId()) : -1;
}

namespace {

// Tells every member of the trigger's group; members may go while they are told.
void tellGroup(SimObject* trigger, const char* callback, std::initializer_list<const char*> args)
{
   SimGroup* group = trigger->getGroup();
   if (!group)
      return;
   // The snapshot's pointers turn null when a member is deleted, so the group may change during
   // the walk; a member added meanwhile is not told.
   std::vector<SimObjectPtr<SimObject>> members(group->begin(), group->end());
   for (const SimObjectPtr<SimObject>& member : members)
      if (member)
         Con::callMethod(member, callback, args);
}

void tellGroupOfEntry(const char* triggerName, const char* objectName, const char* entering)
{
   SimObject* trigger = Sim::findObjectByPath(triggerName);
   SimObject* object = Sim::findObjectByPath(objectName);
   if (!trigger || !object)
      return;
   const std::string triggerId = trigger->getIdString();
   const std::string objectId = object->getIdString();
   tellGroup(trigger, "onTrigger", {triggerId.c_str(), objectId.c_str(), entering});
}

} // namespace

// argv[2] and argv[3] are the two ids callDataBlock passes. Group members get them with "1" for an
// entry; onLeaveTrigger sends "0" to the same onTrigger method.
ConsoleMethod(TriggerData, onEnterTrigger, void, 4, 4, "(trigger, object)")
{
   tellGroupOfEntry(argv[2], argv[3], "1");
}

ConsoleMethod(TriggerData, onLeaveTrigger, void, 4, 4, "(trigger, object)")
{
   tellGroupOfEntry(argv[2], argv[3], "0");
}

ConsoleMethod(TriggerData, onTickTrigger, void, 3, 3, "(trigger)")
{
   SimObject* trigger = Sim::findObjectByPath(argv[2]);
   if (!trigger)
      return;
   const std::string triggerId = trigger->getIdString();
   tellGroup(trigger, "onTriggerTick", {triggerId.c_str()});
}
