/*
 * Places an emitter in the world as a networked object. The ghost makes a NewParticleEmitter in
 * onAdd and feeds it from advanceTime, while packUpdate and unpackUpdate carry the transform,
 * scale, emitter data block id, active state and debug flag across. Script operations that concern
 * the emitter go through getClientNode, which leads from a server node to its ghost if one has
 * linked itself. An emitter that is replaced or outlives its node is handed over with
 * deleteWhenEmpty, so its last particles can finish.
 */
#include "game/particles/particleEmitterNode.h"

#include "audio/fmodEventManager.h"
#include "console/console.h"
#include "console/consoleRegistration.h"
#include "console/consoleTypes.h"
#include "game/fx/fxNet.h"
#include "net/bitStream.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

IMPLEMENT_CO_DATABLOCK_V1(NewParticleEmitterNodeData);
IMPLEMENT_CO_NETOBJECT_V1(NewParticleEmitterNode);

//------------------------------------------------------------------------------ data block

void NewParticleEmitterNodeData::initPersistFields()
{
   Parent::initPersistFields();
   addField("timeMultiple", TypeF32, FieldOf(NewParticleEmitterNodeData, timeMultiple),
            "Factor on the emission time (0.01 to 100).");
   addField("activeOnStartup", TypeBool, FieldOf(NewParticleEmitterNodeData, activeOnStartup),
            "The node's active value whenever it takes this data block.");
}

bool NewParticleEmitterNodeData::onAdd()
{
   if (!Parent::onAdd())
      return false;
   // Written so that a value that is not a number is caught too.
   if (!(timeMultiple >= kMinTimeMultiple && timeMultiple <= kMaxTimeMultiple)) {
      Con::printWarning("NewParticleEmitterNodeData::onAdd(%s): timeMultiple must be between 0.01 and 100",
                        getName() ? getName() : "");
      // Too large a value becomes the upper limit; the rest, including one that is not a number,
      // becomes the lower one. So 250 turns into 100 and 0 into 0.01.
      timeMultiple = timeMultiple > kMaxTimeMultiple ? kMaxTimeMultiple : kMinTimeMultiple;
   }
   return true;
}

bool NewParticleEmitterNodeData::preload(bool server, char errorBuffer[256])
{
   return Parent::preload(server, errorBuffer);
}

void NewParticleEmitterNodeData::packData(BitStream* stream)
{
   Parent::packData(stream);
   // unpackData has to read the same order and widths: the float, then the flag as one byte.
   stream->write(timeMultiple);
   stream->write(std::uint8_t(activeOnStartup ? 1 : 0));
}

void NewParticleEmitterNodeData::unpackData(BitStream* stream)
{
   Parent::unpackData(stream);
   stream->read(&timeMultiple);
   std::uint8_t active = 1;
   stream->read(&active);
   activeOnStartup = active != 0;
}

//------------------------------------------------------------------------------ node

NewParticleEmitterNode::NewParticleEmitterNode()
{
   addTypeMask(kNodeTypeBit);
   setGhostable(true);
   setCollisionCategory(0);
   mSoundEvent = StringTable::insert("");
}

NewParticleEmitterNode::~NewParticleEmitterNode()
{
   stopSound();
}

void NewParticleEmitterNode::initPersistFields()
{
   Parent::initPersistFields();
   addField("emitter", TypeNewParticleEmitterDataBlockPtr, FieldOf(NewParticleEmitterNode, mEmitterDataBlock),
            "Data block of the emitter the node makes.");
   addField("velocity", TypeF32, FieldOf(NewParticleEmitterNode, mVelocity),
            "Speed given to particles along the node's up axis.");
   addField("active", TypeBool, FieldOf(NewParticleEmitterNode, mActive), "Whether the node emits.");
   addField("FMODSoundEvent", TypeString, FieldOf(NewParticleEmitterNode, mSoundEvent),
            "FMOD event played at the node.");
}

