/*
 * Shows an animated loading picture from a second thread while the main thread is busy. The first
 * start records the current GL context, prepares the textures and projection, then hands the
 * context to the thread. From then on both threads share that context through acquireGLContext and
 * releaseGLContext. Releasing doneMutex tells the thread to fade the cog and finish; stopThread
 * joins it and takes the context back. Starts nest, and the last end frees the textures and makes
 * the rendering system forget its cached state.
 */
#include "platformSDL/loadingAdjunct.h"

#include "platformSDL/video.h"
#include "services/consoleRegistration.h"
#include "services/print.h"
#include "services/subsystems.h"

#include <GL/glew.h>
#include <GL/glx.h>
#include <SDL/SDL.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <memory>
#include <mutex>
#include <numbers>
#include <strings.h>
#include <system_error>
#include <thread>
#include <vector>

namespace {

// An id of 0 means no texture; owned decides which way releaseTexture frees it.
struct Texture {
   GLuint id = 0;
   bool owned = false; // made here (capture, drawn cog), not by the texture loader
};

// The main thread fills this before the render thread starts and leaves the drawing fields alone
// until it has joined it. framesDrawn is atomic because it may be read while the thread is
// counting.
struct Adjunct {
   std::int32_t nesting = 0;
   bool hasThread = false; // "running": from the start that made the thread to the last end
   std::thread thread;
   // Held by the main thread while the picture should stay up; the render thread obtaining it is
   // the signal to fade.
   std::unique_ptr<std::mutex> doneMutex;
   // Held by whichever thread has the GL context current. Null while no render thread is set up,
   // which turns acquire and release into no-ops.
   std::unique_ptr<std::mutex> contextMutex;

   Display* display = nullptr;
   GLXDrawable drawable = 0;
   GLXContext context = nullptr;

