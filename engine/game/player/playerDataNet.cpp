// PlayerData wire format: what the server sends of the data block to its clients, in the
// order the reader takes it back. Server-only values (pickup radius, locomotion priority,
// the box proportions, stun values, pedestrian and context flags, the particle force) stay.
#include "game/player/playerData.h"

#include "console/sim/simBase.h"
#include "game/particles/particleEmitter.h"
#include "net/bitStream.h"
#include "sceneGraph/decalData.h"

#include <algorithm>
#include <cmath>

namespace {

// Turns a PlayerData block into a bit stream and back. packData writes the values one after
// another and unpackData takes them off in the same sequence, using pairs of small write and read
// helpers. Nothing here names or tags a field, so a value added, dropped or moved on one side
// shifts what follows on the other unless both change together. References to other data blocks
// travel as ids: unpackData stores them and clears the pointers, and preload later turns the ids
// into objects.
constexpr float kPointScale = 0.01f;

// An unset name is a null pointer; it is replaced here before writeString sees it, so the reader
// cannot tell a null name from an empty one.
const char* textOf(StringTableEntry text)
{
   return text ? text : "";
}

void writeText(BitStream* stream, StringTableEntry text)
{
   // The limit of 255 characters pairs with the 256-byte buffer in readText: 255 characters plus
   // the terminating zero fill it exactly.
   stream->writeString(textOf(text), 255);
}

StringTableEntry readText(BitStream* stream)
{
   char text[256];
   stream->readString(text, sizeof text);
   // The buffer is gone once the function returns, so the text goes into the string table and the
   // field keeps the table's entry.
   return StringTable::insert(text);
}

// The parameter type decides which write is used: the value is a float by the time it reaches the
// stream, and readFloat takes back the same type.
void writeFloat(BitStream* stream, float value)
{
   stream->write(value);
}

float readFloat(BitStream* stream)
{
   // Starting from zero gives the field a defined value even if the read stores nothing.
   float value = 0.0f;
   stream->read(&value);
   return value;
}

// The fixed 32-bit signed type matches readS32, so negative values keep their sign across the
// stream.
void writeS32(BitStream* stream, std::int32_t value)
{
   stream->write(value);
}

std::int32_t readS32(BitStream* stream)
{
   std::int32_t value = 0;
   stream->read(&value);
   return value;
}

// The channels go out as red, green, blue, alpha, and readRgba must take them in that order or
// colours would swap channels.
void writeRgba(BitStream* stream, const ColorI& c)
{
   stream->write(c.red);
   stream->write(c.green);
   stream->write(c.blue);
   stream->write(c.alpha);
}

ColorI readRgba(BitStream* stream)
{
   ColorI c;
   stream->read(&c.red);
   stream->read(&c.green);
   stream->read(&c.blue);
   stream->read(&c.alpha);
   return c;
}

std::uint8_t toByte(float channel)
{
   // Written as a negated test so that NaN ends here together with zero and negative channels: NaN
   // fails the comparison and must not reach the integer cast.
   if (!(channel > 0.0f))
      return 0;
   // Adding 0.5 before the floor rounds to the nearest step: 0.5 gives 127.5 + 0.5 = 128, and 1.0
   // gives 255. The minimum comes before the cast because 2.0 would give 510, which a byte cannot
   // hold.
   return std::uint8_t(std::min(255.0f, std::floor(channel * 255.0f + 0.5f)));
}

ColorI toBytes(const ColorF& c)
{
   return ColorI(toByte(c.red), toByte(c.green), toByte(c.blue), toByte(c.alpha));
}

// A data block reference: a flag, then the id's offset from the first data-block id.
void writeDataBlock(BitStream* stream, const SimDataBlock* object, std::uint32_t receivedId)
{
   // A live object supplies its own id. Without one the id received earlier is used, so a block
   // whose references are still unresolved can be packed again without losing them.
   const std::uint32_t id = object ? object->getId() : receivedId;
   // The range test comes before the subtraction, so an id that fails it costs one flag and no
   // offset. The id DataBlockObjectIdFirst + 5 is sent as 5.
   if (stream->writeFlag(SimDataBlock::isDataBlockId(id)))
      stream->writeInt(id - DataBlockObjectIdFirst, DataBlockObjectIdBitSize);
}

std::uint32_t readDataBlock(BitStream* stream)
{
   // A cleared flag becomes id 0, which preload takes as no reference. Otherwise the base is added
   // back, so a sent 5 becomes DataBlockObjectIdFirst + 5.
   if (!stream->readFlag())
      return 0;
   return stream->readInt(DataBlockObjectIdBitSize) + DataBlockObjectIdFirst;
}

// The compression loses precision, so a point may arrive slightly changed. The scale is shared
// with readPoint, because decoding with another one would give other coordinates.
void writePoint(BitStream* stream, const Point3F& p)
{
   stream->writeCompressedPoint(p, kPointScale);
}

Point3F readPoint(BitStream* stream)
{
   Point3F p(0, 0, 0);
   stream->readCompressedPoint(&p, kPointScale);
   return p;
}

} // namespace

