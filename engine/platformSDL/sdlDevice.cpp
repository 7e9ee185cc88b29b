/*
 * Opens the SDL window with its OpenGL context, changes its mode and records in gCaps what the
 * driver can do. initDevice comes first, since setScreenMode refuses to work without the desktop
 * depth and mode list it stores. setScreenMode then picks a size, kills the textures, opens the
 * window, runs DriverCheck and resurrects the textures. mModeSetOnce tells whether an earlier mode
 * succeeded, and so whether there are textures to kill and a window to return to. gBackend and
 * gProbeOverride can replace the SDL and OpenGL queries.
 */
#include "platformSDL/sdlDevice.h"

#include "console/console.h"
#include "platformSDL/loadingAdjunct.h"
#include "platformSDL/video.h"
#include "services/print.h"
#include "services/subsystems.h"

#include <GL/glew.h>
#include <GL/glxew.h>
#include <SDL/SDL.h>
#include <SDL/SDL_syswm.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <cstdio>
#include <string>

namespace {

// Xlib must know about threads before SDL opens the display: the loading screen swaps
// buffers from its own thread. Done before main so that no start-up order can miss it.
const bool gXThreadsReady = XInitThreads() != 0;

// Replacements for the desktop data, the mode list and the window call; each one that is not set
// falls through to SDL.
SDLDeviceBackend gBackend;
// Not owned: a probe set here must outlive its use. Null selects the GLEW probe.
GLDriverProbe* gProbeOverride = nullptr;
// Reset at the start of each driver check and filled only once the requirements are met, so a
// failed check leaves the defaults.
GLCapabilities gCaps;

const char* stateName(bool fullScreen)
{
   return fullScreen ? "fullscreen" : "window";
}

// Answers from the current OpenGL context, so a window must be open before it is asked. Extension
// queries also need init to have succeeded, because GLEW collects its data there.
class GlewProbe final : public GLDriverProbe {
public:
   const char* vendor() override { return text(GL_VENDOR); }
   const char* renderer() override { return text(GL_RENDERER); }
   const char* version() override { return text(GL_VERSION); }
   bool init(std::string& error) override
   {
      const GLenum r = glewInit();
      if (r != GLEW_OK) {
         error = reinterpret_cast<const char*>(glewGetErrorString(r));
         return false;
      }
      return true;
   }
   bool hasVersion(int major, int minor) override
   {
      // Reads the two leading numbers of the driver's text. "2.1 ..." meets 1.2 through its major
      // number alone; the minor counts only when the majors are equal. A text without both numbers
      // meets nothing.
      GLint maj = 0, min = 0;
      const char* v = version();
      if (!v || std::sscanf(v, "%d.%d", &maj, &min) != 2)
         return false;
      return maj > major || (maj == major && min >= minor);
   }
   bool has(std::string_view extension) override
   {
      std::string name(extension);
      // GLX extensions belong to the window system and have flags of their own in GLEW. Only the
      // three swap controls are known here; other GLX names answer false.
      if (name.rfind("GLX_", 0) == 0) {
         if (name == "GLX_EXT_swap_control")
            return GLXEW_EXT_swap_control;
         if (name == "GLX_MESA_swap_control")
            return GLXEW_MESA_swap_control;
         if (name == "GLX_SGI_swap_control")
            return GLXEW_SGI_swap_control;
         return false;
      }
      // The tables name extensions without the prefix: "ARB_multitexture" is asked for as
      // "GL_ARB_multitexture".
      return glewIsSupported(("GL_" + name).c_str());
   }
   std::int32_t getInteger(std::uint32_t pname) override
   {
      GLint v = 0;
      glGetIntegerv(pname, &v);
      return v;
   }
   float getFloat(std::uint32_t pname) override
   {
      GLfloat v = 0;
      glGetFloatv(pname, &v);
      return v;
   }

private:
   // glGetString gives null when no context is current, which is why users of these texts test for
   // null.
   static const char* text(GLenum name) { return reinterpret_cast<const char*>(glGetString(name)); }
};

// One condition the driver must meet. The entries are tested in table order and the first one that
// fails ends the check with its error.
struct Required {
   const char* extension; // null: the version test
   // Another name that satisfies the entry as well; null when there is none.
   const char* alternative;
   const char* error;
};

constexpr Required kRequired[] = {
    {nullptr, nullptr, "  ! OpenGL version be at least 1.2."},
    {"ARB_multitexture", nullptr, "  ! Missing OpenGL extension ARB_multitexture."},
    {"ARB_texture_env_combine", nullptr, "  ! Missing OpenGL extension ARB_texture_env_combine."},
    {"ARB_texture_env_dot3", nullptr, "  ! Missing OpenGL extension ARB_texture_env_dot3."},
    {"ARB_texture_compression", nullptr, "  ! Missing OpenGL extension ARB_texture_compression."},
    {"ARB_transpose_matrix", nullptr, "  ! Missing OpenGL extension ARB_transpose_matrix."},
    {"ARB_vertex_buffer_object", nullptr, "  ! Missing OpenGL extension ARB_vertex_buffer_object."},
    {"EXT_texture_compression_s3tc", nullptr, "  ! Missing OpenGL extensions EXT_texture_compression_s3tc."},
    {"EXT_blend_minmax", nullptr, "  ! Missing OpenGL extension EXT_blend_minmax."},
    {"EXT_blend_subtract", nullptr, "  ! Missing OpenGL extension EXT_blend_subtract."},
    {"EXT_blend_color", nullptr, "  ! Missing OpenGL extension EXT_blend_color."},
    {"EXT_texture_edge_clamp", "SGIS_texture_edge_clamp",
     "  ! Missing OpenGL extension (EXT/SGIS)_texture_edge_clamp."},
};

// Ties a printed line to its flag through a member pointer, so that one table serves both the
// enabled and the disabled list.
struct Reported {
   const char* label;
   bool GLCapabilities::*flag;
};

constexpr Reported kReport[] = {
    {"     ARB_vertex_buffer_object", &GLCapabilities::vertexBufferObject},
    {"     ARB_multitexture (Max Texture Units: %d)", &GLCapabilities::multitexture},
    {"     ARB_texture_compression", &GLCapabilities::textureCompression},
    {"     ARB_texture_env_combine", &GLCapabilities::textureEnvCombine},
    {"     ARB_texture_env_add", &GLCapabilities::textureEnvAdd},
    {"     ARB_texture_env_dot3", &GLCapabilities::textureEnvDot3},
    {"     ARB_vertex_program", &GLCapabilities::vertexProgram},
    {"     ARB_fragment_program", &GLCapabilities::fragmentProgram},
    {"     ARB_shader_objects", &GLCapabilities::shaderObjects},
    {"     ARB_vertex_shader", &GLCapabilities::vertexShader},
    {"     ARB_fragment_shader", &GLCapabilities::fragmentShader},
    {"     ARB_shading_language_100", &GLCapabilities::shadingLanguage100},
    {"     ARB_texture_cube_map", &GLCapabilities::textureCubeMap},
    {"     ARB_multisample", &GLCapabilities::multisample},
    {"     ARB_texture_non_power_of_two", &GLCapabilities::textureNonPowerOfTwo},
    {"     ARB_transpose_matrix", &GLCapabilities::transposeMatrix},
    {"     EXT_compiled_vertex_array", &GLCapabilities::compiledVertexArray},
    {"     EXT_fog_coord", &GLCapabilities::fogCoord},
    {"     EXT_texture_filter_anisotropic (Max anisotropy: %f)", &GLCapabilities::textureFilterAnisotropic},
    {"     EXT_texture_edge_clamp", &GLCapabilities::textureEdgeClamp},
    {"     EXT_texture_compression_s3tc", &GLCapabilities::textureCompressionS3TC},
    {"     EXT_paletted_texture", &GLCapabilities::palettedTexture},
    {"     EXT_blend_color", &GLCapabilities::blendColor},
    {"     EXT_blend_minmax", &GLCapabilities::blendMinMax},
    {"     EXT_blend_subtract", &GLCapabilities::blendSubtract},
    {"     EXT_packed_pixels", &GLCapabilities::packedPixels},
    {"     NV_vertex_array_range", &GLCapabilities::vertexArrayRange},
    {"     3DFX_texture_compression_FXT1", &GLCapabilities::textureCompressionFXT1},
};

void printReportLine(const Reported& entry, const GLCapabilities& caps)
{
   // These two labels hold a conversion and are themselves the format, so the argument must match:
   // an integer for %d, a double for %f. Other labels are printed as plain text; a new label with
   // a conversion needs its own branch here.
   if (entry.flag == &GLCapabilities::multitexture)
      Print::message(entry.label, caps.textureUnits);
   else if (entry.flag == &GLCapabilities::textureFilterAnisotropic)
      Print::message(entry.label, double(caps.maxAnisotropy));
   else
      Print::message("%s", entry.label);
}

GLDriverProbe& probe()
{
   return gProbeOverride ? *gProbeOverride : DriverCheck::glewProbe();
}

} // namespace

