/*
 * Ties a game object to its data block, its process list and its context slots, and carries
 * changes to its ghosts. Registration checks the data block first, then adds the object to the
 * lists; removal takes it off them again. On the server, changes set dirty bits, and packUpdate
 * writes a flag for each part, followed by the data if its bit is set; unpackUpdate must read the
 * parts in that same order. Both classes refresh a field watch after their fields change, so that
 * a deleted data block can be cleared from them.
 */
#include "game/world/gameBase.h"

#include "console/console.h"
#include "console/consoleNamespace.h"
#include "console/consoleTypes.h"
#include "console/stringTable.h"
#include "game/world/contextDatablock.h"
#include "game/core/gameConnection.h"
#include "net/bitStream.h"
#include "net/netConnection.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <strings.h>

IMPLEMENT_CO_DATABLOCK_V1(GameBaseData);
IMPLEMENT_CO_NETOBJECT_V1(GameBase);
ConsoleDataBlockType(TypeGameBaseDataPtr, GameBaseData)

namespace {

constexpr std::uint32_t kPlayerTypeBit = 0x4000;
constexpr std::uint32_t kProjectileTypeBit = 0x40000;
constexpr std::uint32_t kItemTypeBit = 0x8000;

// Server objects and ghosts are ticked from separate lists, so a change of order must mark the
// list of the object's own side.
ProcessList& listFor(const GameBase& object)
{
   return object.isGhost() ? ghostProcessList : serverProcessList;
}

} // namespace

//------------------------------------------------------------------------------ GameBaseData

GameBaseData::GameBaseData() : mCategory(StringTable::insert("")), mClassName(mCategory) {}

void GameBaseData::initPersistFields()
{
   Parent::initPersistFields();
   addField("category", TypeCaseString, FieldOf(GameBaseData, mCategory), "Editor category.");
   addField("className", TypeString, FieldOf(GameBaseData, mClassName), "Script class between the class and the name.");
}

bool GameBaseData::onAdd()
{
   if (!Parent::onAdd())
      return false;
   const StringTableEntry classNs = StringTable::insert(getClassName());
   if (const char* name = getName(); name && *name) {
      // A className that equals the engine class, in any case, is left out of the chain, which
      // would otherwise link that namespace to itself.
      const bool ownClass = mClassName && *mClassName && strcasecmp(mClassName, classNs) != 0;
      const StringTableEntry linked = mLinks.link(classNs, nullptr, ownClass ? mClassName : nullptr, name);
      // Equal table entries share one pointer, so == is enough. The namespace is set only when the
      // chain reached the object's name.
      if (linked == StringTable::insert(name))
         setNamespace(Con::lookupNamespace(linked));
   }
   // Filled in for nameless data blocks too, so className is not empty after registration.
   if (!mClassName || !*mClassName)
      mClassName = classNs;
   mFieldWatch.refresh();
   return true;
}

void GameBaseData::onStaticModified(const char* fieldName)
{
   Parent::onStaticModified(fieldName);
   // Before registration there is nothing to refresh yet; onAdd does it at its end.
   if (isProperlyAdded())
      mFieldWatch.refresh();
}

void GameBaseData::onPreloaded()
{
   Parent::onPreloaded();
   mFieldWatch.refresh();
}

void GameBaseData::onWatchedObjectDeleted(SimObject* object)
{
   Parent::onWatchedObjectDeleted(object);
   mFieldWatch.onDeleted(object);
}

void GameBaseData::onRemove()
{
   // Objects still running on this data block go first: none may outlive it. (A script's
   // delete is refused while they live; this is the group, mission-end and shutdown path.)
   std::vector<SimObjectId> users;
   // Only ids are collected here, because deleting an object takes it off the list being walked.
   for (const ProcessList* list : {&serverProcessList, &ghostProcessList})
      for (ProcessObject* p : list->getObjects())
         if (auto* user = dynamic_cast<GameBase*>(p); user && user->getDataBlock() == this)
            users.push_back(user->getId());
   // Each id is looked up again, since deleting one object may already have removed another from
   // the list of users.
   for (SimObjectId id : users)
      if (SimObject* user = Sim::findObjectById(id))
         user->deleteObject();
   // Comes after the users are gone: while being removed they may still call script methods on
   // this data block through scriptOnRemove.
   mLinks.unlink();
   Parent::onRemove();
}