// Half a second with a factor of 2 gives 1000 ms; fractions are cut off. Zero, negative and
// not-a-number products give 0.
std::uint32_t NewParticleEmitterNode::emissionMs(float seconds, float timeMultiple)
{
   const float ms = seconds * timeMultiple * 1000.0f;
   if (!(ms > 0.0f))
      return 0;
   // As a float the limit rounds up to 4294967296, so whatever stays below it fits the conversion.
   return ms >= 4294967295.0f ? 0xFFFFFFFFu : std::uint32_t(ms);
}

// Binding comes before registration because the emitter's onAdd fails without a data block. If
// registration fails, the emitter still belongs to this method and is deleted here, and the caller
// gets null. dataBlock must not be null.
NewParticleEmitter* NewParticleEmitterNode::makeEmitter(NewParticleEmitterDataBlock* dataBlock)
{
   NewParticleEmitter* emitter = dataBlock->createEmitter();
   emitter->bindDataBlock(dataBlock);
   if (!emitter->registerObject()) {
      Con::printWarning("Could not register base emitter for particle of class: %s",
                        mDataBlock && mDataBlock->getName() ? mDataBlock->getName() : "");
      delete emitter;
      return nullptr;
   }
   return emitter;
}

bool NewParticleEmitterNode::onAdd()
{
   if (!Parent::onAdd())
      return false;
   // A ghost has just the id that unpackUpdate stored, so the pointer is looked up here. A node
   // whose block cannot be found is refused.
   if (!mEmitterDataBlock) {
      mEmitterDataBlock = dynamic_cast<NewParticleEmitterDataBlock*>(Sim::findObjectById(mEmitterDataBlockId));
      if (!mEmitterDataBlock)
         Con::printError("NewParticleEmitterNode::onAdd: Invalid packet, bad datablockId(mEmitterDatablock): %d",
                         std::int32_t(mEmitterDataBlockId));
   }
   if (!mEmitterDataBlock)
      return false;
   // Ghosts alone own an emitter; on other nodes mEmitter stays null, and the methods that use it
   // check for that.
   if (isGhost()) {
      NewParticleEmitter* emitter = makeEmitter(mEmitterDataBlock);
      if (!emitter)
         return false;
      mEmitter = emitter;
      mEmitter->debugRender = mDebug;
      // When the server object is reachable from here it learns about its ghost, which is what
      // lets getClientNode forward script calls.
      if (auto* server = dynamic_cast<NewParticleEmitterNode*>(getServerObject()))
         server->mGhost = this;
   }
   watchDataBlockFields();
   setObjectBox(Box3F(-0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f));
   updateWorldBox();
   enterScene();
   return true;
}

void NewParticleEmitterNode::onRemove()
{
   leaveScene();
   if (NewParticleEmitter* emitter = mEmitter) {
      // Cleared before the hand-over, because deleteWhenEmpty may delete the emitter immediately.
      mEmitter = nullptr;
      emitter->deleteWhenEmpty();
   }
   stopSound();
   Parent::onRemove();
}

// Keeps the emitter in the node's group. deleteWhenEmpty then leaves it there instead of moving it
// to ParticleCleanup.
void NewParticleEmitterNode::onGroupAdd()
{
   Parent::onGroupAdd();
   if (NewParticleEmitter* emitter = mEmitter; emitter && getGroup())
      getGroup()->addObject(emitter);
}

void NewParticleEmitterNode::applyHidden(bool hidden)
{
   // Has to run before the parent call, which changes the state compared here. Hiding and showing
   // both drop the particles and restart the emission; repeating the current state does neither.
   if (hidden != isHidden() && mEmitter)
      mEmitter->reset(true);
   Parent::applyHidden(hidden);
}

