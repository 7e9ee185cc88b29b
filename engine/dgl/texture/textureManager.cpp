// The texture manager's objects, loading, registration, building and device passes.
#include "dgl/texture/textureManager.h"

#include "console/console.h"
#include "core/resourceManager.h"
#include "core/resourcePath.h"
#include "dgl/device/gfxGL.h"
#include "dgl/device/gfxResources.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

// One listener: the user pointer is handed back to the callback unchanged, and the key finds the
// entry again for removal.
struct EventEntry {
   TextureEventCallback callback = nullptr;
   void* user = nullptr;
   std::uint32_t key = 0;
};

// The manager's whole state. Each live object hangs in the doubly linked list from head; those
// with a name are also in the dictionary. Orphaned objects are in neither.
struct ManagerState {
   bool active = false;
   // Set between makeZombie and resurrect; uploadPending makes no device textures meanwhile.
   bool zombie = false;
   std::unique_ptr<TextureDictionary> dictionary;
   TextureObject* head = nullptr;
   std::uint32_t count = 0;
   std::vector<EventEntry> events;
   // Not set back by destroy, so a key from before a restart doesn't match a newer listener.
   std::uint32_t nextEventKey = 0;
   std::array<std::uint32_t, 6> keepList{}; // ended by 0
};

ManagerState& state()
{
   static ManagerState s;
   return s;
}

// Interface images that a purge must never take.
constexpr const char* kKeptTextures[] = {"common/ui/darkscroll", "common/ui/darkwindow", "common/ui/osxWindow",
                                         "common/ui/osxScroll", "common/ui/basepane"};
// One slot more than there are names, for the 0 that stops the search in flagAllForPurge. A new
// kept name needs a larger keepList.
static_assert(std::size(kKeptTextures) + 1 == std::tuple_size_v<decltype(ManagerState::keepList)>);

// Indexed by TextureType, so the order must follow that enum.
constexpr const char* kTypeNames[] = {"Bitmap", "BitmapNoDownload", "Mesh",   "Terrain", "Sky", "Interior",
                                      "Bump",   "InvertedBump",     "Detail", ""};
static_assert(std::size(kTypeNames) == TextureTypeCount);

// Indexed by bitmap format. A 0 means the format can't be uploaded, and createDeviceTexture then
// leaves the object without a handle.
constexpr std::uint32_t kDeviceFormats[] = {
    0,                // Palettized
    kGfxTexLuminance, // Intensity
    kGfxTexRGB,       // RGB
    kGfxTexRGBA,      // RGBA
    kGfxTexAlpha,     // Alpha
    0,                // RGB565
    0,                // RGB5551
    kGfxTexLuminance, // Luminance
    kGfxTexBGR,       // BGR
    kGfxTexBGRA,      // BGRA
    kGfxTexDXT1,      // DXT1
    kGfxTexDXT5,      // DXT5
};
static_assert(std::size(kDeviceFormats) == GBitmap::FormatCount);

const char* nameOf(const TextureObject* object)
{
   return object && object->name && *object->name ? object->name : "nil";
}

bool isPowerOfTwo(std::uint32_t v)
{
   // A power of two shares no bit with the number below it: 8 & 7 is 0, while 6 & 5 is 4.
   return (v & (v - 1)) == 0; // 0 counts as 1
}

bool isCompressed(GBitmap::BitmapFormat format)
{
   return format == GBitmap::DXT1 || format == GBitmap::DXT5;
}

// The name without its extension: cut at the last "." of the file-name part, unless that
// "." starts the part.
std::string_view withoutExtension(std::string_view name)
{
   const std::size_t slash = name.find_last_of("/\\");
   const std::size_t fileStart = slash == std::string_view::npos ? 0 : slash + 1;
   const std::size_t dot = name.rfind('.');
   // "ui/box.png" gives "ui/box". In "a.b/c" the dot lies in the folder part, before fileStart, so
   // the name stays whole, and so does "ui/.box".
   if (dot != std::string_view::npos && dot > fileStart)
      return name.substr(0, dot);
   return name;
}