SimObject* GameBaseData::findLiveUser() const
{
   // An object already being deleted does not count, so it cannot hold up the deletion of its data
   // block.
   for (const ProcessList* list : {&serverProcessList, &ghostProcessList})
      for (ProcessObject* p : list->getObjects())
         if (auto* user = dynamic_cast<GameBase*>(p); user && user->getDataBlock() == this && !user->isDeleted())
            return user;
   return nullptr;
}

void GameBaseData::unpackData(BitStream* stream)
{
   Parent::unpackData(stream);
   mReceived = true;
}

bool GameBaseData::preload(bool server, char errorBuffer[256])
{
   if (!Parent::preload(server, errorBuffer))
      return false;
   // Set by unpackData and cleared once the base preload succeeds; a failed preload leaves it set.
   mReceived = false;
   return true;
}

//------------------------------------------------------------------------------ GameBase

GameBase::GameBase() : mNameTag(StringTable::insert(""))
{
   addTypeMask(kGameBaseTypeBit);
   setGhostable(true);
   addCollisionCategory(kGameBaseCategoryBit);
}

// Repeats the list removals of onRemove for an object destroyed while still listed, and does so
// while mContexts still exists. Leaving the holder list twice is harmless.
GameBase::~GameBase()
{
   unregisterContextSlots(&mContexts);
   clearProcessAfter();
   removeFromProcessList();
}

void GameBase::initPersistFields()
{
   Parent::initPersistFields();
   addGroup("Misc");
   addField("nameTag", TypeCaseString, FieldOf(GameBase, mNameTag), "Name shown for the object.");
   addField("dataBlock", TypeGameBaseDataPtr, FieldOf(GameBase, mDataBlock), "Data block of the object.");
   endGroup("Misc");
   addGroup("Context");
   // The four slots of the context record, as one array field.
   FieldSlot contexts = FieldOf(GameBase, mContexts);
   // FieldOf gives the place of the whole record, so the offset moves on to its first slot. The
   // console then steps by one pointer per element: with 8-byte pointers, slot 2 lies 16 bytes
   // after slot 0.
   contexts.offset += ContextSlots::slotsOffset();
   contexts.elementSize = sizeof(ContextDatablock*);
   contexts.elementCount = ContextSlots::kMaxContexts;
   addField("Contexts", TypeContextDatablockPtr, contexts, "Click-to-interact options.");
   endGroup("Context");
}

bool GameBase::onAdd()
{
   if (!Parent::onAdd() || !mDataBlock)
      return false;
   // A ghost got its data block through unpackUpdate, where setDataBlock already ran
   // onNewDataBlock, so that step is not repeated here.
   if (isGhost()) {
      ghostProcessList.addObject(this);
      mFieldWatch.refresh();
      return true;
   }
   // Before registration setDataBlock only stored the pointer. The virtual call happens now, so a
   // subclass can still refuse the data block before the object is ticked or offered.
   if (!onNewDataBlock(mDataBlock))
      return false;
   serverProcessList.addObject(this);
   if (const char* name = getName(); name && *name)
      if (Con::linkNamespacesByName(getClassName(), name))
         setNamespace(Con::lookupNamespace(name));
   // A hidden object stays off the list until onContextHolderHidden reports it shown.
   if (!isHidden())
      registerContextSlots(&mContexts);
   mFieldWatch.refresh();
   return true;
}

void GameBase::onRemove()
{
   // Off both lists before the base class takes the object down, so that it is neither offered nor
   // ticked meanwhile.
   unregisterContextSlots(&mContexts);
   removeFromProcessList();
   Parent::onRemove();
}

void GameBase::onContextHolderHidden(bool hidden)
{
   hidden ? unregisterContextSlots(&mContexts) : registerContextSlots(&mContexts);
}

void GameBase::onStaticModified(const char* fieldName)
{
   Parent::onStaticModified(fieldName);
   if (isProperlyAdded())
      mFieldWatch.refresh();
   if (!fieldName || std::strcmp(fieldName, "Contexts") != 0)
      return;
   // The field writes the slot pointers directly, bypassing add and set, so the watches must be
   // renewed here.
   mContexts.sync();
   if (isServerObject())
      setMaskBits(ContextsMask);
}

