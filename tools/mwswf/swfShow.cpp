/*
 * Plays one movie in a window and can hand back its last drawn frame as PNG bytes. The movie is
 * probed first, then graphics, window and audio are started, and the render and sound handlers are
 * registered before the movie is created. One loop then polls events, advances the movie unless a
 * frame was chosen, draws, takes the shot if due, and swaps. Every exit from that loop passes
 * through the same teardown, in which the movie goes before the handlers and the handlers before
 * audio and video.
 */
#include "swfShow.h"

#include "audio/fmodEventManager.h"
#include "console/console.h"
#include "core/fileStream.h"
#include "core/frameAllocator.h"
#include "core/memStream.h"
#include "dgl/bitmap/gBitmap.h"
#include "dgl/device/gfxDevice.h"
#include "dgl/device/gfxResources.h"
#include "gui/flash/flashRenderHandler.h"
#include "gui/flash/flashSoundHandler.h"
#include "platformSDL/platform.h"
#include "platformSDL/sdlDevice.h"
#include "platformSDL/video.h"
#include "services/renderingSystem.h"
#include "services/subsystems.h"
#include "swf/swfFile.h"
#include "swf/swfKit.h"

#include <SDL/SDL.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace MwSwf {
namespace {

gameswf::file* openFile(const char* path)
{
   auto stream = std::make_unique<FileStream>();
   if (!stream->open(path, File::Read))
      return nullptr;
   // The file takes over the raw stream together with the function that deletes it. Until this
   // line the unique_ptr owns the stream, so a failed open frees it.
   return new gameswf::stream_file(stream.release(), [](Stream* s) { delete s; });
}

bool quitAsked()
{
   SDL_Event e;
   bool quit = false;
   // The queue is emptied even once quit is set; the short circuit skips only the test, not the
   // poll.
   while (SDL_PollEvent(&e))
      quit = quit || e.type == SDL_QUIT || (e.type == SDL_KEYDOWN && e.key.keysym.sym == SDLK_ESCAPE);
   return quit;
}

void drawFrame(gameswf::movie_interface& movie, int w, int h)
{
   gfxBeginFrame();
   gfxClear(kGfxClearColor | kGfxClearDepth | kGfxClearStencil, 0, 0, 0, 1);
   gfxResetStencilBits();
   movie.set_display_viewport(0, 0, float(w), float(h));
   movie.display();
   gfxEndFrame();
}

// Reads four bytes per pixel and drops the alpha, since the bitmap is RGB: pixel 1 goes from
// rgba[4..6] to out[3..5]. png is assigned only on success, so a failure leaves the caller's bytes
// as they were.
bool readShot(int w, int h, std::vector<std::uint8_t>& png)
{
   std::vector<std::uint8_t> rgba(std::size_t(w) * std::size_t(h) * 4);
   if (gfxReadPixels(0, 0, w, h, rgba.data()) <= 0)
      return false;
   GBitmap bitmap(std::uint32_t(w), std::uint32_t(h), false, GBitmap::RGB);
   std::uint8_t* out = bitmap.getBits();
   for (std::size_t i = 0; i < std::size_t(w) * std::size_t(h); ++i)
      for (int c = 0; c < 3; ++c)
         out[i * 3 + std::size_t(c)] = rgba[i * 4 + std::size_t(c)];
   MemStream mem;
   if (!bitmap.writePng(mem))
      return false;
   png.assign(mem.data(), mem.data() + mem.getStreamSize());
   return true;
}

} // namespace