void linkObject(ManagerState& s, TextureObject* object)
{
   object->prev = nullptr;
   object->next = s.head;
   if (s.head)
      s.head->prev = object;
   s.head = object;
   ++s.count;
   // An object without a name can't be looked up, so it is reached only through the list.
   if (object->name)
      s.dictionary->insert(object);
}

// Takes the object out of the dictionary and the list but frees nothing; the caller deals with the
// handle, the bitmap and the object.
void unlinkObject(ManagerState& s, TextureObject* object)
{
   if (object->name && s.dictionary)
      s.dictionary->remove(object);
   if (object->prev)
      object->prev->next = object->next;
   else if (s.head == object)
      s.head = object->next;
   if (object->next)
      object->next->prev = object->prev;
   object->next = object->prev = object->hashNext = nullptr;
   --s.count;
}

void releaseBitmap(TextureObject* object)
{
   RefCountedObj::release(object->bitmap);
   object->bitmap = nullptr;
}

GBitmap* makePlaceholder()
{
   auto* b = new GBitmap(TextureManager::kPlaceholderSide, TextureManager::kPlaceholderSide, false, GBitmap::RGB);
   // The built-in pixels must cover a full RGB level of this size, as the copy length comes from
   // the new bitmap.
   if (std::uint8_t* bits = b->getBits())
      std::memcpy(bits, TextureManager::placeholderPixels(), b->getLevelSize(0));
   return b;
}

// Bump maps hold half the file's bytes; inverted ones are inverted first.
void prepareBumpBytes(GBitmap& bitmap, TextureType type)
{
   std::uint8_t* bits = bitmap.getBits();
   if (!bits)
      return;
   // The smaller of the two sizes keeps the loop inside the largest mip level.
   const std::size_t n = std::min<std::size_t>(
       std::size_t(bitmap.getWidth()) * bitmap.getHeight() * bitmap.getBytesPerPixel(), bitmap.getLevelSize(0));
   for (std::size_t i = 0; i < n; ++i) {
      // A byte of 200 becomes 100; for an inverted map it becomes 55 first and then 27.
      const std::uint8_t v = type == InvertedBumpTexture ? std::uint8_t(255 - bits[i]) : bits[i];
      bits[i] = std::uint8_t(v >> 1);
   }
}

} // namespace

//------------------------------------------------------------------------------ dictionary

void TextureDictionary::insert(TextureObject* object)
{
   // The new object goes to the front of its chain. Duplicates aren't checked for here;
   // registerTexture calls find first.
   TextureObject*& bucket = mBuckets[object->nameHash % kBucketCount];
   object->hashNext = bucket;
   bucket = object;
}

void TextureDictionary::remove(TextureObject* object)
{
   // The walk holds the address of the link itself, so the first object of a chain is unhooked the
   // same way as a later one. An object that isn't in the chain changes nothing.
   for (TextureObject** walk = &mBuckets[object->nameHash % kBucketCount]; *walk; walk = &(*walk)->hashNext)
      if (*walk == object) {
         *walk = object->hashNext;
         object->hashNext = nullptr;
         return;
      }
}

TextureObject* TextureDictionary::find(StringTableEntry name, TextureType type, bool clamp) const
{
   if (!name)
      return nullptr;
   const std::uint32_t wanted = clamp ? 1u : 0u;
   // Names are compared as pointers, which works only for names from the StringTable. The bucket
   // comes from hashPath, the same hash registerTexture stores in nameHash. The low byte of the
   // flags must be exactly 1 with clamping and 0 without, so the same image can be held once for
   // each type and clamp setting.
   for (TextureObject* o = mBuckets[hashPath(name) % kBucketCount]; o; o = o->hashNext)
      if (o->name == name && o->type == type && (o->flags & 0xFFu) == wanted)
         return o;
   return nullptr;
}

