#pragma once
// TSMaterialList: the material list of a shape. Per material a name and the per-material
// values of the shape file, and the shader records of the file's shader section (shape
// version 28 on): each record says which shader to make and which parameters to give it.
//
// The records are kept as data, already converted to their parameter kinds, so that the
// drawing side can make one shader object per record; a record of an unsupported type stays
// as an empty entry, which keeps the materials' shader indices pointing at the right records.
// Textures and default shaders are made when a shape instance adopts the list (drawing side).
//
// Main thread only. Failures: read answers false with a reason; the list is then unusable.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "dgl/texture/textureObject.h"
#include "math/mPoint3.h"

class MaterialList;
class Shader;

namespace TS {
class ByteReader;
class ByteWriter;
} // namespace TS

// One parameter of a shader record, converted from its type name and value text.
struct TSShaderParam {
   enum Kind : std::int32_t { Bool = 0, Int = 1, Float = 2, Float3 = 4, Texture = 8, String = 9 };
   std::string name;
   std::string typeName;  // as written in the file
   std::string valueText; // as written in the file
   Kind kind = String;
   bool boolValue = false;
   std::int32_t intValue = 0;
   float floatValue = 0.0f;
   Point3F float3Value;
   std::string textValue; // string value, or the texture path ("%s/%s")
};

// One record of the shader section.
struct TSShaderRecord {
   std::string typeName; // as written: "toon", "crap_toon" or another name
   // Whether the record makes a shader ("toon", "crap_toon"); false for an empty entry.
   bool supported = false;
   // "crap_toon": the toon shader in its character-appearance mode ("crapShader" true).
   bool crapShader = false;
   // The parameters in file order whose types converted (none for an empty entry).
   std::vector<TSShaderParam> params;
   // Every parameter as written, for writing the record back.
   struct RawParam {
      std::string name, type, value;
   };
   std::vector<RawParam> rawParams;
};

class TSMaterialList {
public:
   // Material flag bits read here.
   enum Flags : std::uint32_t {
      Translucent = 0x4,
      OldTranslucent = 0x40,
      NoMipMap = 0x80,
      AlphaTest = 0x200,
      IflMaterial = 0x08000000,
   };
   static constexpr int kFirstShaderVersion = 28;
   // Bounds on what a file may declare.
   static constexpr std::uint32_t kMaxMaterials = 4096;
   static constexpr std::uint32_t kMaxShaders = 4096;
   static constexpr std::uint32_t kMaxShaderParams = 256;

   TSMaterialList();
   // Copies every per-material array, the names, the shader records and the textures; each
   // shader object is cloned (empty entries stay empty).
   TSMaterialList(const TSMaterialList& other);
   TSMaterialList& operator=(const TSMaterialList& other);
   TSMaterialList(TSMaterialList&&) noexcept;
   TSMaterialList& operator=(TSMaterialList&&) noexcept;
   ~TSMaterialList();

   // Appends a material; a reflectance map of -1 becomes the new material's own index, its
   // shader index is -1.
   void push_back(const std::string& name, std::uint32_t flags, std::int32_t reflectanceMap = -1,
                  std::int32_t bumpMap = -1, std::int32_t detailMap = -1, float detailScale = 1.0f,
                  float reflectionAmount = 1.0f);

   // Reads the list of a shape of that version; shapeFolder is used for "texture" parameters
   // when no texture path override is set. False (with the reason in the reader) on bad data.
   bool read(TS::ByteReader& in, std::uint32_t version, const std::string& shapeFolder);
   // Writes the list for a shape of that version: the names, the arrays that version has and,
   // from version 28 on, the shader section rebuilt from the records.
   void write(TS::ByteWriter& out, std::uint32_t version) const;

