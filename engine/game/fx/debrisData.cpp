/*
 * Holds the shared settings of debris pieces and brings them from script or the network into a
 * usable state. Script writes the fields directly, while a client fills them in unpackData, which
 * must read exactly what packData wrote, in the same order. Emitters arrive as ids and become
 * pointers in onAdd, which also binds the marker texture and calls validate, so scripted and
 * received values pass the same checks. The shape is loaded by preload, except on the server, and
 * releaseShape gives its reference back.
 */
#include "game/fx/debris.h"

#include "console/console.h"
#include "console/consoleTypes.h"
#include "core/resourceManager.h"
#include "game/fx/fxNet.h"
#include "net/bitStream.h"
#include "ts/tsShape.h"
#include "ts/tsShapeInstance.h"

#include <cmath>
#include <cstdio>

IMPLEMENT_CO_DATABLOCK_V1(DebrisData);
ConsoleDataBlockType(TypeDebrisDataPtr, DebrisData)

namespace {

// Twelve bits hold 0..4095 after the first id is subtracted, so emitter ids 3..4098 can be sent.
constexpr std::uint32_t kEmitterIdBits = 12;
// Subtracted in packData and added back in unpackData: id 10 travels as 7. The lowest id that can
// come back is 3, which leaves 0 free to mean no emitter.
constexpr SimObjectId kFirstDataBlockId = 3;

// A null entry counts as unset, just like an empty string.
bool isSet(StringTableEntry name)
{
   return name && name[0];
}

// Takes a whole byte, not the single bit of readFlag, and any non-zero value is true. b starts at
// 0, so a read that stores nothing gives false.
bool readByteFlag(BitStream* stream)
{
   std::uint8_t b = 0;
   stream->read(&b);
   return b != 0;
}

void writeByteFlag(BitStream* stream, bool value)
{
   stream->write(std::uint8_t(value ? 1 : 0));
}

} // namespace

DebrisData::DebrisData()
{
   texture = StringTable::insert("");
   shapeFile = StringTable::insert("");
}

DebrisData::~DebrisData()
{
   releaseShape();
}

// Gives back the reference taken in preload. Clearing the pointer makes a second call harmless and
// lets preload fetch the shape again.
void DebrisData::releaseShape()
{
   if (mShape)
      RefCountedObj::release(mShape);
   mShape = nullptr;
}

void DebrisData::initPersistFields()
{
   Parent::initPersistFields();
   addGroup("Display");
   addField("texture", TypeFilename, FieldOf(DebrisData, texture), "Texture of the 2-D marker.");
   addField("shapeFile", TypeFilename, FieldOf(DebrisData, shapeFile), "Shape of the piece.");
   addField("render2D", TypeBool, FieldOf(DebrisData, render2D), "Also draw a 2-D marker.");
   endGroup("Display");
   addGroup("Datablocks");
   addField("emitters", TypeNewParticleEmitterDataBlockPtr, FieldOf(DebrisData, emitters),
            "Emitters made with each piece.");
   endGroup("Datablocks");
   addGroup("Physical Properties");
   addField("elasticity", TypeF32, FieldOf(DebrisData, elasticity), "Checked and sent.");
   addField("friction", TypeF32, FieldOf(DebrisData, friction), "Checked and sent.");
   addField("numBounces", TypeS32, FieldOf(DebrisData, numBounces), "Hits before the max-bounce behaviour.");
   addField("bounceVariance", TypeS32, FieldOf(DebrisData, bounceVariance), "Plus or minus this many bounces.");
   addField("minSpinSpeed", TypeF32, FieldOf(DebrisData, minSpinSpeed), "Degrees a second.");
   addField("maxSpinSpeed", TypeF32, FieldOf(DebrisData, maxSpinSpeed), "Degrees a second.");
   addField("gravModifier", TypeF32, FieldOf(DebrisData, gravModifier), "Factor on gravity.");
   addField("terminalVelocity", TypeF32, FieldOf(DebrisData, terminalVelocity), "Speed cap (off at 0).");
   addField("velocity", TypeF32, FieldOf(DebrisData, velocity), "Launch speed (0 keeps the given one).");
   addField("velocityVariance", TypeF32, FieldOf(DebrisData, velocityVariance), "Plus or minus this much speed.");
   addField("lifetime", TypeF32, FieldOf(DebrisData, lifetime), "Seconds.");
   addField("lifetimeVariance", TypeF32, FieldOf(DebrisData, lifetimeVariance), "Seconds.");
   addField("useRadiusMass", TypeBool, FieldOf(DebrisData, useRadiusMass), "Scale by baseRadius.");
   addField("baseRadius", TypeF32, FieldOf(DebrisData, baseRadius), "Radius of the unscaled piece.");
   endGroup("Physical Properties");
   addGroup("Behavior");
   addField("explodeOnMaxBounce", TypeBool, FieldOf(DebrisData, explodeOnMaxBounce), "End at the last bounce.");
   addField("staticOnMaxBounce", TypeBool, FieldOf(DebrisData, staticOnMaxBounce), "Stop at the last bounce.");
   addField("snapOnMaxBounce", TypeBool, FieldOf(DebrisData, snapOnMaxBounce), "Stand upright at the last bounce.");
   addField("fade", TypeBool, FieldOf(DebrisData, fade), "Sent; unused.");
   addField("ignoreWater", TypeBool, FieldOf(DebrisData, ignoreWater), "Sent; unused.");
   endGroup("Behavior");
}

