// The script methods of ShapeBase for its image slots.
#include "console/console.h"
#include "console/consoleRegistration.h"
#include "game/shapeBase/shapeBase.h"
#include "net/netStringTable.h"
#include "platformSDL/platformStrings.h"

#include <cstdio>
#include <cstdlib>

namespace {

// An image slot of a script argument; kMaxMountedImages (refused everywhere) for anything
// but 0..3.
std::uint32_t imageSlotOf(const char* text)
{
   // strtol reads text with no leading number as 0, so such text names slot 0, and "2x" names slot
   // 2. The range is tested on the long, before the narrowing cast, so "-1" or a huge number
   // cannot wrap round into a valid slot.
   const long slot = std::strtol(text, nullptr, 10);
   return slot >= 0 && slot < ShapeBase::kMaxMountedImages ? std::uint32_t(slot) : ShapeBase::kMaxMountedImages;
}

// True for the one out-of-range value imageSlotOf can return. Methods that write to a slot or fill
// an out parameter test this first; the plain getters hand the value straight to the object.
bool badSlot(std::uint32_t slot)
{
   return slot >= std::uint32_t(ShapeBase::kMaxMountedImages);
}

const char* formatPoint(const Point3F& p)
{
   // The text is returned to the console after this function ends, so it needs the console's
   // return buffer and not a local array. Three %g numbers of at most 13 characters and two spaces
   // fit easily in 96 bytes, and snprintf is given the same size.
   char* buf = Con::getReturnBuffer(96);
   std::snprintf(buf, 96, "%g %g %g", double(p.x), double(p.y), double(p.z));
   return buf;
}

ShapeBaseImageData* findImage(const char* text)
{
   // Starts as null so that the result is defined even if the lookup does not set it. Callers use
   // null for "no such image".
   ShapeBaseImageData* image = nullptr;
   Sim::findObject(text, image);
   return image;
}

std::int32_t idOf(const SimObject* object)
{
   return object ? std::int32_t(object->getId()) : 0;
}

} // namespace

ConsoleMethod(ShapeBase, mountImage, bool, 4, 6, "(image, slot, [loaded=true], [skinTag]) - mounts an image.")
{
   ShapeBaseImageData* image = findImage(argv[2]);
   const std::uint32_t slot = imageSlotOf(argv[3]);
   if (!image || badSlot(slot))
      return false;
   // The script's own arguments start at argv[2], so a call with just image and slot has argc 4
   // and counts as loaded.
   const bool loaded = argc < 5 || stringToBool(argv[4]);
   NetStringHandle skin;
   // A skin is accepted only as a tagged string: the prefix character followed by the string's id
   // in decimal, so the prefix and "12" give id 12. Any other text leaves the default handle.
   if (argc > 5 && argv[5][0] == NetStringTable::kTagPrefix)
      skin = NetStringHandle::fromId(std::uint32_t(std::strtoul(argv[5] + 1, nullptr, 10)));
   object->setImageIfChanged(image, slot, loaded, skin);
   return false;
}

ConsoleMethod(ShapeBase, unmountImage, bool, 3, 3, "(slot) - empties an image slot.")
{
   const std::uint32_t slot = imageSlotOf(argv[2]);
   // The slot test comes first and short-circuits, so clearImage is not called for a slot out of
   // range.
   return !badSlot(slot) && object->clearImage(slot);
}

ConsoleMethod(ShapeBase, getMountedImage, std::int32_t, 3, 3, "(slot) - the image data block, 0 when empty.")
{
   // There is no badSlot test here: a bad argument arrives as kMaxMountedImages, and idOf turns a
   // null answer into 0.
   return idOf(object->getMountedImage(imageSlotOf(argv[2])));
}

ConsoleMethod(ShapeBase, getPendingImage, std::int32_t, 3, 3, "(slot) - the image waiting to be mounted, 0 none.")
{
   return idOf(object->getPendingImage(imageSlotOf(argv[2])));
}

ConsoleMethod(ShapeBase, isImageFiring, bool, 3, 3, "(slot) - the current state fires.")
{
   return object->isImageFiring(imageSlotOf(argv[2]));
}

ConsoleMethod(ShapeBase, isImageMounted, bool, 3, 3, "(image) - the image is in some slot.")
{
   // An unknown name arrives here as null; the object's method decides the answer for it.
   return object->isImageMounted(findImage(argv[2]));
}

ConsoleMethod(ShapeBase, getMountSlot, std::int32_t, 3, 3, "(image) - the first slot holding it, -1 none.")
{
   return object->getMountSlot(findImage(argv[2]));
}