   Texture background, cog, caption;
   bool captured = false;
   float captureScaleX = 1.0f, captureScaleY = 1.0f;
   GLint guiViewport[4] = {0, 0, 0, 0}; // GL form: bottom-left origin
   std::int32_t windowW = 0, windowH = 0;
   GLfloat projection[16] = {};
   CogMotion motion;
   std::atomic<std::uint32_t> framesDrawn{0};
};

Adjunct& adjunct()
{
   static Adjunct a;
   return a;
}

// x, y, z, u, v
constexpr GLfloat kQuad[4][5] = {
    {-0.5f, -0.5f, 0.0f, 0.0f, 0.0f},
    {0.5f, -0.5f, 0.0f, 1.0f, 0.0f},
    {0.5f, 0.5f, 0.0f, 1.0f, 1.0f},
    {-0.5f, 0.5f, 0.0f, 0.0f, 1.0f},
};

// The GUI's letterbox in the window at the video layer's aspect ratio, for when no canvas
// answers.
void letterboxViewport(float vp[4])
{
   const auto [w, h] = Platform::getWindowSize();
   const float aspect = Video::getAspectRatio();
   float vw = float(w), vh = float(w) / aspect;
   // Full width is tried first, then full height. A 1600 x 900 window at aspect 1.6 would need
   // 1000 rows, so the area becomes 1440 x 900 with 80 pixels free on each side.
   if (vh > float(h)) {
      vh = float(h);
      vw = vh * aspect;
   }
   vp[0] = (float(w) - vw) * 0.5f;
   vp[1] = (float(h) - vh) * 0.5f;
   vp[2] = vw;
   vp[3] = vh;
}

std::uint32_t nextPowerOfTwo(std::uint32_t v)
{
   std::uint32_t p = 1;
   while (p < v)
      p <<= 1;
   return p;
}

// A white cog with eight teeth and a hole, drawn into an alpha mask (4x4 samples a pixel).
GLuint makeDrawnCog()
{
   constexpr int kSize = 64;
   std::vector<std::uint8_t> pixels(kSize * kSize * 4, 255);
   for (int y = 0; y < kSize; ++y)
      for (int x = 0; x < kSize; ++x) {
         int inside = 0;
         for (int sy = 0; sy < 4; ++sy)
            for (int sx = 0; sx < 4; ++sx) {
               // Sample centres are mapped to -1..1 across the image, so the radii below are
               // fractions of half its width.
               const float px = (x + (sx + 0.5f) / 4.0f) / kSize * 2.0f - 1.0f;
               const float py = (y + (sy + 0.5f) / 4.0f) / kSize * 2.0f - 1.0f;
               const float r = std::sqrt(px * px + py * py);
               const float a = std::atan2(py, px);
               // The cosine of eight times the angle peaks eight times a turn, once for each
               // tooth.
               const bool tooth = std::cos(a * 8.0f) > 0.2f;
               const float outer = tooth ? 0.97f : 0.76f;
               inside += (r <= outer && r >= 0.3f) ? 1 : 0;
            }
         // Only alpha varies, by the share of samples inside: 8 of 16 gives 127. Colour stays
         // white, so blended edges do not darken.
         pixels[(y * kSize + x) * 4 + 3] = std::uint8_t(inside * 255 / 16);
      }
   GLuint id = 0;
   glGenTextures(1, &id);
   glBindTexture(GL_TEXTURE_2D, id);
   glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
   glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
   glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
   glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
   glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, kSize, kSize, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
   return id;
}

// The texture "loadingAdjunctScreenShot": the back buffer as it stands, in GL's bottom-up rows.
void captureBackBuffer(Adjunct& a)
{
   // The texture is padded to powers of two and the scales record the part in use: a 1280 x 720
   // window gets 2048 x 1024, with scales 0.625 and 0.703.
   const std::uint32_t tw = nextPowerOfTwo(std::uint32_t(std::max(1, a.windowW)));
   const std::uint32_t th = nextPowerOfTwo(std::uint32_t(std::max(1, a.windowH)));
   GLuint id = 0;
   glGenTextures(1, &id);
   glBindTexture(GL_TEXTURE_2D, id);
   glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
   glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
   glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
   glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
   glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, GLsizei(tw), GLsizei(th), 0, GL_RGB, GL_UNSIGNED_BYTE, nullptr);
   glReadBuffer(GL_BACK);
   glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, a.windowW, a.windowH);
   a.background = {id, true};
   a.captured = true;
   a.captureScaleX = float(a.windowW) / float(tw);
   a.captureScaleY = float(a.windowH) / float(th);
}

Texture loadNamed(const char* name)
{
   std::int32_t w = 0, h = 0;
   return {GLuint(Subsystems::current().rendering().loadTexture(name, w, h)), false};
}

// Clearing the record makes a second release harmless. An owned texture needs the GL context
// current on the calling thread.
void releaseTexture(Texture& t)
{
   if (t.id) {
      if (t.owned) {
         glDeleteTextures(1, &t.id);
      }
      else {
         Subsystems::current().rendering().releaseTexture(t.id);
      }
   }
   t = {};
}

void releaseAllTextures(Adjunct& a)
{
   releaseTexture(a.background);
   releaseTexture(a.cog);
   releaseTexture(a.caption);
   a.captured = false;
}

// The matrix mode must be modelview. GL applies the last call first, so the unit quad is scaled,
// then turned about its own centre, then moved to cx, cy.
void drawQuad(float cx, float cy, float w, float h, float angleRadians)
{
   glLoadIdentity();
   glTranslatef(cx, cy, 0.0f);
   glRotatef(angleRadians * 180.0f / std::numbers::pi_v<float>, 0.0f, 0.0f, 1.0f);
   glScalef(w, h, 1.0f);
   glDrawArrays(GL_QUADS, 0, 4);
}