// The parent's values lead the stream, so its call stays first on both sides. The slope cosines
// are not sent: preload derives them from the angles written here.
void PlayerData::packData(BitStream* stream)
{
   Parent::packData(stream);
   stream->writeFlag(renderFirstPerson);
   for (float value : {minLookAngle, maxLookAngle, maxFreelookAngle, maxTimeScale, maxStepHeight, runForce,
                       runEnergyDrain, minRunEnergy, maxForwardSpeed, maxForwardAcceleration, runSurfaceAngle})
      writeFloat(stream, value);
   stream->writeFlag(groundCollisionOnly);
   stream->writeFlag(noPhysics);
   writeS32(stream, recoverDelay);
   for (float value :
        {recoverRunForceScale, jumpForce, jumpEnergyDrain, minJumpEnergy, minJumpSpeed, maxJumpSpeed, jumpSurfaceAngle})
      writeFloat(stream, value);
   // Seven bits hold 0 to 127, so kMaxDelay must not exceed 127. The clamp comes before the cast
   // because a delay of -1 would otherwise turn into a huge unsigned number; here it is sent as 0.
   // preload caps the upper end only.
   stream->writeInt(std::uint32_t(std::clamp(jumpDelay, 0, kMaxDelay)), 7);
   for (float value :
        {horizMaxSpeed, horizResistSpeed, horizResistFactor, upMaxSpeed, upResistSpeed, upResistFactor, minImpactSpeed})
      writeFloat(stream, value);
   for (float value : {boundingBox.x, boundingBox.y, boundingBox.z})
      writeFloat(stream, value);
   writeDataBlock(stream, decalData, mDecalDataId);
   writeFloat(stream, decalOffset);
   writeDataBlock(stream, dustEmitter, mDustEmitterId);
   writePoint(stream, bubbleOffset);
   writePoint(stream, somethingToSayOffset);
   writeFloat(stream, somethingToSayScale);
   for (float value : {groundImpactMinSpeed, groundImpactShakeFreq.x, groundImpactShakeFreq.y, groundImpactShakeFreq.z,
                       groundImpactShakeAmp.x, groundImpactShakeAmp.y, groundImpactShakeAmp.z,
                       groundImpactShakeDuration, groundImpactShakeFalloff})
      writeFloat(stream, value);
   writeText(stream, gameStateFieldName);
   for (StringTableEntry name : weaponName)
      writeText(stream, name);
   for (StringTableEntry name : {bloodName, defaultHitJoint, bloodGeyserName, bloodSpraybackName, bloodDropletName,
                                 bloodPoolDecal, bloodPoolNode})
      writeText(stream, name);
   // These colours are held as floats and reduced to bytes for the trip, so they arrive in steps
   // of 1/255 and a channel outside 0 to 1 arrives clamped.
   for (const ColorF& colour : bloodColor)
      writeRgba(stream, toBytes(colour));
   for (int i = 0; i < kBloodDecals; ++i)
      writeDataBlock(stream, bloodDecalData[i], mBloodDecalIds[i]);
   writeText(stream, hairPivot);
   writeFloat(stream, pivotAngle);
   // Left and right names alternate for each index, so the reader has to alternate as well and
   // cannot read one array after the other.
   for (int k = 0; k < kFaceParts; ++k) {
      writeText(stream, leftFacePart[k]);
      writeText(stream, rightFacePart[k]);
   }
   for (StringTableEntry name : {meleeHitEffect, meleeDINGEffect, genericHitNode})
      writeText(stream, name);
   // Unset entries are written too. The number of values is fixed by kParticleAttacks, which is
   // why no count goes ahead of the loop and why both sides must be built with the same constant.
   for (int n = 0; n < kParticleAttacks; ++n) {
      writeText(stream, genericParticleAttackEffect[n]);
      writeText(stream, genericParticleAttackNode[n]);
      writePoint(stream, genericParticleAttackNodeOffset[n]);
      writePoint(stream, genericParticleAttackDirection[n]);
      stream->writeFlag(genericParticleAttackUseNodeOrientation[n]);
      stream->writeFlag(genericParticleAttackOrientToTarget[n]);
      stream->writeFlag(genericParticleAttackUseBloodColor[n]);
   }
   for (int k = 0; k < kMotionTrails; ++k) {
      writeText(stream, motionNode0[k]);
      writeText(stream, motionNode1[k]);
      writeText(stream, motionTextureName[k]);
      writeFloat(stream, motionLifetime[k]);
      writeRgba(stream, motionColor[k]);
      writeText(stream, weaponMotionNode0[k]);
      writeText(stream, weaponMotionNode1[k]);
      writeText(stream, weaponMotionTextureName[k]);
      writeFloat(stream, weaponMotionLifetime[k]);
      writeRgba(stream, weaponMotionColor[k]);
      writeS32(stream, weaponMotionMountNumber[k]);
   }
   for (StringTableEntry name : colorAdjustments)
      writeText(stream, name);
   // genericItemTypes is listed element by element here and in unpackData, so sending a further
   // element means extending both lists.
   for (StringTableEntry name :
        {damageCrapItems, unhurtItemTypes, bloodyItemTypes, boneItemTypes, stumpItemTypes, genericItemTypes[0],
         genericItemTypes[1], genericItemTypes[2], genericItemTypes[3], attackSound})
      writeText(stream, name);
   for (float value : {healthMeterScale, minInitiativePercentAdded, maxInitiativePercentAdded})
      writeFloat(stream, value);
   writeS32(stream, initiativeTime);
   writeFloat(stream, followAngle);
   for (int k = 0; k < kBillboards; ++k) {
      writeText(stream, billboardNodeName[k]);
      writePoint(stream, billboardNodeOffset[k]);
      writeText(stream, billboardTextureName[k]);
      writeFloat(stream, billboardOffsetToCamera[k]);
      stream->writeFlag(billboardClampZ[k]);
      stream->writeFlag(billboardClampAll[k]);
      writeRgba(stream, billboardColor[k]);
      stream->writeFlag(billboardOverrideColor[k]);
      writeFloat(stream, billboardScaleX[k]);
      writeFloat(stream, billboardScaleZ[k]);
      writeFloat(stream, billboardZRotation[k]);
   }
   for (int k = 0; k < kConstantParticles; ++k) {
      writeText(stream, constantParticleDataName[k]);
      writeText(stream, constantParticleNodeName[k]);
      writePoint(stream, constantParticleNodeOffset[k]);
      writePoint(stream, constantParticleDirection[k]);
      stream->writeFlag(constantParticleUseOrientation[k]);
   }
   for (int i = 0; i < kCombatSoundSlots * kSoundLevels; ++i) {
      writeText(stream, combatSound[i]);
      writeText(stream, interruptibleSound[i]);
   }
   for (int i = 0; i < kHitSoundSlots * kSoundLevels; ++i) {
      writeText(stream, combatHitSound[i]);
      writeText(stream, combatBlockSound[i]);
   }
}

