#pragma once
// The SDL 1.2 display device "OpenGL": sets window and full-screen modes through SDL with a
// 4x / 2x / plain multisample fallback, then checks the OpenGL driver through GLEW. Main
// thread only; owned by the video layer. The SDL calls it makes (mode list, desktop, mode
// set) go through SDLDeviceBackend so that tests can feed other lists and refusals.

#include "platformSDL/displayDevice.h"
#include "platformSDL/glCapabilities.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct SDL_Surface;

struct DesktopInfo {
   std::uint32_t flags = 0;
   std::uint32_t videoMemoryKb = 0;
   std::int32_t bitsPerPixel = 0;
   std::int32_t w = 0;
   std::int32_t h = 0;
};

struct SDLDeviceBackend {
   // The full-screen modes (w, h); SDL's own list when unset.
   std::function<std::vector<std::pair<int, int>>()> listModes;
   // The desktop; SDL's video information when unset.
   std::optional<DesktopInfo> desktop;
   // SDL_SetVideoMode; SDL's own when unset.
   std::function<SDL_Surface*(int w, int h, int bpp, std::uint32_t flags)> setVideoMode;
};

// What the driver check asks of the driver; the GLEW implementation is the real one.
class GLDriverProbe {
public:
   virtual ~GLDriverProbe() = default;
   // Null when the driver does not say.
   virtual const char* vendor() = 0;
   virtual const char* renderer() = 0;
   virtual const char* version() = 0;
   // Starts the extension loader; false with the loader's message.
   virtual bool init(std::string& error) = 0;
   virtual bool hasVersion(int major, int minor) = 0;
   // Names without the "GL_" / "GLX_" prefix, e.g. "ARB_multitexture", "GLX_EXT_swap_control".
   virtual bool has(std::string_view extension) = 0;
   virtual std::int32_t getInteger(std::uint32_t pname) = 0;
   virtual float getFloat(std::uint32_t pname) = 0;
};

namespace DriverCheck {
// Prints the driver report and fills caps; false (with the "  ! " line) when a required
// feature is missing.
bool run(GLDriverProbe& probe, GLCapabilities& caps);
// The probe of the current OpenGL context.
GLDriverProbe& glewProbe();
} // namespace DriverCheck

class SDLDevice : public DisplayDevice {
public:
   SDLDevice();

   void initDevice() override;
   bool activate(std::int32_t w, std::int32_t h, std::int32_t bpp, bool fullScreen) override;
   void shutdown() override {}
   bool setScreenMode(std::int32_t w, std::int32_t h, std::int32_t bpp, bool fullScreen, bool force, bool repaint,
                      bool savePrefs) override;
   void swapBuffers() override;
   const char* getDriverInfo() const override { return "SDL DisplayDevice."; }
   bool getGammaCorrection(float&) override { return true; }
   bool setGammaCorrection(float) override { return true; }
   bool setVerticalSync(bool on) override;
   bool isLowRes() const override;

   const DesktopInfo& getDesktop() const { return mDesktop; }

   // Test hooks: the SDL calls in use (reset with a default-constructed backend).
   static SDLDeviceBackend& backend();
   // Test hook: the driver probe in use (null: GLEW).
   static void setDriverProbe(GLDriverProbe* probe);

private:
   // Sets the SDL mode with the multisample fallback; false (no window) when all fail.
   bool openWindow(std::int32_t w, std::int32_t h, std::int32_t bpp, bool fullScreen);
   void readSurface();
   // After a refused change in a running game: the previous window and the textures back.
   void restorePreviousWindow();
   bool checkDriver();

   DesktopInfo mDesktop;
   DesktopInfo mSurface;
   bool mModeSetOnce = false;
   bool mIconSet = false;
   // The last SDL request that succeeded, to return to after a refusal.
   Resolution mLastRequest;
   bool mLastFullScreen = false;
};
