/*
 * Gives the resource layer a creator of empty GBitmaps and plain function pointers for reading
 * them. Each reader is an instantiation of readBitmap, which fixes the member function at compile
 * time, checks the object's type and turns a std::exception into a false answer.
 */
#include "dgl/bitmap/gBitmapResources.h"

#include "console/console.h"
#include "core/resourceTypes.h"
#include "dgl/bitmap/gBitmap.h"

#include <exception>

namespace {

ResourceObj* createBitmap()
{
   return new GBitmap;
}

// A reader answers false on anything, an exhausted allocator included; nothing unwinds
// past the resource layer.
template <bool (GBitmap::*Read)(Stream&)> bool readBitmap(ResourceObj* obj, Stream& stream)
{
   auto* bitmap = dynamic_cast<GBitmap*>(obj);
   if (!bitmap)
      return false;
   try {
      return (bitmap->*Read)(stream);
   }
   catch (const std::exception& e) {
      Con::printError("GBitmap: reading %s failed: %s", bitmap->getPath().c_str(), e.what());
      // The exception may come after part of the image was stored, so the bitmap is emptied.
      bitmap->deleteImage();
      return false;
   }
}

} // namespace

void addBitmapResourceReaders(EngineResourceReaders& readers)
{
   readers.createBitmap = createBitmap;
   readers.readJpeg = readBitmap<&GBitmap::readJpeg>;
   readers.readPng = readBitmap<&GBitmap::readPng>;
   readers.readGif = readBitmap<&GBitmap::readGif>;
   readers.readDds = readBitmap<&GBitmap::readDds>;
   readers.readDbm = readBitmap<&GBitmap::readDbm>;
   readers.readBmp = readBitmap<&GBitmap::readBmp>;
   readers.readBm8 = readBitmap<&GBitmap::readBm8>;
}
