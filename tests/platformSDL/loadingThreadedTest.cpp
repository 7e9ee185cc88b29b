// The loading screen's render thread on a real window: nesting, frames, the context
// hand-over, the fade-out, clean-up, and what a frame looks like.
#include "support/videoTestSupport.h"

#include <GL/glew.h>
#include <png.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <thread>

using namespace videotest;

namespace {

using Clock = std::chrono::steady_clock;

// Waits (bounded) until the render thread has drawn n more frames; false on time-out.
bool waitForFrames(std::uint32_t n)
{
   const std::uint32_t target = LoadingAdjunct::getFramesDrawn() + n;
   const auto deadline = Clock::now() + std::chrono::seconds(20);
   while (LoadingAdjunct::getFramesDrawn() < target) {
      if (Clock::now() > deadline)
         return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
   }
   return true;
}

struct Image {
   int w = 0, h = 0;
   std::vector<std::uint8_t> rgb; // top row first
   const std::uint8_t* at(int x, int y) const { return &rgb[std::size_t((y * w + x) * 3)]; }
};

// The picture the render thread last presented, read while holding the context. Mesa's
// software driver keeps the back buffer across a swap; its front buffer does not read back.
Image readFront()
{
   const auto [w, h] = Platform::getWindowSize();
   Image img{w, h, std::vector<std::uint8_t>(std::size_t(w * h * 3))};
   std::vector<std::uint8_t> raw(img.rgb.size());
   LoadingAdjunct::acquireGLContext();
   glReadBuffer(GL_BACK);
   glPixelStorei(GL_PACK_ALIGNMENT, 1);
   glReadPixels(0, 0, w, h, GL_RGB, GL_UNSIGNED_BYTE, raw.data());
   glReadBuffer(GL_BACK);
   LoadingAdjunct::releaseGLContext();
   for (int y = 0; y < h; ++y)
      std::copy_n(&raw[std::size_t((h - 1 - y) * w * 3)], w * 3, &img.rgb[std::size_t(y * w * 3)]);
   return img;
}

bool writePng(const std::filesystem::path& path, const Image& img)
{
   FILE* f = std::fopen(path.c_str(), "wb");
   if (!f)
      return false;
   png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
   png_infop info = png_create_info_struct(png);
   if (setjmp(png_jmpbuf(png))) {
      png_destroy_write_struct(&png, &info);
      std::fclose(f);
      return false;
   }
   png_init_io(png, f);
   png_set_IHDR(png, info, png_uint_32(img.w), png_uint_32(img.h), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
   png_write_info(png, info);
   for (int y = 0; y < img.h; ++y)
      png_write_row(png, img.at(0, y));
   png_write_end(png, nullptr);
   png_destroy_write_struct(&png, &info);
   return std::fclose(f) == 0;
}

std::filesystem::path tempFolder()
{
   std::string pattern = (std::filesystem::temp_directory_path() / "mw_loading_XXXXXX").string();
   const char* made = mkdtemp(pattern.data());
   return made ? std::filesystem::path(made) : std::filesystem::temp_directory_path();
}

class LoadingThreaded : public WindowTest {
protected:
   void SetUp() override
   {
      WindowTest::SetUp();
      if (IsSkipped())
         return;
      ASSERT_TRUE(open(800, 600, "Loading"));
      mLog.onInvalidateDeviceState = [this] { ++mCleanUps; };
   }
   // The last rendered frame: blue with a green top half, so that a capture shown upside
   // down gives itself away.
   static void paintFrame()
   {
      glClearColor(0.0f, 0.0f, 1.0f, 1.0f);
      glClear(GL_COLOR_BUFFER_BIT);
      glEnable(GL_SCISSOR_TEST);
      glScissor(0, 300, 800, 300);
      glClearColor(0.0f, 1.0f, 0.0f, 1.0f);
      glClear(GL_COLOR_BUFFER_BIT);
      glDisable(GL_SCISSOR_TEST);
   }

   int mCleanUps = 0;
};

TEST_F(LoadingThreaded, NestsAndRefusesModeChangesWhileUp)
{
   LoadingAdjunct::start(nullptr, false);
   LoadingAdjunct::start("", false);
   EXPECT_TRUE(LoadingAdjunct::isRunning());
   EXPECT_EQ(LoadingAdjunct::getNestingCount(), 2);
   ASSERT_TRUE(waitForFrames(3));

   EXPECT_FALSE(Video::setScreenMode(1024, 768, 32, false));
   EXPECT_FALSE(Video::setResolution(1024, 768, 0));
   EXPECT_FALSE(Video::toggleFullScreen());
   EXPECT_EQ(callScript({"getRes"}), "800 600 32");

   LoadingAdjunct::end(false);
   EXPECT_TRUE(LoadingAdjunct::isRunning());
   EXPECT_EQ(mCleanUps, 0);
   ASSERT_TRUE(waitForFrames(1));

   LoadingAdjunct::end(false);
   EXPECT_FALSE(LoadingAdjunct::isRunning());
   EXPECT_EQ(LoadingAdjunct::getNestingCount(), 0);
   EXPECT_EQ(mCleanUps, 1);
   // The main thread has its context again.
   EXPECT_NE(glGetString(GL_VERSION), nullptr);
   EXPECT_TRUE(Video::setScreenMode(1024, 768, 32, false));
}

TEST_F(LoadingThreaded, EndAllStopsWhateverTheNesting)
{
   for (int i = 0; i < 3; ++i)
      callScript({"startLoadingAdjunct"});
   EXPECT_EQ(LoadingAdjunct::getNestingCount(), 3);
   LoadingAdjunct::end(true);
   EXPECT_FALSE(LoadingAdjunct::isRunning());
   EXPECT_EQ(mCleanUps, 1);
   LoadingAdjunct::end(false); // one end too many changes nothing
   EXPECT_EQ(mCleanUps, 1);
   EXPECT_EQ(LoadingAdjunct::getNestingCount(), 0);
}

TEST_F(LoadingThreaded, HideFadesOutButTheScreenCountsUntilTheEnd)
{
   callScript({"startLoadingAdjunct", "", "LOADING"});
   ASSERT_TRUE(waitForFrames(2));
   const std::uint32_t before = LoadingAdjunct::getFramesDrawn();
   callScript({"hideLoadingAdjunctProgress"});
   const std::uint32_t after = LoadingAdjunct::getFramesDrawn();
   // The fade takes about a third of a second at about 30 ms a frame, plus the last frame.
   EXPECT_GE(after - before, 4u);
   EXPECT_TRUE(LoadingAdjunct::isRunning());
   EXPECT_FALSE(Video::setScreenMode(1024, 768, 32, false));
   std::this_thread::sleep_for(std::chrono::milliseconds(100));
   EXPECT_EQ(LoadingAdjunct::getFramesDrawn(), after); // the thread is gone
   callScript({"hideLoadingAdjunctProgress"});         // nothing left to stop

   callScript({"endLoadingAdjunct"});
   EXPECT_FALSE(LoadingAdjunct::isRunning());
   EXPECT_EQ(mCleanUps, 1);
}

TEST_F(LoadingThreaded, MainThreadUploadsBetweenFrames)
{
   LoadingAdjunct::start(nullptr, false);
   std::vector<GLuint> made;
   std::vector<std::uint8_t> pixels(64 * 64 * 4, 200);
   for (int i = 0; i < 5; ++i) {
      ASSERT_TRUE(waitForFrames(1));
      LoadingAdjunct::acquireGLContext();
      GLuint id = 0;
      glGenTextures(1, &id);
      glBindTexture(GL_TEXTURE_2D, id);
      glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 64, 64, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
      EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
      glFinish();
      LoadingAdjunct::releaseGLContext();
      made.push_back(id);
   }
   LoadingAdjunct::end(false);
   for (GLuint id : made)
      EXPECT_TRUE(glIsTexture(id)) << id;
   glDeleteTextures(GLsizei(made.size()), made.data());
}

TEST_F(LoadingThreaded, EndIfRunningEndsEveryLevel)
{
   LoadingAdjunct::start(nullptr, false);
   LoadingAdjunct::start(nullptr, false);
   LoadingAdjunct::endIfRunning();
   EXPECT_FALSE(LoadingAdjunct::isRunning());
   EXPECT_EQ(mCleanUps, 1);
   LoadingAdjunct::endIfRunning();
   EXPECT_EQ(mCleanUps, 1);
}

struct LookCase {
   const char* name;
   const char* bitmap;     // "" shows the captured frame
   std::uint8_t bar[3];    // the letterbox bar above the GUI space
   std::uint8_t gui[3];    // inside the GUI space, away from the cog
   std::uint8_t bottom[3]; // the lower bar
};

class LoadingThreadedLook : public LoadingThreaded, public ::testing::WithParamInterface<LookCase> {};

// The cog's centre in the 800 x 600 window: GUI (639, 669) of 1280 x 800 in an 800 x 500
// viewport 50 pixels down.
constexpr double kCogX = 639.0 * 800.0 / 1280.0;
constexpr double kCogY = 50.0 + 669.0 * 500.0 / 800.0;

TEST_P(LoadingThreadedLook, CogSitsAtItsGuiPlaceOverTheBackground)
{
   const LookCase c = GetParam();
   GLuint red = 0;
   if (*c.bitmap) {
      const std::uint8_t texel[4] = {255, 0, 0, 255};
      glGenTextures(1, &red);
      glBindTexture(GL_TEXTURE_2D, red);
      glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, texel);
      mLog.loadTexture = [red, c](const char* name, std::int32_t& w, std::int32_t& h) {
         w = h = 1;
         return std::strcmp(name, c.bitmap) == 0 ? red : 0u;
      };
   }
   paintFrame();
   LoadingAdjunct::start(c.bitmap, false);
   ASSERT_TRUE(waitForFrames(3));
   const Image img = readFront();
   LoadingAdjunct::end(false);
   if (red)
      glDeleteTextures(1, &red);

   const auto folder = tempFolder();
   const auto file = folder / (std::string("loading_") + c.name + ".png");
   EXPECT_TRUE(writePng(file, img)) << file;
   std::printf("screenshot: %s\n", file.c_str());

   ASSERT_EQ(img.w, 800);
   ASSERT_EQ(img.h, 600);
   auto expectColour = [&](int x, int y, const std::uint8_t* want, const char* where) {
      const std::uint8_t* p = img.at(x, y);
      for (int i = 0; i < 3; ++i)
         EXPECT_NEAR(p[i], want[i], 8) << where << " channel " << i;
   };
   expectColour(400, 20, c.bar, "letterbox bar");
   expectColour(400, 200, c.gui, "GUI space");
   expectColour(100, 560, c.bottom, "bottom");

   // The cog is the only white in the picture.
   double sx = 0, sy = 0, n = 0;
   for (int y = 0; y < img.h; ++y)
      for (int x = 0; x < img.w; ++x) {
         const std::uint8_t* p = img.at(x, y);
         if (p[0] > 200 && p[1] > 200 && p[2] > 200) {
            sx += x + 0.5;
            sy += y + 0.5;
            n += 1;
         }
      }
   ASSERT_GT(n, 1000.0) << "no cog drawn";
   EXPECT_NEAR(sx / n, kCogX, 1.5);
   EXPECT_NEAR(sy / n, kCogY, 1.5);
   // 128 GUI units across: 80 pixels; no white beyond its reach.
   EXPECT_LT(n, 80.0 * 80.0);
}

INSTANTIATE_TEST_SUITE_P(
    Backgrounds, LoadingThreadedLook,
    ::testing::Values(LookCase{"captured", "", {0, 255, 0}, {0, 255, 0}, {0, 0, 255}},
                      LookCase{"bitmap", "korub/data/ui/fe/loading_bg", {0, 0, 0}, {255, 0, 0}, {0, 0, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
