// The drawing side of the shape material list: textures, and the shader objects made from the
// file's shader records or given to a material by default.
#include "ts/tsMaterialList.h"

#include "console/console.h"
#include "console/stringTable.h"
#include "core/resourcePath.h"
#include "dgl/texture/materialList.h"
#include "dgl/shader/shader.h"
#include "dgl/shader/toonShader.h"

#include <utility>

namespace {

constexpr const char* kDefaultCellTexture = "korub/data/textures/toon.png";

ShaderParamValue boolParam(bool b)
{
   ShaderParamValue v;
   v.type = ShaderParamValue::kBool;
   v.b = b;
   return v;
}

ShaderParamValue textParam(ShaderParamValue::Type type, const char* text)
{
   ShaderParamValue v;
   v.type = type;
   v.text = text;
   return v;
}

void setParam(Shader& shader, const char* name, const ShaderParamValue& value)
{
   shader.setParameter(hashPath(name), value);
}

// The record's converted parameter as the shader's value; texture texts are read by the shader
// while the call runs, names live in the string table.
ShaderParamValue toValue(const TSShaderParam& p)
{
   ShaderParamValue v;
   switch (p.kind) {
   case TSShaderParam::Bool:
      v = boolParam(p.boolValue);
      break;
   case TSShaderParam::Int:
      v.type = ShaderParamValue::kInt;
      v.i = p.intValue;
      break;
   case TSShaderParam::Float:
      v.type = ShaderParamValue::kFloat;
      v.f = p.floatValue;
      break;
   case TSShaderParam::Float3:
      v.type = ShaderParamValue::kColor3;
      v.color[0] = p.float3Value.x;
      v.color[1] = p.float3Value.y;
      v.color[2] = p.float3Value.z;
      v.color[3] = 1.0f;
      break;
   case TSShaderParam::Texture:
      v = textParam(ShaderParamValue::kTexturePath, p.textValue.c_str());
      break;
   case TSShaderParam::String:
      v = textParam(ShaderParamValue::kName, StringTable::insert(p.textValue));
      break;
   }
   return v;
}

std::unique_ptr<Shader> makeShader(const TSShaderRecord& record)
{
   // An unsupported record gives a null entry, so positions in the shader list still equal record
   // indices.
   if (!record.supported)
      return nullptr;
   auto shader = std::make_unique<ToonShader>();
   // The mode is set first, so the record's own parameters are applied after it.
   if (record.crapShader)
      setParam(*shader, "crapShader", boolParam(true));
   for (const TSShaderParam& p : record.params)
      shader->setParameter(hashPath(p.name), toValue(p));
   return shader;
}

} // namespace

// These are defaulted here and not in the header because unique_ptr needs the complete Shader and
// MaterialList types to destroy them, and the header only declares the two.
TSMaterialList::TSMaterialList() = default;
TSMaterialList::TSMaterialList(TSMaterialList&&) noexcept = default;
TSMaterialList& TSMaterialList::operator=(TSMaterialList&&) noexcept = default;
TSMaterialList::~TSMaterialList() = default;

TSMaterialList::TSMaterialList(const TSMaterialList& other)
{
   copyFrom(other);
}

TSMaterialList& TSMaterialList::operator=(const TSMaterialList& other)
{
   if (this != &other) {
      // The copy is finished before this list changes, so an exception while cloning leaves it as
      // it was.
      TSMaterialList copy(other);
      *this = std::move(copy);
   }
   return *this;
}

void TSMaterialList::copyFrom(const TSMaterialList& other)
{
   mNames = other.mNames;
   mFlags = other.mFlags;
   mReflectanceMaps = other.mReflectanceMaps;
   mBumpMaps = other.mBumpMaps;
   mDetailMaps = other.mDetailMaps;
   mShaderIndices = other.mShaderIndices;
   mDetailScales = other.mDetailScales;
   mReflectionAmounts = other.mReflectionAmounts;
   mShaders = other.mShaders;
   mTextureType = other.mTextureType;
   mClampToEdge = other.mClampToEdge;
   mMissingReported = other.mMissingReported;
   // copyFrom needs a freshly built target: shader objects are appended to the list, and a null
   // other.mTextures does not clear mTextures. The copy assignment meets this by building a new
   // list first.
   if (other.mTextures)
      mTextures = std::make_unique<MaterialList>(*other.mTextures);
   mShaderObjects.reserve(other.mShaderObjects.size());
   for (const std::unique_ptr<Shader>& s : other.mShaderObjects)
      mShaderObjects.emplace_back(s ? s->clone() : nullptr);
}

Shader* TSMaterialList::getShader(std::int32_t index) const
{
   if (index < 0 || index >= getShaderCount())
      return nullptr;
   return mShaderObjects[std::size_t(index)].get();
}

