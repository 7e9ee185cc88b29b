// mwswf --show under X: the sample's title movie drawn through the Flash render handler at its
// "idle" frame, checked at named pixels, and its chime heard through SDL's disk audio driver.

#include "core/fileStream.h"
#include "dgl/bitmap/gBitmap.h"
#include "support/tempFolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

// A DISPLAY that is set but empty counts as none.
bool haveDisplay()
{
   const char* d = std::getenv("DISPLAY");
   return d && *d;
}

// Runs a shell command and appends its output, with stderr merged in, so callers clear the string
// between runs. Returns the exit code, or -1 if the command couldn't be started or didn't exit
// normally, for example when a signal ended it.
int run(const std::string& cmd, std::string& output)
{
   FILE* p = ::popen((cmd + " 2>&1").c_str(), "r");
   if (!p)
      return -1;
   char buf[4096];
   // Reads to the end before pclose, so a program with much to say doesn't block on a full pipe.
   for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;)
      output.append(buf, n);
   const int status = ::pclose(p);
   return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

struct Rgb {
   int r, g, b;
};

// Builds the title movie afresh for each test from its text source, in a folder of the test's own.
// Without a display the tests are skipped before the tool is run.
class FlashShowTest : public ::testing::Test {
protected:
   void SetUp() override
   {
      if (!haveDisplay())
         GTEST_SKIP() << "needs an X display (run under xvfb-run)";
      mMovie = mFolder.str() + "title.swf";
      std::string out;
      ASSERT_EQ(run(tool() + " " + std::string(MW_SOURCE_DIR) + "/sample/ui/title.txt " + mMovie, out), 0) << out;
   }
   static std::string tool() { return std::string(MW_BINARY_DIR) + "/mwswf"; }

   TestSupport::TempFolder mFolder{"mw_flashshow"};
   std::string mMovie;
};

TEST_F(FlashShowTest, TitleMovieAtIdleMatchesNamedPixels)
{
   const std::string shot = mFolder.str() + "idle.png";
   std::string out;
   // The dummy driver keeps this test independent of any sound device.
   ASSERT_EQ(run("SDL_AUDIODRIVER=dummy " + tool() + " --show " + mMovie + " --frame idle --shot " + shot, out), 0)
       << out;
   FileStream file;
   ASSERT_TRUE(file.open(shot.c_str(), File::Read));
   GBitmap bitmap;
   ASSERT_TRUE(bitmap.readPng(file));
   ASSERT_EQ(bitmap.getWidth(), 1280u);
   ASSERT_EQ(bitmap.getHeight(), 800u);
   auto at = [&](int x, int y) {
      const std::uint8_t* p = bitmap.pixelAddress(std::uint32_t(x), std::uint32_t(y));
      return Rgb{p[0], p[1], p[2]};
   };
   struct Named {
      const char* name;
      int x, y;
      Rgb expect;
   };
   // The masked corner expects the background's colour, which shows that the mask cuts the
   // checker. The additive twin is the grey square with 128 more red: 64 + 128 = 192.
   const Named points[] = {
       {"background", 1200, 760, {24, 32, 48}},
       {"checker top-left quarter (red)", 576, 264, {200, 60, 40}},
       {"checker top-right quarter (gold)", 704, 264, {240, 200, 80}},
       {"checker corner masked off", 520, 208, {24, 32, 48}},
       {"grey square", 150, 150, {64, 64, 64}},
       {"its additive twin", 1130, 150, {192, 64, 64}},
       {"the button's up colour", 552, 612, {60, 80, 120}},
   };
   bool failed = false;
   for (const Named& n : points) {
      const Rgb c = at(n.x, n.y);
      // Each channel may be off by up to 10, so a red of 200 accepts 190 to 210.
      const bool ok = std::abs(c.r - n.expect.r) <= 10 && std::abs(c.g - n.expect.g) <= 10 &&
                      std::abs(c.b - n.expect.b) <= 10;
      EXPECT_TRUE(ok) << n.name << " at (" << n.x << ", " << n.y << "): " << c.r << " " << c.g << " " << c.b;
      failed = failed || !ok;
   }
   // Keeps the picture outside the test's temporary folder, so a failure can be looked at
   // afterwards; a capture from an earlier run is replaced.
   if (failed) {
      const fs::path keep = fs::path(MW_BINARY_DIR) / "test-captures";
      fs::create_directories(keep);
      fs::copy_file(shot, keep / "flash-title-idle.png", fs::copy_options::overwrite_existing);
   }
}

TEST_F(FlashShowTest, ChimeReachesTheAudioOutput)
{
   const std::string raw = mFolder.str() + "audio.raw";
   std::string out;
   ASSERT_EQ(run("SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=" + raw + " " + tool() + " --show " + mMovie +
                     " --seconds 1",
                 out),
             0)
       << out;
   std::ifstream f(raw, std::ios::binary);
   const std::vector<char> bytes{std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
   ASSERT_GE(bytes.size(), 4096u);
   int peak = 0;
   // Joins two bytes, low one first, into a signed 16-bit sample: 0xE8 and 0x03 give 1000. The
   // unsigned casts stop a low byte above 127 from spreading its sign over the high byte, and an
   // odd last byte is ignored.
   for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
      const auto v = std::int16_t(std::uint8_t(bytes[i]) | (std::uint8_t(bytes[i + 1]) << 8));
      peak = std::max(peak, std::abs(int(v)));
   }
   // Silence would leave the peak at 0, so a file of the right length isn't enough.
   EXPECT_GT(peak, 1000);
}

TEST_F(FlashShowTest, BadArgumentsAndMissingLabels)
{
   std::string out;
   // Exit code 2 is for a bad command line, here a missing or negative number; 1 is for a good
   // command line that can't be carried out.
   EXPECT_EQ(run(tool() + " --show " + mMovie + " --seconds", out), 2);
   EXPECT_EQ(run(tool() + " --show " + mMovie + " --seconds -3", out), 2);
   out.clear();
   EXPECT_EQ(run("SDL_AUDIODRIVER=dummy " + tool() + " --show " + mMovie + " --frame nolabel --shot " + mFolder.str() +
                     "x.png",
                 out),
             1);
   EXPECT_NE(out.find("no frame labelled nolabel"), std::string::npos) << out;
   // A failed lookup of the label must not leave a picture behind.
   EXPECT_FALSE(fs::exists(mFolder.str() + "x.png"));
   out.clear();
   EXPECT_EQ(run(tool() + " --show " + mFolder.str() + "missing.swf", out), 1);
   EXPECT_NE(out.find("not a playable movie"), std::string::npos) << out;
}

} // namespace
