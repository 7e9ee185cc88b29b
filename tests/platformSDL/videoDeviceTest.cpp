// The SDL display device on the test's X display: start-up lines, the window, mode changes
// with their texture hooks, refusals and the script functions.
#include "platformSDL/platformFolders.h"
#include "platformSDL/platformPath.h"
#include "support/videoTestSupport.h"

#include <GL/gl.h>

using namespace videotest;

namespace {

// The report's numbered entries and the multisample attempts depend on the driver.
std::vector<std::string> framingLines(const std::vector<std::string>& lines)
{
   std::vector<std::string> out;
   // rfind with position 0 asks whether the line starts with the text. Entries indented by five
   // spaces, the multisample attempts and their failures are dropped; what stays is the same on
   // every driver.
   for (const std::string& l : lines)
      if (l.rfind("     ", 0) != 0 && l.rfind("  > Trying ", 0) != 0 && l.rfind("  ! Failed. SDL error", 0) != 0)
         out.push_back(l);
   return out;
}

using VideoDevice = WindowTest;

TEST_F(VideoDevice, InitVideoPrintsItsLinesAndOpensTheWindow)
{
   ASSERT_TRUE(open(800, 600, "T"));
   // The whole list is compared, so a line that is missing, repeated or out of order fails, down
   // to the six equal fragment program headings at the end.
   const std::vector<std::string> expected = {
       "Video Init:",
       "Activating the OpenGL display device...",
       "Setting screen mode: window 800x600x32",
       "  > Setting actual display mode: window 800x600x32",
       "  > OpenGL driver information:",
       "  > Intializing glew.",
       "  > Testing OpenGL extensions.",
       "  > Enabled extensions:",
       "  > Disabled extensions:",
       "  > Clearing front and back buffers.",
       "Initializing toon shader:",
       "  > Initializing fixed-function toon shader.",
       "  > Initializing ARB program toon shader.",
       "  > Vertex program counts:",
       "  > Fragment program counts:",
       "  > Fragment program counts:",
       "  > Fragment program counts:",
       "  > Fragment program counts:",
       "  > Fragment program counts:",
       "  > Fragment program counts:",
   };
   const auto lines = ConsoleCapture::lines();
   EXPECT_EQ(framingLines(lines), expected);
   // framingLines drops the attempts, so the first one is looked for in the full list. Whether it
   // succeeds is left to the driver.
   const auto first = std::find(lines.begin(), lines.end(), "  > Trying 4x multisample video mode.");
   EXPECT_NE(first, lines.end());
   // Only the start is compared, as the number of units after it depends on the driver.
   EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& l) {
      return l.rfind("     ARB_multitexture (Max Texture Units: ", 0) == 0;
   }));

   char* title = nullptr;
   char* icon = nullptr;
   // SDL gives pointers to its own strings here, so they are not freed.
   SDL_WM_GetCaption(&title, &icon);
   ASSERT_NE(title, nullptr);
   EXPECT_STREQ(title, "T");
   EXPECT_STREQ(Platform::getWindowTitle(), "T");
   ASSERT_NE(SDL_GetVideoSurface(), nullptr);
   EXPECT_EQ(Platform::getWindowSize(), (std::pair<std::int32_t, std::int32_t>{800, 600}));
   EXPECT_TRUE(Video::getGLCaps().driverPassed) << "the driver check fails on this OpenGL driver";
   EXPECT_NE(glGetString(GL_VERSION), nullptr);

   // The first mode set drops no textures; activation repaints the canvas once.
   EXPECT_EQ(mLog.count("kill"), 0);
   EXPECT_EQ(mLog.count("resetCanvas"), 1);
   EXPECT_EQ(mLog.boxes, 0);
   EXPECT_STREQ(Con::getVariable("$pref::Video::displayDevice"), "OpenGL");
}

