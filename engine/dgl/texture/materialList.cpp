/*
 * Keeps a shape's material names and their textures in two parallel vectors, where an index means
 * the same material in both. Both grow through append and are emptied by freeTextures, which keeps
 * their lengths equal. Reading a list fills in names only; load later turns each name into a
 * texture through the texture manager. The binary reader looks at the first byte and passes
 * anything but its version on to the text reader.
 */
#include "dgl/texture/materialList.h"

#include "console/console.h"
#include "core/stream.h"
#include "dgl/bitmap/gBitmap.h"

#include <algorithm>

namespace {

// The text after the last "/" or "\".
std::string withoutFolder(const std::string& name)
{
   // "a/b\c.png" gives "c.png", and a name that ends in a slash gives an empty text.
   const std::size_t slash = name.find_last_of("/\\");
   return slash == std::string::npos ? name : name.substr(slash + 1);
}

} // namespace

MaterialList::MaterialList(std::uint32_t count, const char* const* names)
{
   set(count, names);
}

MaterialList::MaterialList(const MaterialList& other)
    : ResourceObj(), mNames(other.mNames), mMaterials(other.mMaterials), mClampToEdge(other.mClampToEdge),
      mTextureType(other.mTextureType)
{
}

MaterialList::~MaterialList() = default;

void MaterialList::set(std::uint32_t count, const char* const* names)
{
   // freeTextures is virtual, but when the constructor calls set it is this class's own version
   // that runs.
   freeTextures();
   mNames.reserve(count);
   for (std::uint32_t i = 0; i < count; ++i)
      append(names && names[i] ? names[i] : "");
}

void MaterialList::append(std::string name)
{
   mNames.push_back(std::move(name));
   mMaterials.emplace_back();
}

void MaterialList::loadTextures(std::uint32_t index, const char* folder)
{
   if (index >= size())
      return;
   TextureRef& texture = mMaterials[index];
   // A reference whose object has no bitmap doesn't count as loaded, so its name is looked up
   // again.
   if (texture && texture->bitmap)
      return;
   const std::string& name = mNames[index];
   if (name.empty())
      return;
   std::string path = folder && *folder ? std::string(folder) + "/" + name : name;
   if (path.size() > kMaxTextureName) {
      Con::printError("MaterialList: the texture path of \"%.64s\" is too long (%zu characters, at most %zu).",
                      name.c_str(), path.size(), kMaxTextureName);
      // Dropping the old reference makes load answer false for this name.
      texture.release();
      return;
   }
   texture.set(path.c_str(), mTextureType, mClampToEdge);
}

bool MaterialList::load(const char* folder)
{
   for (std::uint32_t i = 0; i < size(); ++i)
      loadTextures(i, folder);
   // Entries without a name are skipped, as they have nothing to load.
   for (std::uint32_t i = 0; i < size(); ++i)
      if (!mNames[i].empty() && !mMaterials[i])
         return false;
   return true;
}

void MaterialList::freeTextures()
{
   mNames.clear();
   mMaterials.clear();
}

void MaterialList::clearTextures()
{
   for (TextureRef& texture : mMaterials)
      texture.release();
}

std::uint32_t MaterialList::addMaterial(const char* name)
{
   append(name ? name : "");
   return size() - 1;
}

std::uint32_t MaterialList::addMaterial(const TextureRef& texture, const char* name)
{
   append(name ? name : "");
   mMaterials.back() = texture;
   return size() - 1;
}

std::uint32_t MaterialList::addMaterial(const char* name, GBitmap* bitmap, TextureType type, bool clamp)
{
   append(name ? name : "");
   mMaterials.back().setFromBitmap(name, bitmap, type, clamp);
   return size() - 1;
}

bool MaterialList::read(Stream& stream)
{
   freeTextures();
   std::uint8_t version = 0;
   if (!stream.read(&version))
      return false;
   // The byte is already taken from the stream, so it goes along as the first character of the
   // first line.
   if (version != kBinaryVersion)
      return readTextFrom(stream, std::string(1, char(version)));
   std::uint32_t count = 0;
   if (!stream.read(&count))
      return false;
   // Every name takes at least its length byte.
   const std::uint32_t size = stream.getStreamSize(), at = stream.getPosition();
   // The count comes from the file: a count of 1000000 with 200 bytes left reserves room for 200
   // names.
   mNames.reserve(std::min<std::uint32_t>(count, size > at ? size - at : 0));
   mMaterials.reserve(mNames.capacity());
   for (std::uint32_t i = 0; i < count; ++i) {
      std::string name;
      if (!stream.readString(name) || name.empty())
         return false;
      append(withoutFolder(name));
   }
   return stream.getStatus() == Stream::Ok;
}

bool MaterialList::readText(Stream& stream)
{
   freeTextures();
   return readTextFrom(stream, std::string());
}

bool MaterialList::readTextFrom(Stream& stream, std::string first)
{
   // The end of the stream is no failure here, as the last name may stand without the closing
   // empty line.
   const auto healthy = [&stream] { return stream.getStatus() == Stream::Ok || stream.getStatus() == Stream::EOS; };
   if (first == "\n")
      return healthy(); // an empty list
   for (;;) {
      std::string line;
      const bool got = stream.readLine(line);
      // At the end of the stream a character handed in by read still makes a one-letter name.
      if (!got && first.empty())
         break;
      line = first + line;
      first.clear();
      // A lone carriage return becomes an empty line here and so ends the list, as a list with
      // Windows line ends needs.
      if (!line.empty() && line.back() == '\r')
         line.pop_back();
      if (line.size() > kMaxTextLine)
         line.resize(kMaxTextLine);
      if (line.empty())
         break;
      append(withoutFolder(line));
      if (!got)
         break;
   }
   return healthy();
}

bool MaterialList::write(Stream& stream) const
{
   stream.write(kBinaryVersion);
   stream.write(size());
   for (const std::string& name : mNames)
      stream.writeString(name);
   return stream.getStatus() == Stream::Ok;
}

bool MaterialList::writeText(Stream& stream) const
{
   for (const std::string& name : mNames)
      stream.writeText(name + "\n");
   stream.writeText("\n");
   return stream.getStatus() == Stream::Ok;
}

const std::string& MaterialList::getName(std::uint32_t index) const
{
   // Static, so the returned reference stays valid after the call.
   static const std::string empty;
   return index < size() ? mNames[index] : empty;
}

const TextureRef& MaterialList::getTexture(std::uint32_t index) const
{
   static const TextureRef none;
   return index < size() ? mMaterials[index] : none;
}