ConsoleMethod(ShapeBase, getImageSkinTag, std::int32_t, 3, 3, "(slot) - the tagged string of the image's skin.")
{
   const MountedImage* image = object->getImageSlot(imageSlotOf(argv[2]));
   // -1 means there is no image slot to read, which keeps it apart from the index of a handle.
   return image ? std::int32_t(image->skinNameHandle.getIndex()) : -1;
}

ConsoleMethod(ShapeBase, getImageState, const char*, 3, 3, "(slot) - name of the image's current state.")
{
   return object->getImageStateName(imageSlotOf(argv[2]));
}

ConsoleMethod(ShapeBase, getImageTrigger, bool, 3, 3, "(slot) - the image's trigger is down.")
{
   return object->getImageTriggerState(imageSlotOf(argv[2]));
}

ConsoleMethod(ShapeBase, setImageTrigger, bool, 4, 4, "(slot, down) - sets the image's trigger.")
{
   const std::uint32_t slot = imageSlotOf(argv[2]);
   if (badSlot(slot))
      return false;
   object->setImageTriggerState(slot, stringToBool(argv[3]));
   // Reads the state back from the object, so the script sees what the slot holds now. The ammo
   // and loaded setters instead return the flag they were passed.
   return object->getImageTriggerState(slot);
}

ConsoleMethod(ShapeBase, getImageAmmo, bool, 3, 3, "(slot) - the image has ammunition.")
{
   return object->getImageAmmoState(imageSlotOf(argv[2]));
}

ConsoleMethod(ShapeBase, setImageAmmo, bool, 4, 4, "(slot, flag) - sets the image's ammunition flag.")
{
   const std::uint32_t slot = imageSlotOf(argv[2]);
   if (badSlot(slot))
      return false;
   object->setImageAmmoState(slot, stringToBool(argv[3]));
   // This echoes the requested flag and does not read the slot again.
   return stringToBool(argv[3]);
}

ConsoleMethod(ShapeBase, getImageLoaded, bool, 3, 3, "(slot) - the image is loaded.")
{
   return object->getImageLoadedState(imageSlotOf(argv[2]));
}

ConsoleMethod(ShapeBase, setImageLoaded, bool, 4, 4, "(slot, flag) - sets the image's loaded flag.")
{
   const std::uint32_t slot = imageSlotOf(argv[2]);
   if (badSlot(slot))
      return false;
   object->setImageLoadedState(slot, stringToBool(argv[3]));
   return stringToBool(argv[3]);
}

ConsoleMethod(ShapeBase, getMuzzleVector, const char*, 3, 3, "(slot) - the muzzle's direction.")
{
   const std::uint32_t slot = imageSlotOf(argv[2]);
   // A bad slot gets the y axis, which is the forward direction in this code, so the script still
   // receives a unit vector.
   if (badSlot(slot))
      return "0 1 0";
   Point3F vector;
   object->computeMuzzleVector(slot, &vector);
   return formatPoint(vector);
}

ConsoleMethod(ShapeBase, getMuzzlePoint, const char*, 3, 3, "(slot) - the muzzle's position.")
{
   const std::uint32_t slot = imageSlotOf(argv[2]);
   if (badSlot(slot))
      return "0 0 0";
   Point3F point;
   object->getMuzzlePoint(slot, &point);
   return formatPoint(point);
}

ConsoleMethod(ShapeBase, setMountImageStationary, bool, 4, 4, "(mountPoint, flag) - holds a mount node still.")
{
   // The argument is a mount point and not an image slot, so it bypasses imageSlotOf and its 0..3
   // range; the number is passed on unchecked.
   return object->setMountNodeStationary(std::int32_t(std::strtol(argv[2], nullptr, 10)), stringToBool(argv[3]));
}

ConsoleMethod(ShapeBase, setTriggerState, void, 3, 3, "(down) - the trigger of slot 0.")
{
   object->setImageTriggerState(0, stringToBool(argv[2]));
}

ConsoleMethod(ShapeBase, setImageState, void, 4, 4, "(slot, state) - enters an image state.")
{
   const std::uint32_t slot = imageSlotOf(argv[2]);
   // Kept as a long until the range test has passed, so a large number cannot wrap into a valid
   // state. A bad slot or state leaves the object unchanged.
   const long state = std::strtol(argv[3], nullptr, 10);
   if (badSlot(slot) || state < 0 || state >= ShapeBaseImageData::kMaxStates)
      return;
   object->setImageState(slot, std::int32_t(state), false);
}