// The main thread may use the same context between frames, so each frame sets the state it relies
// on instead of trusting what the last one left.
void renderFrame(Adjunct& a)
{
   LoadingAdjunct::acquireGLContext();

   glViewport(a.guiViewport[0], a.guiViewport[1], a.guiViewport[2], a.guiViewport[3]);
   glDisable(GL_LIGHTING);
   glDisable(GL_SCISSOR_TEST);
   glDisable(GL_CULL_FACE);
   glDisable(GL_DEPTH_TEST);
   glDisable(GL_ALPHA_TEST);
   glDepthMask(GL_FALSE);
   glEnable(GL_BLEND);
   glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
   glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
   glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
   glClear(GL_COLOR_BUFFER_BIT);
   glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
   if (glActiveTextureARB) {
      glActiveTextureARB(GL_TEXTURE0_ARB);
      glClientActiveTextureARB(GL_TEXTURE0_ARB);
   }
   glEnable(GL_TEXTURE_2D);
   glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
   glMatrixMode(GL_TEXTURE);
   glLoadIdentity();
   glMatrixMode(GL_PROJECTION);
   glLoadMatrixf(a.projection);
   glMatrixMode(GL_MODELVIEW);
   // With a buffer bound, the array pointers below would be read as offsets into it. The entry
   // point is null where the driver lacks the extension.
   if (glBindBufferARB) {
      glBindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
      glBindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, 0);
   }
   glEnableClientState(GL_VERTEX_ARRAY);
   glEnableClientState(GL_TEXTURE_COORD_ARRAY);
   glDisableClientState(GL_COLOR_ARRAY);
   glDisableClientState(GL_NORMAL_ARRAY);
   glVertexPointer(3, GL_FLOAT, sizeof(kQuad[0]), &kQuad[0][0]);
   glTexCoordPointer(2, GL_FLOAT, sizeof(kQuad[0]), &kQuad[0][3]);

   if (a.background.id) {
      glBindTexture(GL_TEXTURE_2D, a.background.id);
      if (a.captured) {
         // The capture keeps GL's bottom-up rows: flip while scaling to the used part.
         glMatrixMode(GL_TEXTURE);
         // v becomes captureScaleY - captureScaleY * v: the quad's top edge, v = 0, reads the last
         // captured row, and v = 1 reads row 0.
         glTranslatef(0.0f, a.captureScaleY, 0.0f);
         glScalef(a.captureScaleX, -a.captureScaleY, 1.0f);
         glMatrixMode(GL_MODELVIEW);
         // The capture covers the whole window, borders included, so it is drawn outside the GUI
         // viewport, which is restored afterwards.
         glViewport(0, 0, a.windowW, a.windowH);
      }
      drawQuad(640.0f, 400.0f, 1280.0f, 800.0f, 0.0f);
      if (a.captured) {
         glViewport(a.guiViewport[0], a.guiViewport[1], a.guiViewport[2], a.guiViewport[3]);
         glMatrixMode(GL_TEXTURE);
         glLoadIdentity();
         glMatrixMode(GL_MODELVIEW);
      }
   }

   // This alpha also applies to the caption, so both fade together; the background was drawn at
   // full alpha.
   glColor4f(1.0f, 1.0f, 1.0f, a.motion.alpha);
   glBindTexture(GL_TEXTURE_2D, a.cog.id);
   drawQuad(639.0f, 669.0f, 128.0f, 128.0f, a.motion.angle);

   if (a.caption.id) {
      glBindTexture(GL_TEXTURE_2D, a.caption.id);
      drawQuad(640.0f, 718.0f, 200.0f, 60.0f, 0.0f);
   }

   SDL_GL_SwapBuffers();
   a.framesDrawn.fetch_add(1, std::memory_order_relaxed);

   LoadingAdjunct::releaseGLContext();
}

// Draws a frame about every 30 ms plus drawing time until the fade has finished. Only this thread
// changes motion while it runs.
void renderThread(Adjunct* a)
{
   using Clock = std::chrono::steady_clock;
   Clock::time_point t0 = Clock::now();
   bool fading = false;
   for (;;) {
      const Clock::time_point t = Clock::now();
      if (fading && a->motion.alpha <= 0.0f)
         break;
      // fading is tested first because try_lock on a std::mutex the thread already holds is
      // undefined. A failed try is simply repeated on the next pass.
      if (!fading && a->doneMutex->try_lock())
         fading = true; // the main thread let go; the lock is ours until the end
      const double dt = std::chrono::duration<double>(t - t0).count();
      a->motion.advance(dt, fading);
      renderFrame(*a);
      SDL_Delay(30);
      // Taking the time from the start of this pass makes the next dt include both the drawing and
      // the delay.
      t0 = t;
   }
   renderFrame(*a);
   // Handed back before the thread ends, so the main thread never destroys a held lock.
   a->doneMutex->unlock();
}

} // namespace