TEST_F(VideoDevice, ScriptFunctionsAnswerFromTheCurrentDevice)
{
   ASSERT_TRUE(open());
   // open() without arguments asks for 800 x 600, and the steps further down start from that mode.
   EXPECT_EQ(callScript({"getRes"}), "800 600 32");
   EXPECT_EQ(callScript({"getDisplayDeviceList"}), "OpenGL");
   EXPECT_EQ(callScript({"getVideoDriverInfo"}), "SDL DisplayDevice.");
   // Entries are separated by tabs and sorted by width x 100 + height: 1280 x 720 (128720) comes
   // before 1280 x 800 (128800).
   EXPECT_EQ(callScript({"getResolutionList", "OpenGL"}),
             "640 480 32\t800 600 32\t1024 768 32\t1280 720 32\t1280 800 32\t1366 768 32\t1600 900 32");
   EXPECT_EQ(callScript({"isDeviceFullScreenOnly", "OpenGL"}), "0");
   // An unknown device gives the same "0" as one that can open windows; only the console line
   // tells the two apart.
   EXPECT_EQ(callScript({"isDeviceFullScreenOnly", "Glide"}), "0");
   EXPECT_TRUE(ConsoleCapture::contains("\"Glide\" display device not found!"));
   EXPECT_EQ(callScript({"isFullScreen"}), "0");
   EXPECT_EQ(callScript({"lowResDisplayDevice"}), "1"); // 600 high
   // The desktop belongs to the machine that runs the test, so the expected answer is put together
   // from its real size.
   const auto [dw, dh] = Video::getDesktopSize();
   EXPECT_EQ(callScript({"getDesktopResolution"}), std::to_string(dw) + " " + std::to_string(dh) + " 32");
   EXPECT_EQ(callScript({"switchBitDepth"}), "0");
   EXPECT_TRUE(ConsoleCapture::contains("Can only switch bit depth in full-screen mode!"));
   // The answer is not compared: the call is only run.
   callScript({"videoSetGammaCorrection", "0.7"});

   // Steps through the list; the window follows.
   ASSERT_EQ(callScript({"nextResolution"}), "1");
   EXPECT_EQ(callScript({"getRes"}), "1024 768 32");
   ASSERT_EQ(callScript({"setRes", "1280", "720", "24"}), "1"); // 24 bits count as the current depth
   EXPECT_EQ(callScript({"getRes"}), "1280 720 32");
   EXPECT_EQ(callScript({"lowResDisplayDevice"}), "0");
   // The preference keeps the depth in use, 32, and not the 24 that was asked for.
   EXPECT_STREQ(Con::getVariable("$pref::Video::resolution"), "1280 720 32");
   // The depth may be left out. Back at 1024 x 768, the entry before it is 800 x 600.
   ASSERT_EQ(callScript({"setRes", "1024", "768"}), "1");
   ASSERT_EQ(callScript({"prevResolution"}), "1");
   EXPECT_EQ(callScript({"getRes"}), "800 600 32");
}

TEST_F(VideoDevice, ResolutionListFiltersArePermanent)
{
   ASSERT_TRUE(open());
   // With clipHigh set, the entries wider than 1024 go.
   Con::setVariable("$pref::Video::clipHigh", "1");
   EXPECT_EQ(callScript({"getResolutionList", "OpenGL"}), "640 480 32\t800 600 32\t1024 768 32");
   Con::setVariable("$pref::Video::clipHigh", "");
   // The filter removes entries from the device's own list, so clearing the preference does not
   // bring them back.
   EXPECT_EQ(callScript({"getResolutionList", "OpenGL"}), "640 480 32\t800 600 32\t1024 768 32");
   Con::setVariable("$pref::Video::only16", "true");
   // Each entry left has 32 bits, so a filter for 16 bits leaves nothing.
   EXPECT_EQ(callScript({"getResolutionList", "OpenGL"}), "");
   Con::setVariable("$pref::Video::only16", "");
}

TEST_F(VideoDevice, LaterModeChangeKillsThenResurrectsTextures)
{
   ASSERT_TRUE(open());
   // Start-up has logged calls and lines of its own; they are cleared so that what follows belongs
   // to this change alone.
   mLog.calls.clear();
   ConsoleCapture::clear();
   ASSERT_TRUE(Video::setScreenMode(1024, 768, 32, false));
   // The order matters: setting a mode in SDL can lose the OpenGL context and the textures in it.
   // They are released while the old context exists, made again in the new one, and only then is
   // the canvas repainted.
   EXPECT_EQ(mLog.calls, (std::vector<std::string>{"kill", "resurrect", "resetCanvas"}));
   EXPECT_TRUE(ConsoleCapture::contains("  > Killing the texture manager."));
   EXPECT_TRUE(ConsoleCapture::contains("  > Resurrecting the texture manager."));
   EXPECT_EQ(Platform::getWindowSize(), (std::pair<std::int32_t, std::int32_t>{1024, 768}));

   // The same mode again changes nothing and prints only the first line.
   mLog.calls.clear();
   ConsoleCapture::clear();
   EXPECT_TRUE(Video::setScreenMode(1024, 768, 32, false));
   // The line about killing the texture manager is missing here, which shows that the call returns
   // before it touches the window.
   EXPECT_EQ(ConsoleCapture::lines(), (std::vector<std::string>{"Setting screen mode: window 1024x768x32"}));
   EXPECT_TRUE(mLog.calls.empty());
}