std::uint32_t TextureDictionary::bucketLength(std::uint32_t bucket) const
{
   std::uint32_t n = 0;
   if (bucket < kBucketCount)
      for (const TextureObject* o = mBuckets[bucket]; o; o = o->hashNext)
         ++n;
   return n;
}

void TextureDictionary::dump() const
{
   Con::printMessage("TextureDictionary hash table dump.");
   Con::printMessage("------------------------------------------------");
   // Empty buckets print no line.
   for (std::uint32_t i = 0; i < kBucketCount; ++i)
      if (const std::uint32_t n = bucketLength(i))
         Con::printMessage("%-4u) %u", i, n);
   Con::printMessage("------------------------------------------------");
}

//------------------------------------------------------------------------------ manager

namespace TextureManager {

void create()
{
   ManagerState& s = state();
   if (s.active)
      return;
   s.dictionary = std::make_unique<TextureDictionary>();
   // Hashed like an object's nameHash and written without an extension, since loadTexture cuts
   // extensions off before it registers a name.
   for (std::size_t i = 0; i < std::size(kKeptTextures); ++i)
      s.keepList[i] = hashPath(kKeptTextures[i]);
   s.keepList.back() = 0;
   s.zombie = false;
   s.active = true;
}

void preDestroy() {}

// Shuts down in two steps: unreferenced objects are deleted outright, while those still held are
// stripped and left to their TextureRefs. The dictionary goes last because unlinking still uses
// it.
void destroy()
{
   ManagerState& s = state();
   if (!s.active)
      return;
   freeUnusedTextures(false);
   // Ends because unlinkObject moves head on to the next object each time.
   while (TextureObject* o = s.head) {
      // Still held: emptied, and deleted by its last reference.
      unlinkObject(s, o);
      // Checked first because deleteDeviceTexture reports an error for an object without a handle.
      if (o->handle)
         deleteDeviceTexture(o);
      releaseBitmap(o);
      // Tells TextureRef::release to delete the object with its last reference, and
      // TextureRef::refresh to leave it alone.
      o->orphaned = true;
   }
   s.dictionary.reset();
   s.events.clear();
   s.active = false;
   s.zombie = false;
}

bool isActive()
{
   return state().active;
}

bool isZombie()
{
   return state().zombie;
}

TextureDictionary& dictionary()
{
   // Stands in before create and after destroy, so callers get a dictionary in either case.
   static TextureDictionary empty;
   ManagerState& s = state();
   return s.dictionary ? *s.dictionary : empty;
}

TextureObject* firstObject()
{
   return state().head;
}

std::uint32_t objectCount()
{
   return state().count;
}

const char* typeName(TextureType type)
{
   return type < TextureTypeCount ? kTypeNames[type] : "";
}

std::uint32_t deviceFormatOf(GBitmap::BitmapFormat format, bool cube)
{
   const std::uint32_t f = format < GBitmap::FormatCount ? kDeviceFormats[format] : 0;
   // The cube flag is added only to a real format, so an unsupported format stays 0 for cube maps
   // too.
   return f && cube ? f | kGfxTexCubeFlag : f;
}

GBitmap* loadBitmap(const char* name)
{
   ResourceMgr* mgr = ResourceMgr::getShared();
   if (!name || !mgr)
      return nullptr;
   // The .dds file wins when both exist.
   for (const char* extension : {".dds", ".png"}) {
      const std::string path = std::string(name) + extension;
      ResourceObj* made = mgr->Create(path.c_str());
      if (auto* bitmap = dynamic_cast<GBitmap*>(made))
         return bitmap;
      // A resource that isn't a bitmap is given back, and the next extension is tried.
      RefCountedObj::release(made);
   }
   return nullptr;
}

// Returns the object already registered for this name, type and clamp setting, or reads the bitmap
// and registers it. No reference is taken here: until a TextureRef holds a new object its count is
// 0, and freeUnusedTextures may delete it.
TextureObject* loadTexture(const char* name, TextureType type, bool clamp)
{
   if (!name || !*name)
      return nullptr;
   const std::size_t length = std::strlen(name);
   // Measured on the full name, before the extension is cut off.
   if (length > kMaxNameLength) {
      Con::printError("TextureManager: a texture name of %zu characters is too long (at most %u): %.64s...", length,
                      kMaxNameLength, name);
      return nullptr;
   }
   ManagerState& s = state();
   if (!s.active)
      return nullptr;
   // "ui/box.png" and "ui/box" become the same entry here.
   const StringTableEntry interned = StringTable::insert(withoutExtension(name));
   if (TextureObject* found = s.dictionary->find(interned, type, clamp))
      return found;
   GBitmap* bitmap = loadBitmap(interned);
   if (!bitmap)
      return nullptr;
   return registerTexture(interned, bitmap, type, clamp);
}

// Takes over the caller's reference to the bitmap, also on failure, so the caller must not release
// it afterwards. A name already known for this type and clamp setting gets the new bitmap in its
// existing object, and holders of that object see the change. Without a name a new object is made
// each time.
TextureObject* registerTexture(const char* name, GBitmap* bitmap, TextureType type, bool clamp)
{
   ManagerState& s = state();
   if (!s.active || type >= TextureTypeCount) {
      RefCountedObj::release(bitmap);
      return nullptr;
   }
   // Done here and not in refreshTexture, because a refresh passes the same bitmap again and would
   // halve its bytes a second time.
   if (bitmap && (type == BumpTexture || type == InvertedBumpTexture))
      prepareBumpBytes(*bitmap, type);
   StringTableEntry interned = nullptr;
   if (name && *name) {
      // The name is kept as given, extension included, unlike in loadTexture.
      interned = StringTable::insert(name);
      if (TextureObject* found = s.dictionary->find(interned, type, clamp)) {
         refreshTexture(found, bitmap);
         return found;
      }
   }
   auto* object = new TextureObject;
   object->name = interned;
   object->nameHash = interned ? hashPath(interned) : 0;
   object->type = type;
   object->flags = clamp ? std::uint32_t(kTextureClamp) : 0u;
   linkObject(s, object);
   refreshTexture(object, bitmap);
   return object;
}

// Gives an object its bitmap and brings the device up to date: pads the bitmap if needed, builds
// mip levels for the types that use them, then replaces the device texture. The reference to the
// bitmap is taken over. Passing the bitmap the object already holds is allowed and uploads it
// again.
void refreshTexture(TextureObject* object, GBitmap* bitmap)
{
   if (!object)
      return;
   if (object->type == ScreenCaptureTexture) {
      if (bitmap != object->bitmap)
         RefCountedObj::release(bitmap); // a capture keeps no bitmap
      if (!object->handle)
         createDeviceTexture(object);
      std::int32_t allocW = 0, allocH = 0, w = 0, h = 0;
      // A capture has no bitmap to measure, so its sizes come from the device; if the query fails,
      // the old ones stay.
      if (gfxGetTextureAllocSize(object->handle, &allocW, &allocH, &w, &h)) {
         object->texWidth = std::uint32_t(allocW);
         object->texHeight = std::uint32_t(allocH);
         object->bitmapWidth = std::uint32_t(w);
         object->bitmapHeight = std::uint32_t(h);
      }
      return;
   }
   if (!bitmap) {
      Con::printError("Somebody tried to refresh a texture without a valid bitmap!");
      return;
   }
   // The same bitmap must not be released here, since it is used again below.
   if (object->bitmap && object->bitmap != bitmap) {
      Con::printWarning("Replacing bitmap for texture object: %s.", nameOf(object));
      releaseBitmap(object);
   }
   // Cleared because the steps below may release the bitmap, and the object must not be left
   // pointing at it.
   object->bitmap = nullptr;
   // The size before padding: a 100 by 60 bitmap gives 100 and 60 here, while texWidth and
   // texHeight below become 128 and 64.
   object->bitmapWidth = std::max(1u, bitmap->getWidth());
   object->bitmapHeight = std::max(1u, bitmap->getHeight());
   // Gives back the same bitmap, a new padded one, or null when it can't be padded. In the last
   // two cases the reference to the one passed in is dropped here.
   GBitmap* held = padToPowerOfTwo(bitmap);
   if (!held) {
      RefCountedObj::release(bitmap);
      // The object still gets something to draw, with its sizes set to those of the placeholder.
      held = makePlaceholder();
      object->bitmapWidth = object->bitmapHeight = kPlaceholderSide;
   }
   else if (held != bitmap) {
      RefCountedObj::release(bitmap);
   }
   object->bitmap = held;
   object->texWidth = std::max(1u, held->getWidth());
   object->texHeight = std::max(1u, held->getHeight());

   const GBitmap::BitmapFormat format = held->getFormat();
   // A bitmap that brings two or more levels keeps them. Cube maps, palettized and compressed
   // bitmaps are left as they are.
   if (object->type != BitmapTexture && object->type != BitmapNoDownloadTexture && held->getNumMipLevels() < 2 &&
       !held->isCube() && format != GBitmap::Palettized && !isCompressed(format))
      held->buildMipLevels(false);

   // This type keeps its bitmap in memory only and gets no device texture.
   if (object->type == BitmapNoDownloadTexture)
      return;
   // The old texture must go first, as createDeviceTexture refuses an object that has a handle.
   if (object->handle)
      deleteDeviceTexture(object);
   createDeviceTexture(object);
}

// Returns the bitmap itself when both sides are powers of two, otherwise a larger copy with the
// picture in the first rows and columns. Null means it can't be padded. The bitmap passed in is
// not released; that is the caller's part.
GBitmap* padToPowerOfTwo(GBitmap* bitmap)
{
   if (!bitmap)
      return nullptr;
   const std::uint32_t w = bitmap->getWidth(), h = bitmap->getHeight();
   if (isPowerOfTwo(w) && isPowerOfTwo(h))
      return bitmap;
   if (bitmap->isCube()) {
      Con::printError("NPOT cubemap!");
      return nullptr;
   }
   // Compressed formats store blocks, not single pixels, so the copying below can't work on them.
   if (isCompressed(bitmap->getFormat()))
      return nullptr;
   const std::uint32_t potW = gfxNextPow2(w), potH = gfxNextPow2(h);
   const std::uint8_t* source = bitmap->getBits();
   const std::size_t bpp = bitmap->getBytesPerPixel();
   auto* padded = new GBitmap(potW, potH, false, bitmap->getFormat());
   std::uint8_t* target = padded->getBits();
   if (source && target && bpp) {
      // Rows are packed without gaps: at 3 bytes per pixel, a width of 100 padded to 128 gives
      // strides of 300 and 384.
      const std::size_t sourceStride = w * bpp, targetStride = potW * bpp;
      for (std::uint32_t y = 0; y < h; ++y) {
         std::uint8_t* row = target + y * targetStride;
         std::memcpy(row, source + y * sourceStride, sourceStride);
         // The last real pixel of the row is repeated to the right, so filtering at the picture's
         // edge blends with the same colour and not with unset bytes.
         const std::uint8_t* last = row + sourceStride - bpp;
         for (std::uint32_t x = w; x < potW; ++x)
            std::memcpy(row + x * bpp, last, bpp);
      }
      // Runs after the loop above because it repeats the last picture row together with its
      // padding.
      for (std::uint32_t y = h; y < potH; ++y)
         std::memcpy(target + y * targetStride, target + (h - 1) * targetStride, targetStride);
   }
   if (const GPalette* palette = bitmap->getPalette())
      padded->setPalette(std::make_unique<GPalette>(*palette));
   return padded;
}

// Sends the object's settings to its device texture. A new handle knows nothing of flags set
// earlier, so createDeviceTexture calls this after each upload.
void applySamplingParameters(TextureObject* object)
{
   if (!object || !object->handle)
      return;
   gfxSetTextureParam(object->handle, kGfxParamMipFilter, object->flags & kTextureNoMip ? 8 : 7);
   gfxSetTextureParam(object->handle, kGfxParamFilter, object->flags & kTextureNearest ? 3 : 4);
   gfxSetTextureParam(object->handle, kGfxParamWrap, object->flags & kTextureClamp ? 2 : 1);
   gfxSetTextureParamf(object->handle, kGfxParamAnisotropy, object->anisotropy);
}

void createDeviceTexture(TextureObject* object)
{
   if (!object)
      return;
   if (object->type == ScreenCaptureTexture) {
      // A capture gets a handle of size 0 by 0 and needs no bitmap.
      if (!object->handle)
         object->handle = gfxCreateTexture(kGfxTexRGBA, 0, 0, 1, 1);
      return;
   }
   if (object->handle) {
      Con::printError("Texture object: %s already has a texture object.", nameOf(object));
      return;
   }
   const GBitmap* bitmap = object->bitmap;
   if (!bitmap)
      return;
   const std::uint32_t format = deviceFormatOf(bitmap->getFormat(), bitmap->isCube());
   // No handle is made for such a format, so the object stays as it was.
   if (!format)
      return;
   // A BitmapTexture uploads its largest level only, even when its bitmap holds more.
   const std::uint32_t levels = object->type == BitmapTexture ? 1u : std::max(1u, bitmap->getNumMipLevels());
   const std::int32_t faces = bitmap->isCube() ? 6 : 1;
   const GfxHandle handle = gfxCreateTexture(format, std::int32_t(bitmap->getWidth()),
                                             std::int32_t(bitmap->getHeight()), faces, std::int32_t(levels));
   // The handle stays 0, so uploadPending tries again on a later call.
   if (!handle)
      return;
   object->handle = handle;
   object->memorySize = 0;
   gfxLockResource(handle, "texture");
   for (std::uint32_t level = 0; level < levels; ++level)
      for (std::int32_t face = 0; face < faces; ++face) {
         const std::uint32_t bytes = bitmap->getLevelSize(level);
         gfxUploadTextureLevel(bitmap->getBits(level, std::uint32_t(face)), bytes, face, std::int32_t(level), handle);
         // Adds up over levels and faces: a 64 by 64 RGBA bitmap with one level counts 64 * 64 * 4
         // = 16384 bytes.
         object->memorySize += bytes;
      }
   gfxUnlockResource(handle);
   object->anisotropy = 1.0f;
   applySamplingParameters(object);
}

void deleteDeviceTexture(TextureObject* object)
{
   if (!object)
      return;
   if (!object->handle) {
      Con::printError("Tried to delete texture object for texture: %s when it doesn't exist.", nameOf(object));
      return;
   }
   gfxDestroyResource(object->handle);
   object->handle = 0;
   object->memorySize = 0;
}

// Deletes the object whatever its reference count, so no TextureRef may still hold it.
void freeTextureObject(TextureObject* object)
{
   if (!object)
      return;
   unlinkObject(state(), object);
   deleteDeviceTexture(object);
   releaseBitmap(object);
   delete object;
}

void freeUnusedTextures(bool onlyFlagged)
{
   TextureObject* o = state().head;
   while (o) {
      // Read before the object may be deleted.
      TextureObject* next = o->next;
      // With onlyFlagged this is the second half of a purge: flagAllForPurge marks the objects,
      // TextureRef::reset clears the mark on those taken up again, and the unreferenced ones still
      // marked go here.
      if (o->refCount == 0 && (!onlyFlagged || (o->flags & kTexturePurge)))
         freeTextureObject(o);
      o = next;
   }
}

void flagAllForPurge()
{
   const ManagerState& s = state();
   for (TextureObject* o = s.head; o; o = o->next) {
      bool kept = false;
      // The list ends at its first 0, so a kept name must not hash to 0.
      for (std::size_t i = 0; s.keepList[i] != 0; ++i)
         kept = kept || o->nameHash == s.keepList[i];
      if (!kept)
         o->flags |= kTexturePurge;
   }
}

// Drops the device textures but keeps objects, references and bitmaps, so that resurrect can
// upload the bitmaps again.
void makeZombie()
{
   ManagerState& s = state();
   if (s.zombie) {
      Con::printError("Texture manager is already a zombie!");
      return;
   }
   s.zombie = true;
   Con::printMessage("Zombifying the TextureManager...");
   // Posted before the loop, so listeners run while the handles still exist; resurrect posts its
   // event after the textures are back.
   postTextureEvent(kEventZombify);
   std::int32_t zombied = 0;
   for (TextureObject* o = s.head; o; o = o->next) {
      if (o->type == BitmapNoDownloadTexture)
         continue;
      // Counted first, because deleting sets the handle to 0.
      zombied += o->handle != 0;
      deleteDeviceTexture(o);
   }
   Con::printMessage("  Done, zombied %i textures.", zombied);
}

void resurrect()
{
   ManagerState& s = state();
   if (!s.zombie) {
      Con::printError("Texture manager is not a zombie.");
      return;
   }
   s.zombie = false;
   Con::printMessage("Resurrecting the TextureManager...");
   std::int32_t resurrected = 0;
   for (TextureObject* o = s.head; o; o = o->next) {
      if (o->type == BitmapNoDownloadTexture)
         continue;
      // Screen captures end up here, as they keep no bitmap; their next refreshTexture makes a new
      // handle.
      if (!o->bitmap) {
         Con::printError("Texture: %s doesn't have a bitmap to resurrect from, ignoring.", nameOf(o));
         continue;
      }
      createDeviceTexture(o);
      resurrected += o->handle != 0;
   }
   postTextureEvent(kEventResurrect);
   Con::printMessage("  Done, resurrected %i textures.", resurrected);
}

// Makes up for uploads that couldn't happen earlier, for objects that have a bitmap but no handle.
// Does nothing until the driver is ready.
void uploadPending()
{
   const ManagerState& s = state();
   if (s.zombie || !gfxDriverReady())
      return;
   for (TextureObject* o = s.head; o; o = o->next)
      if (o->type != BitmapNoDownloadTexture && !o->handle && o->bitmap)
         createDeviceTexture(o);
}

std::uint32_t registerEventCallback(TextureEventCallback callback, void* user)
{
   ManagerState& s = state();
   // The first key is 0, so 0 can't serve as a mark for "not registered".
   const std::uint32_t key = s.nextEventKey++;
   s.events.push_back({callback, user, key});
   return key;
}

void unregisterEventCallback(std::uint32_t key)
{
   auto& events = state().events;
   // An unknown key removes nothing.
   std::erase_if(events, [key](const EventEntry& e) { return e.key == key; });
}

void postTextureEvent(std::uint32_t eventCode)
{
   // Copied: a callback may register or remove entries.
   const std::vector<EventEntry> events = state().events;
   // An entry removed during this round is still called from the copy, so its user pointer must
   // stay valid until the round ends.
   for (const EventEntry& e : events)
      if (e.callback)
         e.callback(eventCode, e.user);
}

} // namespace TextureManager

