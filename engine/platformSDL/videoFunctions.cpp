// Script functions of the video layer.
#include "console/console.h"
#include "platformSDL/platformStrings.h"
#include "platformSDL/sdlDevice.h"
#include "platformSDL/video.h"
#include "services/consoleRegistration.h"
#include "services/print.h"

#include <SDL/SDL.h>

#include <cstdio>
#include <cstdlib>

namespace {

// Three 32-bit numbers take at most 11 characters each, so with two spaces and the terminator the
// text needs 36 of the 48 bytes.
const char* formatMode(const char* fmt, std::int32_t w, std::int32_t h, std::int32_t bpp)
{
   char* buf = Con::getReturnBuffer(48);
   std::snprintf(buf, 48, fmt, w, h, bpp);
   return buf;
}

// Returns null after the warning, so callers must test the result before using it.
DisplayDevice* deviceOrWarn(const char* name)
{
   DisplayDevice* d = Video::findDevice(name);
   if (!d)
      Print::warning("\"%s\" display device not found!", name);
   return d;
}

} // namespace

// The argument counts include the function name, so 2 to 6 means a device name and up to four
// optional values.
ConsoleFunction(setDisplayDevice, bool, 2, 6, "( string deviceName, int width, int height, int bpp, bool fullScreen )")
{
   // Arguments left out are filled from the current mode: with only a name and a width, the
   // height, depth and full-screen state stay as they are.
   const Resolution cur = Video::getResolution();
   const std::int32_t w = argc > 2 ? std::atoi(argv[2]) : cur.w;
   const std::int32_t h = argc > 3 ? std::atoi(argv[3]) : cur.h;
   const std::int32_t bpp = argc > 4 ? std::atoi(argv[4]) : cur.bpp;
   const bool fs = argc > 5 ? stringToBool(argv[5]) : Video::isFullScreen();
   return Video::setDevice(argv[1], w, h, bpp, fs);
}

// Takes all four values, with no defaults from the current mode.
ConsoleFunction(setScreenMode, bool, 5, 5, "( int width, int height, int bpp, bool fullScreen )")
{
   return Video::setScreenMode(std::atoi(argv[1]), std::atoi(argv[2]), std::atoi(argv[3]), stringToBool(argv[4]));
}

ConsoleFunction(toggleFullScreen, bool, 1, 1, "()")
{
   return Video::toggleFullScreen();
}

ConsoleFunction(isFullScreen, bool, 1, 1, "()")
{
   return Video::isFullScreen();
}

ConsoleFunction(switchBitDepth, bool, 1, 1, "()")
{
   if (!Video::isFullScreen()) {
      Print::warning("Can only switch bit depth in full-screen mode!");
      return false;
   }
   const Resolution cur = Video::getResolution();
   // Toggles between two depths: 16 becomes 32, and any other depth becomes 16. The size is kept.
   return Video::setResolution(cur.w, cur.h, cur.bpp == 16 ? 32 : 16);
}

ConsoleFunction(prevResolution, bool, 1, 1, "()")
{
   return Video::prevResolution();
}

ConsoleFunction(nextResolution, bool, 1, 1, "()")
{
   return Video::nextResolution();
}

ConsoleFunction(getRes, const char*, 1, 1, "()")
{
   const Resolution cur = Video::getResolution();
   return formatMode("%d %d %d", cur.w, cur.h, cur.bpp);
}

ConsoleFunction(setRes, bool, 3, 4, "( int width, int height, int bpp )")
{
   std::int32_t bpp = argc > 3 ? std::atoi(argv[3]) : 0;
   // Only 16 and 32 are passed on; a missing, odd or non-numeric depth becomes 0, which
   // setResolution reads as the current depth. So setRes(800, 600, 24) in a 32-bit mode asks for
   // 800 by 600 at 32.
   if (bpp != 16 && bpp != 32)
      bpp = 0;
   return Video::setResolution(std::atoi(argv[1]), std::atoi(argv[2]), bpp);
}

