// ".fnt" font descriptors: parsing, the font built from what parsed, and measuring with it.
#include "dgl/font/fontDescriptor.h"
#include "console/console.h"
#include "core/frameAllocator.h"
#include "core/memStream.h"
#include "dgl/font/gFont.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

namespace {

void quiet(Con::ConsoleLogLevel, const char*) {}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
   static const bool installed = [] {
      Con::addOutputConsumer(&quiet);
      FrameAllocator::init();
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

   // The font of what parsed, without sheets, measures its own input as text.
   auto* font = new GFont;
   font->initFromDescriptor(d, std::vector<TextureRef>(d.pageFiles.size()));
   const std::string text(reinterpret_cast<const char*>(data), std::min<std::size_t>(size, 256));
   const auto n = std::uint32_t(text.size());
   font->getTextWidthN(text.c_str(), n);
   font->getTextExtentN(text.c_str(), n);
   const std::uint32_t pos = font->getBreakPos(text.c_str(), n, 200, true);
   if (pos > n)
      __builtin_trap();
   GFont* scaled = font->scaledCopy(d.size % 97 + 1);
   scaled->getBreakPos(text.c_str(), n, 100, false);
   RefCountedObj::release(scaled);
   RefCountedObj::release(font);
   return 0;
}
