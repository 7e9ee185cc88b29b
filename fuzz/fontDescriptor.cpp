// ".fnt" font descriptors: parsing, the font built from what parsed on glyph sheets of its
// pages, and measuring and drawing with it (and with a scaled copy) on the GL recorder.
#include "dgl/font/fontDescriptor.h"
#include "console/console.h"
#include "core/frameAllocator.h"
#include "core/memStream.h"
#include "dgl/device/gfxDevice.h"
#include "dgl/device/gfxGLRecorder.h"
#include "dgl/device/gfxResources.h"
#include "dgl/font/gFont.h"
#include "dgl/font/gSurface.h"
#include "dgl/texture/textureManager.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace {

void quiet(Con::ConsoleLogLevel, const char*) {}

// A sheet of side texels with a pattern, so glyph rectangles read varied texels.
GBitmap* sheet(std::uint32_t side, std::uint32_t seed)
{
   auto* b = new GBitmap(side, side, false, GBitmap::Alpha);
   std::uint8_t* bits = b->getBits();
   for (std::size_t i = 0; i < std::size_t(side) * side; ++i)
      bits[i] = std::uint8_t(i * 31 + seed);
   return b;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
   static const bool installed = [] {
      Con::init();
      Con::addOutputConsumer(&quiet);
      FrameAllocator::init();
      TextureManager::create();
      return true;
   }();
   (void)installed;

   MemStream in(data, std::uint32_t(size));
   FontDescriptor d;
   FontDescriptorError error;
   if (!parseFontDescriptor(in, d, error)) {
      if (error.message.empty())
         __builtin_trap();
      return 0;
   }
   if (d.size <= 0 || d.glyphs.size() > std::size_t(FontDescriptor::kMaxGlyphCount) || d.face.size() > 127)
      __builtin_trap();
   for (const FontDescriptor::Glyph& g : d.glyphs)
      if (g.id < 0 || g.id > 0xFFFF || g.page < 0 || std::size_t(g.page) >= d.pageFiles.size())
         __builtin_trap();

   GfxGLRecorder gl;
   gl.setLogging(false);
   gfxResetDevice();
   GSurface::reset();
   {
      // One sheet per page, of a side taken from the input, as the font reader gives them.
      std::vector<TextureRef> sheets;
      for (std::size_t i = 0; i < d.pageFiles.size(); ++i) {
         TextureRef t;
         const std::uint32_t side = 8u << ((size + i) % 4);
         t.initFromBitmap(("fuzz/sheet" + std::to_string(i)).c_str(), sheet(side, std::uint32_t(i)), BitmapTexture,
                          true);
         sheets.push_back(t);
      }
      auto* font = new GFont;
      font->initFromDescriptor(d, std::move(sheets));
      const std::string text(reinterpret_cast<const char*>(data), std::min<std::size_t>(size, 256));
      const auto n = std::uint32_t(text.size());
      font->getTextWidthN(text.c_str(), n);
      font->getTextExtentN(text.c_str(), n);
      const std::uint32_t pos = font->getBreakPos(text.c_str(), n, 200, true);
      if (pos > n)
         __builtin_trap();
      GSurface::drawTextN(font, Point2F(3, 4), text.c_str(), n);
      GFont* scaled = font->scaledCopy(d.size % 97 + 1);
      scaled->getBreakPos(text.c_str(), n, 100, false);
      GSurface::drawTextN(scaled, Point2F(-5, 7), text.c_str(), n);
      RefCountedObj::release(scaled);
      RefCountedObj::release(font);
   }
   TextureManager::freeUnusedTextures(false);
   gfxResetResources();
   return 0;
}