namespace DriverCheck {

GLDriverProbe& glewProbe()
{
   static GlewProbe instance;
   return instance;
}

// Describes the driver, starts GLEW, tests the requirements and only then fills caps and prints
// the two lists. The order matters: extensions cannot be asked for before init. Missing driver
// texts are skipped and do not fail the check.
bool run(GLDriverProbe& p, GLCapabilities& caps)
{
   caps = GLCapabilities{};
   Print::message("  > OpenGL driver information:");
   if (const char* v = p.vendor())
      Print::message("     Vendor: %s", v);
   if (const char* v = p.renderer())
      Print::message("     Renderer: %s", v);
   if (const char* v = p.version())
      Print::message("     Version: %s", v);

   Print::message("  > Intializing glew.");
   std::string error;
   if (!p.init(error)) {
      Print::error("  ! Failed to initialize glew: %s", error.c_str());
      return false;
   }

   Print::message("  > Testing OpenGL extensions.");
   for (const Required& r : kRequired) {
      // An entry without an extension name is the version test. For the edge clamp, either of the
      // two names is enough.
      const bool ok =
          r.extension ? (p.has(r.extension) || (r.alternative && p.has(r.alternative))) : p.hasVersion(1, 2);
      if (!ok) {
         Print::error("%s", r.error);
         return false;
      }
   }

   caps.vertexBufferObject = p.has("ARB_vertex_buffer_object");
   caps.multitexture = p.has("ARB_multitexture");
   caps.textureCompression = p.has("ARB_texture_compression");
   caps.textureEnvCombine = p.has("ARB_texture_env_combine");
   caps.textureEnvAdd = p.has("ARB_texture_env_add");
   caps.textureEnvDot3 = p.has("ARB_texture_env_dot3");
   caps.vertexProgram = p.has("ARB_vertex_program");
   caps.fragmentProgram = p.has("ARB_fragment_program");
   caps.shaderObjects = p.has("ARB_shader_objects");
   caps.vertexShader = p.has("ARB_vertex_shader");
   caps.fragmentShader = p.has("ARB_fragment_shader");
   caps.shadingLanguage100 = p.has("ARB_shading_language_100");
   caps.textureCubeMap = p.has("ARB_texture_cube_map");
   caps.multisample = p.has("ARB_multisample");
   // Not asked of the driver: it stays false, so the report lists it as disabled.
   caps.textureNonPowerOfTwo = false;
   caps.transposeMatrix = p.has("ARB_transpose_matrix");
   caps.compiledVertexArray = p.has("EXT_compiled_vertex_array");
   caps.fogCoord = p.has("EXT_fog_coord");
   caps.textureFilterAnisotropic = p.has("EXT_texture_filter_anisotropic");
   // Either name sets the flag, in line with the requirement above.
   caps.textureEdgeClamp = p.has("EXT_texture_edge_clamp") || p.has("SGIS_texture_edge_clamp");
   caps.textureCompressionS3TC = p.has("EXT_texture_compression_s3tc");
   caps.palettedTexture = p.has("EXT_paletted_texture");
   caps.blendColor = p.has("EXT_blend_color");
   caps.blendMinMax = p.has("EXT_blend_minmax");
   caps.blendSubtract = p.has("EXT_blend_subtract");
   caps.packedPixels = p.has("EXT_packed_pixels");
   caps.vertexArrayRange = p.has("NV_vertex_array_range");
   caps.textureCompressionFXT1 = p.has("3DFX_texture_compression_FXT1");
   // One of the three is enough; setVerticalSync finds out again which one to use.
   caps.swapControl = p.has("GLX_EXT_swap_control") || p.has("GLX_MESA_swap_control") || p.has("GLX_SGI_swap_control");

   caps.textureUnits = caps.multitexture ? p.getInteger(GL_MAX_TEXTURE_UNITS_ARB) : 1;
   // A driver answering 0 or less still counts as having one unit.
   if (caps.textureUnits < 1)
      caps.textureUnits = 1;
   // Asked only when the extension is there; otherwise the value from the reset stays and is what
   // the disabled line prints.
   if (caps.textureFilterAnisotropic)
      caps.maxAnisotropy = p.getFloat(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT);
   caps.lights = p.getInteger(GL_MAX_LIGHTS);

   Print::message("  > Enabled extensions:");
   for (const Reported& e : kReport)
      if (caps.*e.flag)
         printReportLine(e, caps);
   Print::message("  > Disabled extensions:");
   for (const Reported& e : kReport)
      if (!(caps.*e.flag))
         printReportLine(e, caps);

   // Set last, so it is true only after a complete check.
   caps.driverPassed = true;
   return true;
}

} // namespace DriverCheck