TEST_F(VideoDevice, RefusedModeChangeReturnsToThePreviousWindow)
{
   ASSERT_TRUE(open());
   std::vector<std::pair<int, int>> asked;
   // Stands in for SDL's call: width 1280 is refused and every other size goes to the real SDL, so
   // the return to the previous mode opens a real window.
   SDLDevice::backend().setVideoMode = [&](int w, int h, int bpp, std::uint32_t flags) -> SDL_Surface* {
      asked.emplace_back(w, h);
      if (w == 1280) {
         // The device's failure line quotes SDL's error text, so a text of the test's own is set
         // to be found in the console.
         SDL_SetError("mode refused by the test");
         return nullptr;
      }
      return SDL_SetVideoMode(w, h, bpp, flags);
   };
   mLog.calls.clear();
   ConsoleCapture::clear();
   EXPECT_FALSE(Video::setScreenMode(1280, 800, 32, false));

   EXPECT_EQ(asked.size(), 4u); // three tries, then the previous mode
   EXPECT_EQ(asked.back(), (std::pair<int, int>{800, 600}));
   // One kill and one resurrect cover all four attempts, and the canvas is not reset.
   EXPECT_EQ(mLog.calls, (std::vector<std::string>{"kill", "resurrect"}));
   const auto lines = ConsoleCapture::lines();
   EXPECT_EQ(std::count(lines.begin(), lines.end(), "  ! Failed. SDL error: mode refused by the test"), 3);
   EXPECT_TRUE(ConsoleCapture::contains("  ! Returning to the previous mode window 800x600x32."));
   // The refused size must not be recorded: the script and the real surface both still say 800 x
   // 600.
   EXPECT_EQ(callScript({"getRes"}), "800 600 32");
   ASSERT_NE(SDL_GetVideoSurface(), nullptr);
   EXPECT_EQ(SDL_GetVideoSurface()->w, 800);
   EXPECT_TRUE(Video::getGLCaps().driverPassed);
}

TEST_F(VideoDevice, AWindowKeepsItsOwnSizeWithinTheDesktopListedOrNot)
{
   // Only full-screen modes come from the mode list: a window size the player left must come
   // back as it was, even on a display that lists one mode.
   ASSERT_TRUE(open());
   const auto [dw, dh] = Video::getDesktopSize();
   std::pair<int, int> asked;
   // Notes the size that reaches SDL and passes the call on, so the request and the resulting
   // window can both be checked.
   SDLDevice::backend().setVideoMode = [&](int w, int h, int bpp, std::uint32_t flags) {
      asked = {w, h};
      return SDL_SetVideoMode(w, h, bpp, flags);
   };
   // w and h are what is asked for, recorded is what must be in use afterwards.
   struct Case {
      int w, h;
      Resolution recorded;
   };
   // The desktop's own size, a size on no list, and one larger than the desktop, which is cut to
   // it: on a 1920 x 1080 desktop 2420 x 1090 becomes 1920 x 1080. The middle case needs a desktop
   // of at least 1013 x 677.
   for (const Case& c : {Case{dw, dh, {dw, dh, 32}}, Case{1013, 677, {1013, 677, 32}},
                         Case{dw + 500, dh + 10, {dw, dh, 32}}}) {
      SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h));
      ASSERT_TRUE(Video::setScreenMode(c.w, c.h, 32, false));
      EXPECT_EQ(asked, (std::pair<int, int>{c.recorded.w, c.recorded.h}));
      EXPECT_EQ(Video::getResolution(), c.recorded);
      EXPECT_EQ(Platform::getWindowSize(), (std::pair<std::int32_t, std::int32_t>{c.recorded.w, c.recorded.h}));
      // One side is a std::string, so the texts are compared and not the pointers.
      EXPECT_EQ(Con::getVariable("$pref::Video::resolution"),
                std::to_string(c.recorded.w) + " " + std::to_string(c.recorded.h) + " 32");
   }
}

