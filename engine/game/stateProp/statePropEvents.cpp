/*
 * Carries out six kinds of state-prop event: sound, particles, particle light, camera shake,
 * attack and script call. The particle and light kinds keep a running object in the instance's
 * slot: attach creates it, fire marks it active, update moves it with the prop until it finishes,
 * and detach lets it go. The other four act once in fire and leave the slot alone. Sound,
 * particles, light and shake act on the client's ghost, attack and script on the server object.
 * Fields travel in a fixed order, and an emitter arrives as an id that preload must resolve before
 * attach can use it.
 */
#include "game/stateProp/statePropEvents.h"

#include "audio/fmodEventManager.h"
#include "console/console.h"
#include "console/consoleRegistration.h"
#include "console/consoleTypes.h"
#include "console/mathTypes.h"
#include "console/stringTable.h"
#include "game/camera/cameraFX.h"
#include "game/fx/light.h"
#include "game/particles/particleEmitter.h"
#include "net/bitStream.h"
#include "ts/tsShapeInstance.h"

#include <cstdio>
#include <memory>
#include <string>

IMPLEMENT_CO_DATABLOCK_V1(StatePropAudioEvent);
IMPLEMENT_CO_DATABLOCK_V1(StatePropParticleEvent);
IMPLEMENT_CO_DATABLOCK_V1(StatePropParticleLightEvent);
IMPLEMENT_CO_DATABLOCK_V1(StatePropCameraShakeEvent);
IMPLEMENT_CO_DATABLOCK_V1(StatePropAttackEvent);
IMPLEMENT_CO_DATABLOCK_V1(StatePropScriptEvent);

using namespace StatePropNet;

namespace {

// Both tests are needed here: texts read with emptyIsNone come back as null, the others as "".
bool isSet(StringTableEntry text)
{
   return text && text[0];
}

// The number is what is stored and sent, not the position in the list: Spot is 1 although it
// stands last. Values must stay below 256 because packData sends the type as one byte.
const EnumTable::Value kLightTypes[] = {{0, "Point"}, {2, "Vector"}, {3, "Ambient"}, {1, "Spot"}};
const EnumTable kLightTypeTable(kLightTypes);

// The masks are sets of bits, so combined entries are sums of the single ones: Actors 7168 plus
// Props 24576 is 31744, and adding Environment 255 gives 31999. A change to a single entry has to
// be carried into the combinations.
const EnumTable::Value kLightMasks[] = {{255, "Environment"},
                                        {7168, "Actors"},
                                        {24576, "Props"},
                                        {31744, "Actors,Props"},
                                        {31999, "Environment,Actors,Props"}};
const EnumTable kLightMaskTable(kLightMasks);

// Stands in until an aimer is installed. Its 0 means that no attack was started, which fire takes
// as nothing to report.
SimObjectId noAttack(SimObject*, const Point3F&)
{
   return 0;
}

StatePropAttackEvent::AttackAimer gAttackAimer = &noAttack;

} // namespace

//------------------------------------------------------------------------------ kind 0: audio

void StatePropAudioEvent::initPersistFields()
{
   Parent::initPersistFields();
   addField("soundEventName", TypeString, FieldOf(StatePropAudioEvent, soundEventName), "Sound event played.");
}

void StatePropAudioEvent::packData(BitStream* stream)
{
   Parent::packData(stream);
   writeText(stream, soundEventName);
}

void StatePropAudioEvent::unpackData(BitStream* stream)
{
   Parent::unpackData(stream);
   soundEventName = readText(stream, true);
}

void StatePropAudioEvent::fire(StatePropEventSlot&, StatePropEventHost& host)
{
   // takeSilentOnce clears the mark it reads, so the order matters: the ghost test comes first and
   // the server copy does not use the mark up. A marked instance skips one sound and plays the
   // next. The mark is spent even when no sound name is set.
   if (!host.isGhostInstance() || host.takeSilentOnce())
      return;
   if (isSet(soundEventName))
      gFMODEventManager.playEventAtTransform(soundEventName, host.getInstanceTransform().m);
}

//------------------------------------------------------------------------------ kind 1: particles

StatePropParticleEvent::~StatePropParticleEvent()
{
   // The group belongs to the data block rather than to a slot, so it has to go with the block.
   deleteParticleGroup();
}

