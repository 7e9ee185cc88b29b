/*
 * Reads and writes a shape's material list and converts the text of its shader records into typed
 * values. read starts from an empty list, fills in defaults for arrays an older shape version
 * lacks, overwrites them from the stream and, from version 28 on, reads a string table and the
 * shader records that point into it. write puts out the same blocks in the same order, so a change
 * to one needs the matching change in the other. Materials are parallel arrays with one entry per
 * material, and a material refers to its shader record by index.
 */
#include "ts/tsMaterialList.h"

#include "console/console.h"
#include "console/consoleRegistration.h"
#include "ts/tsByteIO.h"

#include <cstdio>
#include <cstdlib>
#include <map>

namespace {

std::string& texturePathOverride()
{
   static std::string sPath;
   return sPath;
}

bool endsWithNoCase(const std::string& s, const char* suffix)
{
   const std::size_t n = std::char_traits<char>::length(suffix);
   // The length test must come first, or s.size() - n would wrap for a short name. "Fire.IFL"
   // matches ".ifl"; "ifl" does not.
   if (s.size() < n)
      return false;
   for (std::size_t i = 0; i < n; ++i)
      if (std::tolower(static_cast<unsigned char>(s[s.size() - n + i])) != std::tolower(static_cast<unsigned char>(suffix[i])))
         return false;
   return true;
}

// A text of the shader string table: the offset must lie inside the table and a NUL must end
// the text before the table does.
bool tableString(TS::ByteReader& in, const std::vector<char>& table, std::uint32_t offset, const char* what,
                 std::string& out)
{
   // With the table "toon\0" (5 bytes) offset 0 gives "toon", offset 2 gives "on" and offset 5
   // fails. An empty table refuses every offset.
   if (offset >= table.size())
      return in.fail(std::string("shader ") + what + " offset " + std::to_string(offset) + " lies outside the string table");
   for (std::size_t i = offset; i < table.size(); ++i)
      if (table[i] == '\0') {
         out.assign(table.data() + offset, i - offset);
         return true;
      }
   return in.fail(std::string("shader ") + what + " at offset " + std::to_string(offset) + " has no end in the string table");
}

} // namespace

const std::string& TSMaterialList::getTexturePathOverride()
{
   return texturePathOverride();
}

void TSMaterialList::setTexturePathOverride(const std::string& path)
{
   // Paths already built into converted parameters stay as they are; only later conversions and
   // texture loads use the new value.
   texturePathOverride() = path;
}

void TSMaterialList::push_back(const std::string& name, std::uint32_t flags, std::int32_t reflectanceMap,
                               std::int32_t bumpMap, std::int32_t detailMap, float detailScale, float reflectionAmount)
{
   // The index is taken before the name is added, so it is the new material's own: the third
   // material gets 2. Each per-material array must grow by one entry here, because the getters use
   // the same index for all of them without a bounds check.
   const std::int32_t index = std::int32_t(mNames.size());
   mNames.push_back(name);
   mFlags.push_back(flags);
   mReflectanceMaps.push_back(reflectanceMap == -1 ? index : reflectanceMap);
   mBumpMaps.push_back(bumpMap);
   mDetailMaps.push_back(detailMap);
   mShaderIndices.push_back(-1);
   mDetailScales.push_back(detailScale);
   mReflectionAmounts.push_back(reflectionAmount);
}

std::int32_t TSMaterialList::addShaderRecord(TSShaderRecord record)
{
   mShaders.push_back(std::move(record));
   return std::int32_t(mShaders.size() - 1);
}

TSShaderRecord TSMaterialList::makeShaderRecord(const std::string& typeName)
{
   TSShaderRecord r;
   r.typeName = typeName;
   if (typeName == "toon") {
      r.supported = true;
   }
   else if (typeName == "crap_toon") {
      r.supported = true;
      r.crapShader = true;
   }
   else {
      // The record still comes back, with its type name and supported false, so readShaderSection
      // can store it and later records keep their positions.
      Con::printError("Unsupported shader type: %s", typeName.c_str());
   }
   return r;
}