TEST_F(VideoDevice, DeviceSwitchAndShutdown)
{
   ASSERT_TRUE(open());
   mLog.calls.clear();
   // The current device asked for again: no deactivation, activation at the first size.
   EXPECT_TRUE(callScript({"setDisplayDevice", "OpenGL"}) == "1");
   EXPECT_EQ(mLog.calls, (std::vector<std::string>{"resetCanvas"})); // the mode is unchanged
   EXPECT_FALSE(ConsoleCapture::contains("Deactivating the previous display device..."));
   // Declared ahead of the guard so that it outlives the object that holds a reference to it.
   int shaderShutdowns = 0;
   class CountingShaders final : public NullRenderingSystem {
   public:
      explicit CountingShaders(int& count) : mCount(count) {}
      void shutdownShaders() override { ++mCount; }

   private:
      int& mCount;
   };
   SubsystemGuard<RenderingSystem> shaders(std::make_unique<CountingShaders>(shaderShutdowns));
   // Ends the shaders once and leaves no device behind: the list is empty and the current device
   // is null.
   Video::shutdown();
   EXPECT_EQ(shaderShutdowns, 1);
   EXPECT_EQ(callScript({"getDisplayDeviceList"}), "");
   EXPECT_EQ(Video::getCurrentDevice(), nullptr);
}

// A suite of its own for start-ups on a scripted desktop. Its tests set the backend before they
// call open(), because the checks run during start-up.
class VideoShallowDesktop : public WindowTest {};

TEST_F(VideoShallowDesktop, SixteenBitDesktopFailsStartUpWithTheBox)
{
   // The third value is the colour depth, the last two are the size. Only the depth is wrong here,
   // so it alone causes the refusal.
   SDLDevice::backend().desktop = DesktopInfo{0, 0, 16, 1280, 1024};
   EXPECT_FALSE(open());
   const auto lines = ConsoleCapture::lines();
   const std::vector<std::string> expected = {
       "Video Init:", "Activating the OpenGL display device...", "Setting screen mode: window 800x600x32",
       "  ! Desktop bit depth must be at least 32, current depth: 16.", "  ! Unable to set screen mode.",
       // After the box: where the player finds the log.
       "The console log is " + Platform::joinPath(Platform::getUserDataDirectory(), "console.log")};
   // The line for the actual display mode is missing: the depth is checked before a window is
   // tried.
   EXPECT_EQ(lines, expected);
   EXPECT_EQ(mLog.boxes, 1);
   EXPECT_EQ(mLog.calls.back(), std::string("box Error: ") + Video::kNoDeviceMessage);
   // The exit code is only noted in the log here, so the test runs on after the failed start-up.
   EXPECT_EQ(mLog.exitCode, 1);
}

TEST_F(VideoShallowDesktop, NoModesAndFailingShadersFailStartUp)
{
   // A 5:4 display's one mode is no known shape: its desktop is the one entry, and the window
   // opens. Only with no desktop size either is there nothing to offer.
   SDLDevice::backend().listModes = [] { return std::vector<std::pair<int, int>>{{1280, 1024}}; };
   SDLDevice::backend().desktop = DesktopInfo{0, 0, 32, 1280, 1024};
   EXPECT_TRUE(open());
   EXPECT_FALSE(ConsoleCapture::contains("  ! No resolutions available."));
   EXPECT_EQ(callScript({"getResolutionList", "OpenGL"}), "1280 1024 32");
   // The first start-up succeeded, so its device is taken down before the desktop changes and
   // start-up runs again.
   Video::shutdown();
   Video::reset();
   // 1280 x 1024 is still listed, but its shape is refused, and a desktop of size zero cannot take
   // its place, so the list stays empty.
   SDLDevice::backend().desktop = DesktopInfo{0, 0, 32, 0, 0};
   EXPECT_FALSE(open());
   EXPECT_TRUE(ConsoleCapture::contains("  ! No resolutions available."));
   EXPECT_EQ(mLog.exitCode, 1);
   // Takes the scripted desktop away again; with the standard modes back too, the shaders are the
   // only thing left to fail.
   SDLDevice::backend().desktop.reset();

   SDLDevice::backend().listModes = [] { return standardModes(); };
   // The failure above left 1 here. Without this line the last check would pass even if no exit
   // were asked for.
   mLog.exitCode = -1;
   mLog.initShaders = [] { return false; };
   EXPECT_FALSE(open());
   EXPECT_EQ(mLog.exitCode, 1);
}

} // namespace