void GameBase::onWatchedObjectDeleted(SimObject* object)
{
   Parent::onWatchedObjectDeleted(object);
   // Can be called for any deleted object: forget returns at once when no slot is watching it.
   mContexts.forget(object);
   mFieldWatch.onDeleted(object);
}

void GameBase::onInspectApplied()
{
   Parent::onInspectApplied();
   if (isServerObject())
      setMaskBits(ExtendedInfoMask);
}

//------------------------------------------------------------------------------ data block

bool GameBase::setDataBlock(GameBaseData* dataBlock)
{
   // Returns true even for null here; onAdd later fails when no data block is set.
   if (isServerObject() && !isProperlyAdded()) {
      mDataBlock = dataBlock;
      return true;
   }
   if (dataBlock != mDataBlock)
      return onNewDataBlock(dataBlock);
   return true;
}

bool GameBase::onNewDataBlock(GameBaseData* dataBlock)
{
   // Stored before the test, so after a false return the object has no data block. Subclasses that
   // override this must expect that.
   mDataBlock = dataBlock;
   if (!mDataBlock)
      return false;
   setMaskBits(DataBlockMask);
   return true;
}

void GameBase::scriptOnAdd()
{
   // The callback runs on the data block, with the object's id as its argument; ghosts raise none.
   if (isServerObject() && mDataBlock)
      Con::callMethod(mDataBlock, "onAdd", {getIdString()});
}

void GameBase::scriptOnNewDataBlock()
{
   if (isServerObject() && mDataBlock)
      Con::callMethod(mDataBlock, "onNewDataBlock", {getIdString()});
}

void GameBase::scriptOnRemove()
{
   if (isServerObject() && mDataBlock)
      Con::callMethod(mDataBlock, "onRemove", {getIdString()});
}

//------------------------------------------------------------------------------ ticks

void GameBase::processTick(const Move*)
{
   mInterpolationDelta = 0.0f;
}

void GameBase::interpolateTick(float delta)
{
   mInterpolationDelta = delta;
}

void GameBase::advanceTime(float seconds)
{
   mLastAdvanceTime = seconds;
}

void GameBase::processAfter(GameBase* obj)
{
   // Two objects that each wait for the other could not be ordered. If B runs after A and A is now
   // told to run after B, B's link is cleared first.
   if (obj && obj->getProcessAfter() == this)
      obj->clearProcessAfter();
   ProcessObject::processAfter(obj);
   // The list has to be sorted again before the new order takes effect.
   listFor(*this).markDirty();
}

//------------------------------------------------------------------------------ control

MoveConnection* GameBase::getControllingConnection() const
{
   GameConnection* client = getControllingClient();
   return client ? client->getMoveConnection() : nullptr;
}

void GameBase::setControllingConnection(GameConnection* conn)
{
   // Read before the base class replaces it; the comparisons below need the previous client.
   GameConnection* old = getControllingClient();
   Parent::setControllingConnection(conn);
   if (isServerObject()) {
      setMaskBits(ControlMask);
      return;
   }
   // Setting the same connection again calls nothing. A change from one connection to another
   // calls "0" and then "1".
   if (old && old != conn)
      Con::callMethod(this, "setControl", {"0"});
   if (conn && conn != old)
      Con::callMethod(this, "setControl", {"1"});
}

//------------------------------------------------------------------------------ network

std::uint32_t GameBase::packUpdate(NetConnection* conn, std::uint32_t mask, BitStream* stream)
{
   Parent::packUpdate(conn, mask, stream);
   if (stream->writeFlag((mask & ScaleMask) != 0))
      stream->writePoint3F(mObjScale);
   // The id is sent relative to the first data block id to fit the fixed bit count: the sixth
   // possible id goes out as 5. With no data block the flag is false and no id follows.
   if (stream->writeFlag((mask & DataBlockMask) != 0 && mDataBlock))
      stream->writeInt(mDataBlock->getId() - DataBlockObjectIdFirst, DataBlockObjectIdBitSize);
   // All four slots are sent, empty ones as -1, so the reader needs no count.
   if (stream->writeFlag((mask & ContextsMask) != 0))
      for (std::uint32_t i = 0; i < ContextSlots::kMaxContexts; ++i)
         stream->write(std::int32_t(mContexts.getContextId(i)));
   if (stream->writeFlag((mask & HiddenMask) != 0))
      stream->writeFlag(isHidden());
   return 0;
}

