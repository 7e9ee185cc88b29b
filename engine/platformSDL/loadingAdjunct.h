#pragma once
// The loading screen: while the main thread loads, a second thread draws a still background
// (a bitmap or the last frame), a turning cog and optionally a caption about every 30 ms, and
// fades the cog out when the load ends. Both threads share the window's one OpenGL context,
// handed over under the context lock: the render thread holds it only while it draws a frame,
// and the main thread wraps its own GL work in acquireGLContext / releaseGLContext meanwhile.
// A second lock, held by the main thread while the screen should stay, tells the thread to
// fade out and stop.
//
// start / end nest; everything but acquireGLContext / releaseGLContext is main-thread only.
// A start without a window prints an error and draws nothing; missing textures fall back to
// the captured frame (background), a drawn cog, or no caption. Textures come from the
// rendering subsystem, the GUI viewport from the canvas (services/subsystems.h).

#include <cstdint>

// The cog's turn and fade, advanced once per frame.
struct CogMotion {
   float angle = 0.0f; // radians, turning backwards at a quarter of pi per second
   float alpha = 1.0f;
   // dt in seconds (negative counts as 0); the fade takes a third of a second.
   void advance(double dt, bool fading);
};

class LoadingAdjunct {
public:
   // Shows the loading screen, or adds a nesting level when it is up. A null or empty bitmap
   // name shows the current frame.
   static void start(const char* bitmapName, bool withCaption);
   // Ends one level (all with endAll); the last one stops the thread and cleans up.
   static void end(bool endAll);
   // Fades out and joins the thread; the screen counts as running until the matching end.
   static void stopThread();
   // True from the first start to the last end.
   static bool isRunning();
   // The platform's shutdown: ends every level when the screen is up.
   static void endIfRunning();
   static std::int32_t getNestingCount();
   // Frames drawn by the render thread since the program started.
   static std::uint32_t getFramesDrawn();

   // Take and give back the OpenGL context around GL work while the screen runs; nothing
   // when it does not. Any thread; always in pairs.
   static void acquireGLContext();
   static void releaseGLContext();

};
