/*
 * Keeps the program's one video state and passes mode changes on to the current display device.
 * Platform::initVideo is the way in: it starts SDL video, installs an SDLDevice and has setDevice
 * activate it. From then on the Video calls go to the current device, and devices report back
 * through setCurrentMode, setDesktopSize and setWindowSize, whose values the getters return. Calls
 * that need a device return false, return null or do nothing while none is current.
 * Video::shutdown ends the cycle by deleting the devices.
 */
#include "platformSDL/video.h"

#include "console/console.h"
#include "platformSDL/loadingAdjunct.h"
#include "platformSDL/platform.h"
#include "platformSDL/platformFolders.h"
#include "platformSDL/platformInit.h"
#include "platformSDL/sdlDevice.h"
#include "services/print.h"
#include "services/subsystems.h"

#include <SDL/SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>

std::uint32_t Video::smFrameCount = 0;

const char* const Video::kNoDisplayMessage = "no display: set DISPLAY, or run the sample with -headless";
const char* const Video::kNoDeviceMessage =
    "Could not find a compatible display device!\nMake sure your desktop bit depth is 32bpp and your display\n"
    "device supports OpenGL 1.2 and the following extensions:\n    ARB_multitexture\n    ARB_texture_env_combine\n"
    "    ARB_texture_env_dot3\n    ARB_texture_compression\n    ARB_transpose_matrix\n    ARB_vertex_buffer_object\n"
    "    EXT_texture_compression_s3tc\n    EXT_blend_minmax\n    EXT_blend_subtract\n    EXT_blend_color\n"
    "    (EXT/SGIS)_texture_edge_clamp\nReview the console.log file stored in the local settings directory.";

namespace {

struct VideoState {
   std::vector<std::unique_ptr<DisplayDevice>> devices;
   // Points into devices without owning; it has to be nulled before the device it names is
   // deleted.
   DisplayDevice* current = nullptr;
   Resolution mode;
   bool fullScreen = false;
   // Set when setDevice kills the textures of an old device, and cleared once they have been
   // brought back on a new one.
   bool resurrectPending = false;
   bool verticalSync = false;
   float aspectRatio = 1.6f;
   float safeFrame = 1.0f;
   float gammaCorrection = 0.5f;
   // The device's gamma before the first correction; a negative value means it has not been read
   // yet.
   float startGamma = -1.0f;
   std::int32_t desktopW = 0, desktopH = 0;
   std::int32_t windowW = 0, windowH = 0;
   std::string title;
};

// A function-local static is built on the first call, so the state is ready however early another
// file's start-up code asks for it.
VideoState& state()
{
   static VideoState s;
   return s;
}

Video::ExitHandler& exitHandler()
{
   static Video::ExitHandler handler;
   return handler;
}

// Can return when a handler is installed, so callers still need a valid path after it; initVideo
// returns false there.
void exitAfterStartupFailure(int code)
{
   // An empty std::function tests false, which is how a null handler brings the default exit back.
   if (const Video::ExitHandler& handler = exitHandler()) {
      handler(code);
      return;
   }
   SDL_Quit();
   std::exit(code);
}

RenderingSystem& rendering()
{
   return Subsystems::current().rendering();
}

bool refusedWhileLoading()
{
   if (!LoadingAdjunct::isRunning())
      return false;
   Print::warning("Video mode changes are refused while the loading screen is up.");
   return true;
}

} // namespace