const GLCapabilities& Video::getGLCaps()
{
   return gCaps;
}

SDLDeviceBackend& SDLDevice::backend()
{
   return gBackend;
}
void SDLDevice::setDriverProbe(GLDriverProbe* p)
{
   gProbeOverride = p;
}

SDLDevice::SDLDevice()
{
   mDeviceName = "OpenGL";
   mFullScreenOnly = false;
}

void SDLDevice::initDevice()
{
   (void)gXThreadsReady;
   if (gBackend.desktop) {
      mDesktop = *gBackend.desktop;
   }
   else if (const SDL_VideoInfo* info = SDL_GetVideoInfo()) {
      // Bit 0 stands for hardware surfaces and bit 1 for a window manager; both together give 3.
      // SDL reports the desktop's size here only as long as no video mode has been set, so this
      // must run before the first window.
      mDesktop.flags = (info->hw_available ? 1u : 0u) | (info->wm_available ? 2u : 0u);
      mDesktop.videoMemoryKb = info->video_mem;
      mDesktop.bitsPerPixel = info->vfmt ? info->vfmt->BitsPerPixel : 0;
      mDesktop.w = info->current_w;
      mDesktop.h = info->current_h;
   }
   Video::setDesktopSize(mDesktop.w, mDesktop.h);
   // The next setScreenMode counts as the first one: it neither kills nor resurrects textures.
   mModeSetOnce = false;

   std::vector<std::pair<int, int>> modes;
   if (gBackend.listModes) {
      modes = gBackend.listModes();
   }
   else {
      // SDL answers with null for no modes, -1 for no restriction, or an array ended by a null
      // pointer. The array belongs to SDL and is not freed here.
      SDL_Rect** list = SDL_ListModes(nullptr, SDL_FULLSCREEN | SDL_OPENGL);
      if (list == reinterpret_cast<SDL_Rect**>(-1)) {
         // Any size goes: offer the desktop itself.
         modes.emplace_back(mDesktop.w, mDesktop.h);
      }
      else if (list) {
         for (int i = 0; list[i]; ++i)
            modes.emplace_back(list[i]->w, list[i]->h);
      }
   }
   mResolutionList = VideoModes::usableList(modes, mDesktop.w, mDesktop.h);
}