int showMovie(const ShowOptions& options, std::vector<std::uint8_t>& png, std::string& error)
{
   Con::init();
   FrameAllocator::init();
   gameswf::register_file_opener_callback(openFile);
   const gameswf::movie_info info = gameswf::get_movie_info(options.moviePath.c_str());
   // A rejected movie returns here before the window, audio and handlers exist, so there is
   // nothing of theirs to tear down.
   if (info.version == 0) {
      error = options.moviePath + ": not a playable movie";
      return 1;
   }
   RenderingSystem& rendering = Subsystems::current().rendering();
   rendering.gfxInit();
   // The window's modes: the two every desktop opens at first, and the movie's size (a desktop
   // that takes any size lists only itself).
   SDLDevice::backend().listModes = [&info] {
      return std::vector<std::pair<int, int>>{{640, 480}, {800, 600}, {info.width, info.height}};
   };
   if (!Platform::initVideo(info.width, info.height, "mwswf")) {
      error = "cannot open a window";
      return 1;
   }
   // The window opens at a size every desktop shows; the game's scripts then set the mode.
   Video::setScreenMode(info.width, info.height, 32, false);
   bindAudioSwitches();
   gFMODEventManager.init(false, false, -1, "", false);

   // The handlers live for the process, as in the game.
   static render_handler_qx renderHandler;
   static gameswf::FMOD_sound_handler soundHandler;
   gameswf::set_render_handler(&renderHandler);
   gameswf::set_sound_handler(&soundHandler);

   int result = 0;
   {
      // The inner block bounds the lifetime of both smart pointers: they let go of the movie
      // before the handlers are cleared and the device is shut down. A null definition gives a
      // null movie, which is reported below.
      gameswf::smart_ptr<gameswf::movie_definition> def = gameswf::create_movie(options.moviePath.c_str());
      gameswf::smart_ptr<gameswf::movie_interface> movie(def ? def->create_instance() : nullptr);
      if (!movie) {
         error = options.moviePath + ": the movie cannot be played";
         result = 1;
      } else {
         gameswf::set_current_root(movie.get());
         movie->advance(0.0f);
         if (!options.frame.empty()) {
            char* end = nullptr;
            const long n = std::strtol(options.frame.c_str(), &end, 10);
            bool found = true;
            // The text counts as a number only if strtol consumes all of it: "12" goes to frame
            // 12, while "12a" stops at the 'a' and is looked up as a label. Only a label can be
            // reported as not found.
            if (end && *end == 0 && end != options.frame.c_str())
               movie->goto_frame(int(n), true, gameswf::STOP);
            else
               found = movie->goto_labeled_frame(options.frame.c_str(), true, gameswf::STOP);
            if (!found) {
               error = options.moviePath + ": no frame labelled " + options.frame;
               result = 1;
            }
         }
         const Resolution mode = Video::getResolution();
         const int w = mode.w, h = mode.h;
         const std::uint32_t start = Platform::getRealTimeMs();
         std::uint32_t last = start;
         while (result == 0) {
            const std::uint32_t now = Platform::getRealTimeMs();
            const float elapsed = float(now - start) / 1000.0f;
            // quitAsked comes first so that events are polled on each pass. A shot with no play
            // time makes the first pass the last; with 2 seconds it is taken on the first pass
            // that starts at or after 2 seconds. The pass that sets done still draws, so even 0
            // seconds shows one frame.
            const bool done = quitAsked() || (options.seconds >= 0 && elapsed >= options.seconds) ||
                              (options.shot && options.seconds < 0);
            if (options.frame.empty())
               movie->advance(float(now - last) / 1000.0f);
            last = now;
            drawFrame(*movie, w, h);
            // The pixels are read before the swap, because the back buffer's contents are not
            // dependable after it.
            if (done && options.shot && !readShot(w, h, png)) {
               error = "cannot read the window's pixels";
               result = 1;
            }
            Video::swapBuffers();
            gFMODEventManager.update();
            if (done)
               break;
            Platform::sleep(5);
         }
         gameswf::set_current_root(nullptr);
      }
   }
   gameswf::set_sound_handler(nullptr);
   gameswf::set_render_handler(nullptr);
   gFMODEventManager.shutdown();
   Video::shutdown();
   return result;
}

} // namespace MwSwf
