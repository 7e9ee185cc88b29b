// Text of the sample's generated fonts on a real OpenGL context: a line in the interface face
// matches the image composed on the CPU from the same sheet and descriptor, and a face the
// archive lacks draws in the fallback face scaled to the requested size.
#include "core/archiveMgr.h"
#include "core/frameAllocator.h"
#include "core/resourceManager.h"
#include "core/resourceTypes.h"
#include "dgl/bitmap/gBitmap.h"
#include "dgl/bitmap/gBitmapResources.h"
#include "dgl/font/gFont.h"
#include "dgl/font/gFontResources.h"
#include "dgl/font/gSurface.h"
#include "dgl/device/gfxDevice.h"
#include "dgl/device/gfxResources.h"
#include "dgl/shader/shader.h"
#include "dgl/texture/textureSeams.h"
#include "support/videoTestSupport.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

namespace {

constexpr int kW = 800, kH = 600;

struct InkBox {
   int left = kW, top = kH, right = -1, bottom = -1;
   bool empty() const { return right < 0; }
};

class FontWindow : public videotest::WindowTest {
protected:
   void SetUp() override
   {
      WindowTest::SetUp();
      if (IsSkipped())
         return;
      const std::string archive = std::string(MW_BINARY_DIR) + "/game/data/sample.qxa";
      if (!std::filesystem::exists(archive))
         GTEST_SKIP() << "the sample archive is not built: " << archive;
      ASSERT_TRUE(open(kW, kH));
      FrameAllocator::init();
      Shader::setActive(nullptr, 0);
      gfxResetDevice();
      gfxResetResources();
      GSurface::reset();
      ASSERT_TRUE(ArchiveMgr::getShared()->mount(archive.c_str(), true));
      EngineResourceReaders readers;
      addBitmapResourceReaders(readers);
      addFontResourceReaders(readers);
      registerEngineResourceTypes(*ResourceMgr::getShared(), readers);
      TextureSeams::createManager();
      Con::setVariable("$fontPath", "fonts"); // as the sample's main.cs sets it
      mStarted = true;
   }
   void TearDown() override
   {
      if (mStarted) {
         ResourceMgr::releaseShared();
         TextureSeams::destroyManager();
         ArchiveMgr::releaseShared();
         Con::setVariable("$fontPath", "");
         Shader::setActive(nullptr, 0);
         gfxResetResources();
         gfxResetDevice();
         FrameAllocator::destroy();
      }
      WindowTest::TearDown();
   }
   // Draws the text white on black at (x, y) in a pixel-exact projection; the red channel of
   // the frame, top row first.
   static std::vector<std::uint8_t> drawLine(const GFont* font, float x, float y, const char* text)
   {
      gfxBeginFrame();
      gfxSetViewport(0, 0, kW, kH);
      gfxSetOrtho(0, kW, kH, 0, -1, 1);
      gfxClear(kGfxClearColor | kGfxClearDepth, 0, 0, 0, 1);
      gfxSetDepthFunc(0);
      const ColorI white(255, 255, 255, 255);
      GSurface::drawText(font, Point2F(x, y), text, &white);
      std::vector<std::uint8_t> rgba(std::size_t(kW) * kH * 4);
      gfxReadPixels(0, 0, kW, kH, rgba.data());
      gfxEndFrame();
      std::vector<std::uint8_t> red(std::size_t(kW) * kH);
      for (std::size_t i = 0; i < red.size(); ++i)
         red[i] = rgba[i * 4];
      return red;
   }
   // The same line composed from the font's first sheet: each glyph's texels at its place.
   static std::vector<std::uint8_t> composeLine(const GFont& font, int x, int y, const char* text)
   {
      std::vector<std::uint8_t> out(std::size_t(kW) * kH, 0);
      const GBitmap* sheet = font.getSheets()[0].getBitmap();
      float pen = 0;
      for (const char* c = text; *c; ++c) {
         const GlyphRecord& g = font.getCharInfo(char16_t(*c));
         const int left = x + int(pen + g.xOffset), top = y + int(font.getBaseline() - g.ascent);
         for (int row = 0; row < int(g.height); ++row)
            for (int col = 0; col < int(g.width); ++col) {
               const int px = left + col, py = top + row;
               if (px < 0 || py < 0 || px >= kW || py >= kH)
                  continue;
               const std::uint8_t a =
                   sheet->getBits()[(std::uint32_t(g.y) + row) * sheet->getWidth() + std::uint32_t(g.x) + col];
               std::uint8_t& o = out[std::size_t(py) * kW + px];
               o = std::max(o, a); // glyph boxes of these faces do not overlap ink
            }
         pen += g.xAdvance;
      }
      return out;
   }
   static InkBox inkBox(const std::vector<std::uint8_t>& image, std::uint8_t threshold = 64)
   {
      InkBox b;
      for (int y = 0; y < kH; ++y)
         for (int x = 0; x < kW; ++x)
            if (image[std::size_t(y) * kW + x] >= threshold) {
               b.left = std::min(b.left, x);
               b.right = std::max(b.right, x);
               b.top = std::min(b.top, y);
               b.bottom = std::max(b.bottom, y);
            }
      return b;
   }
   // Writes both images as PGM beside the test's build folder, for a look after a failure.
   static void keep(const char* name, const std::vector<std::uint8_t>& image)
   {
      std::ofstream f(std::string(MW_BINARY_DIR) + "/" + name, std::ios::binary);
      f << "P5\n" << kW << " " << kH << "\n255\n";
      f.write(reinterpret_cast<const char*>(image.data()), std::streamsize(image.size()));
   }
   bool mStarted = false;
};

TEST_F(FontWindow, InterfaceFaceLineMatchesTheComposedReference)
{
   GFont* font = GFont::create("DejaVu Sans", 20, 0);
   ASSERT_NE(font, nullptr);
   ASSERT_EQ(font->getPath(), "fonts/DejaVu Sans 20.fnt"); // the generated descriptor itself
   ASSERT_EQ(font->getTexelScale(), 1.0f);
   const char* text = "Mirewatch: the fen at dusk (0123456789) _~";
   const auto drawn = drawLine(font, 40, 100, text);
   const auto reference = composeLine(*font, 40, 100, text);

   int worst = 0;
   double total = 0;
   for (std::size_t i = 0; i < drawn.size(); ++i) {
      const int d = std::abs(int(drawn[i]) - int(reference[i]));
      worst = std::max(worst, d);
      total += d;
   }
   const InkBox box = inkBox(reference);
   ASSERT_FALSE(box.empty());
   const double mean = total / double((box.right - box.left + 1) * (box.bottom - box.top + 1));
   if (worst > 6 || mean > 0.5) {
      keep("fontWindow_drawn.pgm", drawn);
      keep("fontWindow_reference.pgm", reference);
   }
   EXPECT_LE(worst, 6);
   EXPECT_LE(mean, 0.5);
   // The ink ends within the extent the font measures.
   EXPECT_LE(box.right - 40, int(font->getTextExtent(text)));
   EXPECT_GE(box.right - 40, int(font->getTextWidth(text)) - 2 * font->getSize());
}

TEST_F(FontWindow, UnknownFaceDrawsInTheScaledFallback)
{
   GFont* fallback = GFont::create("Blambot Casual", 24, 0);
   ASSERT_NE(fallback, nullptr);
   GFont* stand = GFont::create("Nobody's Face", 16, GFont::kBold);
   ASSERT_NE(stand, nullptr);
   EXPECT_STREQ(stand->getFaceName(), "Blambot Casual");
   EXPECT_EQ(stand->getSize(), 16);
   EXPECT_FLOAT_EQ(stand->getTexelScale(), 1.5f);
   EXPECT_EQ(stand->getSheets()[0], fallback->getSheets()[0]);

   const char* text = "HUD 42";
   const InkBox full = inkBox(drawLine(fallback, 40, 100, text));
   const InkBox scaled = inkBox(drawLine(stand, 40, 100, text));
   ASSERT_FALSE(full.empty());
   ASSERT_FALSE(scaled.empty());
   // Two thirds of the fallback's ink, at the same start.
   const auto within = [](double value, double expected) { return std::fabs(value - expected) <= 2.0; };
   EXPECT_TRUE(within(scaled.right - 40, (full.right - 40) * 2.0 / 3)) << scaled.right << " vs " << full.right;
   EXPECT_TRUE(within(scaled.bottom - 100, (full.bottom - 100) * 2.0 / 3)) << scaled.bottom << " vs " << full.bottom;
   EXPECT_TRUE(within(scaled.top - 100, (full.top - 100) * 2.0 / 3)) << scaled.top << " vs " << full.top;
   EXPECT_LE(scaled.right - 40, int(stand->getTextExtent(text)));
}

} // namespace
