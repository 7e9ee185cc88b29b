/*
 * Registers the decal data block with the console and carries it from script to client. Scripts
 * fill the fields that initPersistFields exposes, packData writes them to a stream and unpackData
 * reads them back in the same order. Preload then corrects or rejects the values and, on the
 * client, loads the texture. Decals hold plain pointers to their data block, so the destructor has
 * the decal manager drop them.
 */
#include "sceneGraph/decalData.h"

#include "console/console.h"
#include "console/sim/consoleObject.h"
#include "console/sim/dataBlockTypes.h"
#include "console/stringTable.h"
#include "net/bitStream.h"
#include "sceneGraph/decalManager.h"

#include <cstdio>

IMPLEMENT_CO_DATABLOCK_V1(DecalData);
ConsoleDataBlockType(TypeDecalDataPtr, DecalData)

namespace {
// Scripts use the names; the numbers are what the stream carries and what the decal manager
// compares, so Low is removed before High.
constexpr EnumTable::Value kPriorities[] = {
    {DecalData::Low, "Low"}, {DecalData::Medium, "Medium"}, {DecalData::High, "High"}};
const EnumTable kPriorityTable(kPriorities);
} // namespace

DecalData::~DecalData()
{
   // The manager may be gone or may never have been made. When there is one, it must drop its
   // decals now, because it reads their data on each prepare and draw.
   if (gDecalManager)
      gDecalManager->dataDeleted(this);
}

void DecalData::initPersistFields()
{
   Parent::initPersistFields();
   addField("sizeX", TypeF32, FieldOf(DecalData, sizeX), "Half width of the quad along its side axis.");
   addField("sizeY", TypeF32, FieldOf(DecalData, sizeY), "Half height of the quad along its up axis.");
   addField("sizeVariance", TypeF32, FieldOf(DecalData, sizeVariance), "Random size range of decals along a normal.");
   addField("scaleOverTime", TypeF32, FieldOf(DecalData, scaleOverTime), "Size factor at the end of the growth.");
   addField("scaleOverTimeLifePCT", TypeF32, FieldOf(DecalData, scaleOverTimeLifePCT),
            "Growth time as a fraction of the life span.");
   addField("textureName", TypeFilename, FieldOf(DecalData, textureName), "Texture of the quad.");
   addField("SelfIlluminated", TypeBool, FieldOf(DecalData, selfIlluminated), "Additive instead of alpha blending.");
   addField("LifeSpan", TypeS32, FieldOf(DecalData, lifeSpan), "Life in milliseconds of game time.");
   addEnumField("priority", FieldOf(DecalData, priority), kPriorityTable, "Removal priority: Low, Medium or High.");
}

// Failures go to errorBuffer, which the caller prints with the data block's name.
bool DecalData::preload(bool server, char errorBuffer[256])
{
   if (!Parent::preload(server, errorBuffer))
      return false;
   // A negative size is repaired rather than refused, so the data block still loads, with a quad
   // of no extent on that axis.
   if (sizeX < 0.0f) {
      Con::printWarning("DecalData::preload: sizeX < 0");
      sizeX = 0.0f;
   }
   if (sizeY < 0.0f) {
      Con::printWarning("DecalData::preload: sizeY < 0");
      sizeY = 0.0f;
   }
   // Checked before the server returns, so a missing name fails on both sides.
   if (!textureName || !*textureName) {
      std::snprintf(errorBuffer, 256, "No texture name for decal!");
      return false;
   }
   // The server does not draw, so it stops before the texture is loaded.
   if (server)
      return true;
   if (!texture.initByName(textureName, MeshTexture, false)) {
      std::snprintf(errorBuffer, 256, "Unable to load texture: %s for decal!", textureName);
      return false;
   }
   return true;
}

// Order and types must match unpackData line for line, since the stream carries no field names; a
// field added here has to be added there in the same place.
void DecalData::packData(BitStream* stream)
{
   Parent::packData(stream);
   stream->write(sizeX);
   stream->write(sizeY);
   stream->write(sizeVariance);
   stream->write(scaleOverTime);
   stream->write(scaleOverTimeLifePCT);
   // A null name is sent as an empty string. The limit of 255 leaves room for the terminator in
   // the reader's 256-byte buffer.
   stream->writeString(textureName ? textureName : "", 255);
   stream->writeFlag(selfIlluminated);
   stream->write(std::uint32_t(lifeSpan));
   stream->write(std::uint32_t(priority));
}

void DecalData::unpackData(BitStream* stream)
{
   Parent::unpackData(stream);
   stream->read(&sizeX);
   stream->read(&sizeY);
   stream->read(&sizeVariance);
   stream->read(&scaleOverTime);
   stream->read(&scaleOverTimeLifePCT);
   char name[256] = {};
   stream->readString(name, sizeof(name));
   // The buffer ends with this function, so the field has to point at the string table's copy.
   textureName = StringTable::insert(name);
   selfIlluminated = stream->readFlag();
   std::uint32_t life = 0;
   std::uint32_t level = 0;
   stream->read(&life);
   stream->read(&level);
   // Undoes the cast made in packData: a life span of -1 travels as 4294967295 and comes back as
   // -1.
   lifeSpan = std::int32_t(life);
   priority = std::int32_t(level);
}