namespace Video {

void setStartupExitHandler(ExitHandler handler)
{
   exitHandler() = std::move(handler);
}

void reset()
{
   VideoState& s = state();
   s.mode = {};
   s.fullScreen = false;
   s.resurrectPending = false;
}

// Runs in a fixed order: find the device, retire the old one, settle the D3D case, activate, then
// restore textures. An unknown name returns before anything has been changed.
bool setDevice(const char* name, std::int32_t w, std::int32_t h, std::int32_t bpp, bool fullScreen)
{
   VideoState& s = state();
   name = name ? name : "";
   DisplayDevice* device = nullptr;
   DisplayDevice* d3d = nullptr;
   for (auto& d : s.devices) {
      if (std::string_view(d->getName()) == name)
         device = d.get();
      if (std::string_view(d->getName()) == "D3D")
         d3d = d.get();
   }
   if (!device) {
      Print::warning("\"%s\" display device not found!", name);
      return false;
   }

   if (s.current && s.current != device) {
      Print::message("Deactivating the previous display device...");
      // Textures go while the old device is still up, because its shutdown comes two steps later.
      rendering().killDeviceTextures();
      s.resurrectPending = true;
      s.current->shutdown();
      s.current = nullptr;
   }

   if (!d3d) {
      Print::message("Activating the %s display device...", name);
   }
   else if (std::string_view(name) == "D3D") {
      int pw = 800, ph = 600, pb = 32;
      // Values sscanf does not reach keep their defaults: "1024 768" gives 1024, 768 and 32, and
      // an empty preference gives 800, 600 and 32.
      std::sscanf(Con::getVariable("$pref::Video::resolution"), "%d %d %d", &pw, &ph, &pb);
      const bool pfs = Con::getBoolVariable("$pref::Video::fullScreen", true);
      // A request for D3D is served by OpenGL. The nested call finds D3D still installed and takes
      // the branch below, which removes it.
      return setDevice("OpenGL", pw, ph, pb, pfs);
   }
   else {
      // The current pointer cannot dangle here: it is either the chosen device, which is not D3D,
      // or was nulled above.
      std::erase_if(s.devices, [d3d](const auto& d) { return d.get() == d3d; });
   }

   s.current = device;
   // Scripts set the real mode afterwards; the first mode is one every desktop can show.
   const auto [aw, ah] = VideoModes::activationSize(s.desktopW, s.desktopH);
   // On failure the device stays current and resurrectPending stays set, so a later successful
   // setDevice still restores the textures.
   if (!device->activate(aw, ah, 32, false))
      return false;

   if (s.resurrectPending) {
      rendering().resurrectDeviceTextures();
      s.resurrectPending = false;
   }
   // The script function runs last, when the device is active and its textures are back.
   Con::callFunction("resetCanvas");
   return true;
}

bool activateDevice()
{
   VideoState& s = state();
   if (!s.current)
      return false;
   // After reset the mode's depth may be 0, and 32 is used in its place.
   return s.current->activate(s.mode.w, s.mode.h, s.mode.bpp ? s.mode.bpp : 32, s.fullScreen);
}

bool init(std::int32_t w, std::int32_t h, const char* title)
{
   return Platform::initVideo(w, h, title);
}

bool setScreenMode(std::int32_t w, std::int32_t h, std::int32_t bpp, bool fullScreen)
{
   if (refusedWhileLoading() || !state().current)
      return false;
   return state().current->setScreenMode(w, h, bpp, fullScreen, false, true, true);
}

bool setResolution(std::int32_t w, std::int32_t h, std::int32_t bpp)
{
   if (refusedWhileLoading() || !state().current)
      return false;
   if (bpp == 0)
      bpp = state().mode.bpp;
   return state().current->setResolution(w, h, bpp);
}

bool toggleFullScreen()
{
   if (refusedWhileLoading() || !state().current)
      return false;
   return state().current->toggleFullScreen();
}

bool prevResolution()
{
   VideoState& s = state();
   if (!s.current)
      return false;
   const Resolution* r = VideoModes::previousEntry(s.current->getResolutionList(), s.mode);
   // Steps only within the current depth: at 32 bits, a neighbouring entry of 16 bits gives false
   // instead of a depth change. The loading-screen check is made inside setResolution.
   return r && r->bpp == s.mode.bpp && setResolution(r->w, r->h, r->bpp);
}

bool nextResolution()
{
   VideoState& s = state();
   if (!s.current)
      return false;
   const Resolution* r = VideoModes::nextEntry(s.current->getResolutionList(), s.mode);
   return r && r->bpp == s.mode.bpp && setResolution(r->w, r->h, r->bpp);
}

bool setVerticalSync(bool on)
{
   VideoState& s = state();
   if (!s.current || !s.current->setVerticalSync(on))
      return false;
   // Reached only after the device accepted the setting, so getVerticalSync reports the last
   // accepted value.
   s.verticalSync = on;
   return true;
}

bool getVerticalSync()
{
   return state().verticalSync;
}

void shutdown()
{
   VideoState& s = state();
   if (s.current) {
      // Shaders are released while the device is still running; after its shutdown they would have
      // no device to be released on.
      rendering().shutdownShaders();
      s.current->shutdown();
   }
   deleteDevices();
}

void swapBuffers()
{
   if (state().current)
      state().current->swapBuffers();
   // Counts without a device too, so the number advances with calls, not with pictures shown.
   ++smFrameCount;
}

Resolution getResolution()
{
   return state().mode;
}
bool isFullScreen()
{
   return state().fullScreen;
}
float getAspectRatio()
{
   return state().aspectRatio;
}
void setAspectRatio(float ratio)
{
   state().aspectRatio = std::clamp(ratio, 1.0f, 2.5f);
}
float getSafeFrame()
{
   return state().safeFrame;
}
void setSafeFrame(float fraction)
{
   state().safeFrame = std::clamp(fraction, 0.0f, 1.0f);
}
float getResolutionScale()
{
   return 1.0f;
}

void setGammaCorrection(float value)
{
   VideoState& s = state();
   value = std::clamp(value, 0.0f, 1.0f);
   // The offset runs from 0.5 (value 0) to -0.5 (value 1). With a starting gamma of 1.0, value 0.7
   // gives an offset of -0.2 and sets 0.8.
   const float correction = 0.5f - value;
   if (correction != s.gammaCorrection && s.current) {
      // Read once, before the first change; reading it again later would take an already corrected
      // gamma as the base and the offsets would add up.
      if (s.startGamma < 0.0f) {
         float g = 0.0f;
         if (s.current->getGammaCorrection(g))
            s.startGamma = g;
      }
      // If the starting gamma could not be read, startGamma is still -1 and the base becomes 0.
      s.current->setGammaCorrection(std::max(s.startGamma, 0.0f) + correction);
   }
   s.gammaCorrection = correction;
}

DisplayDevice* getCurrentDevice()
{
   return state().current;
}

DisplayDevice* findDevice(const char* name)
{
   for (auto& d : state().devices)
      if (name && std::string_view(d->getName()) == name)
         return d.get();
   return nullptr;
}

std::vector<std::string> getDeviceNames()
{
   std::vector<std::string> names;
   for (auto& d : state().devices)
      names.emplace_back(d->getName());
   return names;
}

void installDevice(DisplayDevice* device)
{
   // The list's unique_ptr takes over the raw pointer, so the device must come from new and must
   // not be deleted by the caller.
   state().devices.emplace_back(device);
}

void deleteDevices()
{
   // Nulled first so that getCurrentDevice cannot return a device that is being destroyed.
   state().current = nullptr;
   state().devices.clear();
}

std::pair<std::int32_t, std::int32_t> getDesktopSize()
{
   return {state().desktopW, state().desktopH};
}

void setCurrentMode(const Resolution& mode, bool fullScreen)
{
   state().mode = mode;
   state().fullScreen = fullScreen;
}

void setDesktopSize(std::int32_t w, std::int32_t h)
{
   state().desktopW = w;
   state().desktopH = h;
}

void setWindowSize(std::int32_t w, std::int32_t h)
{
   state().windowW = w;
   state().windowH = h;
}

} // namespace Video