ConsoleFunction(getDesktopResolution, const char*, 1, 1, "()")
{
   const auto [w, h] = Video::getDesktopSize();
   // Only width and height are recorded for the desktop, so the depth is always given as 32.
   return formatMode("%d %d %d", w, h, 32);
}

ConsoleFunction(getDisplayDeviceList, const char*, 1, 1, "()")
{
   std::string out;
   for (const std::string& name : Video::getDeviceNames()) {
      // The tab goes before every name but the first, so two devices give "A", a tab and "B", with
      // no tab at the end.
      if (!out.empty())
         out += '\t';
      out += name;
   }
   return Con::returnString(out);
}

ConsoleFunction(getResolutionList, const char*, 2, 2, "( string deviceName )")
{
   DisplayDevice* d = deviceOrWarn(argv[1]);
   if (!d)
      return "";
   // A reference to the list the device hands out, not a copy, so the filters below remove entries
   // from that list itself.
   auto& list = d->getResolutionList();
   // Either limit is enough to drop a mode: 1152 by 864 stays, while 1280 by 720 goes for its
   // width alone.
   if (Con::getBoolVariable("$pref::Video::clipHigh", false))
      std::erase_if(list, [](const Resolution& r) { return r.w > 1152 || r.h > 864; });
   if (Con::getBoolVariable("$pref::Video::only16", false))
      std::erase_if(list, [](const Resolution& r) { return r.bpp == 32; });
   return Con::returnString(VideoModes::formatList(list));
}

ConsoleFunction(getVideoDriverInfo, const char*, 1, 1, "()")
{
   DisplayDevice* d = Video::getCurrentDevice();
   return d ? d->getDriverInfo() : "";
}

ConsoleFunction(isDeviceFullScreenOnly, bool, 2, 2, "( string deviceName )")
{
   DisplayDevice* d = deviceOrWarn(argv[1]);
   return d && d->isFullScreenOnly();
}

ConsoleFunction(getResolutionScale, float, 1, 1, "()")
{
   return Video::getResolutionScale();
}

ConsoleFunction(getAspectRatio, float, 1, 1, "()")
{
   return Video::getAspectRatio();
}

ConsoleFunction(setAspectRatio, void, 2, 2, "( float ratio )")
{
   // Text that is not a number reads as 0, which the clamp in Video::setAspectRatio turns into 1.
   Video::setAspectRatio(float(std::atof(argv[1])));
}

ConsoleFunction(getSafeFrame, float, 1, 1, "()")
{
   return Video::getSafeFrame();
}

ConsoleFunction(setSafeFrame, void, 2, 2, "( float fraction )")
{
   Video::setSafeFrame(float(std::atof(argv[1])));
}

ConsoleFunction(videoSetGammaCorrection, void, 2, 2, "( float value )")
{
   Video::setGammaCorrection(float(std::atof(argv[1])));
}

ConsoleFunction(getInitialRes, const char*, 1, 1, "()")
{
   // Stands in for the mode list when no device is current, so initialResolution gets a valid,
   // empty list and the desktop size.
   static const std::vector<Resolution> none;
   DisplayDevice* d = Video::getCurrentDevice();
   const auto [dw, dh] = Video::getDesktopSize();
   const Resolution r = VideoModes::initialResolution(d ? d->getResolutionList() : none, dw, dh);
   return formatMode("%i %i %i", r.w, r.h, r.bpp);
}

ConsoleFunction(setVerticalSync, bool, 2, 2, "( bool on )")
{
   // False means the device refused or none is current; getVerticalSync then still gives the
   // earlier value.
   return Video::setVerticalSync(stringToBool(argv[1]));
}

ConsoleFunction(getVerticalSync, bool, 1, 1, "()")
{
   return Video::getVerticalSync();
}

ConsoleFunction(minimizeWindow, void, 1, 1, "()")
{
   SDL_WM_IconifyWindow();
}

ConsoleFunction(lowResDisplayDevice, bool, 1, 1, "()")
{
   DisplayDevice* d = Video::getCurrentDevice();
   // Without a current device the answer is false, not a warning.
   return d && d->isLowRes();
}
