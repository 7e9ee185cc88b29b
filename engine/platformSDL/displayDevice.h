#pragma once
// Display devices: the kinds of OpenGL output the video layer can switch between (only the
// SDL device "OpenGL" exists). Devices are owned by the video layer (video.h), which creates
// them in Platform::initVideo and deletes them in Video::shutdown. Main thread only.
// Failures are reported on the console with "  ! " lines and answered with false; none of
// them is fatal here (the start-up decides that).

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// One display mode of a device's resolution list.
struct Resolution {
   std::int32_t w = 0;
   std::int32_t h = 0;
   std::int32_t bpp = 0;
   bool operator==(const Resolution&) const = default;
};

class DisplayDevice {
public:
   virtual ~DisplayDevice() = default;

   // Reads the desktop and builds the resolution list.
   virtual void initDevice() = 0;
   // Sets the first mode of a newly current device; false when no mode could be set.
   virtual bool activate(std::int32_t w, std::int32_t h, std::int32_t bpp, bool fullScreen) = 0;
   virtual void shutdown() = 0;
   // Changes the window or full-screen mode; false (previous mode kept recorded) on failure.
   virtual bool setScreenMode(std::int32_t w, std::int32_t h, std::int32_t bpp, bool fullScreen, bool force,
                              bool repaint, bool savePrefs) = 0;
   // setScreenMode with the current full-screen state; false on failure.
   virtual bool setResolution(std::int32_t w, std::int32_t h, std::int32_t bpp);
   // setScreenMode with the current mode and the other full-screen state; false on failure.
   virtual bool toggleFullScreen();
   virtual void swapBuffers() = 0;
   // A short text naming the device; never null.
   virtual const char* getDriverInfo() const = 0;
   // False when the device cannot read the gamma.
   virtual bool getGammaCorrection(float& gamma) = 0;
   // False when the device cannot change the gamma.
   virtual bool setGammaCorrection(float gamma) = 0;
   // False when the driver has no swap-interval control or refuses the change.
   virtual bool setVerticalSync(bool on) = 0;
   virtual bool isLowRes() const { return false; }

   const char* getName() const { return mDeviceName.c_str(); }
   bool isFullScreenOnly() const { return mFullScreenOnly; }
   std::vector<Resolution>& getResolutionList() { return mResolutionList; }
   const std::vector<Resolution>& getResolutionList() const { return mResolutionList; }

protected:
   std::string mDeviceName;
   bool mFullScreenOnly = false;
   std::vector<Resolution> mResolutionList;
};

// The pure rules of the mode list, kept apart so that they can be checked without a display.
namespace VideoModes {

// Distance from 4:3, 16:10 or 16:9 within which a mode counts as a known shape.
inline constexpr double kAspectTolerance = 0.05;

// Keeps the modes of at least 640 x 480 whose shape is 4:3, 16:10 or 16:9, as 32-bit
// entries without repeats, ordered by width x 100 + height.
std::vector<Resolution> filterAndSort(const std::vector<std::pair<int, int>>& modes);
// filterAndSort's list; when it keeps nothing (a 5:4 or ultrawide display, or a server that
// lists only a desktop of another shape), the desktop's own size is the one entry, so a
// windowed start never fails for want of a full-screen mode.
std::vector<Resolution> usableList(const std::vector<std::pair<int, int>>& modes, std::int32_t desktopW,
                                   std::int32_t desktopH);
// The entry exactly w x h at 32 bits, else the nearest by |dw| + |dh| (earliest on ties);
// w = 0 x 0 for an empty list.
Resolution chooseEntry(const std::vector<Resolution>& list, std::int32_t w, std::int32_t h);
// The size a device is first activated with on a desktop of the given size.
std::pair<std::int32_t, std::int32_t> activationSize(std::int32_t desktopW, std::int32_t desktopH);
// The entry prevResolution / nextResolution step to; null for an empty list.
const Resolution* previousEntry(const std::vector<Resolution>& list, const Resolution& current);
const Resolution* nextEntry(const std::vector<Resolution>& list, const Resolution& current);
// The first entry wider than 1023, at most 1440 high, within 0.01 of the desktop's shape;
// 800 600 32 when none.
Resolution initialResolution(const std::vector<Resolution>& list, std::int32_t desktopW, std::int32_t desktopH);
// The list as "w h bpp" texts joined by tabs; "" for an empty list.
std::string formatList(const std::vector<Resolution>& list);

} // namespace VideoModes