bool DebrisData::onAdd()
{
   if (!Parent::onAdd())
      return false;
   // unpackData clears the pointers, so a slot that holds one was not filled from a packet and is
   // kept. An id of 0 means the sender had no emitter there.
   for (int i = 0; i < kEmitters; ++i) {
      if (emitters[i] || mEmitterIds[i] == 0)
         continue;
      // The cast gives null for an object of another class too. The slot then stays empty, and the
      // data block is still added.
      emitters[i] = dynamic_cast<NewParticleEmitterDataBlock*>(Sim::findObjectById(mEmitterIds[i]));
      if (!emitters[i])
         Con::printError("DebrisData::onAdd: Invalid packet, bad datablockId(emitter): 0x%x", mEmitterIds[i]);
   }
   if (isSet(texture))
      mTexture.initByName(texture, MeshTexture, false);
   else
      mTexture.release();
   validate();
   return true;
}

// Replaces bad values instead of refusing the data block. Order matters: velocity, lifetime and
// numBounces are settled before the variances that are compared with them.
void DebrisData::validate()
{
   // The name may be null, and %s needs a string.
   const char* name = getName() ? getName() : "";
   const auto warn = [name](const char* field) {
      Con::printWarning("DebrisData(%s)::onAdd: %s invalid", name, field);
   };
   // Values with no range of their own that are not finite (a bad packet or script) take
   // their defaults, so that no piece flies, spins or lives on not-a-number.
   struct Finite {
      const char* field;
      float DebrisData::*member;
      float fallback;
   };
   // Pointers to members let one loop test and reset all of these floats, each with its own
   // fallback.
   static constexpr Finite kFinite[] = {
       {"velocity", &DebrisData::velocity, 0.0f},
       {"velocityVariance", &DebrisData::velocityVariance, 0.0f},
       {"gravModifier", &DebrisData::gravModifier, 1.0f},
       {"terminalVelocity", &DebrisData::terminalVelocity, 0.0f},
       {"baseRadius", &DebrisData::baseRadius, 1.0f},
       {"maxSpinSpeed", &DebrisData::maxSpinSpeed, 0.0f},
   };
   for (const Finite& f : kFinite) {
      if (!std::isfinite(this->*f.member)) {
         warn(f.field);
         this->*f.member = f.fallback;
      }
   }
   // Written so that a value that is not a number lies outside too.
   const auto outside = [](float value, float low, float high) { return !(value >= low && value <= high); };
   // Relies on the loop above, since a comparison with not-a-number is false and would let it
   // through. Velocity 2 with variance 5 gets variance 2, so plus or minus spans 0..4.
   if (velocityVariance > velocity) {
      warn("velocityVariance");
      velocityVariance = velocity;
   }
   if (outside(friction, -10.0f, 10.0f)) {
      warn("friction");
      friction = 0.2f;
   }
   if (outside(elasticity, -10.0f, 10.0f)) {
      warn("elasticity");
      elasticity = 0.2f;
   }
   if (outside(lifetime, 0.0f, 1000.0f)) {
      warn("lifetime");
      lifetime = 3.0f;
   }
   // Measured against the lifetime just corrected: a lifetime of 1200 becomes 3, so a variance of
   // 5 then falls outside and becomes 0.
   if (outside(lifetimeVariance, 0.0f, lifetime)) {
      warn("lifetimeVariance");
      lifetimeVariance = 0.0f;
   }
   // Compared as unsigned values, so negative counts are caught too.
   if (std::uint32_t(numBounces) > 10000u) {
      warn("numBounces");
      numBounces = 3;
   }
   // A variance of -1 turns into 4294967295 and is reset, as is 5 against 3 bounces. A variance
   // equal to numBounces passes.
   if (std::uint32_t(bounceVariance) > std::uint32_t(numBounces)) {
      warn("bounceVariance");
      bounceVariance = 0;
   }
   // maxSpinSpeed is finite by now, so the fallback is a number: minimum 50 with maximum 20
   // becomes 19.
   if (outside(minSpinSpeed, -10000.0f, 10000.0f) || minSpinSpeed > maxSpinSpeed) {
      warn("minSpinSpeed");
      minSpinSpeed = maxSpinSpeed - 1.0f;
   }
   if (outside(maxSpinSpeed, -10000.0f, 10000.0f)) {
      warn("maxSpinSpeed");
      maxSpinSpeed = 0.0f;
   }
}

