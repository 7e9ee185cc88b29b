#include "core/resourceTypes.h"

namespace {
// Stands in for a reader that is not linked in yet: nothing is made, nothing is read.
ResourceObj* createNothing()
{
   return nullptr;
}
} // namespace

void registerEngineResourceTypes(ResourceMgr& mgr, const EngineResourceReaders& r)
{
   auto add = [&](const char* ext, ResourceCreateFn create, ResourceLoadFn load) {
      mgr.registerType(ext, create && load ? create : createNothing, load);
   };
   add(".jpg", r.createBitmap, r.readJpeg);
   add(".png", r.createBitmap, r.readPng);
   add(".gif", r.createBitmap, r.readGif);
   add(".dds", r.createBitmap, r.readDds);
   add(".dbm", r.createBitmap, r.readDbm);
   add(".bmp", r.createBitmap, r.readBmp);
   add(".bm8", r.createBitmap, r.readBm8);
   add(".fnt", r.createFont, r.readFont);
   add(".dts", r.createShape, r.readShape);
}