namespace Platform {

void setWindowTitle(const char* title)
{
   state().title = title ? title : "";
   SDL_WM_SetCaption(state().title.c_str(), state().title.c_str());
}

const char* getWindowTitle()
{
   // Points into the stored string, so it is good only until the next setWindowTitle.
   return state().title.c_str();
}

std::pair<std::int32_t, std::int32_t> getWindowSize()
{
   return {state().windowW, state().windowH};
}

bool initVideo(std::int32_t w, std::int32_t h, const char* title)
{
   Print::message("Video Init:");
   // No display at all: no box can show, so one line says what to do.
   if (!Platform::hasDisplay()) {
      std::fprintf(stderr, "%s\n", Video::kNoDisplayMessage);
      exitAfterStartupFailure(1);
      return false;
   }
   bool ok = true;
   if (!SDL_WasInit(SDL_INIT_VIDEO)) {
      // The last argument 0 keeps a value the user has already set in the environment.
      setenv("SDL_VIDEO_CENTERED", "1", 0);
      if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
         Print::error("  ! Unable to start SDL video: %s", SDL_GetError());
         ok = false;
      }
   }
   if (ok) {
      setWindowTitle(title);
      Video::reset();
      // Clears devices left by an earlier initVideo, so a second call does not leave two devices
      // with the same name.
      Video::deleteDevices();
      auto* device = new SDLDevice;
      device->initDevice();
      Video::installDevice(device);
      // Shaders are set up only after the device is active; a failure of either one leads to the
      // message box below.
      ok = Video::setDevice("OpenGL", w, h, 32, false) && rendering().initShaders();
   }
   if (!ok) {
      Platform::showMessageBox("Error", Video::kNoDeviceMessage);
      Platform::reportConsoleLogPath();
      exitAfterStartupFailure(1);
   }
   return ok;
}

} // namespace Platform