bool SDLDevice::activate(std::int32_t w, std::int32_t h, std::int32_t bpp, bool fullScreen)
{
   // Neither forced nor repainted, and the preferences for mode and size are not written.
   if (!setScreenMode(w, h, bpp, fullScreen, false, false, false)) {
      Print::error("  ! Unable to set screen mode.");
      return false;
   }
   // Comes after the mode is set, because the swap interval needs a current context and the
   // capabilities found by the driver check.
   Video::setVerticalSync(Con::getIntVariable("$pref::Video::VSYNC", 0) != 0);
   Con::setVariable("$pref::Video::displayDevice", mDeviceName.c_str());
   return true;
}

bool SDLDevice::openWindow(std::int32_t w, std::int32_t h, std::int32_t bpp, bool fullScreen)
{
   struct Attempt {
      const char* line;
      int buffers;
      int samples;
   };
   // From most to least demanding; the first mode SDL accepts is used. The last entry asks for 0
   // buffers and 0 samples, which withdraws the multisample request of the failed attempts before
   // it.
   constexpr Attempt attempts[] = {
       {"  > Trying 4x multisample video mode.", 1, 4},
       {"  > Trying 2x multisample video mode.", 1, 2},
       {"  > Trying standard video mode.", 0, 0},
   };
   const Uint32 flags = SDL_OPENGL | (fullScreen ? SDL_FULLSCREEN : 0);
   for (const Attempt& a : attempts) {
      Print::message("%s", a.line);
      // SDL reads these attributes while it creates the window, so they must be set before the
      // call below.
      SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
      SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
      SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, a.buffers);
      SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, a.samples);
      SDL_Surface* s =
          gBackend.setVideoMode ? gBackend.setVideoMode(w, h, bpp, flags) : SDL_SetVideoMode(w, h, bpp, flags);
      if (s) {
         // Stored only on success. After a failed change these still describe the previous window,
         // which restorePreviousWindow relies on.
         mLastRequest = {w, h, bpp};
         mLastFullScreen = fullScreen;
         return true;
      }
      Print::error("  ! Failed. SDL error: %s", SDL_GetError());
   }
   return false;
}

