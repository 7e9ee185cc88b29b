#pragma once
// GameBase: the base of every game object (characters, cameras, triggers, props, zones). A
// scene object with a data block, a place in the server or ghost process list, a ghost
// update, and four click-to-interact context slots that server objects put on the global list
// of context holders while registered and shown. GameBaseData is the base of every game data
// block; TypeGameBaseDataPtr the reference type of the "dataBlock" field.
//
// Registration fails without a data block (the Sim then deletes the object). A ghost update
// that names no usable data block sets the connection's packet error. A script's delete of a
// data block that a registered game object runs on is refused with a console error; when the
// data block goes another way (its group deleted, "deleteDataBlocks", shutdown) those objects
// are deleted first. Any other data-block field, of an object or a data block, is emptied
// (with a warning) when the data block it names is deleted.
//
// Lifetimes: the Sim layer's; an object leaves its process list and the holder list when
// removed and again, if still there, when destroyed. Main thread only.

#include "console/sim/dataBlockFieldWatch.h"
#include "console/sim/dataBlockTypes.h"
#include "console/sim/scriptObjects.h"
#include "console/sim/simBase.h"
#include "game/world/contextSlots.h"
#include "game/core/processList.h"
#include "sim/sceneObject.h"

class GameConnection;

class GameBaseData : public SimDataBlock {
   typedef SimDataBlock Parent;

public:
   DECLARE_CONOBJECT(GameBaseData);
   static void initPersistFields();

   bool onAdd() override;
   void onRemove() override;
   void onStaticModified(const char* fieldName) override;
   void onPreloaded() override;
   // A data block its fields name, deleted while named, leaves those fields empty.
   void onWatchedObjectDeleted(SimObject* object) override;
   void unpackData(BitStream* stream) override;
   bool preload(bool server, char errorBuffer[256]) override;
   // The first registered game object whose data block this is.
   SimObject* findLiveUser() const override;

   bool isReceived() const { return mReceived; }

   bool mReceived = false;
   StringTableEntry mCategory;
   StringTableEntry mClassName;

   GameBaseData();

private:
   ScriptNamespaceLinks mLinks;
   DataBlockFieldWatch mFieldWatch{this};
};

DeclareConsoleType(TypeGameBaseDataPtr)

class GameBase : public SceneObject, public ProcessObject {
   typedef SceneObject Parent;

public:
   static constexpr std::uint32_t kGameBaseTypeBit = 0x400;
   static constexpr std::uint32_t kGameBaseCategoryBit = 0x20000;
   // Ghost dirty bits (subclasses add theirs above these).
   static constexpr std::uint32_t ScaleMask = SceneObject::kScaleMask;
   static constexpr std::uint32_t HiddenMask = SceneObject::kHiddenMask;
   static constexpr std::uint32_t DataBlockMask = 1u << 3;
   static constexpr std::uint32_t ExtendedInfoMask = 1u << 4;
   static constexpr std::uint32_t ControlMask = 1u << 5;
   static constexpr std::uint32_t ContextsMask = 1u << 6;
   static constexpr std::uint32_t NextFreeMask = 1u << 7;

   GameBase();
   ~GameBase() override;
   DECLARE_CONOBJECT(GameBase);
   static void initPersistFields();

   bool onAdd() override;
   void onRemove() override;
   void onStaticModified(const char* fieldName) override;
   void onInspectApplied() override;
   // A context deleted while a slot names it leaves the slot empty, and so does a data block
   // that another data-block field names.
   void onWatchedObjectDeleted(SimObject* object) override;
   // Watches the data blocks the fields name now (subclasses call it when they set one).
   void watchDataBlockFields() { mFieldWatch.refresh(); }

   // --- data block -----------------------------------------------------------------------
   GameBaseData* getDataBlock() const { return mDataBlock; }
   // Before registration on the server: stored as it is. Later: onNewDataBlock when it
   // differs from the current one; true when equal.
   bool setDataBlock(GameBaseData* dataBlock);
   // Stores the data block and marks it for the ghosts; false for none.
   virtual bool onNewDataBlock(GameBaseData* dataBlock);

   // Script callbacks on the data block, for server objects (subclasses raise them).
   void scriptOnAdd();
   void scriptOnNewDataBlock();
   // Only while a data block is set.
   void scriptOnRemove();

   // --- ticks ----------------------------------------------------------------------------
   void processTick(const Move* move) override;
   void interpolateTick(float delta) override;
   void advanceTime(float seconds) override;
   // Processes this object after obj in its list; a link of obj back to this one is dropped.
   void processAfter(GameBase* obj);
   float getInterpolationDelta() const { return mInterpolationDelta; }
   float getLastAdvanceTime() const { return mLastAdvanceTime; }
   std::uint32_t getProcessTag() const { return mProcessTag; }
   void setProcessTag(std::uint32_t tag) { mProcessTag = tag; }
   // Whether the process list ticks it (on at construction).
   bool isProcessTickEnabled() const { return isProcessing(); }
   void setProcessTickEnabled(bool on) { setProcessing(on); }

   // --- control --------------------------------------------------------------------------
   // The process lists' view of the controlling connection (the network view is
   // getControllingClient).
   MoveConnection* getControllingConnection() const override;
   GameConnection* getControllingClient() const { return NetObject::getControllingConnection(); }
   // Server: marks ControlMask. Ghost: "setControl" 0 for a replaced connection, 1 for a new one.
   void setControllingConnection(GameConnection* conn) override;
   void writePacketData(GameConnection* conn, BitStream* stream) override {}
   void readPacketData(GameConnection* conn, BitStream* stream) override {}
   virtual std::uint32_t getPacketDataChecksum(GameConnection* conn) { return 0; }

   // --- network --------------------------------------------------------------------------
   std::uint32_t packUpdate(NetConnection* conn, std::uint32_t mask, BitStream* stream) override;
   void unpackUpdate(NetConnection* conn, BitStream* stream) override;
   float getUpdatePriority(CameraScopeQuery* query, std::uint32_t updateMask, std::int32_t updateSkips) override;

   // --- contexts -------------------------------------------------------------------------
   bool hasContexts() const override { return true; }
   ContextSlots* getContexts() override { return &mContexts; }
   void onContextHolderHidden(bool hidden) override;
   const ContextSlots& getContextSlots() const { return mContexts; }
   StringTableEntry getNameTag() const { return mNameTag; }

protected:
   GameBaseData* mDataBlock = nullptr;
   StringTableEntry mNameTag;

private:
   std::uint32_t mProcessTag = 0;
   float mInterpolationDelta = 0.0f;
   float mLastAdvanceTime = 0.0f;
   ContextSlots mContexts{this};
   DataBlockFieldWatch mFieldWatch{this, {"dataBlock", "Contexts"}};
};