//------------------------------------------------------------------------------ references

TextureRef::TextureRef(TextureObject* object)
{
   reset(object);
}

TextureRef::TextureRef(const TextureRef& other)
{
   reset(other.mObject);
}

TextureRef::TextureRef(TextureRef&& other) noexcept : mObject(other.mObject)
{
   // The reference moves over and the count stays the same.
   other.mObject = nullptr;
}

TextureRef& TextureRef::operator=(const TextureRef& other)
{
   if (this != &other)
      reset(other.mObject);
   return *this;
}

TextureRef& TextureRef::operator=(TextureRef&& other) noexcept
{
   if (this != &other) {
      release();
      mObject = other.mObject;
      other.mObject = nullptr;
   }
   return *this;
}

TextureRef::~TextureRef()
{
   release();
}

// Counts the new object before letting go of the old one. Were the order reversed, resetting to
// the same orphaned object could delete it while it is being taken. Taking a reference also clears
// the purge mark.
void TextureRef::reset(TextureObject* object)
{
   if (object) {
      ++object->refCount;
      object->flags &= ~std::uint32_t(kTexturePurge);
   }
   release();
   mObject = object;
}

void TextureRef::release()
{
   TextureObject* object = mObject;
   mObject = nullptr;
   // An object that reaches 0 normally stays registered, so a later load finds it again, until
   // freeUnusedTextures takes it. Only an orphaned one is deleted here, as the manager no longer
   // knows it.
   if (object && object->refCount > 0 && --object->refCount == 0 && object->orphaned)
      delete object;
}