// Turns the cog by an eighth of a turn per second, and while fading takes 3 from alpha per second,
// so a full alpha of 1 lasts a third of a second. A negative dt counts as 0, and fmod keeps the
// angle within one turn so that float precision holds.
void CogMotion::advance(double dt, bool fading)
{
   dt = std::max(dt, 0.0);
   constexpr double kTwoPi = 2.0 * std::numbers::pi;
   angle = float(std::fmod(double(angle) - dt * std::numbers::pi * 0.25, kTwoPi));
   if (fading && alpha > 0.0f)
      alpha = std::max(0.0f, float(double(alpha) - dt * 3.0));
}

// Stays true after stopThread, until end clears it.
bool LoadingAdjunct::isRunning()
{
   return adjunct().hasThread;
}
std::int32_t LoadingAdjunct::getNestingCount()
{
   return adjunct().nesting;
}
// Counts over all loading screens; start does not reset it.
std::uint32_t LoadingAdjunct::getFramesDrawn()
{
   return adjunct().framesDrawn.load();
}

// A GL context can be current in only one thread, so the lock comes before the switch. Each call
// needs a matching releaseGLContext, and calls must not nest, as the mutex is not recursive.
void LoadingAdjunct::acquireGLContext()
{
   Adjunct& a = adjunct();
   if (!a.contextMutex)
      return;
   a.contextMutex->lock();
   glXMakeCurrent(a.display, a.drawable, a.context);
}

void LoadingAdjunct::releaseGLContext()
{
   Adjunct& a = adjunct();
   if (!a.contextMutex)
      return;
   // The context is detached before the unlock; otherwise the other thread could try to bind it
   // while it is still current here.
   glXMakeCurrent(a.display, None, nullptr);
   a.contextMutex->unlock();
}

void LoadingAdjunct::start(const char* bitmapName, bool withCaption)
{
   Adjunct& a = adjunct();
   // Counted even when the start fails below, so that each start still pairs with one end. As
   // hasThread then stays false, a nested start tries again.
   ++a.nesting;
   if (a.hasThread)
      return;

   a.context = glXGetCurrentContext();
   a.display = glXGetCurrentDisplay();
   a.drawable = glXGetCurrentDrawable();
   if (!a.context || !a.display || !a.drawable) {
      Print::error("LoadingAdjunct: no window to draw the loading screen in.");
      return;
   }

   const auto [ww, wh] = Platform::getWindowSize();
   a.windowW = ww;
   a.windowH = wh;

   if (bitmapName && *bitmapName) {
      a.background = loadNamed(bitmapName);
      if (!a.background.id)
         Print::error("LoadingAdjunct: unable to load \"%s\"; showing the current frame instead.", bitmapName);
   }
   // Covers both a missing name and a failed load. It must run while this thread still has the
   // context.
   if (!a.background.id)
      captureBackBuffer(a);
   a.cog = loadNamed("korub/data/ui/fe/loading_cog");
   if (!a.cog.id)
      a.cog = {makeDrawnCog(), true};
   if (withCaption)
      a.caption = loadNamed("korub/data/ui/fe/loading_text");

   float vp[4] = {0, 0, float(ww), float(wh)};
   if (!Subsystems::current().canvas().computeGuiViewport(vp))
      letterboxViewport(vp);
   const GLint vx = GLint(std::floor(vp[0])), vy = GLint(std::floor(vp[1]));
   const GLint vw = GLint(std::floor(vp[2])), vh = GLint(std::floor(vp[3]));
   a.guiViewport[0] = vx;
   // The viewport is measured from the top and GL counts from the bottom: in a 720 high window,
   // top 0 and height 600 give 120.
   a.guiViewport[1] = a.windowH - vy - vh;
   a.guiViewport[2] = vw;
   a.guiViewport[3] = vh;

   // x 0..1280 to the right, y 0..800 downwards, depth -1..1 (column-major).
   std::fill(std::begin(a.projection), std::end(a.projection), 0.0f);
   a.projection[0] = 2.0f / 1280.0f;
   a.projection[5] = -2.0f / 800.0f;
   a.projection[10] = -1.0f;
   a.projection[12] = -1.0f;
   a.projection[13] = 1.0f;
   a.projection[15] = 1.0f;
   a.motion = {};
   glFinish();

   a.doneMutex = std::make_unique<std::mutex>();
   a.contextMutex = std::make_unique<std::mutex>();
   // Locked before the thread exists, or its first try_lock would succeed and begin the fade at
   // once.
   a.doneMutex->lock();
   // The context must be free here before the new thread can make it current.
   glXMakeCurrent(a.display, None, nullptr);
   try {
      a.thread = std::thread(renderThread, &a);
   }
   catch (const std::system_error& e) {
      Print::error("LoadingAdjunct: unable to start the loading screen thread: %s", e.what());
      a.doneMutex->unlock();
      a.doneMutex.reset();
      a.contextMutex.reset();
      // The context comes back before the textures are released, since deleting them needs it.
      glXMakeCurrent(a.display, a.drawable, a.context);
      releaseAllTextures(a);
      return;
   }
   a.hasThread = true;
}

