#pragma once
// The video layer: the installed display devices, the current mode and the GUI's aspect and
// safe-frame settings. One state for the program, main thread only. Devices live from
// Platform::initVideo to Video::shutdown. Mode changes are refused (false) while the loading
// screen runs, because its thread owns the OpenGL context then. Every failure is a console
// line and a false result; only Platform::initVideo ends the program (message box, code 1).
//
// The rendering layer (texture hooks, shaders, the window icon) is reached through the
// program's RenderingSystem (services/subsystems.h); the start-up failure box goes through the
// platform's dialogs, and "resetCanvas" runs as a script function.

#include "platformSDL/displayDevice.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace Video {

// What ends the program after the start-up failure box: SDL_Quit and std::exit by default.
// Tests hand in their own for a scope; null puts the default back.
using ExitHandler = std::function<void(int exitCode)>;
void setStartupExitHandler(ExitHandler handler);

// Clears the mode, full-screen state and the resurrect mark (devices stay).
void reset();
// Opens the window: same as Platform::initVideo.
bool init(std::int32_t w, std::int32_t h, const char* title);
// Makes the named device current and activates it; false with a warning for an unknown name.
bool setDevice(const char* name, std::int32_t w, std::int32_t h, std::int32_t bpp, bool fullScreen);
// Activates the current device again at the current mode; false without a device or on failure.
bool activateDevice();
// The current device's setScreenMode (repaint and save on); false on failure or while loading.
bool setScreenMode(std::int32_t w, std::int32_t h, std::int32_t bpp, bool fullScreen);
// bpp 0 keeps the current depth; false on failure or while loading.
bool setResolution(std::int32_t w, std::int32_t h, std::int32_t bpp);
// False on failure or while loading.
bool toggleFullScreen();
bool prevResolution();
bool nextResolution();
// Stores the flag when the device accepts it; false otherwise.
bool setVerticalSync(bool on);
bool getVerticalSync();
// Shaders first, then the current device; deletes every device.
void shutdown();

// Presents the back buffer (nothing without a device) and counts the frame.
void swapBuffers();
extern std::uint32_t smFrameCount;

Resolution getResolution();
bool isFullScreen();
float getAspectRatio();
// Clamped to 1..2.5.
void setAspectRatio(float ratio);
float getSafeFrame();
// Clamped to 0..1.
void setSafeFrame(float fraction);
float getResolutionScale();
// value 0..1 (clamped); 0.5 leaves the starting gamma.
void setGammaCorrection(float value);

// Null when none is current.
DisplayDevice* getCurrentDevice();
// Null when no device of that name is installed.
DisplayDevice* findDevice(const char* name);
std::vector<std::string> getDeviceNames();
// Takes ownership; the device's initDevice has run.
void installDevice(DisplayDevice* device);
void deleteDevices();
// Desktop width and height (0 0 before a device reads them).
std::pair<std::int32_t, std::int32_t> getDesktopSize();

// Device side: what a device has just found or set.
void setCurrentMode(const Resolution& mode, bool fullScreen);
void setDesktopSize(std::int32_t w, std::int32_t h);
void setWindowSize(std::int32_t w, std::int32_t h);

// The text of the start-up failure box.
extern const char* const kNoDeviceMessage;
// The one line initVideo prints, in place of the box, when there is no display at all.
extern const char* const kNoDisplayMessage;

} // namespace Video

namespace Platform {
// Opens the window with an OpenGL context at the given size; on failure shows the message
// box and ends the program with code 1 (returns false only when the exit service returns).
bool initVideo(std::int32_t w, std::int32_t h, const char* title);
// initWindow (platform.h) accepts and returns true; the window appears with initVideo.
// Keeps a copy of the title and sets it as the window caption.
void setWindowTitle(const char* title);
// "" before a title is set.
const char* getWindowTitle();
// The current window's size in pixels; 0 0 without a window.
std::pair<std::int32_t, std::int32_t> getWindowSize();
} // namespace Platform