bool NewParticleEmitterNode::onNewDataBlock(GameBaseData* dataBlock)
{
   auto* nodeData = dynamic_cast<NewParticleEmitterNodeData*>(dataBlock);
   if (!nodeData || !Parent::onNewDataBlock(dataBlock))
      return false;
   mNodeData = nodeData;
   // The data block's start value replaces the node's own, and the change is marked for sending
   // only if it differs.
   if (nodeData->activeOnStartup != mActive) {
      mActive = nodeData->activeOnStartup;
      setMaskBits(ActiveMask);
   }
   scriptOnNewDataBlock();
   return true;
}

NewParticleEmitterNode* NewParticleEmitterNode::getClientNode()
{
   return isGhost() ? this : mGhost.get();
}

//------------------------------------------------------------------------------ emission and sound

void NewParticleEmitterNode::advanceTime(float seconds)
{
   Parent::advanceTime(seconds);
   NewParticleEmitter* emitter = mEmitter;
   if (isHidden() || !mActive || !isGhost() || !emitter)
      return;
   // The factor scales the emission time alone. The emitter ages its particles in its own
   // advanceTime with the unscaled step, so a factor of 2 doubles the emission without shortening
   // lives.
   const float timeMultiple = mNodeData ? mNodeData->timeMultiple : 1.0f;
   const Point3F velocity = getTransform().getColumn(2) * mVelocity;
   // The last position is not used, so a moving node emits the whole step's particles at its
   // current place.
   emitter->emitParticles(false, getTransform(), velocity, emissionMs(seconds, timeMultiple), nullptr);
}

void NewParticleEmitterNode::processTick(const Move* move)
{
   Parent::processTick(move);
   // mSoundPlaying keeps the event from being started again on each tick. Once stopSound has
   // cleared it, the next tick of an active node starts the event anew.
   if (!mSoundEvent || !mSoundEvent[0] || !mActive || mSoundPlaying)
      return;
   mSound = gFMODEventManager.playEventAtTransform(mSoundEvent, getTransform().m);
   mSoundPlaying = true;
}

// May be called repeatedly: without a playing event it just clears the handle.
void NewParticleEmitterNode::stopSound()
{
   if (mSoundPlaying)
      gFMODEventManager.stopEvent(mSound);
   mSound = {};
   mSoundPlaying = false;
}

//------------------------------------------------------------------------------ script operations

void NewParticleEmitterNode::replaceEmitter(NewParticleEmitterDataBlock* dataBlock)
{
   // A node without an emitter, such as a server node, is left unchanged.
   if (!mEmitter || !dataBlock)
      return;
   mEmitterDataBlock = dataBlock;
   watchDataBlockFields();
   if (NewParticleEmitter* fresh = makeEmitter(dataBlock)) {
      // The new emitter is in place before the old one is handed over, since that call may delete
      // the old one. If makeEmitter fails, the old emitter stays in use.
      NewParticleEmitter* old = mEmitter;
      mEmitter = fresh;
      old->deleteWhenEmpty();
      if (SimGroup* group = getGroup())
         group->addObject(fresh);
   }
   mEmitter->debugRender = mDebug;
}

// Stops the sound on this node but renews the emitter on the client node. Using the same data
// block again yields an emitter with its clock at 0, while the old particles live out their time.
void NewParticleEmitterNode::resetEmitter()
{
   stopSound();
   if (NewParticleEmitterNode* client = getClientNode())
      client->replaceEmitter(client->mEmitterDataBlock);
}

void NewParticleEmitterNode::setEmitterDataBlock(NewParticleEmitterDataBlock* dataBlock)
{
   if (NewParticleEmitterNode* client = getClientNode())
      client->replaceEmitter(dataBlock);
}

// Switching off ends emission and sound. Existing particles go on, because the emitter ages them
// by itself.
void NewParticleEmitterNode::setActive(bool on)
{
   mActive = on;
   setMaskBits(ActiveMask);
   if (!on)
      stopSound();
}

