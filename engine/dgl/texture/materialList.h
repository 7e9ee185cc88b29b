#pragma once
// MaterialList: the material names of a 3-D shape with one texture reference each, loaded by
// name from a folder through the texture manager; reads and writes its name list inside shape
// files, either as a binary record (version byte 1, 32-bit count, length-prefixed names) or
// as text (one name per line, ended by an empty line). Base of the shape material list.
//
// Main thread only. Reads take outside data: they answer false on a failed stream or an
// empty binary name (the names read so far stay) and never reserve more than the stream can
// still hold. Names are kept without their folders.

#include "core/resourceDict.h"
#include "dgl/texture/textureObject.h"

#include <cstdint>
#include <string>
#include <vector>

class GBitmap;
class Stream;

class MaterialList : public ResourceObj {
public:
   static constexpr std::uint8_t kBinaryVersion = 1;
   static constexpr std::size_t kMaxTextLine = 1023;
   static constexpr std::size_t kMaxTextureName = 511;

   MaterialList() = default;
   // Count names (null entries allowed) with no textures.
   MaterialList(std::uint32_t count, const char* const* names);
   // The same flags and names, new references to the same textures.
   MaterialList(const MaterialList& other);
   MaterialList& operator=(const MaterialList&) = delete;
   ~MaterialList() override;

   // Empties the list, then holds copies of the names with no textures.
   void set(std::uint32_t count, const char* const* names);

   // Loads one material's texture from the folder (none: the name as it is). Does nothing
   // for an index out of range, an empty name or a texture already loaded.
   virtual void loadTextures(std::uint32_t index, const char* folder);
   // Loads every material; true when every named material has a texture.
   bool load(const char* folder);
   // Empties both lists.
   virtual void freeTextures();
   // Drops every texture reference and keeps the names.
   void clearTextures();

   // Each returns the new material's index.
   std::uint32_t addMaterial(const char* name);
   std::uint32_t addMaterial(const TextureRef& texture, const char* name);
   // Registers the bitmap (its reference is taken over) under the name.
   std::uint32_t addMaterial(const char* name, GBitmap* bitmap, TextureType type, bool clamp);

   // The binary record, or the text form when the first byte is not the version.
   bool read(Stream& stream);
   bool readText(Stream& stream);
   bool write(Stream& stream) const;
   bool writeText(Stream& stream) const;

   std::uint32_t size() const { return std::uint32_t(mNames.size()); }
   // "" beyond the list.
   const std::string& getName(std::uint32_t index) const;
   // An empty reference beyond the list.
   const TextureRef& getTexture(std::uint32_t index) const;

   bool getClampToEdge() const { return mClampToEdge; }
   void setClampToEdge(bool clamp) { mClampToEdge = clamp; }
   TextureType getTextureType() const { return mTextureType; }
   void setTextureType(TextureType type) { mTextureType = type; }

private:
   bool readTextFrom(Stream& stream, std::string first);
   void append(std::string name);

   std::vector<std::string> mNames; // empty for a null name
   std::vector<TextureRef> mMaterials;
   bool mClampToEdge = false;
   TextureType mTextureType = BitmapTexture;
};
