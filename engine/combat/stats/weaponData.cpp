/*
 * Publishes a weapon's settings to script, carries them through a bit stream and answers its power
 * rating. The stream holds no field names, so packData and unpackData form a pair: a value is read
 * at the place and in the form in which it was written. The rating is asked of script first and
 * falls back on the stored number.
 */
#include "combat/stats/weaponData.h"

#include "console/console.h"
#include "console/consoleTypes.h"
#include "net/bitStream.h"

#include <cstdlib>

IMPLEMENT_CO_DATABLOCK_V1(WeaponData);

namespace {

bool hasText(StringTableEntry text)
{
   return text && *text;
}

// A flag, then the text when it is not empty.
void writeOptional(BitStream* stream, StringTableEntry text)
{
   // writeFlag hands back the flag it wrote, so an empty text costs a single bit and no string.
   if (stream->writeFlag(hasText(text)))
      stream->writeString(text);
}

StringTableEntry readText(BitStream* stream)
{
   char buffer[256];
   stream->readString(buffer, sizeof buffer);
   // The buffer ends with this call, so the text is interned before its pointer goes into a field.
   return StringTable::insert(buffer);
}

StringTableEntry readOptional(BitStream* stream)
{
   // An absent text comes back as the interned empty string, even if the sender held null; hasText
   // treats the two alike.
   return stream->readFlag() ? readText(stream) : StringTable::insert("");
}

} // namespace

void WeaponData::initPersistFields()
{
   Parent::initPersistFields();
   addField("propName", TypeString, FieldOf(WeaponData, propName));
   addField("secondPropName", TypeString, FieldOf(WeaponData, secondPropName));
   addField("lockNode", TypeString, FieldOf(WeaponData, lockNode));
   addField("secondLockNode", TypeString, FieldOf(WeaponData, secondLockNode));
   addField("propMountNodeIndex", TypeS32, FieldOf(WeaponData, propMountNodeIndex));
   addField("secondPropMountNodeIndex", TypeS32, FieldOf(WeaponData, secondPropMountNodeIndex));
   addField("unmountSecondProp", TypeBool, FieldOf(WeaponData, unmountSecondProp));
   addField("persistent", TypeBool, FieldOf(WeaponData, persistent));
   addField("isGun", TypeBool, FieldOf(WeaponData, isGun));
   addField("weaponPowerRating", TypeF32, FieldOf(WeaponData, weaponPowerRating));
}

bool WeaponData::onAdd()
{
   if (!Parent::onAdd())
      return false;
   // The namespace changes only when the link succeeds; otherwise the block keeps the one it
   // already had.
   if (const char* own = getName(); own && *own)
      if (Con::linkNamespacesByName(getClassName(), own))
         setNamespace(Con::lookupNamespace(own));
   return true;
}

void WeaponData::packData(BitStream* stream)
{
   Parent::packData(stream);
   // Written without a flag, unlike the three texts after it, so the reader must use readText here
   // and not readOptional.
   stream->writeString(propName);
   writeOptional(stream, secondPropName);
   writeOptional(stream, lockNode);
   writeOptional(stream, secondLockNode);
   stream->writeFlag(unmountSecondProp);
   stream->writeFlag(persistent);
   stream->writeFlag(isGun);
   stream->write(weaponPowerRating);
   stream->write(propMountNodeIndex);
   stream->write(secondPropMountNodeIndex);
}

void WeaponData::unpackData(BitStream* stream)
{
   Parent::unpackData(stream);
   propName = readText(stream);
   secondPropName = readOptional(stream);
   lockNode = readOptional(stream);
   secondLockNode = readOptional(stream);
   unmountSecondProp = stream->readFlag();
   persistent = stream->readFlag();
   isGun = stream->readFlag();
   stream->read(&weaponPowerRating);
   stream->read(&propMountNodeIndex);
   stream->read(&secondPropMountNodeIndex);
}

float WeaponData::getAdjustedWeaponPowerRating()
{
   // Without the method the answer would be empty: the stored rating, with no console noise.
   if (!hasMethod("getAdjustedWeaponPowerRating"))
      return weaponPowerRating;
   const char* answer = Con::callMethod(this, "getAdjustedWeaponPowerRating");
   // strtof takes the leading number: "12.5 points" gives 12.5, and a text that starts with no
   // number gives 0, not the stored rating.
   return answer && *answer ? std::strtof(answer, nullptr) : weaponPowerRating;
}
