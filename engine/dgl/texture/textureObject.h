#pragma once
// TextureObject and TextureRef: one record per texture of the texture manager
// (textureManager.h), and the counted handle through which everything that draws holds it.
//
// Lifetimes: a TextureRef adds one to its object's refCount; a count of 0 never frees the
// object by itself, only the manager's purges and its destruction do. An object still held
// when the manager is destroyed loses its bitmap and device texture and lives on, empty,
// until its last TextureRef lets go. Main thread only.

#include "console/stringTable.h"
#include "dgl/device/gfxDevice.h"

#include <cstdint>

class GBitmap;

// How a texture is built from its bitmap (the names are those of the texture table).
enum TextureType : std::uint32_t {
   BitmapTexture = 0,           // one level uploaded
   BitmapNoDownloadTexture = 1, // bitmap kept, never a device texture
   MeshTexture = 2,             // all levels, mips built for a single-level bitmap
   TerrainTexture = 3,
   SkyTexture = 4,
   InteriorTexture = 5,
   BumpTexture = 6,         // level 0 halved first
   InvertedBumpTexture = 7, // level 0 inverted, then halved
   DetailTexture = 8,
   ScreenCaptureTexture = 9, // no bitmap; filled from the back buffer
   TextureTypeCount
};

enum TextureFlags : std::uint32_t {
   kTextureClamp = 0x1,    // clamp to edge instead of repeat
   kTextureNearest = 0x2,  // nearest filtering
   kTextureNoMip = 0x8,    // the mip levels are ignored when sampling
   kTexturePurge = 0x10000 // a candidate of the next flagged purge
};

struct TextureObject {
   StringTableEntry name = nullptr; // interned, without extension; null when unnamed
   std::uint32_t nameHash = 0;      // hashPath of the name; 0 when unnamed
   TextureType type = BitmapTexture;
   GBitmap* bitmap = nullptr; // one reference held
   GfxHandle handle = 0;
   std::uint32_t refCount = 0;
   std::uint32_t bitmapWidth = 0, bitmapHeight = 0; // as given
   std::uint32_t texWidth = 0, texHeight = 0;       // after padding
   std::uint32_t flags = 0;
   float anisotropy = 1.0f;
   std::uint32_t memorySize = 0; // bytes uploaded, all levels of all faces
   TextureObject* next = nullptr;
   TextureObject* prev = nullptr;
   TextureObject* hashNext = nullptr;
   bool orphaned = false; // the manager went while it was still held
};

class TextureRef {
public:
   TextureRef() = default;
   // Retains the object (null stays empty).
   explicit TextureRef(TextureObject* object);
   TextureRef(const TextureRef& other);
   TextureRef(TextureRef&& other) noexcept;
   TextureRef& operator=(const TextureRef& other);
   TextureRef& operator=(TextureRef&& other) noexcept;
   ~TextureRef();

   // The texture of name + ".dds" or ".png" (extension cut); false and empty when missing.
   bool initByName(const char* name, TextureType type, bool clamp);
   // The same, changing the reference only when the result differs; true when non-null.
   bool set(const char* name, TextureType type, bool clamp);
   // Registers the bitmap under the name (the object takes over the caller's reference).
   bool initFromBitmap(const char* name, GBitmap* bitmap, TextureType type, bool clamp);
   bool setFromBitmap(const char* name, GBitmap* bitmap, TextureType type, bool clamp);
   // Rebuilds the device texture from the object's own bitmap after its pixels changed.
   void refresh();

   // Each changes the object when the value differs and re-applies that one sampling
   // parameter; nothing on an empty reference.
   void setClamp(bool clamp);
   void setNearestFilter(bool nearest);
   void setMipmapped(bool mipmapped);
   void setAnisotropy(float anisotropy);

   // Drops the reference.
   void release();

   TextureObject* getObject() const { return mObject; }
   TextureObject* operator->() const { return mObject; }
   explicit operator bool() const { return mObject != nullptr; }
   bool operator==(const TextureRef& other) const { return mObject == other.mObject; }

   // Null, 0 or 0 for an empty reference.
   StringTableEntry getName() const { return mObject ? mObject->name : nullptr; }
   GfxHandle getHandle() const { return mObject ? mObject->handle : 0; }
   GBitmap* getBitmap() const { return mObject ? mObject->bitmap : nullptr; }

private:
   void reset(TextureObject* object);
   TextureObject* mObject = nullptr;
};
