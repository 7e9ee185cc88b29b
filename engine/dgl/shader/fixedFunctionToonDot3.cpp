// The dot3 texture of a character material: each channel c of the base texture becomes
// 127 + floor(c / 2), so GL_DOT3_RGB against a constant of (colour x 0.5 + 0.5) gives the
// channel recoloured. Built once and saved beside the base texture's path in the user data
// folder; later runs load the saved file.
#include "dgl/shader/fixedFunctionToonShader.h"

#include "console/console.h"
#include "core/fileStream.h"
#include "core/safeFileWriter.h"
#include "dgl/bitmap/dxtDecode.h"
#include "dgl/bitmap/gBitmap.h"

#include <cstring>
#include <memory>

namespace {

// Relative, without ".." parts and without a drive: stays inside the user data folder.
bool staysInUserFolder(const std::string& path)
{
   if (path.empty() || path[0] == '/' || path[0] == '\\' || (path.size() > 1 && path[1] == ':'))
      return false;
   std::size_t start = 0;
   while (start <= path.size()) {
      std::size_t end = path.find_first_of("/\\", start);
      if (end == std::string::npos)
         end = path.size();
      if (path.compare(start, end - start, "..") == 0)
         return false;
      start = end + 1;
   }
   return true;
}

// A dot3 file saved by an earlier run; null when there is none or it does not read.
GBitmap* readSavedDot3(const std::string& path)
{
   if (!staysInUserFolder(path))
      return nullptr;
   FileStream stream;
   if (!stream.open(path.c_str(), File::Read))
      return nullptr;
   auto* bitmap = new GBitmap;
   if (!bitmap->readPng(stream)) {
      RefCountedObj::release(bitmap);
      return nullptr;
   }
   return bitmap;
}

bool writeDot3(const GBitmap& bitmap, const std::string& path)
{
   if (!staysInUserFolder(path)) {
      Con::printError("Cannot save the toon shader dot3 texture %s: the path leaves the user data folder.",
                      path.c_str());
      return false;
   }
   SafeFileWriter out;
   if (!out.open(path.c_str()))
      return false;
   if (!bitmap.writePng(out)) {
      out.abandon();
      Con::printError("Cannot save the toon shader dot3 texture %s.", path.c_str());
      return false;
   }
   return out.commit();
}

} // namespace

std::string FixedFunctionToonShader::dot3PathOf(const char* baseName)
{
   std::string path = baseName ? baseName : "";
   // Only a "." of the file-name part starts an extension.
   const std::size_t dot = path.find_last_of('.');
   const std::size_t slash = path.find_last_of("/\\");
   if (dot != std::string::npos && (slash == std::string::npos || dot > slash))
      path.resize(dot);
   return path + "_dot3.png";
}

GBitmap* FixedFunctionToonShader::makeDot3Bitmap(const GBitmap& base)
{
   const std::uint32_t w = std::max(base.getWidth(), 1u), h = std::max(base.getHeight(), 1u);
   auto* dot3 = new GBitmap(w, h, false, GBitmap::RGBA);
   const bool compressed = base.getFormat() == GBitmap::DXT1 || base.getFormat() == GBitmap::DXT5;
   std::vector<std::uint8_t> decoded;
   if (compressed)
      decoded = decodeDxt(base.getBits(0), base.getLevelSize(0), base.getWidth(), base.getHeight(),
                          base.getFormat() == GBitmap::DXT5);
   for (std::uint32_t y = 0; y < h; ++y)
      for (std::uint32_t x = 0; x < w; ++x) {
         ColorI c(0, 0, 0, 255);
         if (compressed) {
            const std::size_t at = (std::size_t(y) * base.getWidth() + x) * 4;
            if (at + 4 <= decoded.size())
               c = ColorI(decoded[at], decoded[at + 1], decoded[at + 2], decoded[at + 3]);
         } else {
            base.getPixel(x, y, c);
         }
         dot3->setPixel(x, y,
                        ColorI(std::uint8_t(127 + c.red / 2), std::uint8_t(127 + c.green / 2),
                               std::uint8_t(127 + c.blue / 2), c.alpha));
      }
   return dot3;
}

void FixedFunctionToonShader::buildDot3Texture()
{
   const GBitmap* base = mBaseTexture.getBitmap();
   if (!mBaseTexture || !base) {
      Con::printError("FixedFunctionToonShader base texture is not valid.");
      return;
   }
   const std::string path = dot3PathOf(mBaseTexture.getName());
   const TextureType type = base->getNumMipLevels() < 2 ? BitmapTexture : MeshTexture;
   const bool clamp = (mBaseTexture->flags & kTextureClamp) != 0;
   if (mDot3Texture.set(path.c_str(), type, clamp))
      return;
   GBitmap* bitmap = readSavedDot3(path);
   if (!bitmap) {
      Con::printMessage("Building toon shader dot3 texture for %s.", mBaseTexture.getName());
      bitmap = makeDot3Bitmap(*base);
      writeDot3(*bitmap, path);
   }
   // The texture manager names textures without their extension.
   const std::string name = path.substr(0, path.size() - 4);
   mDot3Texture.setFromBitmap(name.c_str(), bitmap, type, clamp);
   mDot3Texture.setMipmapped(true);
   mDot3Texture.setAnisotropy(1.0f);
}