void GameBase::unpackUpdate(NetConnection* conn, BitStream* stream)
{
   Parent::unpackUpdate(conn, stream);
   if (stream->readFlag()) {
      Point3F scale;
      stream->readPoint3F(&scale);
      // A scale read from a broken stream is dropped instead of applied.
      if (stream->isValid())
         setObjectScale(scale);
   }
   if (stream->readFlag()) {
      const SimObjectId id = stream->readInt(DataBlockObjectIdBitSize) + DataBlockObjectIdFirst;
      auto* dataBlock = dynamic_cast<GameBaseData*>(Sim::findObjectById(id));
      // The tests run in this order so that setDataBlock sees neither an id from a broken stream
      // nor a null data block.
      if (!stream->isValid() || !dataBlock || !setDataBlock(dataBlock)) {
         conn->setLastError("Invalid packet GameBase::unpackUpdate()");
         stream->setError(); // subclasses stop reading
         return;
      }
   }
   if (stream->readFlag()) {
      std::int32_t ids[ContextSlots::kMaxContexts];
      for (std::int32_t& id : ids)
         stream->read(&id);
      // All ids are read before any slot changes, so a broken packet leaves the contexts as they
      // were. A negative id becomes 0 to empty the slot.
      if (stream->isValid())
         for (std::uint32_t i = 0; i < ContextSlots::kMaxContexts; ++i)
            mContexts.set(i, ids[i] < 0 ? 0 : SimObjectId(ids[i]));
   }
   // The first flag says whether the part was sent, the second carries the hidden state itself.
   if (stream->readFlag())
      applyHidden(stream->readFlag());
}

// Adds up weights for being in view, nearness, sideways motion, waiting time and kind of object; a
// higher result means a more urgent update.
float GameBase::getUpdatePriority(CameraScopeQuery* query, std::uint32_t, std::int32_t updateSkips)
{
   Point3F toObject = getBoxCenter() - query->pos;
   float distance = toObject.len();
   // Keeps the division below from dividing by zero when the camera sits at the box centre.
   if (distance == 0.0f)
      distance = 0.001f;
   toObject *= 1.0f / distance;

   // Falls in a straight line to 0 at the visible distance: at 50 of 200 it is 0.75.
   const float distanceWeight = distance < query->visibleDistance ? 1.0f - distance / query->visibleDistance : 0.0f;
   float viewWeight = 0.0f;
   float velocityWeight = 0.0f;
   const Point3F velocity = getVelocity();
   // Both vectors being of unit length, the dot product is the cosine of the angle between them; a
   // larger cosine means a smaller angle, inside the view cone.
   if (mDot(toObject, query->orientation) > query->cosFov) {
      viewWeight = 1.0f;
      const float span = query->fov * query->visibleDistance;
      // Guards the division. The fov cancels out, leaving sideways speed over visible distance: 20
      // over 200 gives 0.1, with a cap of 1.
      if (span > 0.0f)
         velocityWeight = std::min(mCross(query->orientation, velocity).len() * query->fov / span, 1.0f);
   }
   float interest = 0.0f;
   // The first matching type wins. A projectile gains by its closing speed: at 10 straight towards
   // the camera it gets 0.3 + 0.2 * 10 = 2.3, while one flying away keeps 0.3.
   if (mTypeMask & kPlayerTypeBit)
      interest = 0.75f;
   else if (mTypeMask & kProjectileTypeBit)
      interest = 0.3f + 0.2f * std::max(0.0f, mDot(toObject, -velocity));
   else if (mTypeMask & kItemTypeBit)
      interest = 0.25f;
   // Grows without a cap, so a neglected object gets its turn: 10 skips give 5, which adds 1.0
   // below, as much as being in view.
   const float skipWeight = float(updateSkips) * 0.5f;
   return 1.0f * viewWeight + 0.4f * distanceWeight + 0.4f * velocityWeight + 0.2f * skipWeight + 0.2f * interest;
}