void NewParticleEmitterNode::enableDebug(bool on)
{
   NewParticleEmitterNode* target = getClientNode();
   // Without a ghost the flag is kept on this node, and packUpdate sends it along.
   if (!target)
      target = this;
   target->mDebug = on;
   if (NewParticleEmitter* emitter = target->mEmitter)
      emitter->debugRender = on;
}

//------------------------------------------------------------------------------ network

std::uint32_t NewParticleEmitterNode::packUpdate(NetConnection* conn, std::uint32_t mask, BitStream* stream)
{
   // Transform, scale, data block id and debug flag go out with every update, whatever the mask;
   // the active state depends on ActiveMask. unpackUpdate must mirror this order.
   Parent::packUpdate(conn, mask, stream);
   FxNet::writeMatrix(stream, getTransform());
   FxNet::writePoint(stream, getScale());
   if (stream->writeFlag(mEmitterDataBlock != nullptr))
      stream->write(std::uint32_t(mEmitterDataBlock->getId()));
   if (stream->writeFlag((mask & ActiveMask) != 0))
      stream->write(std::uint8_t(mActive ? 1 : 0));
   stream->writeFlag(mDebug);
   return 0;
}

void NewParticleEmitterNode::unpackUpdate(NetConnection* conn, BitStream* stream)
{
   Parent::unpackUpdate(conn, stream);
   if (!stream->isValid())
      return;
   MatrixF transform;
   const bool transformOk = FxNet::readMatrix(stream, &transform);
   Point3F scale;
   const bool scaleOk = FxNet::readPoint(stream, &scale);
   std::uint32_t id = 0;
   if (stream->readFlag())
      stream->read(&id);
   // Stored for onAdd, which turns it into a pointer; it is 0 when the sender had no data block.
   mEmitterDataBlockId = id;
   if (stream->readFlag()) {
      std::uint8_t active = 0;
      stream->read(&active);
      mActive = active != 0;
   }
   mDebug = stream->readFlag();
   // If the stream failed partway, the transform and scale read from it are not applied.
   if (!stream->isValid())
      return;
   if (NewParticleEmitter* emitter = mEmitter)
      emitter->debugRender = mDebug;
   if (scaleOk)
      setObjectScale(scale);
   if (transformOk) {
      setWorldTransform(transform);
      setRenderTransform(transform);
   }
}

//------------------------------------------------------------------------------ script

namespace {

// Tries the text as an id first. strtoul returns 0 for text without leading digits, and when that
// finds no emitter data block the text is looked up as a name.
NewParticleEmitterDataBlock* findEmitterDataBlock(const char* text)
{
   if (SimObject* byId = Sim::findObjectById(SimObjectId(std::strtoul(text, nullptr, 10))))
      if (auto* db = dynamic_cast<NewParticleEmitterDataBlock*>(byId))
         return db;
   NewParticleEmitterDataBlock* byName = nullptr;
   return Sim::findObject(text, byName) ? byName : nullptr;
}

} // namespace

ConsoleMethod(NewParticleEmitterNode, resetEmitter, void, 2, 2, "")
{
   object->resetEmitter();
}

ConsoleMethod(NewParticleEmitterNode, setEmitterDataBlock, void, 3, 3, "")
{
   // Text that matches no emitter data block leaves the node as it is, without a message.
   if (NewParticleEmitterDataBlock* db = findEmitterDataBlock(argv[2]))
      object->setEmitterDataBlock(db);
}

ConsoleMethod(NewParticleEmitterNode, activate, void, 2, 2, "")
{
   object->setActive(true);
}

ConsoleMethod(NewParticleEmitterNode, deactivate, void, 2, 2, "")
{
   object->setActive(false);
}

ConsoleMethod(NewParticleEmitterNode, setHidden, void, 3, 3, "")
{
   object->applyHidden(Con::readBool(argv[2]));
}

ConsoleMethod(NewParticleEmitterNode, enableDebug, void, 3, 3, "")
{
   object->enableDebug(Con::readBool(argv[2]));
}
