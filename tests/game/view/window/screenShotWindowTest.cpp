// Screenshots in the real program with a window: the GUI area of an 800 x 600 window as PNG
// or JPEG, and a panorama series from a test view object, each image rendered at its own
// heading.
#include "core/fileStream.h"
#include "dgl/bitmap/gBitmap.h"
#include "support/programRunner.h"
#include "support/displayHold.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

// The initialiser runs during static initialisation, so the hold is requested before a test body
// launches its program. Nothing reads the value, hence maybe_unused.
[[maybe_unused]] const bool gDisplayHeld = TestSupport::holdDisplayForTheRun();

// The program with the test view objects, on the test's X display, with an 800 x 600 window.
ProgramRun runWindowed(const std::string& script)
{
   ProgramOptions options;
   // The call goes in front of the test's own script, so it takes effect before that script
   // reaches createCanvas.
   options.script = "useTestModes();\n" + script;
   options.windowed = true;
   options.programPath = MW_BINARY_DIR "/viewTestProgram";
   const char* display = std::getenv("DISPLAY");
   // getenv returns null for an unset variable, and a std::string must not be built from null, so
   // an empty string takes its place.
   options.environment = {{"SDL_VIDEODRIVER", "x11"}, {"DISPLAY", display ? display : ""}};
   return runProgram(options);
}

// Binary mode keeps the bytes as they are on disk, which the signature checks depend on. A file
// that can't be opened yields an empty string, so callers assert the size first.
std::string fileBytes(const std::filesystem::path& path)
{
   std::ifstream in(path, std::ios::binary);
   return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The decoder runs only after a successful open, so false covers both a missing file and one that
// doesn't decode.
bool readPng(const std::filesystem::path& path, GBitmap& out)
{
   FileStream stream;
   return stream.open(path.string().c_str(), File::Read) && out.readPng(stream);
}

ColorI pixel(const GBitmap& b, std::uint32_t x, std::uint32_t y)
{
   ColorI c;
   // ASSERT_* needs a function returning void, so a failed read is recorded here and the test
   // carries on with whatever c holds.
   EXPECT_TRUE(b.getPixel(x, y, c)) << x << " " << y;
   return c;
}

class ScreenShotWindow : public ::testing::Test {
protected:
   void SetUp() override
   {
      if (!std::getenv("DISPLAY"))
         GTEST_SKIP() << "needs an X display";
   }
};

} // namespace

TEST_F(ScreenShotWindow, GuiAreaAsPngTopRowFirstAndJpegOnlyForExactlyJPEG)
{
   // A red upper half and a blue lower half of the GUI space; the letterbox bars stay black.
   const ProgramRun run = runWindowed(R"(setLogMode(6);
function onExit() {}
new GuiControlProfile(TopProfile) { opaque = true; fillColor = "255 0 0 255"; };
new GuiControlProfile(BottomProfile) { opaque = true; fillColor = "0 0 255 255"; };
function resetCanvas() { if (isObject(Canvas)) Canvas.repaint(); }
if (!createCanvas("shots")) { echo("no canvas"); quit(); }
Canvas.setContent(new GuiControl(Screen) {
   extent = "1280 800";
   new GuiControl(TopPart) { profile = TopProfile; position = "0 0"; extent = "1280 400"; };
   new GuiControl() { profile = BottomProfile; position = "0 400"; extent = "1280 400"; };
});
function shoot() {
   echo("res=" @ getRes());
   screenShot("shot.png", "PNG");
   screenShot("shot.jpg", "JPEG");
   screenShot("lower.jpg", "jpeg");
   screenShot("main.cs.dso/inside.png", "PNG");
   echo("shots taken");
   quit();
}
schedule(300, 0, "shoot");
)");
   ASSERT_FALSE(run.timedOut) << run.errorText;
   EXPECT_EQ(run.exitCode, 0) << run.errorText << run.consoleLog;
   // The script echoes this line after its last screenShot call, so it also shows that the shot
   // with the unopenable path didn't stop the script.
   ASSERT_TRUE(run.hasLine("shots taken")) << run.consoleLog;
   EXPECT_TRUE(run.hasLine("res=800 600 32")) << run.consoleLog;

   GBitmap shot;
   ASSERT_TRUE(readPng(run.folder / "shot.png", shot)) << run.consoleLog;
   EXPECT_EQ(shot.getWidth(), 800u);
   // The 1280 x 800 GUI space fits the 800-pixel width at a scale of 0.625, giving 800 * 0.625 =
   // 500 rows. The other 100 rows of the window are the letterbox bars, which the shot leaves out.
   EXPECT_EQ(shot.getHeight(), 500u);
   // Rows 2 and 497 lie near the two ends of the 500 rows. An image stored bottom row first would
   // swap the red and the blue.
   const ColorI top = pixel(shot, 790, 2);
   const ColorI bottom = pixel(shot, 790, 497);
   EXPECT_GT(top.red, 200) << "the first row is the top of the GUI";
   EXPECT_LT(top.blue, 50);
   EXPECT_GT(bottom.blue, 200);
   EXPECT_LT(bottom.red, 50);

   const std::string jpeg = fileBytes(run.folder / "shot.jpg");
   ASSERT_GE(jpeg.size(), 3u);
   // A JPEG stream begins with the bytes FF D8 FF, so the content is judged and not the file's
   // extension.
   EXPECT_EQ(jpeg.substr(0, 3), "\xFF\xD8\xFF");
   const std::string png = fileBytes(run.folder / "lower.jpg");
   ASSERT_GE(png.size(), 4u);
   EXPECT_EQ(png.substr(0, 4), "\x89PNG") << "only \"JPEG\" asks for a JPEG";

   EXPECT_TRUE(run.hasLine("Failed to open file 'main.cs.dso/inside.png'.")) << run.consoleLog;
   // The iterator lists only the top level of the run folder, and it is read after the failed shot
   // as well as the successful ones.
   for (const auto& entry : std::filesystem::directory_iterator(run.folder))
      EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos)
          << "left behind: " << entry.path();
}

