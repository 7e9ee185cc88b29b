// Arbitrary images, read by the engine's bitmap readers (the first byte picks the format),
// are cut into a profile's bitmap array and drawn on the GL recorder as a themed push button in
// each of its states, as a check box in each of its pieces and as a scroll control's skin (any
// piece count) with its bars held and dragged; the same image frames a nine-slice panel whose
// sub-image rectangles come from the input's tail (outside the texture, negative, huge, NaN):
// no crash, no read outside the image or the piece list, whatever the separators make of it.
#include "console/console.h"
#include "console/sim/simBase.h"
#include "core/frameAllocator.h"
#include "core/memStream.h"
#include "dgl/bitmap/gBitmap.h"
#include "dgl/device/gfxDevice.h"
#include "dgl/device/gfxGLRecorder.h"
#include "dgl/font/gSurface.h"
#include "dgl/texture/textureSeams.h"
#include "gui/containers/guiPanelCtrl.h"
#include "gui/containers/guiScrollCtrl.h"
#include "gui/controls/guiButtonCtrl.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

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

// Four floats from the input's tail (wrapping), as "x y w h".
std::string rectFrom(const std::uint8_t* data, std::size_t size, std::size_t& at)
{
   float v[4];
   for (float& f : v) {
      std::uint8_t b[4];
      for (std::uint8_t& x : b)
         x = size ? data[at++ % size] : 0;
      std::memcpy(&f, b, 4);
   }
   char text[160];
   std::snprintf(text, sizeof text, "%g %g %g %g", double(v[0]), double(v[1]), double(v[2]), double(v[3]));
   return text;
}

GuiEvent at(float x, float y)
{
   GuiEvent e;
   e.mousePoint = Point2F(x, y);
   return e;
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
   // The scroll control: bars from whatever the array holds, pressed on every region, dragged.
   auto* scroll = new GuiScrollCtrl;
   scroll->setControlProfile(profile);
   scroll->registerObject();
   auto* content = new GuiControl;
   content->registerObject();
   content->setBounds(Point2F(0, 0), Point2F(float(40 + data[size / 2] * 4), float(40 + data[size - 1] * 8)));
   scroll->addObject(content);
   scroll->setFieldFromString("hScrollBar", (data[0] & 0x40) ? "dynamic" : "alwaysOn");
   scroll->awaken();
   scroll->setBounds(Point2F(0, 0), Point2F(120, 100));
   for (float y = 0; y < 100; y += 9)
      for (float x = 0; x < 120; x += 23) {
         scroll->onMouseDown(at(x, y));
         scroll->onMouseDragged(at(x + 7, y + 40));
         scroll->onPreRender();
         scroll->onRender(Point2F(0, 0), RectF(0, 0, 120, 100));
         scroll->onMouseUp(at(x, y));
      }

   // The panel: the image, sub-images from the input.
   auto* panel = new GuiPanelCtrl;
   panel->registerObject();
   panel->setFieldFromString("bitmap", "fuzz/skin");
   std::size_t tail = size / 3;
   for (const char* field : {"background", "topEdge", "bottomEdge", "leftEdge", "rightEdge", "topLeftCorner",
                             "topRightCorner", "bottomLeftCorner", "bottomRightCorner"})
      panel->setFieldFromString(field, rectFrom(data, size, tail).c_str());
   panel->setControlProfile(profile);
   panel->awaken();
   for (const char* order : {"BeforeChildren", "AfterChildren"}) {
      panel->setFieldFromString("foregroundDrawOrder", order);
      panel->setBounds(Point2F(0, 0), Point2F(float(data[1 % size]), float(data[2 % size])));
      panel->onRender(Point2F(0, 0), RectF(0, 0, 256, 256));
   }

   button->sleep();
   box->sleep();
   scroll->sleep();
   panel->sleep();
   button->deleteObject();
   box->deleteObject();
   scroll->deleteObject();
   panel->deleteObject();
   profile->deleteObject();
   return 0;
}
