// Arbitrary images, read by the engine's bitmap readers (the first byte picks the format),
// are cut into a profile's bitmap array and drawn on the GL recorder as a themed push button in
// each of its states and as a check box in each of its pieces: no crash, no read outside the
// image or the piece list, whatever the separators make of the pieces.
#include "console/console.h"
#include "console/sim/simBase.h"
#include "core/frameAllocator.h"
#include "core/memStream.h"
#include "dgl/bitmap/gBitmap.h"
#include "dgl/device/gfxDevice.h"
#include "dgl/device/gfxGLRecorder.h"
#include "dgl/font/gSurface.h"
#include "dgl/texture/textureSeams.h"
#include "gui/controls/guiButtonCtrl.h"

#include <cstddef>
#include <cstdint>

namespace {

void quiet(Con::ConsoleLogLevel, const char*) {}

GBitmap* readImage(const std::uint8_t* data, std::size_t size)
{
   if (size < 2)
      return nullptr;
   MemStream stream(data + 1, std::uint32_t(size - 1));
   auto* bitmap = new GBitmap;
   bool ok = false;
   switch (data[0] % 6) {
   case 0: ok = bitmap->readPng(stream); break;
   case 1: ok = bitmap->readBmp(stream); break;
   case 2: ok = bitmap->readJpeg(stream); break;
   case 3: ok = bitmap->readGif(stream); break;
   case 4: ok = bitmap->readDds(stream); break;
   default: ok = bitmap->readDbm(stream); break;
   }
   // Huge images cost time, not coverage.
   if (!ok || bitmap->getWidth() * bitmap->getHeight() > 512u * 512u) {
      RefCountedObj::release(bitmap);
      return nullptr;
   }
   return bitmap;
}

void drawAll(GuiControl& control)
{
   control.onRender(Point2F(0, 0), RectF(0, 0, 200, 60));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
   static bool started = false;
   static GfxGLRecorder* gl = nullptr;
   if (!started) {
      Con::init();
      Con::addOutputConsumer(&quiet);
      FrameAllocator::init();
      Sim::init();
      gl = new GfxGLRecorder;
      gl->setLogging(false);
      gfxResetDevice();
      TextureSeams::createManager();
      started = true;
   }
   GBitmap* bitmap = readImage(data, size);
   if (!bitmap)
      return 0;
   TextureRef image;
   if (!image.initFromBitmap("fuzz/skin", bitmap, BitmapTexture, false))
      return 0;

   auto* profile = new GuiControlProfile;
   profile->mBitmapName = StringTable::insert("fuzz/skin");
   profile->mBorder = 1;
   if (!profile->registerObject()) {
      delete profile;
      return 0;
   }
   auto* button = new GuiButtonCtrl;
   auto* box = new GuiCheckBoxCtrl;
   for (GuiControl* c : {static_cast<GuiControl*>(button), static_cast<GuiControl*>(box)}) {
      c->setControlProfile(profile);
      c->registerObject();
      c->awaken();
   }
   GSurface::reset();
   // Every state of the themed button: normal, pressed, hovered, inactive; every check-box piece.
   for (int state = 0; state < 4; ++state) {
      button->setHighlight(state == 2);
      button->setScriptValue(state == 1 ? "1" : "0");
      button->setActiveState(state != 3);
      drawAll(*button);
      box->setScriptValue(state & 1 ? "1" : "0");
      box->setActiveState(state != 2);
      drawAll(*box);
   }
   button->sleep();
   box->sleep();
   button->deleteObject();
   box->deleteObject();
   profile->deleteObject();
   return 0;
}
