#pragma once
// Controls on the GL recorder: a running console and simulation, the texture manager with a
// mounted archive (fonts under "fonts/", images elsewhere), the 2-D state reset and every
// immediate draw captured. Profiles and controls are made by script text through the console.

#include "dgl/font/surfaceFixtures.h"

#include "console/console.h"
#include "console/sim/simBase.h"
#include "gui/core/guiControl.h"
#include "gui/core/guiTypes.h"

#include <string>
#include <utility>
#include <vector>

namespace guitest {

using bitmaptest::Bytes;
using surfacetest::Draw;

// An RGBA image filled by pixel(x, y).
template <class Pixel>
Bytes rgbaPng(std::uint32_t w, std::uint32_t h, Pixel pixel)
{
   bitmaptest::PngDesc d;
   d.width = w;
   d.height = h;
   d.colorType = PNG_COLOR_TYPE_RGBA;
   d.pixels.resize(std::size_t(w) * h * 4);
   for (std::uint32_t y = 0; y < h; ++y)
      for (std::uint32_t x = 0; x < w; ++x) {
         const ColorI c = pixel(x, y);
         std::uint8_t* p = &d.pixels[(std::size_t(y) * w + x) * 4];
         p[0] = c.red;
         p[1] = c.green;
         p[2] = c.blue;
         p[3] = c.alpha;
      }
   return bitmaptest::pngFile(d);
}

// A 14-point "Arial" whose "A" is 7 pixels wide.
inline std::vector<std::pair<std::string, Bytes>> arialFiles()
{
   using namespace surfacetest;
   return {{"fonts/Arial 14.fnt",
            bytesOf(descriptorText("Arial", 14, {"sheet.png"}, {{'A', 0, 0, 6, 10, 0, 2, 7}, {' ', 0, 0, 0, 0, 0, 0, 4}}))},
           {"fonts/sheet.png", greyPng(64)}};
}

class GuiTest : public gfxtest::GfxTest {
protected:
   void start(const std::vector<std::pair<std::string, Bytes>>& files)
   {
      GfxTest::SetUp();
      GSurface::reset();
      Con::init();
      Sim::init();
      surfacetest::startFonts(files);
      mCapture = std::make_unique<surfacetest::DrawCapture>();
   }
   void SetUp() override {}
   void TearDown() override
   {
      mCapture.reset();
      Sim::shutdown(); // profiles let go of their fonts and bitmaps before the manager goes
      surfacetest::stopFonts();
      GSurface::reset();
      GfxTest::TearDown();
   }
   static void eval(const std::string& text) { Con::evaluate(text.c_str(), false, "test"); }
   template <class T = GuiControl>
   static T* named(const char* name)
   {
      return dynamic_cast<T*>(Sim::findObjectByName(StringTable::insert(name)));
   }
   static std::vector<Draw>& draws() { return surfacetest::DrawCapture::draws(); }

   std::unique_ptr<surfacetest::DrawCapture> mCapture;
   TestSupport::ConsoleCapture mConsole;
};

} // namespace guitest