void StatePropParticleEvent::initPersistFields()
{
   Parent::initPersistFields();
   addField("emitter", TypeNewParticleEmitterDataBlockPtr, FieldOf(StatePropParticleEvent, emitter),
            "Emitter data block (required).");
   addField("nodeName", TypeString, FieldOf(StatePropParticleEvent, nodeName), "Shape node of the emitter.");
   addField("offset", TypePoint3F, FieldOf(StatePropParticleEvent, offset), "Offset in the node's frame, scaled.");
   addField("noOrientation", TypeBool, FieldOf(StatePropParticleEvent, noOrientation),
            "Without a node only the position follows the prop.");
   addField("cleanUpStatePropParticlesOnStateChange", TypeBool,
            FieldOf(StatePropParticleEvent, cleanUpStatePropParticlesOnStateChange),
            "Keep a particle group emptied at every state change.");
   addField("useDirection", TypeBool, FieldOf(StatePropParticleEvent, useDirection), "Turn the emitter's up axis.");
   addField("direction", TypePoint3F, FieldOf(StatePropParticleEvent, direction), "Up axis with useDirection.");
}

void StatePropParticleEvent::packData(BitStream* stream)
{
   Parent::packData(stream);
   // Until preload has resolved the reference, emitter is null and the id that was received is
   // passed on instead. 0 stands for no emitter.
   stream->write(mEmitterPending ? mEmitterId : (emitter ? emitter->getId() : SimObjectId(0)));
   writeText(stream, nodeName);
   writeFixed(stream, offset.x);
   writeFixed(stream, offset.y);
   writeFixed(stream, offset.z);
   stream->writeFlag(noOrientation);
   stream->writeFlag(cleanUpStatePropParticlesOnStateChange);
}

void StatePropParticleEvent::unpackData(BitStream* stream)
{
   Parent::unpackData(stream);
   mEmitterId = 0;
   stream->read(&mEmitterId);
   // The old pointer is dropped because the packet may name a different emitter. Until preload
   // looks up the id, the pending flag tells packData and preload that mEmitterId is what counts.
   emitter = nullptr;
   mEmitterPending = true;
   nodeName = readText(stream, false);
   offset.x = readFixed(stream);
   offset.y = readFixed(stream);
   offset.z = readFixed(stream);
   noOrientation = stream->readFlag();
   cleanUpStatePropParticlesOnStateChange = stream->readFlag();
}

bool StatePropParticleEvent::onAdd()
{
   if (!Parent::onAdd())
      return false;
   // The watch is what lets the block drop its raw emitter pointer when the emitter is deleted. It
   // is set again whenever the pointer can change: in onStaticModified for a script assignment and
   // in preload for a resolved id.
   mWatchedEmitter.assign({emitter});
   return true;
}

void StatePropParticleEvent::onStaticModified(const char* fieldName)
{
   Parent::onStaticModified(fieldName);
   // Field names are compared without regard to case, so a script may write the name in any case
   // and the watch still follows.
   if (fieldName && strcasecmp(fieldName, "emitter") == 0)
      mWatchedEmitter.assign({emitter});
}

void StatePropParticleEvent::onWatchedObjectDeleted(SimObject* object)
{
   Parent::onWatchedObjectDeleted(object);
   if (!mWatchedEmitter.isWatching(object))
      return;
   mWatchedEmitter.forget(object);
   // The pointer is cleared here because it would otherwise dangle. Afterwards attach finds no
   // emitter and leaves the slot empty, and preload fails until a new one is assigned.
   if (object == emitter) {
      emitter = nullptr;
      Con::printWarning("StatePropParticleEvent:%s: its emitter %s was deleted while in use; it emits nothing now.",
                        describeDataBlock(this).c_str(), object->getIdString());
   }
}

bool StatePropParticleEvent::preload(bool server, char errorBuffer[256])
{
   if (!Parent::preload(server, errorBuffer))
      return false;
   // Passes when a pointer is set or a received id is waiting. A received id of 0 means the sender
   // had no emitter, so it fails here with the clearer message instead of at the lookup below.
   if (!emitter && !(mEmitterPending && mEmitterId != 0)) {
      std::snprintf(errorBuffer, 256, "StatePropParticleEvent:%s: Field emitter must be defined.",
                    describeDataBlock(this).c_str());
      return false;
   }
   if (mEmitterPending) {
      // The cast also rejects an id that belongs to another class of object, so both cases give
      // the same message. On failure the pending flag stays set, and a later preload can try the
      // same id again.
      emitter = dynamic_cast<NewParticleEmitterDataBlock*>(Sim::findObjectById(mEmitterId));
      if (!emitter) {
         std::snprintf(errorBuffer, 256,
                       "StatePropParticleEvent:%s: Failed to find NewParticleEmitterDataBlock datablock with id: %d.",
                       describeDataBlock(this).c_str(), int(mEmitterId));
         return false;
      }
      mEmitterPending = false;
   }
   mWatchedEmitter.assign({emitter});
   return true;
}

