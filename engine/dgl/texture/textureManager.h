#pragma once
// TextureManager: every texture anything draws with. It finds textures by name in its
// dictionary, reads their bitmaps uncached (".dds", then ".png"), keeps each bitmap so the
// device texture can be rebuilt after a device change, pads images to power-of-two sides
// (compressed ones with other sides become a 64 x 64 "NPOT" placeholder), builds mip chains,
// uploads, and drops and rebuilds every device texture around a device change (makeZombie /
// resurrect). Purges free textures nobody holds; "./texture_dump.txt" lists them all.
//
// One set of state for the program, between create and destroy; main thread only. While the
// manager is inactive, loads and registrations give null and the passes find nothing. Before
// any display device exists (a headless run, a server) objects load with their bitmaps and no
// device texture; uploadPending gives them theirs once a device starts. Missing
// files give null without a message; bitmaps that cannot be uploaded (Palettized, RGB565,
// RGB5551) leave their object without a device texture, silently.

#include "dgl/bitmap/gBitmap.h"
#include "dgl/texture/textureObject.h"

#include <array>
#include <cstdint>
#include <memory>

// The named textures in 1024 chains keyed by the low bits of the name hash (newest first).
class TextureDictionary {
public:
   static constexpr std::uint32_t kBucketCount = 1024;

   void insert(TextureObject* object);
   void remove(TextureObject* object);
   // The object of that interned name, type and low flag byte equal to the clamp value.
   TextureObject* find(StringTableEntry name, TextureType type, bool clamp) const;
   std::uint32_t bucketLength(std::uint32_t bucket) const;
   // Prints the length of every non-empty bucket.
   void dump() const;

private:
   std::array<TextureObject*, kBucketCount> mBuckets{};
};

using TextureEventCallback = void (*)(std::uint32_t eventCode, void* user);

namespace TextureManager {

inline constexpr std::uint32_t kMaxNameLength = 255;
inline constexpr std::uint32_t kPlaceholderSide = 64;
// Texture events posted around a device change.
inline constexpr std::uint32_t kEventZombify = 0;
inline constexpr std::uint32_t kEventResurrect = 1;

void create();
void preDestroy();
// Frees the unreferenced objects, then the rest (held ones are emptied, see textureObject.h).
void destroy();
bool isActive();
bool isZombie();

// The texture of a name (extension cut at a "." of its file-name part); null for a null,
// empty or too long name (the last with an error line), a missing file or while inactive.
TextureObject* loadTexture(const char* name, TextureType type, bool clamp);
// Takes over the caller's reference to the bitmap (released when null is returned).
TextureObject* registerTexture(const char* name, GBitmap* bitmap, TextureType type, bool clamp);
// Rebuilds an object from a bitmap (its own, or a replacement whose reference it takes).
void refreshTexture(TextureObject* object, GBitmap* bitmap);
// An uncached bitmap of name + ".dds", else name + ".png"; the caller owns it. Null when neither reads.
GBitmap* loadBitmap(const char* name);
// The bitmap itself when its sides are powers of two, else a padded copy (the caller still
// owns the given one); null for compressed images and cube maps with other sides.
GBitmap* padToPowerOfTwo(GBitmap* bitmap);
// The device format of a bitmap format (0 for those without one); cube adds the cube flag.
std::uint32_t deviceFormatOf(GBitmap::BitmapFormat format, bool cube);
void createDeviceTexture(TextureObject* object);
void deleteDeviceTexture(TextureObject* object);
void freeTextureObject(TextureObject* object);
// Applies the mip mode, filter, wrap and anisotropy of the object to its device texture.
void applySamplingParameters(TextureObject* object);

void freeUnusedTextures(bool onlyFlagged);
void flagAllForPurge();
void makeZombie();
void resurrect();
// Makes the device textures of the objects loaded while no device existed (they keep their
// bitmaps and draw nothing until then); does nothing without a device or while a zombie.
void uploadPending();

// Returns the entry's key (counting from 0).
std::uint32_t registerEventCallback(TextureEventCallback callback, void* user);
void unregisterEventCallback(std::uint32_t key);
void postTextureEvent(std::uint32_t eventCode);

// Writes "./texture_dump.txt" (whole or not at all) and prints the total.
void dumpTextureStats(bool tabular);
TextureDictionary& dictionary();

// The newest object (the list runs through next); null when there is none.
TextureObject* firstObject();
std::uint32_t objectCount();
// The 64 x 64 RGB "NPOT" image (12,288 bytes).
const std::uint8_t* placeholderPixels();
// The name of a type as the texture table prints it.
const char* typeName(TextureType type);

} // namespace TextureManager
