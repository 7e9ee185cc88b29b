// Textures of the texture manager on a real OpenGL context: what a registered texture draws
// survives a flush of the texture cache, and the loading screen shows a named bitmap.
#include "dgl/texture/textureFixtures.h"

#include "core/frameAllocator.h"
#include "dgl/device/gfxDevice.h"
#include "dgl/device/gfxResources.h"
#include "support/consoleCall.h"
#include "support/videoTestSupport.h"

#include <GL/glew.h>

#include <chrono>
#include <thread>
#include <vector>

using namespace texturetest;

namespace {

// Draws through the texture manager in a real OpenGL window and compares pixels read back from the
// frame with the colours put into the bitmaps. The fixture opens the window, then prepares the
// frame allocator, shader state, device and resources before it starts the textures, and stops the
// textures before it resets what they depend on. One test draws a quad, flushes the cache from
// script and draws again within the same device frame. The other lets the loading screen draw by
// itself, waits on its frame counter and then borrows the GL context to read one pixel.
constexpr int kW = 800, kH = 600;

class TextureWindow : public videotest::WindowTest {
protected:
   void SetUp() override
   {
      WindowTest::SetUp();
      // A skip in the base SetUp only leaves that function, so it is tested again here; without
      // this the set-up would go on with no window.
      if (IsSkipped())
         return;
      ASSERT_TRUE(open(kW, kH));
      FrameAllocator::init();
      Shader::setActive(nullptr, 0);
      gfxResetDevice();
      gfxResetResources();
      startTextures({{"ui/loading_bg.png", solidPng(4, 4, 0)}});
      // Set last: a failed open() returns early and leaves this false, so TearDown does not stop
      // textures that were never started.
      mStarted = true;
   }
   void TearDown() override
   {
      if (!IsSkipped()) {
         // Covers a test that a fatal assertion left before its own call to end().
         LoadingAdjunct::endIfRunning();
         if (mStarted)
            stopTextures();
         Shader::setActive(nullptr, 0);
         gfxResetResources();
         gfxResetDevice();
         FrameAllocator::destroy();
      }
      WindowTest::TearDown();
   }
   // The back buffer, top row first.
   static std::vector<std::uint8_t> readBack()
   {
      std::vector<std::uint8_t> px(std::size_t(kW) * kH * 4);
      gfxReadPixels(0, 0, kW, kH, px.data());
      return px;
   }
   // A quad over x, y .. x + side, mapped over the image's part of its padded texture.
   static void drawTexture(const TextureRef& t, float x, float y, float side)
   {
      gfxSetTextureMode(3);
      gfxSetTexture(t.getHandle(), 0);
      // The image fills only a corner of the padded texture. For 3 x 3 in 4 x 4 both u and v stop
      // at 0.75, so the padding is not drawn.
      const float u = float(t->bitmapWidth) / float(t->texWidth), v = float(t->bitmapHeight) / float(t->texHeight);
      gfxBegin(kGfxQuads, kGfxFormatPT, 4);
      const float corners[4][4] = {{x, y, 0, 0}, {x + side, y, u, 0}, {x + side, y + side, u, v}, {x, y + side, 0, v}};
      for (const auto& c : corners) {
         gfxVertex3f(c[0], c[1], 0);
         gfxTexCoord2f(c[2], c[3]);
      }
      gfxEnd();
   }
   bool mStarted = false;
};

TEST_F(TextureWindow, RegisteredTextureDrawsTheSameAfterAFlush)
{
   // 3 x 3 cells of distinct colours: padded to 4 x 4 on upload.
   auto* bitmap = new GBitmap(3, 3, false, GBitmap::RGB);
   for (std::uint32_t y = 0; y < 3; ++y)
      for (std::uint32_t x = 0; x < 3; ++x)
         bitmap->setPixel(x, y, ColorI(std::uint8_t(40 + 80 * x), std::uint8_t(40 + 80 * y), 200, 255));
   TextureRef t;
   ASSERT_TRUE(t.initFromBitmap("gen/cells", bitmap, BitmapTexture, true));
   // Blending between neighbouring cells would break the exact colour comparisons below.
   t.setNearestFilter(true);
   ASSERT_EQ(t->texWidth, 4u);

   // Sets all its state anew for each draw and captures t by reference, so the second draw uses
   // the handle the texture has after the flush.
   const auto frame = [&] {
      gfxSetViewport(0, 0, kW, kH);
      gfxSetOrtho(0, kW, kH, 0, -1, 1);
      gfxClear(kGfxClearColor | kGfxClearDepth, 0, 0, 0, 1);
      drawTexture(t, 100, 100, 300);
      return readBack();
   };
   gfxBeginFrame();
   const auto before = frame();
   const GfxHandle oldHandle = t.getHandle();
   TestSupport::callScript({"flushTextureCache"});
   ASSERT_NE(t.getHandle(), 0u);
   EXPECT_EQ(gfxGetHandleTable().lookup(oldHandle), nullptr);
   const auto after = frame();
   gfxEndFrame();

   for (std::uint32_t y = 0; y < 3; ++y)
      for (std::uint32_t x = 0; x < 3; ++x) {
         // The quad covers 100 to 400, so each cell is 100 pixels wide and 150 + 100 * x is its
         // middle. Cell (2, 1) is read at pixel (350, 250), byte offset 801400, and must hold 200,
         // 120, 200.
         const std::size_t i = (std::size_t(150 + 100 * y) * kW + std::size_t(150 + 100 * x)) * 4;
         EXPECT_EQ(before[i], 40 + 80 * x) << x << "," << y;
         EXPECT_EQ(before[i + 1], 40 + 80 * y) << x << "," << y;
         EXPECT_EQ(before[i + 2], 200) << x << "," << y;
      }
   EXPECT_EQ(before[(std::size_t(50) * kW + 50) * 4 + 2], 0); // outside the quad
   EXPECT_TRUE(before == after);
}

TEST_F(TextureWindow, LoadingScreenShowsANamedBitmap)
{
   // Swap the black fixture for a coloured one under the same name.
   stopTextures();
   bitmaptest::PngDesc d;
   d.width = d.height = 4;
   for (int i = 0; i < 16; ++i)
      d.pixels.insert(d.pixels.end(), {210, 90, 30});
   startTextures({{"ui/loading_bg.png", bitmaptest::pngFile(d)}});

   // Blue is far from the bitmap's 210, 90, 30, so a screen that was never drawn over fails the
   // colour checks.
   glClearColor(0, 0, 1, 1);
   glClear(GL_COLOR_BUFFER_BIT);
   LoadingAdjunct::start("ui/loading_bg", false);
   ASSERT_TRUE(LoadingAdjunct::isRunning());
   TextureObject* object = TextureManager::firstObject();
   ASSERT_NE(object, nullptr);
   EXPECT_EQ(object->refCount, 1u);
   const std::uint32_t target = LoadingAdjunct::getFramesDrawn() + 3;
   // The counter advances while this thread only sleeps; the deadline turns a stalled loading
   // screen into a failed assertion instead of a hang.
   const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
   while (LoadingAdjunct::getFramesDrawn() < target && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
   ASSERT_GE(LoadingAdjunct::getFramesDrawn(), target);

   std::uint8_t pixel[3] = {};
   // GL calls act on the context current in the calling thread, so it is taken for the read and
   // given back before the loading screen is ended.
   LoadingAdjunct::acquireGLContext();
   glReadBuffer(GL_BACK);
   glPixelStorei(GL_PACK_ALIGNMENT, 1);
   // GL counts rows from the bottom: row 200 from the top is 600 - 1 - 200 = 399.
   glReadPixels(400, kH - 1 - 200, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, pixel);
   LoadingAdjunct::releaseGLContext();
   LoadingAdjunct::end(false);

   EXPECT_NEAR(pixel[0], 210, 3);
   EXPECT_NEAR(pixel[1], 90, 3);
   EXPECT_NEAR(pixel[2], 30, 3);
   EXPECT_EQ(object->refCount, 0u); // handed back at the end
   EXPECT_FALSE(
       mConsole.contains("LoadingAdjunct: unable to load \"ui/loading_bg\"; showing the current frame instead."));
}

} // namespace