void StatePropParticleEvent::deleteParticleGroup()
{
   if (SimGroup* group = mParticleGroup) {
      // The member is cleared before the deletion, so anything that runs while the group and its
      // contents are deleted finds no group.
      mParticleGroup = nullptr;
      group->deleteObject();
   }
}

void StatePropParticleEvent::renewParticleGroup()
{
   deleteParticleGroup();
   auto* group = new SimGroup;
   // Once registered, the group belongs to the Sim and goes through deleteObject; one that failed
   // to register is still owned here and needs a plain delete. In that case the member stays null
   // and update passes no group.
   if (group->registerObject())
      mParticleGroup = group;
   else
      delete group;
}

// Places the emitter in one of three ways. A node that is found wins: prop, node and orientation
// are combined. Otherwise noOrientation takes just the prop's position, and without it the full
// prop transform applies. Take a prop at (10, 0, 0) whose rotation carries x onto y, with offset
// (1, 0, 0) and scale 2: the emitter lands at (10, 2, 0), or at (12, 0, 0) with noOrientation.
void StatePropParticleEvent::computeEmitterTransform(const MatrixF& orientation, const StatePropEventHost& host,
                                                     MatrixF* transform, Point3F* velocity) const
{
   const MatrixF& render = host.getInstanceRenderTransform();
   const Point3F& scale = host.getInstanceScale();
   MatrixF m = orientation;
   MatrixF node;
   TSShapeInstance* shape = host.getInstanceShape();
   // The index stays -1 without a name or a shape, so the next condition touches shape only when
   // it is not null.
   const std::int32_t nodeIndex = isSet(nodeName) && shape ? shape->getShape()->findNode(nodeName) : -1;
   if (nodeIndex >= 0 && shape->getNodeTransform(node, nodeIndex)) {
      node.setPosition(node.getPosition() * scale);
      m = render * node * m;
   }
   else if (noOrientation) {
      m.setPosition(m.getPosition() + render.getPosition());
   }
   else {
      m = render * m;
   }
   // The offset comes last because it is meant in the finished frame; applied earlier, it would
   // not turn with the node or the chosen up axis.
   m.setPosition(m.transformPoint(offset * scale));
   *transform = m;
   *velocity = host.getInstanceVelocity();
}

void StatePropParticleEvent::attach(StatePropEventSlot& slot, StatePropEventHost& host)
{
   if (!host.isGhostInstance())
      return;
   // An instance can be attached again, so an emitter from before is let go first. It is not
   // deleted on the spot but goes once its particles are gone.
   if (NewParticleEmitter* old = slot.emitter) {
      slot.emitter = nullptr;
      old->deleteWhenEmpty();
   }
   if (!emitter)
      return;
   NewParticleEmitter* made = emitter->createEmitter();
   if (cleanUpStatePropParticlesOnStateChange)
      renewParticleGroup();
   made->bindDataBlock(emitter);
   // A registration that fails leaves the new emitter owned by this method, hence the delete. The
   // slot then stays empty, which fire and update accept.
   if (!made->registerObject()) {
      delete made;
      return;
   }
   slot.emitter = made;
}

void StatePropParticleEvent::fire(StatePropEventSlot& slot, StatePropEventHost& host)
{
   if (!host.isGhostInstance())
      return;
   NewParticleEmitter* e = slot.emitter;
   // An endless emitter that is already running keeps running across repeats of a loop.
   if (slot.active && e && e->isEndless())
      return;
   // Set even without an emitter; update tests the pointer as well. An emitter that is not endless
   // is reset at each trigger, so in a looping state it starts over on every pass.
   slot.active = true;
   if (e)
      e->reset(false);
}

void StatePropParticleEvent::update(StatePropEventSlot& slot, StatePropEventHost& host, float seconds)
{
   NewParticleEmitter* e = slot.emitter;
   if (!host.isGhostInstance() || !slot.active || !e)
      return;
   // The default matrix leaves the orientation to the prop or node; with useDirection the
   // emitter's up axis is turned first and the prop's rotation is applied on top.
   const MatrixF orientation = useDirection ? MatrixF::fromUpDirection(direction) : MatrixF();
   MatrixF transform;
   Point3F velocity;
   computeEmitterTransform(orientation, host, &transform, &velocity);
   e->setObjectScale(host.getInstanceScale());
   e->emitParticles(false, transform, velocity, NewParticleEmitter::wholeMs(seconds),
                    cleanUpStatePropParticlesOnStateChange ? mParticleGroup.get() : nullptr);
   // A finished emitter stays in the slot but is no longer advanced until the next fire resets it.
   if (e->isFinished())
      slot.active = false;
}