void SDLDevice::readSurface()
{
   if (const SDL_VideoInfo* info = SDL_GetVideoInfo()) {
      mSurface.flags = (info->hw_available ? 1u : 0u) | (info->wm_available ? 2u : 0u);
      mSurface.videoMemoryKb = info->video_mem;
      mSurface.bitsPerPixel = info->vfmt ? info->vfmt->BitsPerPixel : 0;
      mSurface.w = info->current_w;
      mSurface.h = info->current_h;
   }
   // The window surface's own size replaces the one from the video info when there is a surface.
   if (SDL_Surface* s = SDL_GetVideoSurface()) {
      mSurface.w = s->w;
      mSurface.h = s->h;
   }
   Video::setWindowSize(mSurface.w, mSurface.h);
   // An empty title leaves the caption as it is.
   if (const char* title = Platform::getWindowTitle(); *title)
      SDL_WM_SetCaption(title, title);
}

bool SDLDevice::checkDriver()
{
   // Needs the new window's context to be current, and replaces the whole content of gCaps.
   return DriverCheck::run(probe(), gCaps);
}

// Called when a mode change failed after the textures were killed. It reopens the last window that
// worked and brings the textures back. If that fails too, the window size becomes 0 x 0 and the
// textures stay killed.
void SDLDevice::restorePreviousWindow()
{
   Print::error("  ! Returning to the previous mode %s %ix%ix%i.", stateName(mLastFullScreen), mLastRequest.w,
                mLastRequest.h, mLastRequest.bpp);
   if (!openWindow(mLastRequest.w, mLastRequest.h, mLastRequest.bpp, mLastFullScreen)) {
      Print::error("  ! The previous mode could not be set again either.");
      Video::setWindowSize(0, 0);
      return;
   }
   readSurface();
   // These settings belong to the context, and the reopened window may have a new one, so they are
   // made again.
   if (checkDriver()) {
      glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
      if (gCaps.multisample)
         glEnable(GL_MULTISAMPLE_ARB);
   }
   Print::message("  > Resurrecting the texture manager.");
   Subsystems::current().rendering().resurrectDeviceTextures();
}

