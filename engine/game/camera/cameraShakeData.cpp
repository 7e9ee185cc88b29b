/*
 * Turns named shake settings into running camera shakes. The four values are script fields, cross
 * the network with the data block and are copied into a new effect on request. Starting a shake
 * looks the block up by name, builds and initialises the effect, then hands its ownership to the
 * shared effect manager. While a block is registered its name is also linked as a script
 * namespace.
 */
#include "game/camera/cameraShakeData.h"

#include "console/consoleNamespace.h"
#include "console/consoleTypes.h"
#include "console/stringTable.h"
#include "net/bitStream.h"

IMPLEMENT_CO_DATABLOCK_V1(CameraShakeData);

void CameraShakeData::initPersistFields()
{
   Parent::initPersistFields();
   addField("shakeDuration", TypeF32, FieldOf(CameraShakeData, duration), "Seconds the shake lasts.");
   addField("shakeFrequency", TypeF32, FieldOf(CameraShakeData, frequency), "Cycles per second.");
   addField("shakeAmplitude", TypeF32, FieldOf(CameraShakeData, amplitude), "Offset at the start.");
   addField("shakeFalloff", TypeF32, FieldOf(CameraShakeData, falloff), "How fast the amplitude fades.");
}

bool CameraShakeData::onAdd()
{
   if (!Parent::onAdd())
      return false;
   static const StringTableEntry sRoot = StringTable::insert("CameraShakeData");
   // The namespace comes from the name link() returns, not straight from getName(), so a refused
   // link ends at the class namespace.
   const StringTableEntry linked = mLinks.link(sRoot, nullptr, nullptr, getName());
   setNamespace(Namespace::find(linked));
   return true;
}

void CameraShakeData::onRemove()
{
   mLinks.unlink();
   Parent::onRemove();
}

void CameraShakeData::packData(BitStream* stream)
{
   Parent::packData(stream);
   // Raw values with no tags: unpackData must read the same four in the same order.
   stream->write(duration);
   stream->write(frequency);
   stream->write(amplitude);
   stream->write(falloff);
}

void CameraShakeData::unpackData(BitStream* stream)
{
   Parent::unpackData(stream);
   stream->read(&duration);
   stream->read(&frequency);
   stream->read(&amplitude);
   stream->read(&falloff);
}

// The values are copied, so later edits of the data block do not change a shake already made.
std::unique_ptr<CameraShake> CameraShakeData::makeShake() const
{
   auto shake = std::make_unique<CameraShake>();
   shake->frequency.set(frequency, frequency, 0.0f);
   shake->amplitudeBase.set(amplitude, amplitude, 0.0f);
   shake->duration = duration;
   shake->falloff = falloff;
   return shake;
}

CameraShake* startCameraShake(const char* dataBlockName)
{
   CameraShakeData* data = nullptr;
   if (!dataBlockName || !Sim::findObject(dataBlockName, data))
      Sim::findObject("DefaultCameraShake", data);
   if (!data)
      return nullptr;
   std::unique_ptr<CameraShake> shake = data->makeShake();
   shake->init();
   // Taken before the move below, which leaves the unique_ptr null.
   CameraShake* started = shake.get();
   CameraFXManager::shared().addFX(std::move(shake));
   return started;
}