bool TSMaterialList::convertParam(const std::string& name, const std::string& type, const std::string& value,
                                  const std::string& shapeFolder, TSShaderParam& out)
{
   out = TSShaderParam{};
   out.name = name;
   out.typeName = type;
   out.valueText = value;
   if (type == "bool") {
      out.kind = TSShaderParam::Bool;
      out.boolValue = Con::readBool(value.c_str());
   }
   else if (type == "int") {
      out.kind = TSShaderParam::Int;
      // strtol, like strtof below, stops at the first character it cannot use: "12px" gives 12 and
      // "px" gives 0, with no error.
      out.intValue = std::int32_t(std::strtol(value.c_str(), nullptr, 10));
   }
   else if (type == "float") {
      out.kind = TSShaderParam::Float;
      out.floatValue = std::strtof(value.c_str(), nullptr);
   }
   else if (type == "float3") {
      out.kind = TSShaderParam::Float3;
      // Components missing from the text stay 0, so "1 0.5" gives (1, 0.5, 0).
      float x = 0, y = 0, z = 0;
      std::sscanf(value.c_str(), "%g %g %g", &x, &y, &z);
      out.float3Value.set(x, y, z);
   }
   else if (type == "texture") {
      out.kind = TSShaderParam::Texture;
      // The override replaces the shape's folder and is not joined to it: override "skins", folder
      // "shapes/a" and value "b.png" give "skins/b.png".
      const std::string& folder = getTexturePathOverride().empty() ? shapeFolder : getTexturePathOverride();
      // A shape at the top of an archive has no folder: its textures lie beside it.
      out.textValue = folder.empty() ? value : folder + "/" + value;
   }
   else if (type == "string") {
      out.kind = TSShaderParam::String;
      out.textValue = value;
   }
   else {
      Con::printError("Unsupported shader param type: %s", type.c_str());
      return false;
   }
   return true;
}

bool TSMaterialList::read(TS::ByteReader& in, std::uint32_t version, const std::string& shapeFolder)
{
   *this = TSMaterialList();
   std::uint32_t count = 0;
   if (!in.count(count, 1, "material count", kMaxMaterials))
      return false;
   mNames.resize(count);
   for (std::string& name : mNames)
      if (!in.shortString(name, "material name"))
         return false;

   // Values for versions that do not store an array: each reflectance map is the material's own
   // index, the other maps and the shader index are -1, and both factors are 1. The reads below
   // overwrite them where the version has the data.
   mFlags.assign(count, 3u);
   mReflectanceMaps.resize(count);
   for (std::uint32_t i = 0; i < count; ++i)
      mReflectanceMaps[i] = std::int32_t(i);
   mBumpMaps.assign(count, -1);
   mDetailMaps.assign(count, -1);
   mShaderIndices.assign(count, -1);
   mDetailScales.assign(count, 1.0f);
   mReflectionAmounts.assign(count, 1.0f);

   auto readS32s = [&](std::vector<std::int32_t>& a, const char* what) {
      for (std::int32_t& v : a)
         if (!in.s32(v, what))
            return false;
      return true;
   };
   // The blocks follow the stream, not the version numbers: shader indices (28) stand between the
   // detail maps (5) and the detail scales (12). Moving a block would shift every value read after
   // it.
   if (version >= 2)
      for (std::uint32_t& f : mFlags)
         if (!in.u32(f, "material flags"))
            return false;
   if (version >= 5 && !(readS32s(mReflectanceMaps, "reflectance maps") && readS32s(mBumpMaps, "bump maps") &&
                         readS32s(mDetailMaps, "detail maps")))
      return false;
   if (version >= 28 && !readS32s(mShaderIndices, "material shader indices"))
      return false;
   if (version >= 12)
      for (float& s : mDetailScales)
         if (!in.f32(s, "detail scales"))
            return false;
   if (version >= 21)
      for (float& r : mReflectionAmounts)
         if (!in.f32(r, "reflection amounts"))
            return false;

   for (std::uint32_t i = 0; i < count; ++i) {
      // Below version 16, flags of 0x4 become 0x44.
      if (version < 16 && (mFlags[i] & Translucent))
         mFlags[i] |= OldTranslucent;
      // Such a material keeps its slot but loses its name, so load does not report its texture as
      // missing. Below version 6 the name's ending marks it as well as the flag.
      if ((mFlags[i] & IflMaterial) || (version < 6 && endsWithNoCase(mNames[i], ".ifl")))
         mNames[i].clear();
   }

   // The records must be in place before the indices are checked against them: with two records, 0
   // and 1 stay and 2 becomes -1.
   if (version >= kFirstShaderVersion && !readShaderSection(in, shapeFolder))
      return false;
   // An index that names no record draws with the default shader.
   for (std::int32_t& s : mShaderIndices)
      if (s < -1 || s >= std::int32_t(mShaders.size()))
         s = -1;
   return !in.failed();
}