bool SDLDevice::setScreenMode(std::int32_t w, std::int32_t h, std::int32_t bpp, bool fullScreen, bool force,
                              bool repaint, bool savePrefs)
{
   const bool wasFullScreen = Video::isFullScreen();
   Print::message("Setting screen mode: %s %ix%ix%i", stateName(wasFullScreen), w, h, bpp);

   // This test and the next come before anything is changed, so a refusal leaves window and
   // textures as they were.
   if (mDesktop.bitsPerPixel < 32) {
      Print::error("  ! Desktop bit depth must be at least 32, current depth: %i.", mDesktop.bitsPerPixel);
      return false;
   }
   if (mResolutionList.empty()) {
      Print::error("  ! No resolutions available.");
      return false;
   }

   // Full screen takes an entry of the mode list; a window keeps the size asked for (within the
   // desktop), so a window size the player left is the one restored, listed or not.
   const Resolution chosen =
       fullScreen ? VideoModes::chooseEntry(mResolutionList, w, h)
                  : Resolution{std::clamp(w, 1, std::max(1, mDesktop.w)), std::clamp(h, 1, std::max(1, mDesktop.h)),
                               bpp > 0 ? bpp : 32};

   // Compares the size after the choice above: with a 1920x1080 desktop, a window request of
   // 3000x500 has become 1920x500. An unchanged mode counts as success and returns before
   // preferences or canvas are touched; force goes through the full change anyway.
   if (!force && fullScreen == wasFullScreen && chosen == Video::getResolution())
      return true;

   Print::message("  > Setting actual display mode: %s %ix%ix%i", stateName(wasFullScreen), chosen.w, chosen.h,
                  chosen.bpp);

   // Must come before the window is opened, because SDL may replace the context and the textures
   // in it would be lost. On the first mode there are none yet.
   if (mModeSetOnce) {
      Print::message("  > Killing the texture manager.");
      Subsystems::current().rendering().killDeviceTextures();
   }

   if (!openWindow(fullScreen ? w : chosen.w, fullScreen ? h : chosen.h, bpp, fullScreen)) {
      // A running game keeps a window and its textures: return to the mode it had.
      if (mModeSetOnce)
         restorePreviousWindow();
      // The requested mode was not reached, so this is false even when the previous window came
      // back.
      return false;
   }

   readSurface();
   SDL_SysWMinfo wm;
   SDL_VERSION(&wm.version);
   SDL_GetWMInfo(&wm);
   // Recorded for the next call, which compares its request with this mode.
   Video::setCurrentMode(chosen, fullScreen);

   if (!mIconSet) {
      // Set before the load, so a missing icon is not looked for again at each mode change.
      mIconSet = true;
      if (SDL_Surface* icon = Subsystems::current().rendering().loadWindowIcon()) {
         SDL_WM_SetIcon(icon, nullptr);
         // The icon is released here once it has been handed over.
         SDL_FreeSurface(icon);
      }
   }

   // Puts the pointer in the middle: 400, 300 for a mode of 800x600.
   SDL_WarpMouse(Uint16(std::max(0, chosen.w / 2)), Uint16(std::max(0, chosen.h / 2)));

   if (!checkDriver()) {
      // The textures killed above must come back on this way out too; on the first mode nothing
      // was killed.
      if (mModeSetOnce) {
         Print::message("  > Resurrecting the texture manager.");
         Subsystems::current().rendering().resurrectDeviceTextures();
      }
      return false;
   }

   // Pixel rows are read without padding. At the default of 4, a row of five 3-byte pixels would
   // be taken as 16 bytes instead of 15.
   glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
   if (gCaps.multisample)
      glEnable(GL_MULTISAMPLE_ARB);

   Print::message("  > Clearing front and back buffers.");
   glClearColor(0, 0, 0, 1);
   // The window is double buffered: each pass clears the back buffer and swaps, so two passes
   // reach both.
   for (int i = 0; i < 2; ++i) {
      glClear(GL_COLOR_BUFFER_BIT);
      SDL_GL_SwapBuffers();
   }

   // Only now are the context, its capabilities and its settings ready for the textures.
   if (mModeSetOnce) {
      Print::message("  > Resurrecting the texture manager.");
      Subsystems::current().rendering().resurrectDeviceTextures();
   }

   if (savePrefs) {
      Con::setBoolVariable("$pref::Video::fullScreen", fullScreen);
      // Three 32-bit numbers take at most 11 characters each; with two spaces and the terminator
      // that is 36, so 48 is enough.
      char buf[48];
      std::snprintf(buf, sizeof buf, "%d %d %d", chosen.w, chosen.h, chosen.bpp);
      Con::setVariable("$pref::Video::resolution", buf);
   }
   if (repaint)
      Con::callFunction("resetCanvas");

   // Reached only after a complete change. A failed first mode leaves it false, so the next
   // attempt is again treated as the first.
   mModeSetOnce = true;
   return true;
}

void SDLDevice::swapBuffers()
{
   SDL_GL_SwapBuffers();
}

bool SDLDevice::setVerticalSync(bool on)
{
   // Also false before a driver check has passed, since the flag is then still at its default.
   if (!gCaps.swapControl)
      return false;
   // Kept for the windows SDL creates later; the current one changes through GLX.
   SDL_GL_SetAttribute(SDL_GL_SWAP_CONTROL, on ? 1 : 0);
   const int interval = on ? 1 : 0;
   // The first extension present decides; when its call fails, the others are not tried.
   if (GLXEW_EXT_swap_control) {
      Display* dpy = glXGetCurrentDisplay();
      GLXDrawable drawable = glXGetCurrentDrawable();
      // This form names the display and drawable it acts on, so both must be current. It returns
      // nothing, so true means the request was made.
      if (!dpy || !drawable)
         return false;
      glXSwapIntervalEXT(dpy, drawable, interval);
      return true;
   }
   // The MESA and SGI calls return 0 on success.
   if (GLXEW_MESA_swap_control)
      return glXSwapIntervalMESA(unsigned(interval)) == 0;
   if (GLXEW_SGI_swap_control)
      return on ? glXSwapIntervalSGI(1) == 0 : false; // SGI's control cannot switch it off
   return false;
}

bool SDLDevice::isLowRes() const
{
   // Only the height counts: 1024x600 is low, 1280x720 is not.
   return Video::getResolution().h < 720;
}