// Needs no ghost test because attach fills the slot on ghosts alone. The emitter is left to run
// empty, while a particle group is deleted at once.
void StatePropParticleEvent::detach(StatePropEventSlot& slot, StatePropEventHost&)
{
   if (NewParticleEmitter* e = slot.emitter) {
      slot.emitter = nullptr;
      e->deleteWhenEmpty();
   }
   if (cleanUpStatePropParticlesOnStateChange)
      deleteParticleGroup();
}

//------------------------------------------------------------------------------ kind 2: particle light

void StatePropParticleLightEvent::initPersistFields()
{
   Parent::initPersistFields();
   addEnumField("type", FieldOf(StatePropParticleLightEvent, type), kLightTypeTable, "Point, Vector, Ambient or Spot.");
   addEnumField("mask", FieldOf(StatePropParticleLightEvent, mask), kLightMaskTable, "Which receivers it lights.");
   addField("noiseFreq", TypeF32, FieldOf(StatePropParticleLightEvent, noiseFreq), "Noise samples a second.");
   addField("noiseScale", TypeF32, FieldOf(StatePropParticleLightEvent, noiseScale), "Noise strength.");
   addField("lightScale", TypeF32, FieldOf(StatePropParticleLightEvent, lightScale), "Sent with the event.");
}

void StatePropParticleLightEvent::packData(BitStream* stream)
{
   Parent::packData(stream);
   stream->write(std::uint8_t(type));
   stream->write(mask);
   stream->write(noiseFreq);
   stream->write(noiseScale);
   stream->write(lightScale);
}

void StatePropParticleLightEvent::unpackData(BitStream* stream)
{
   Parent::unpackData(stream);
   // The type travels as one byte, so it is read into a byte first. Reading straight into the
   // wider field would take a different number of bits and shift the fields after it.
   std::uint8_t lightType = 0;
   stream->read(&lightType);
   type = lightType;
   stream->read(&mask);
   stream->read(&noiseFreq);
   stream->read(&noiseScale);
   stream->read(&lightScale);
}

void StatePropParticleLightEvent::attach(StatePropEventSlot& slot, StatePropEventHost& host)
{
   if (!host.isGhostInstance())
      return;
   auto* light = new ParticleLight;
   light->setClientLocal(true);
   // The emitter block and the client-local mark are set before registration, the light's own
   // settings after it has succeeded. A light that fails to register is deleted here and the slot
   // is left as it was.
   light->setEmitterDataBlock(emitter);
   if (!light->registerObject()) {
      delete light;
      return;
   }
   light->setLightType(type);
   light->setLightMask(mask);
   light->setNoiseFreq(noiseFreq);
   light->setNoiseScale(noiseScale);
   light->setTickProcessing(false); // the event drives it
   slot.light = light;
}

// Unlike the particle event, this restarts the light at every trigger, even while it is still
// running.
void StatePropParticleLightEvent::fire(StatePropEventSlot& slot, StatePropEventHost& host)
{
   if (!host.isGhostInstance())
      return;
   slot.active = true;
   if (ParticleLight* light = slot.light)
      light->restart();
}

void StatePropParticleLightEvent::update(StatePropEventSlot& slot, StatePropEventHost& host, float seconds)
{
   ParticleLight* light = slot.light;
   if (!host.isGhostInstance() || !slot.active || !light)
      return;
   MatrixF transform;
   Point3F velocity;
   // The plain matrix means that useDirection and direction have no effect on a light; node,
   // offset and noOrientation work as they do for particles.
   computeEmitterTransform(MatrixF(), host, &transform, &velocity);
   light->setObjectScale(host.getInstanceScale());
   light->driveUpdate(false, transform, velocity, seconds);
   if (light->isFinished())
      slot.active = false;
}

void StatePropParticleLightEvent::detach(StatePropEventSlot& slot, StatePropEventHost&)
{
   if (ParticleLight* light = slot.light) {
      slot.light = nullptr;
      // The link to the emitter block is cut before the light is queued, so while it waits for
      // removal it no longer refers to that block.
      light->setEmitterDataBlock(nullptr);
      light->queueForRemoval();
   }
}

//------------------------------------------------------------------------------ kind 3: camera shake

