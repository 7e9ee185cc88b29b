// ShapeBase: the image slots' part of the ghost update.
#include "console/console.h"
#include "game/shapeBase/shapeBase.h"
#include "net/bitStream.h"
#include "net/netConnection.h"

namespace {

// Must cover the same range as the 7u mask in packImages: three bits hold 0 to 7.
constexpr std::uint32_t kFireCountBits = 3;
// Twelve bits carry offsets 0 to 4095 from DataBlockObjectIdFirst; both sides apply that base, so
// the two must change together.
constexpr std::uint32_t kDataBlockBits = 12;

} // namespace

// Writes one flag per slot, and a body only for dirty slots. Field order and widths must mirror
// unpackImages exactly, since nothing in the stream labels the fields.
void ShapeBase::packImages(NetConnection* conn, std::uint32_t mask, BitStream* stream)
{
   for (std::uint32_t slot = 0; slot < std::uint32_t(kMaxMountedImages); ++slot) {
      const std::uint32_t bit = 1u << slot;
      if (!stream->writeFlag((mImageDirtyBits & bit) != 0))
         continue;
      mImageDirtyBits &= ~bit;
      const MountedImage& image = mMountedImageList[slot];
      if (stream->writeFlag(image.dataBlock != nullptr))
         stream->writeInt(image.dataBlock->getId() - DataBlockObjectIdFirst, kDataBlockBits);
      conn->packNetStringHandle(stream, image.skinNameHandle);
      stream->writeFlag(image.wet);
      stream->writeFlag(image.ammo);
      stream->writeFlag(image.loaded);
      stream->writeFlag(image.target);
      stream->writeFlag(image.triggerDown);
      stream->writeInt(image.fireCount & 7u, kFireCountBits);
      // Sent only on the initial update, when the receiver has no earlier fire count to compare.
      // The reader decides by isProperlyAdded instead of the mask, so both tests must agree or
      // later reads shift by a bit.
      if (mask & InitialUpdateMask)
         stream->writeFlag(isImageFiring(slot));
   }
}

bool ShapeBase::unpackImages(NetConnection* conn, BitStream* stream)
{
   // The first update arrives before the ghost is added.
   const bool initial = !isProperlyAdded();
   for (std::uint32_t slot = 0; slot < std::uint32_t(kMaxMountedImages); ++slot) {
      if (!stream->readFlag())
         continue;
      ShapeBaseImageData* imageData = nullptr;
      if (stream->readFlag()) {
         const SimObjectId id = stream->readInt(kDataBlockBits) + DataBlockObjectIdFirst;
         // The cast also turns away an id that belongs to another kind of object.
         if (!stream->isValid() || !(imageData = dynamic_cast<ShapeBaseImageData*>(Sim::findObjectById(id)))) {
            conn->setLastError("Invalid packet (mounted images).");
            stream->setError();
            return false;
         }
      }
      NetStringHandle skin = conn->unpackNetStringHandle(stream);
      const bool wet = stream->readFlag();
      const bool ammo = stream->readFlag();
      const bool loaded = stream->readFlag();
      const bool target = stream->readFlag();
      const bool triggerDown = stream->readFlag();
      const std::uint32_t fireCount = stream->readInt(kFireCountBits);
      const bool firing = initial && stream->readFlag();
      // Checked before the slot is touched, so a truncated body leaves this slot unchanged, though
      // earlier slots are already applied.
      if (!stream->isValid())
         return false;

      MountedImage& image = mMountedImageList[slot];
      if (image.dataBlock != imageData || image.skinNameHandle != skin)
         setImage(slot, imageData, skin, loaded, ammo, triggerDown, target);
      if (!image.dataBlock)
         continue;
      image.wet = wet;
      image.ammo = ammo;
      image.loaded = loaded;
      image.target = target;
      image.triggerDown = triggerDown;
      // Only a difference counts: going from 7 to 8 shots sends 0, which still differs from 7, and
      // several shots between updates trigger the fire state once.
      const bool fired = initial ? firing : image.fireCount != fireCount;
      image.fireCount = fireCount;
      if (fired && image.dataBlock->fireState != -1) {
         const std::int32_t light = image.dataBlock->lightType;
         if (light == ShapeBaseImageData::WeaponFireLight || light == ShapeBaseImageData::WeaponFireConstantLight)
            mLightStartMs = Sim::getCurrentTime();
         setImageState(slot, image.dataBlock->fireState, true);
      }
      if (!initial)
         updateImageState(slot, 0.0f);
   }
   return true;
}
