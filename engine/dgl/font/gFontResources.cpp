#include "dgl/font/gFontResources.h"

#include "console/console.h"
#include "core/resourceTypes.h"
#include "dgl/font/gFont.h"

#include <exception>

namespace {

ResourceObj* createFont()
{
   return new GFont;
}

// Answers false on anything, an exhausted allocator included; nothing unwinds past the
// resource layer.
bool readFont(ResourceObj* obj, Stream& stream)
{
   auto* font = dynamic_cast<GFont*>(obj);
   if (!font)
      return false;
   try {
      return font->readDescriptor(stream);
   }
   catch (const std::exception& e) {
      Con::printError("GFont: reading %s failed: %s", font->getPath().c_str(), e.what());
      return false;
   }
}

} // namespace

void addFontResourceReaders(EngineResourceReaders& readers)
{
   readers.createFont = createFont;
   readers.readFont = readFont;
}