// Ends the drawing but keeps the textures and hasThread, so the screen still counts as running
// until end. The caller must not hold the context through acquireGLContext: the thread needs it
// for its last frames, and the join would wait forever.
void LoadingAdjunct::stopThread()
{
   Adjunct& a = adjunct();
   // Null when the thread was never made or has already been stopped, so end may follow an earlier
   // stopThread.
   if (!a.doneMutex)
      return;
   a.doneMutex->unlock();
   if (a.thread.joinable())
      a.thread.join();
   a.doneMutex.reset();
   a.contextMutex.reset();
   glXMakeCurrent(a.display, a.drawable, a.context);
}

void LoadingAdjunct::end(bool endAll)
{
   Adjunct& a = adjunct();
   if (!endAll) {
      const std::int32_t before = a.nesting;
      a.nesting = std::max(0, a.nesting - 1);
      // The count before the decrement decides: 2 leaves an outer screen running, while 1 or a
      // surplus end at 0 goes on to the shutdown.
      if (before >= 2)
         return;
   }
   a.nesting = 0;
   if (!a.hasThread)
      return;
   stopThread();
   a.hasThread = false;
   // Comes after stopThread, which has made the context current on this thread again.
   releaseAllTextures(a);
   RenderingSystem& rendering = Subsystems::current().rendering();
   // The render thread changed GL state directly, so what the rendering system remembers of it no
   // longer holds.
   rendering.invalidateDeviceState();
   rendering.deactivateShader();
}

void LoadingAdjunct::endIfRunning()
{
   if (isRunning())
      end(true);
}

ConsoleFunction(startLoadingAdjunct, void, 1, 3, "( [string bitmapName [, string mode]] )")
{
   const char* bitmap = argc > 1 ? argv[1] : "";
   // Only the mode "loading", in either case of letters, shows the caption; other modes are
   // ignored.
   const bool caption = argc > 2 && strcasecmp(argv[2], "loading") == 0;
   LoadingAdjunct::start(bitmap, caption);
}

// Stops the animation alone; endLoadingAdjunct is still needed to lower the nesting count and free
// the textures.
ConsoleFunction(hideLoadingAdjunctProgress, void, 1, 1, "()")
{
   LoadingAdjunct::stopThread();
}

ConsoleFunction(endLoadingAdjunct, void, 1, 1, "()")
{
   LoadingAdjunct::end(false);
}