   std::uint32_t size() const { return std::uint32_t(mNames.size()); }
   bool empty() const { return mNames.empty(); }
   const std::string& getMaterialName(std::uint32_t i) const { return mNames[i]; }
   const std::vector<std::string>& getMaterialNames() const { return mNames; }
   std::uint32_t getMaterialFlags(std::uint32_t i) const { return mFlags[i]; }
   std::int32_t getReflectanceMap(std::uint32_t i) const { return mReflectanceMaps[i]; }
   std::int32_t getBumpMap(std::uint32_t i) const { return mBumpMaps[i]; }
   std::int32_t getDetailMap(std::uint32_t i) const { return mDetailMaps[i]; }
   std::int32_t getShaderIndex(std::uint32_t i) const { return mShaderIndices[i]; }
   float getDetailScale(std::uint32_t i) const { return mDetailScales[i]; }
   float getReflectionAmount(std::uint32_t i) const { return mReflectionAmounts[i]; }
   void setShaderIndex(std::uint32_t i, std::int32_t index) { mShaderIndices[i] = index; }

   const std::vector<TSShaderRecord>& getShaderRecords() const { return mShaders; }
   // Appends a record (the tool's way of building a list); its index.
   std::int32_t addShaderRecord(TSShaderRecord record);
   // Converts a parameter's value text by its type name; false (and the message "Unsupported
   // shader param type: %s") for an unknown type.
   static bool convertParam(const std::string& name, const std::string& type, const std::string& value,
                            const std::string& shapeFolder, TSShaderParam& out);
   // Fills a record from a type name: supported for "toon" and "crap_toon"; any other name
   // prints "Unsupported shader type: %s" and makes an empty entry.
   static TSShaderRecord makeShaderRecord(const std::string& typeName);

   // Process-wide texture path override ("setShapeTexturePath"); empty when unset.
   static const std::string& getTexturePathOverride();
   static void setTexturePathOverride(const std::string& path);

   // Drawing side. Loads every material's texture (the texture path override, when set, in
   // place of path), makes a shader object of every record and gives every material without
   // one a default toon shader. A named material whose texture is missing gets its shader all
   // the same and draws untextured; the list warns once for it, naming shapeName and the
   // texture, and answers false.
   bool load(TextureType type, const std::string& path, bool clamp, const std::string& shapeName = {});
   // Loads one material's texture: one level (no mipmaps) with flag 0x80, all levels otherwise.
   void loadTextures(std::uint32_t index, const std::string& path);
   // Drops the textures, every per-material array and every shader.
   void freeTextures();
   // The shader list: the file's records in order, then the default shaders of load.
   std::int32_t getShaderCount() const { return std::int32_t(mShaderObjects.size()); }
   // Null for an empty entry or an index outside the list.
   Shader* getShader(std::int32_t index) const;
   // The shader a material draws with; null when it has none.
   Shader* getMaterialShader(std::uint32_t material) const;
   // An empty reference before load or beyond the list.
   const TextureRef& getTexture(std::uint32_t index) const;

private:
   void makeFileShaders();
   void copyFrom(const TSMaterialList& other);

   bool readShaderSection(TS::ByteReader& in, const std::string& shapeFolder);
   void writeShaderSection(TS::ByteWriter& out) const;

   std::vector<std::string> mNames;
   std::vector<std::uint32_t> mFlags;
   std::vector<std::int32_t> mReflectanceMaps;
   std::vector<std::int32_t> mBumpMaps;
   std::vector<std::int32_t> mDetailMaps;
   std::vector<std::int32_t> mShaderIndices;
   std::vector<float> mDetailScales;
   std::vector<float> mReflectionAmounts;
   std::vector<TSShaderRecord> mShaders;
   // Made by load: the names and textures, and one shader object per record and default.
   std::unique_ptr<MaterialList> mTextures;
   std::vector<std::unique_ptr<Shader>> mShaderObjects;
   TextureType mTextureType = MeshTexture;
   bool mClampToEdge = false;
   bool mMissingReported = false; // the missing textures were warned about once
};