bool TSMaterialList::readShaderSection(TS::ByteReader& in, const std::string& shapeFolder)
{
   std::uint32_t tableSize = 0;
   if (!in.count(tableSize, 1, "shader string table size"))
      return false;
   std::vector<char> table(tableSize);
   if (!in.bytes(tableSize, table.data(), "shader string table"))
      return false;
   std::uint32_t shaderCount = 0;
   // A record takes at least 8 bytes, its type offset and its parameter count. Each parameter adds
   // 12 bytes for three offsets.
   if (!in.count(shaderCount, 8, "shader count", kMaxShaders))
      return false;
   mShaders.reserve(shaderCount);
   for (std::uint32_t s = 0; s < shaderCount; ++s) {
      std::uint32_t typeOffset = 0, paramCount = 0;
      std::string typeName;
      if (!in.u32(typeOffset, "shader type offset") || !tableString(in, table, typeOffset, "type", typeName) ||
          !in.count(paramCount, 12, "shader parameter count", kMaxShaderParams))
         return false;
      TSShaderRecord record = makeShaderRecord(typeName);
      for (std::uint32_t p = 0; p < paramCount; ++p) {
         std::uint32_t nameOffset = 0, typeOff = 0, valueOffset = 0;
         TSShaderRecord::RawParam raw;
         if (!in.u32(nameOffset, "shader parameter") || !in.u32(typeOff, "shader parameter") ||
             !in.u32(valueOffset, "shader parameter") || !tableString(in, table, nameOffset, "parameter name", raw.name) ||
             !tableString(in, table, typeOff, "parameter type", raw.type) ||
             !tableString(in, table, valueOffset, "parameter value", raw.value))
            return false;
         // Parameters of an unsupported record are still read, which keeps the stream in step, and
         // their texts are kept so that write can put them back. A parameter whose type does not
         // convert is likewise kept only as raw text.
         if (record.supported) {
            TSShaderParam param;
            if (convertParam(raw.name, raw.type, raw.value, shapeFolder, param))
               record.params.push_back(std::move(param));
         }
         record.rawParams.push_back(std::move(raw));
      }
      mShaders.push_back(std::move(record));
   }
   return true;
}

void TSMaterialList::write(TS::ByteWriter& out, std::uint32_t version) const
{
   out.u32(size());
   for (const std::string& name : mNames)
      out.shortString(name);
   if (version >= 2)
      for (std::uint32_t f : mFlags)
         out.u32(f);
   if (version >= 5) {
      for (std::int32_t v : mReflectanceMaps)
         out.s32(v);
      for (std::int32_t v : mBumpMaps)
         out.s32(v);
      for (std::int32_t v : mDetailMaps)
         out.s32(v);
   }
   // After load an index can point at a default shader, which has no record. That index is at or
   // past the record count, so read turns it back into -1.
   if (version >= 28)
      for (std::int32_t v : mShaderIndices)
         out.s32(v);
   if (version >= 12)
      for (float v : mDetailScales)
         out.f32(v);
   if (version >= 21)
      for (float v : mReflectionAmounts)
         out.f32(v);
   if (version >= kFirstShaderVersion)
      writeShaderSection(out);
}

void TSMaterialList::writeShaderSection(TS::ByteWriter& out) const
{
   // The table precedes the records in the stream, so all texts are gathered and their offsets
   // fixed before anything is written.
   std::vector<char> table;
   std::map<std::string, std::uint32_t> offsets;
   // Equal texts share one offset. A "toon" record with one parameter "a", "bool", "1" gives
   // offsets 0, 5, 7 and 12 and a table of 14 bytes.
   auto intern = [&](const std::string& s) {
      auto it = offsets.find(s);
      if (it != offsets.end())
         return it->second;
      const std::uint32_t at = std::uint32_t(table.size());
      table.insert(table.end(), s.begin(), s.end());
      table.push_back('\0');
      offsets.emplace(s, at);
      return at;
   };
   struct Ref {
      std::uint32_t type;
      std::vector<std::uint32_t> params;
   };
   std::vector<Ref> refs;
   for (const TSShaderRecord& r : mShaders) {
      Ref ref{intern(r.typeName), {}};
      for (const TSShaderRecord::RawParam& p : r.rawParams) {
         ref.params.push_back(intern(p.name));
         ref.params.push_back(intern(p.type));
         ref.params.push_back(intern(p.value));
      }
      refs.push_back(std::move(ref));
   }
   out.u32(std::uint32_t(table.size()));
   out.bytes(table.data(), table.size());
   out.u32(std::uint32_t(refs.size()));
   for (const Ref& ref : refs) {
      out.u32(ref.type);
      // Each parameter put three offsets in the list: name, type and value, in the order
      // readShaderSection takes them.
      out.u32(std::uint32_t(ref.params.size() / 3));
      for (std::uint32_t o : ref.params)
         out.u32(o);
   }
}

namespace {
bool sUseVertexBufferObjects = false;
}

ConsoleFunction(toggleVertexBufferObjects, void, 1, 2, "toggleVertexBufferObjects() - flips the vertex buffer switch.")
{
   sUseVertexBufferObjects = !sUseVertexBufferObjects;
   Con::printMessage("Using vertex buffer objects: %s", sUseVertexBufferObjects ? "true" : "false");
}