bool DebrisData::preload(bool server, char errorBuffer[256])
{
   if (!Parent::preload(server, errorBuffer))
      return false;
   // Having no shape file is valid, and a shape already held is not loaded or retained twice.
   if (server || !isSet(shapeFile) || mShape)
      return true;
   auto* shape = dynamic_cast<TSShape*>(ResourceMgr::getShared()->load(shapeFile));
   if (!shape) {
      std::snprintf(errorBuffer, 256, "DebrisData::load: Couldn't load shape \"%s\"", shapeFile);
      return false;
   }
   // Keeps the shape alive until releaseShape, whatever other users of the resource do.
   mShape = RefCountedObj::retain(shape);
   // Warms the materials up: the first piece then draws without loading anything.
   TSShapeInstance warm(mShape, true);
   return true;
}

void DebrisData::packData(BitStream* stream)
{
   Parent::packData(stream);
   stream->write(elasticity);
   stream->write(friction);
   stream->write(numBounces);
   stream->write(bounceVariance);
   // The spin speeds are written here and again below with the lifetimes. unpackData reads both
   // copies and the later one wins; dropping a copy on one side alone would shift every value
   // after it.
   stream->write(minSpinSpeed);
   stream->write(maxSpinSpeed);
   for (bool b : {render2D, explodeOnMaxBounce, staticOnMaxBounce, snapOnMaxBounce})
      writeByteFlag(stream, b);
   for (float v : {lifetime, lifetimeVariance, minSpinSpeed, maxSpinSpeed, velocity, velocityVariance})
      stream->write(v);
   writeByteFlag(stream, fade);
   writeByteFlag(stream, useRadiusMass);
   for (float v : {baseRadius, gravModifier, terminalVelocity})
      stream->write(v);
   writeByteFlag(stream, ignoreWater);
   stream->writeString(texture, 255);
   stream->writeString(shapeFile, 255);
   // Each slot starts with a flag, so an empty slot still takes its place and the others keep
   // their index.
   for (const NewParticleEmitterDataBlock* e : emitters)
      if (stream->writeFlag(e != nullptr))
         stream->writeInt(std::uint32_t(e->getId() - kFirstDataBlockId), kEmitterIdBits);
}

void DebrisData::unpackData(BitStream* stream)
{
   Parent::unpackData(stream);
   stream->read(&elasticity);
   stream->read(&friction);
   stream->read(&numBounces);
   stream->read(&bounceVariance);
   stream->read(&minSpinSpeed);
   stream->read(&maxSpinSpeed);
   for (bool* b : {&render2D, &explodeOnMaxBounce, &staticOnMaxBounce, &snapOnMaxBounce})
      *b = readByteFlag(stream);
   for (float* v : {&lifetime, &lifetimeVariance, &minSpinSpeed, &maxSpinSpeed, &velocity, &velocityVariance})
      stream->read(v);
   fade = readByteFlag(stream);
   useRadiusMass = readByteFlag(stream);
   for (float* v : {&baseRadius, &gravModifier, &terminalVelocity})
      stream->read(v);
   ignoreWater = readByteFlag(stream);
   texture = FxNet::readName(stream);
   shapeFile = FxNet::readName(stream);
   // The old pointer is cleared because onAdd skips filled slots and would otherwise keep it
   // instead of looking up the new id.
   for (int i = 0; i < kEmitters; ++i) {
      emitters[i] = nullptr;
      mEmitterIds[i] = stream->readFlag() ? stream->readInt(kEmitterIdBits) + kFirstDataBlockId : 0;
   }
}