bool TextureRef::initByName(const char* name, TextureType type, bool clamp)
{
   reset(TextureManager::loadTexture(name, type, clamp));
   return mObject != nullptr;
}

bool TextureRef::set(const char* name, TextureType type, bool clamp)
{
   TextureObject* found = TextureManager::loadTexture(name, type, clamp);
   // A failed load gives null, which differs from a held object and so drops it.
   if (found != mObject)
      reset(found);
   return mObject != nullptr;
}

bool TextureRef::initFromBitmap(const char* name, GBitmap* bitmap, TextureType type, bool clamp)
{
   reset(TextureManager::registerTexture(name, bitmap, type, clamp));
   return mObject != nullptr;
}

bool TextureRef::setFromBitmap(const char* name, GBitmap* bitmap, TextureType type, bool clamp)
{
   TextureObject* made = TextureManager::registerTexture(name, bitmap, type, clamp);
   if (made != mObject)
      reset(made);
   return mObject != nullptr;
}

void TextureRef::refresh()
{
   // An orphaned object has lost its bitmap and is no longer in the manager's list, so it is left
   // alone.
   if (mObject && !mObject->orphaned)
      TextureManager::refreshTexture(mObject, mObject->bitmap);
}

// Changes the shared object, so other references to the same texture see it too. Without a handle
// only the flag changes, and createDeviceTexture sends it later.
void TextureRef::setClamp(bool clamp)
{
   if (!mObject)
      return;
   // The flag is flipped only when it differs from what is wanted.
   if (bool(mObject->flags & kTextureClamp) != clamp)
      mObject->flags ^= kTextureClamp;
   if (mObject->handle)
      gfxSetTextureParam(mObject->handle, kGfxParamWrap, clamp ? 2 : 1);
}

void TextureRef::setNearestFilter(bool nearest)
{
   if (!mObject)
      return;
   if (bool(mObject->flags & kTextureNearest) != nearest)
      mObject->flags ^= kTextureNearest;
   if (mObject->handle)
      gfxSetTextureParam(mObject->handle, kGfxParamFilter, nearest ? 3 : 4);
}

void TextureRef::setMipmapped(bool mipmapped)
{
   if (!mObject)
      return;
   // The flag means the opposite of the argument, so being equal is the case that needs a flip:
   // with mipmapped true and the flag set, the flip clears it.
   if (bool(mObject->flags & kTextureNoMip) == mipmapped)
      mObject->flags ^= kTextureNoMip;
   if (mObject->handle)
      gfxSetTextureParam(mObject->handle, kGfxParamMipFilter, mipmapped ? 7 : 8);
}

void TextureRef::setAnisotropy(float anisotropy)
{
   if (!mObject)
      return;
   mObject->anisotropy = anisotropy;
   // Without a handle there is nothing to send, and only the object's field changes.
   if (mObject->handle)
      gfxSetTextureParamf(mObject->handle, kGfxParamAnisotropy, anisotropy);
}