TEST_F(ScreenShotWindow, PanoramaWritesOneImagePerHeadingAndKeepsTheLast)
{
   const ProgramRun run = runWindowed(R"(setLogMode(6);
function onExit() {}
function resetCanvas() { if (isObject(Canvas)) Canvas.repaint(); }
if (!createCanvas("panorama")) { echo("no canvas"); quit(); }
Canvas.setContent(new TestWorldView(World) { extent = "1280 800"; });
new TestViewObject(Eye) { viewFov = "60"; };
function GameConnection::onConnectionAccepted(%this) {
   %this.setControlObject(Eye);
   echo("panorama start");
   panoramaScreenShot("pan", 4);
   echo("last=" @ Eye.getZRotation());
   quit();
}
allowConnections(true);
$client = new GameConnection();
$client.connectLocal();
)");
   ASSERT_FALSE(run.timedOut) << run.errorText;
   EXPECT_EQ(run.exitCode, 0) << run.errorText << run.consoleLog;

   // 60 degrees of view: steps of 45 degrees, from -2 to +1.
   const std::size_t start = run.find("panorama start");
   ASSERT_NE(start, std::string::npos) << run.consoleLog;
   // The search begins at the start marker, so headings logged earlier don't count. Each search
   // resumes from the previous match, which makes the order -90, -45, 0, 45 part of the check.
   std::size_t at = start;
   for (const char* heading : {"view heading=-90", "view heading=-45", "view heading=0", "view heading=45"}) {
      at = run.consoleLog.find(heading, at);
      ASSERT_NE(at, std::string::npos) << heading << "\n" << run.consoleLog.substr(start);
   }

   // Starting at -1 lets the first image pass even with a red of 0. From then on red must rise
   // strictly, so two images of the same heading, or images saved in the wrong order, fail.
   int previousRed = -1;
   for (int i = 0; i < 4; ++i) {
      GBitmap image;
      ASSERT_TRUE(readPng(run.folder / ("pan-" + std::to_string(i) + ".png"), image)) << i << run.consoleLog;
      EXPECT_EQ(image.getFormat(), GBitmap::RGB);
      EXPECT_EQ(image.getWidth(), 800u);
      // The panorama covers all 600 rows of the window, not just the 500 of the GUI area.
      EXPECT_EQ(image.getHeight(), 600u);
      const int red = pixel(image, 200, 150).red; // clear of the cursor's mark in the middle
      EXPECT_GT(red, previousRed) << "image " << i << " shows its own heading";
      previousRed = red;
   }
   // A count of 4 numbers the files 0 to 3.
   EXPECT_FALSE(std::filesystem::exists(run.folder / "pan-4.png"));
   // The view object stays at the last heading: 45 degrees is pi / 4, or 0.785398 radians.
   EXPECT_TRUE(run.hasLine("last=0.785398")) << run.consoleLog;
}