void StatePropCameraShakeEvent::initPersistFields()
{
   Parent::initPersistFields();
   addField("duration", TypeF32, FieldOf(StatePropCameraShakeEvent, duration), "Seconds.");
   addField("frequency", TypeF32, FieldOf(StatePropCameraShakeEvent, frequency), "Cycles a second.");
   addField("amplitude", TypeF32, FieldOf(StatePropCameraShakeEvent, amplitude), "Starting amplitude.");
   addField("falloff", TypeF32, FieldOf(StatePropCameraShakeEvent, falloff), "How fast it fades.");
}

void StatePropCameraShakeEvent::packData(BitStream* stream)
{
   Parent::packData(stream);
   stream->write(duration);
   stream->write(frequency);
   stream->write(amplitude);
   stream->write(falloff);
}

void StatePropCameraShakeEvent::unpackData(BitStream* stream)
{
   Parent::unpackData(stream);
   stream->read(&duration);
   stream->read(&frequency);
   stream->read(&amplitude);
   stream->read(&falloff);
}

// The same value drives x and y, and z stays still. The settings must be in place before init.
// Ownership then passes to the camera effects manager, so detach cannot stop a shake, and firing
// again adds another. The prop's position is not passed on, so distance does not weaken the
// effect.
void StatePropCameraShakeEvent::fire(StatePropEventSlot&, StatePropEventHost& host)
{
   if (!host.isGhostInstance())
      return;
   auto shake = std::make_unique<CameraShake>();
   shake->frequency.set(frequency, frequency, 0.0f);
   shake->amplitudeBase.set(amplitude, amplitude, 0.0f);
   shake->duration = duration;
   shake->falloff = falloff;
   shake->init();
   CameraFXManager::shared().addFX(std::move(shake));
}

//------------------------------------------------------------------------------ kind 4: attack

void StatePropAttackEvent::initPersistFields()
{
   Parent::initPersistFields();
   addField("attackObjectName", TypeString, FieldOf(StatePropAttackEvent, attackObjectName),
            "Name or path of the attack started.");
}

void StatePropAttackEvent::packData(BitStream* stream)
{
   Parent::packData(stream);
   writeText(stream, attackObjectName);
}

void StatePropAttackEvent::unpackData(BitStream* stream)
{
   Parent::unpackData(stream);
   attackObjectName = readText(stream, true);
}

void StatePropAttackEvent::setAttackAimer(AttackAimer aimer)
{
   // Null puts the default back instead of being stored, so fire can call the pointer without a
   // test.
   gAttackAimer = aimer ? aimer : &noAttack;
}

void StatePropAttackEvent::fire(StatePropEventSlot&, StatePropEventHost& host)
{
   if (host.isGhostInstance() || !isSet(attackObjectName))
      return;
   // The object is looked up at each fire rather than in preload, so it may be created or replaced
   // while the prop exists. If it is missing, nothing happens and no message is printed.
   SimObject* found = Sim::findObjectByPath(attackObjectName);
   if (!found)
      return;
   const SimObjectId attack = gAttackAimer(found, host.getInstanceTransform().getPosition());
   // The id is handed to the script method as text: an attack with id 1234 arrives as "1234". With
   // 0 there is no attack and no call.
   if (attack != 0)
      host.callInstanceMethod("onStatePropAttackEvent", std::to_string(attack).c_str());
}

//------------------------------------------------------------------------------ kind 5: script

StatePropScriptEvent::StatePropScriptEvent()
    : StatePropEvent(Script), funcName(StringTable::insert("")), userData(funcName)
{
}

void StatePropScriptEvent::initPersistFields()
{
   Parent::initPersistFields();
   addField("funcName", TypeString, FieldOf(StatePropScriptEvent, funcName), "Instance method called.");
   addField("userData", TypeString, FieldOf(StatePropScriptEvent, userData), "Its one argument.");
}

void StatePropScriptEvent::packData(BitStream* stream)
{
   Parent::packData(stream);
   writeText(stream, funcName);
   writeText(stream, userData);
}

void StatePropScriptEvent::unpackData(BitStream* stream)
{
   Parent::unpackData(stream);
   funcName = readText(stream, false);
   userData = readText(stream, false);
}

void StatePropScriptEvent::fire(StatePropEventSlot&, StatePropEventHost& host)
{
   // Calling a method named by data is this event's job; it runs on the server object only.
   if (host.isGhostInstance() || !isSet(funcName))
      return;
   // The method expects a string, so unset userData is passed as an empty one.
   host.callInstanceMethod(funcName, userData ? userData : "");
}