// Values are stored as they are read; the limits and the derived values come later, in preload.
void PlayerData::unpackData(BitStream* stream)
{
   Parent::unpackData(stream);
   renderFirstPerson = stream->readFlag();
   // The list holds addresses so that the loop can assign to the fields. It must name the same
   // fields in the same order as the value list in packData, and so must the lists below.
   for (float* value : {&minLookAngle, &maxLookAngle, &maxFreelookAngle, &maxTimeScale, &maxStepHeight, &runForce,
                        &runEnergyDrain, &minRunEnergy, &maxForwardSpeed, &maxForwardAcceleration, &runSurfaceAngle})
      *value = readFloat(stream);
   groundCollisionOnly = stream->readFlag();
   noPhysics = stream->readFlag();
   recoverDelay = readS32(stream);
   for (float* value : {&recoverRunForceScale, &jumpForce, &jumpEnergyDrain, &minJumpEnergy, &minJumpSpeed,
                        &maxJumpSpeed, &jumpSurfaceAngle})
      *value = readFloat(stream);
   // Reading 7 bits can give only 0 to 127, so the cast to a signed value cannot turn negative.
   jumpDelay = std::int32_t(stream->readInt(7));
   for (float* value : {&horizMaxSpeed, &horizResistSpeed, &horizResistFactor, &upMaxSpeed, &upResistSpeed,
                        &upResistFactor, &minImpactSpeed})
      *value = readFloat(stream);
   for (float* value : {&boundingBox.x, &boundingBox.y, &boundingBox.z})
      *value = readFloat(stream);
   // The old pointer has to go, because writeDataBlock prefers a live object to the stored id and
   // would send the previous reference. resolveReceivedIds fills the pointer again from the id.
   decalData = nullptr;
   mDecalDataId = readDataBlock(stream);
   decalOffset = readFloat(stream);
   dustEmitter = nullptr;
   mDustEmitterId = readDataBlock(stream);
   bubbleOffset = readPoint(stream);
   somethingToSayOffset = readPoint(stream);
   somethingToSayScale = readFloat(stream);
   for (float* value : {&groundImpactMinSpeed, &groundImpactShakeFreq.x, &groundImpactShakeFreq.y,
                        &groundImpactShakeFreq.z, &groundImpactShakeAmp.x, &groundImpactShakeAmp.y,
                        &groundImpactShakeAmp.z, &groundImpactShakeDuration, &groundImpactShakeFalloff})
      *value = readFloat(stream);
   gameStateFieldName = readText(stream);
   for (StringTableEntry& name : weaponName)
      name = readText(stream);
   for (StringTableEntry* name : {&bloodName, &defaultHitJoint, &bloodGeyserName, &bloodSpraybackName,
                                  &bloodDropletName, &bloodPoolDecal, &bloodPoolNode})
      *name = readText(stream);
   for (ColorF& colour : bloodColor)
      colour = readRgba(stream).toColorF();
   // An entry without a decal arrives as id 0 and keeps its null pointer, since resolveReceivedIds
   // skips zero ids.
   for (int i = 0; i < kBloodDecals; ++i) {
      bloodDecalData[i] = nullptr;
      mBloodDecalIds[i] = readDataBlock(stream);
   }
   hairPivot = readText(stream);
   pivotAngle = readFloat(stream);
   for (int k = 0; k < kFaceParts; ++k) {
      leftFacePart[k] = readText(stream);
      rightFacePart[k] = readText(stream);
   }
   for (StringTableEntry* name : {&meleeHitEffect, &meleeDINGEffect, &genericHitNode})
      *name = readText(stream);
   for (int n = 0; n < kParticleAttacks; ++n) {
      genericParticleAttackEffect[n] = readText(stream);
      genericParticleAttackNode[n] = readText(stream);
      genericParticleAttackNodeOffset[n] = readPoint(stream);
      genericParticleAttackDirection[n] = readPoint(stream);
      genericParticleAttackUseNodeOrientation[n] = stream->readFlag();
      genericParticleAttackOrientToTarget[n] = stream->readFlag();
      genericParticleAttackUseBloodColor[n] = stream->readFlag();
   }
   for (int k = 0; k < kMotionTrails; ++k) {
      motionNode0[k] = readText(stream);
      motionNode1[k] = readText(stream);
      motionTextureName[k] = readText(stream);
      motionLifetime[k] = readFloat(stream);
      motionColor[k] = readRgba(stream);
      weaponMotionNode0[k] = readText(stream);
      weaponMotionNode1[k] = readText(stream);
      weaponMotionTextureName[k] = readText(stream);
      weaponMotionLifetime[k] = readFloat(stream);
      weaponMotionColor[k] = readRgba(stream);
      weaponMotionMountNumber[k] = readS32(stream);
   }
   for (StringTableEntry& name : colorAdjustments)
      name = readText(stream);
   for (StringTableEntry* name :
        {&damageCrapItems, &unhurtItemTypes, &bloodyItemTypes, &boneItemTypes, &stumpItemTypes, &genericItemTypes[0],
         &genericItemTypes[1], &genericItemTypes[2], &genericItemTypes[3], &attackSound})
      *name = readText(stream);
   for (float* value : {&healthMeterScale, &minInitiativePercentAdded, &maxInitiativePercentAdded})
      *value = readFloat(stream);
   initiativeTime = readS32(stream);
   followAngle = readFloat(stream);
   for (int k = 0; k < kBillboards; ++k) {
      billboardNodeName[k] = readText(stream);
      billboardNodeOffset[k] = readPoint(stream);
      billboardTextureName[k] = readText(stream);
      billboardOffsetToCamera[k] = readFloat(stream);
      billboardClampZ[k] = stream->readFlag();
      billboardClampAll[k] = stream->readFlag();
      billboardColor[k] = readRgba(stream);
      billboardOverrideColor[k] = stream->readFlag();
      billboardScaleX[k] = readFloat(stream);
      billboardScaleZ[k] = readFloat(stream);
      billboardZRotation[k] = readFloat(stream);
   }
   for (int k = 0; k < kConstantParticles; ++k) {
      constantParticleDataName[k] = readText(stream);
      constantParticleNodeName[k] = readText(stream);
      constantParticleNodeOffset[k] = readPoint(stream);
      constantParticleDirection[k] = readPoint(stream);
      constantParticleUseOrientation[k] = stream->readFlag();
   }
   // Both loop bounds must equal those in packData: one entry more or less would misplace the
   // reads that follow it.
   for (int i = 0; i < kCombatSoundSlots * kSoundLevels; ++i) {
      combatSound[i] = readText(stream);
      interruptibleSound[i] = readText(stream);
   }
   for (int i = 0; i < kHitSoundSlots * kSoundLevels; ++i) {
      combatHitSound[i] = readText(stream);
      combatBlockSound[i] = readText(stream);
   }
}