Shader* TSMaterialList::getMaterialShader(std::uint32_t material) const
{
   // The range test protects the read of mShaderIndices; an index of -1 then gives null in
   // getShader.
   if (material >= size())
      return nullptr;
   return getShader(mShaderIndices[material]);
}

const TextureRef& TSMaterialList::getTexture(std::uint32_t index) const
{
   // The function returns a reference, so the empty answer needs an object that outlives the call.
   static const TextureRef sNone;
   return mTextures ? mTextures->getTexture(index) : sNone;
}

void TSMaterialList::makeFileShaders()
{
   mShaderObjects.clear();
   mShaderObjects.reserve(mShaders.size());
   for (const TSShaderRecord& record : mShaders)
      mShaderObjects.push_back(makeShader(record));
}

void TSMaterialList::loadTextures(std::uint32_t index, const std::string& path)
{
   if (index >= size())
      return;
   // The texture list is built once, when the first material is loaded, from the names at that
   // time. An unnamed material is passed as null to keep its slot.
   if (!mTextures) {
      std::vector<const char*> names;
      for (const std::string& n : mNames)
         names.push_back(n.empty() ? nullptr : n.c_str());
      mTextures = std::make_unique<MaterialList>(size(), names.data());
   }
   mTextures->setClampToEdge(mClampToEdge);
   // This type is for one material only; the list's own type is put back after the load.
   mTextures->setTextureType((mFlags[index] & NoMipMap) ? BitmapTexture : MeshTexture);
   const std::string& folder = getTexturePathOverride().empty() ? path : getTexturePathOverride();
   mTextures->loadTextures(index, folder.c_str());
   mTextures->setTextureType(mTextureType);
}

bool TSMaterialList::load(TextureType type, const std::string& path, bool clamp, const std::string& shapeName)
{
   // Both values must be stored before the loop, because loadTextures uses them.
   mTextureType = type;
   mClampToEdge = clamp;
   for (std::uint32_t i = 0; i < size(); ++i)
      loadTextures(i, path);
   // A missing texture must not hide the shape: it still draws (untextured) and collides.
   bool complete = true;
   for (std::uint32_t i = 0; i < size(); ++i) {
      if (mNames[i].empty() || getTexture(i))
         continue;
      complete = false;
      if (!mMissingReported) {
         const std::string& folder = getTexturePathOverride().empty() ? path : getTexturePathOverride();
         Con::printWarning("Shape %s: texture %s not found; its material draws untextured.",
                           shapeName.empty() ? "(unnamed)" : shapeName.c_str(),
                           (folder.empty() ? mNames[i] : folder + "/" + mNames[i]).c_str());
      }
   }
   // Setting this after the loop lets the first load name each missing texture. A later load, or
   // one on a copy made afterwards, prints nothing but still answers false.
   mMissingReported = mMissingReported || !complete;

   // File shaders must come before the defaults, since an index from the file is a record's
   // position. On a second load the list already has an entry for each record, so it is not
   // rebuilt and the defaults stay.
   if (mShaderObjects.size() < mShaders.size())
      makeFileShaders();
   for (std::uint32_t i = 0; i < size(); ++i) {
      // Only -1 asks for a default. A material that names an unsupported record keeps its index,
      // and getMaterialShader gives null for it.
      if (mShaderIndices[i] != -1)
         continue;
      auto shader = std::make_unique<ToonShader>();
      // The textures were loaded above, so the name comes from the loaded texture; without one,
      // baseTexture is left unset.
      if (getTexture(i))
         setParam(*shader, "baseTexture", textParam(ShaderParamValue::kTexturePath, getTexture(i).getName()));
      setParam(*shader, "cellTexture", textParam(ShaderParamValue::kTexturePath, kDefaultCellTexture));
      setParam(*shader, "useVertexColors", boolParam(true));
      setParam(*shader, "useAlphaTest", boolParam((mFlags[i] & AlphaTest) != 0));
      setParam(*shader, "useBlending", boolParam((mFlags[i] & Translucent) != 0));
      mShaderObjects.push_back(std::move(shader));
      // With two file records the first default lands at position 2. Storing the index stops a
      // later load from making another shader for the material.
      mShaderIndices[i] = getShaderCount() - 1;
   }
   return complete;
}

void TSMaterialList::freeTextures()
{
   // The names and records go as well, so the list has to be read or filled again before load has
   // anything to do.
   mNames.clear();
   mFlags.clear();
   mReflectanceMaps.clear();
   mBumpMaps.clear();
   mDetailMaps.clear();
   mShaderIndices.clear();
   mDetailScales.clear();
   mReflectionAmounts.clear();
   mShaders.clear();
   mShaderObjects.clear();
   mTextures.reset();
}