// An X server lists only its own screen size: the recorded mode is that size while the window
// is 800 x 600. The shots read the window itself, the panorama the whole window.
TEST_F(ScreenShotWindow, OnADisplayOfOneModeTheShotsReadTheWindow)
{
   // The options are built here because runWindowed would put useTestModes() in front of the
   // script, and this test needs the display's own mode list.
   ProgramOptions options;
   // shoot takes shot.png while the colour bands are still the canvas content. Only then does it
   // connect, and onConnectionAccepted swaps in the world view for the panorama, so the connection
   // must not come first.
   options.script = R"(setLogMode(6);
function onExit() {}
new GuiControlProfile(TopProfile) { opaque = true; fillColor = "255 0 0 255"; };
new GuiControlProfile(BottomProfile) { opaque = true; fillColor = "0 0 255 255"; };
function resetCanvas() { if (isObject(Canvas)) Canvas.repaint(); }
if (!createCanvas("shots")) { echo("no canvas"); quit(); }
Canvas.setContent(new GuiControl(Screen) {
   extent = "1280 800";
   new GuiControl() { profile = TopProfile; position = "0 0"; extent = "1280 400"; };
   new GuiControl() { profile = BottomProfile; position = "0 400"; extent = "1280 400"; };
});
function GameConnection::onConnectionAccepted(%this) {
   %this.setControlObject(Eye);
   Canvas.setContent(new TestWorldView(World) { extent = "1280 800"; });
   panoramaScreenShot("pan", 1);
   echo("shots taken");
   quit();
}
function shoot() {
   echo("window=" @ getDesktopResolution() @ " res=" @ getRes());
   screenShot("shot.png", "PNG");
   new TestViewObject(Eye) { viewFov = "60"; };
   allowConnections(true);
   $client = new GameConnection();
   $client.connectLocal();
}
schedule(300, 0, "shoot");
)";
   options.windowed = true;
   options.programPath = MW_BINARY_DIR "/viewTestProgram";
   const char* display = std::getenv("DISPLAY");
   options.environment = {{"SDL_VIDEODRIVER", "x11"}, {"DISPLAY", display ? display : ""}};
   const ProgramRun run = runProgram(options);
   ASSERT_FALSE(run.timedOut) << run.errorText;
   EXPECT_EQ(run.exitCode, 0) << run.errorText << run.consoleLog;
   ASSERT_TRUE(run.hasLine("shots taken")) << run.consoleLog;

   GBitmap shot;
   ASSERT_TRUE(readPng(run.folder / "shot.png", shot)) << run.consoleLog;
   ASSERT_EQ(shot.getWidth(), 800u);
   // The size is asserted, not just expected, because the loop below reads rows up to 499.
   ASSERT_EQ(shot.getHeight(), 500u);
   // Every row of the GUI area: red above its middle, blue below (clear of the cursor's mark
   // in the window's middle).
   for (std::uint32_t y : {0u, 1u, 125u, 248u, 252u, 375u, 498u, 499u}) {
      const ColorI c = pixel(shot, 200, y);
      // The bands meet at GUI row 400, which lands on image row 400 * 0.625 = 250. Rows 248 and
      // 252 stay just clear of that edge, where scaling could blend the colours.
      if (y < 250) {
         EXPECT_TRUE(c.red > 200 && c.blue < 50) << "row " << y << ": " << int(c.red) << " " << int(c.blue);
      } else {
         EXPECT_TRUE(c.blue > 200 && c.red < 50) << "row " << y << ": " << int(c.red) << " " << int(c.blue);
      }
   }

   GBitmap pan;
   ASSERT_TRUE(readPng(run.folder / "pan-0.png", pan)) << run.consoleLog;
   EXPECT_EQ(pan.getWidth(), 800u);
   EXPECT_EQ(pan.getHeight(), 600u);
}
