/*
 * A GUI control that plays one Flash movie: it loads the file, advances it before each render,
 * draws it in its own rectangle and passes on mouse and keys. loadMovie builds a definition, from
 * a cache file next to the movie when that is usable, and then an instance of it; playMovie and
 * stopMovie switch that instance's play state. onPreRender feeds it input and elapsed time and
 * watches for its end, and onRender draws it. The kit's handlers and callbacks are shared by the
 * whole process and must be installed by setupFlashKit before a movie is opened. Commands sent by
 * a movie come back through flashFsCommand.
 */
#include "gui/flash/guiFlash.h"

#include "audio/fmodEventManager.h"
#include "console/console.h"
#include "console/consoleTypes.h"
#include "console/functions/scriptCall.h"
#include "console/stringTable.h"
#include "core/fileStream.h"
#include "core/filterStream.h"
#include "core/resourceFacade.h"
#include "dgl/device/deviceEvents.h"
#include "dgl/device/gfxDevice.h"
#include "gui/core/guiCanvas.h"
#include "gui/flash/flashRenderHandler.h"
#include "gui/flash/flashSoundHandler.h"
#include "platformSDL/eventSink.h"
#include "platformSDL/inputCodes.h"
#include "platformSDL/platform.h"
#include "platformSDL/platformFolders.h"
#include "platformSDL/platformStrings.h"
#include "swf/swfFile.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

IMPLEMENT_CONOBJECT(GuiFlash);

// Multiplies the time step after its cap, so at 2.0 a capped step of 0.5 s advances the movie by 1
// s.
float GuiFlash::sFlashPlaybackSpeed = 1.0f;
bool GuiFlash::sFlashMouseHidden = false;
// Null selects the platform clock; a replacement must count milliseconds too.
GuiFlash::Clock GuiFlash::sClock = nullptr;

namespace {

// Compared with the fourth byte of a cache file. After a change here loose cache files with the
// old number are refused, and loadMovie builds them again.
constexpr std::uint8_t kCacheVersion = 8;
constexpr std::size_t kScriptTextMax = ScriptCallEvent::kTextSize - 1;
constexpr std::size_t kResultMax = 255;

// The live controls, to name the movie that sent an fscommand.
std::vector<GuiFlash*>& liveControls()
{
   static std::vector<GuiFlash*> controls;
   return controls;
}

// loadMovie sets the name as its last step, so a movie that sends a command earlier is reported as
// "(a movie)".
const char* movieNameOf(const gameswf::movie_interface* movie)
{
   for (const GuiFlash* c : liveControls())
      if (c->getMovie() == movie && c->getMovieName() && *c->getMovieName())
         return c->getMovieName();
   return "(a movie)";
}

// The stream goes back to ResourceFacade through the function given here, when the kit is done
// with the file.
gameswf::file* flashOpenFile(const char* path)
{
   Stream* stream = ResourceFacade::openStream(path);
   if (!stream)
      return nullptr;
   return new gameswf::stream_file(stream, [](Stream* s) { ResourceFacade::closeStream(s); });
}

void postScript(const gameswf::movie_interface* movie, const char* text)
{
   // Text that is too long is refused whole, because a script cut in the middle would be a
   // different script.
   if (std::strlen(text) > kScriptTextMax) {
      Con::printError("Flash: %s: script text of %zu characters refused (at most %zu)", movieNameOf(movie),
                      std::strlen(text), kScriptTextMax);
      return;
   }
   ScriptCallEvent event;
   if (ScriptCall::setText(event, text))
      Platform::postEvent(event);
}

void flashFsCommand(gameswf::movie_interface* movie, const char* command, const char* args)
{
   if (!command)
      return;
   // A null argument string becomes empty so the handlers below can measure and compare it.
   // Commands not listed are ignored.
   args = args ? args : "";
   if (std::strcmp(command, "script") == 0 || std::strcmp(command, "agency") == 0)
      postScript(movie, args);
   else if (std::strcmp(command, "soundPlay") == 0)
      gFMODEventManager.playEvent(args);
   else if (std::strcmp(command, "soundStop") == 0)
      gFMODEventManager.stopEventByName(args);
}

void discardLog(bool, const char*) {}

bool cacheIsUsable(const char* moviePath, const char* cachePath)
{
   Stream* stream = ResourceFacade::openStream(cachePath);
   if (!stream)
      return false;
   // A FilterStream is accepted as it is, without a look at the version byte or the file times.
   bool usable = dynamic_cast<FilterStream*>(stream) != nullptr;
   if (!usable) {
      std::uint8_t head[4] = {};
      const bool versionOk = stream->read(sizeof head, head) && head[3] == kCacheVersion;
      std::uint64_t c0 = 0, movieTime = 0, c1 = 0, cacheTime = 0;
      const bool timesKnown = Platform::getFileTimes(moviePath, &c0, &movieTime) &&
                              Platform::getFileTimes(cachePath, &c1, &cacheTime);
      // Archive entries have no readable times: the version byte alone decides.
      usable = versionOk && (!timesKnown || Platform::compareFileTimes(movieTime, cacheTime) <= 0);
   }
   ResourceFacade::closeStream(stream);
   return usable;
}

// Copies the kit's text, so the result does not depend on how long the kit keeps it. Null becomes
// an empty string and 300 characters become 255.
std::string cut(const char* text)
{
   std::string s = text ? text : "";
   if (s.size() > kResultMax)
      s.resize(kResultMax);
   return s;
}

} // namespace

GuiFlash::GuiFlash() : movieName(StringTable::empty())
{
   // Only the release callback has work to do: the bitmap records build their textures again at
   // the next draw.
   mDeviceEventHandle = registerDeviceEventCallback([](void*) {}, &GuiFlash::releaseTextures, this);
   liveControls().push_back(this);
}

GuiFlash::~GuiFlash()
{
   // The device callback holds a plain pointer to this control, so it is removed before anything
   // is torn down. The control leaves the live list last, so it can still be looked up while its
   // movie unloads.
   unregisterDeviceEventCallback(mDeviceEventHandle);
   unloadMovie();
   std::erase(liveControls(), this);
}

void GuiFlash::initPersistFields()
{
   Parent::initPersistFields();
   addGroup("Flash");
   addField("movieName", TypeCaseString, FieldOf(GuiFlash, movieName));
   addField("backgroundAlpha", TypeF32, FieldOf(GuiFlash, backgroundAlpha));
   addField("loopMovie", TypeBool, FieldOf(GuiFlash, loopMovie));
   endGroup("Flash");
}

void GuiFlash::setClock(Clock clock)
{
   sClock = clock;
}

std::uint32_t GuiFlash::now()
{
   return sClock ? sClock() : Platform::getRealTimeMs();
}

void GuiFlash::setupFlashKit()
{
   // One set-up for both the load and the cache paths: a later one would replace the handlers
   // and silence live sounds.
   static bool ready = false;
   if (ready)
      return;
   ready = true;
   gameswf::register_log_callback(discardLog);
   gameswf::register_fscommand_callback(flashFsCommand);
   gameswf::register_file_opener_callback(flashOpenFile);
   // The handlers live for the process.
   static render_handler_qx renderHandler;
   // Built on the first pass through here, and it looks for the event system only then. Audio must
   // have started before the first movie is set up, or movie sounds stay silent for the rest of
   // the process.
   static gameswf::FMOD_sound_handler soundHandler;
   gameswf::set_render_handler(&renderHandler);
   gameswf::set_sound_handler(&soundHandler);
   gameswf::register_hide_mouse_callback(flashHideMouse);
   gameswf::register_show_mouse_callback(flashShowMouse);
}

void GuiFlash::flashHideMouse()
{
   if (gCanvas)
      gCanvas->setCursorEnabled(false);
   // Recorded even without a canvas, so the flag tells what the movie asked for and not what the
   // cursor does.
   sFlashMouseHidden = true;
}

void GuiFlash::flashShowMouse()
{
   if (gCanvas)
      gCanvas->setCursorEnabled(true);
   sFlashMouseHidden = false;
}

// Bitmaps belong to the definition, so one pass over it covers all that the instance draws. Their
// images are kept.
void GuiFlash::releaseTextures(void* self)
{
   const auto* control = static_cast<GuiFlash*>(self);
   if (!control->mMovieDef)
      return;
   for (int i = 0; i < control->mMovieDef->get_bitmap_info_count(); ++i)
      if (gameswf::bitmap_info* b = control->mMovieDef->get_bitmap_info(i))
         b->release_texture();
}

// Replaces the current movie, which is gone even when the new one fails to load. On success the
// movie stands still until playMovie is called.
bool GuiFlash::loadMovie(const char* path)
{
   if (!path || !*path)
      return false;
   setupFlashKit();
   unloadMovie();
   const gameswf::movie_info info = gameswf::get_movie_info(path);
   mMovieWidth = info.width;
   mMovieHeight = info.height;
   if (info.version == 0) {
      Con::printError("Can't get info about '%s'", path);
      return false;
   }
   char cachePath[1024];
   // The cache name is the whole movie path plus the suffix: menu.swf gives menu.swf.csh.
   std::snprintf(cachePath, sizeof cachePath, "%s.csh", path);
   bool fromCache = false;
   // If the kit cannot build a definition with the cache, fromCache stays false; the movie is then
   // read without it and the cache is written anew.
   if (cacheIsUsable(path, cachePath)) {
      mMovieDef = gameswf::create_movie(path, cachePath);
      fromCache = bool(mMovieDef);
   }
   if (!mMovieDef)
      mMovieDef = gameswf::create_movie(path);
   if (!mMovieDef) {
      Con::printError("Can't create movie definition for '%s'", path);
      return false;
   }
   mMovie.reset(mMovieDef->create_instance());
   if (!mMovie) {
      Con::printError("Can't create movie interface for '%s'", path);
      // Definition and instance are held together or not at all, so the other methods need only
      // test mMovie.
      mMovieDef.reset();
      return false;
   }
   gameswf::set_current_root(mMovie.get());
   if (!fromCache)
      writeCache(cachePath);
   mMovie->set_background_alpha(backgroundAlpha);
   // playMovie resets the clock and starts the movie only when it finds it in STOP, so a new
   // instance is put there.
   mMovie->set_play_state(gameswf::STOP);
   // onPreRender reads this variable after each step and ends the movie once it is true.
   mMovie->set_variable("_root.done", "false");
   updateScale();
   // Set last, so after a failed load the name is empty and reloadMovie has nothing to do.
   movieName = StringTable::insert(path, true);
   return true;
}

void GuiFlash::writeCache(const char* cachePath)
{
   if (!mMovieDef)
      return;
   // The throw-away run of the precompute step must not post the movie's script text or
   // hide the mouse: that happens when the movie really plays.
   gameswf::register_fscommand_callback(nullptr);
   gameswf::register_hide_mouse_callback(nullptr);
   gameswf::register_show_mouse_callback(nullptr);
   mMovieDef->precompute_cached_data();
   // Put back before the file is opened, so the early return below cannot leave the process
   // without its callbacks.
   gameswf::register_fscommand_callback(flashFsCommand);
   gameswf::register_hide_mouse_callback(flashHideMouse);
   gameswf::register_show_mouse_callback(flashShowMouse);
   // Relative paths land in the user data folder.
   FileStream stream;
   if (!ResourceFacade::openFileForWrite(stream, cachePath, File::Write)) {
      Con::printWarning("Flash: cannot write the movie cache %s", cachePath);
      return;
   }
   // No closing function is passed: the stream is a local object and is closed here, unlike those
   // from flashOpenFile.
   gameswf::stream_file out(&stream, nullptr);
   mMovieDef->output_cached_data(&out, true);
   stream.close();
}

// Writes the cache without playing the movie. Unless the cache file is already as new as the
// movie, whatever this control was showing is unloaded first.
void GuiFlash::buildCache(const char* moviePath, const char* cachePath)
{
   if (!moviePath || !*moviePath)
      return;
   // Declared outside the branch because cachePath may point into it until the end of the method.
   char defaultCache[1024];
   if (!cachePath || !*cachePath) {
      std::snprintf(defaultCache, sizeof defaultCache, "%s.csh", moviePath);
      cachePath = defaultCache;
   }
   std::uint64_t c0 = 0, movieTime = 0, c1 = 0, cacheTime = 0;
   if (Platform::isRegularFile(moviePath) && Platform::isRegularFile(cachePath) &&
       Platform::getFileTimes(moviePath, &c0, &movieTime) && Platform::getFileTimes(cachePath, &c1, &cacheTime) &&
       Platform::compareFileTimes(movieTime, cacheTime) <= 0)
      return;
   setupFlashKit();
   unloadMovie();
   if (gameswf::get_movie_info(moviePath).version == 0)
      return;
   mMovieDef = gameswf::create_movie(moviePath);
   if (!mMovieDef)
      return;
   mMovie.reset(mMovieDef->create_instance());
   if (!mMovie) {
      mMovieDef.reset();
      return;
   }
   gameswf::set_current_root(mMovie.get());
   writeCache(cachePath);
}

// Can be called with nothing loaded. The movie is stopped first, while the instance still exists
// to be asked for its state. The current root is cleared only if it is this movie, since another
// control may have set its own.
void GuiFlash::unloadMovie()
{
   stopMovie();
   if (mMovie && gameswf::get_current_root() == mMovie.get())
      gameswf::set_current_root(nullptr);
   mMovie.reset();
   mMovieDef.reset();
   movieName = StringTable::empty();
}

void GuiFlash::reloadMovie()
{
   if (!movieName || !*movieName)
      return;
   // The name is kept before the unload clears it.
   const std::string name = movieName;
   // This one variable is carried over to the new instance, cut to 255 characters; the rest of the
   // movie's state starts afresh.
   const std::string crapId = mMovie ? cut(mMovie->get_variable("_root.crapID")) : std::string();
   unloadMovie();
   loadMovie(name.c_str());
   if (mMovie)
      mMovie->set_variable("_root.crapID", crapId.c_str());
   playMovie();
}

void GuiFlash::playMovie()
{
   // Restarting the clock here keeps the time spent stopped out of the first step. A movie already
   // in PLAY keeps its timing, and the call then only lifts the pause.
   if (mMovie && mMovie->get_play_state() == gameswf::STOP) {
      mMovie->set_play_state(gameswf::PLAY);
      mLastTicks = now();
      mLastFrame = mMovie->get_current_frame();
   }
   mPlaying = true;
   mPaused = false;
}

void GuiFlash::stopMovie()
{
   // Sounds are stopped only if this movie was running. The sound handler is shared, so stopping
   // an idle control must not silence another movie.
   if (mMovie && mMovie->get_play_state() == gameswf::PLAY) {
      if (gameswf::sound_handler* sh = gameswf::get_sound_handler())
         sh->stop_all_sounds();
      mMovie->set_play_state(gameswf::STOP);
   }
   mPlaying = false;
   mPaused = false;
}

bool GuiFlash::isPlaying() const
{
   if (!mMovie || !mPlaying)
      return false;
   // A movie can stop itself; without looping that counts as finished even though mPlaying is
   // still set.
   if (!loopMovie && mMovie->get_play_state() == gameswf::STOP)
      return false;
   return true;
}

void GuiFlash::setBackgroundAlpha(float alpha)
{
   // Limits to 0..1: 1.5 becomes 1 and -0.2 becomes 0. A NaN fails the comparison and also becomes
   // 0.
   backgroundAlpha = alpha > 0.0f ? std::min(alpha, 1.0f) : 0.0f;
   if (mMovie)
      mMovie->set_background_alpha(backgroundAlpha);
}

void GuiFlash::gotoFrame(int frame)
{
   // The jump leaves the movie in STOP, so playMovie is needed to run on from the new frame.
   if (mMovie)
      mMovie->goto_frame(frame, false, gameswf::STOP);
}

void GuiFlash::gotoLabeledFrame(const char* label)
{
   if (mMovie && label)
      mMovie->goto_labeled_frame(label, false, gameswf::STOP);
}

void GuiFlash::setFlashVariable(const char* path, const char* value)
{
   if (mMovie && path)
      mMovie->set_variable(path, value ? value : "");
}

std::string GuiFlash::getFlashVariable(const char* path)
{
   if (!mMovie || !path)
      return {};
   return cut(mMovie->get_variable(path));
}

std::string GuiFlash::callMethod(const char* method, const char* format, const char* const* args, int argCount)
{
   if (!mMovie || !method)
      return {};
   // At most 10 arguments are passed on, and args must hold as many entries as argCount says.
   return cut(mMovie->call_method(method, format ? format : "", args, std::clamp(argCount, 0, 10)));
}

void GuiFlash::sendKey(int code, bool pressed)
{
   // Code 0 is flashKeyCode's answer for a key without a Flash equivalent, and is dropped.
   if (mMovie && code)
      mMovie->notify_key_event(code, pressed);
}

void GuiFlash::updateScale()
{
   // A zero extent gives scale 0 (the mouse at 0), never infinity.
   mScaleX = mExtent.x > 0 ? float(mMovieWidth) / mExtent.x : 0.0f;
   mScaleY = mExtent.y > 0 ? float(mMovieHeight) / mExtent.y : 0.0f;
}

void GuiFlash::setBounds(const Point2F& position, const Point2F& extent)
{
   Parent::setBounds(position, extent);
   // Without a movie there is no size to scale to; loadMovie works the scale out itself.
   if (mMovie)
      updateScale();
}

void GuiFlash::onSleep()
{
   // This also clears movieName, so reloadMovie cannot bring the movie back after sleep; it has to
   // be loaded by path.
   unloadMovie();
   Parent::onSleep();
}

void GuiFlash::onPreRender()
{
   if (!mMovie)
      return;
   const std::uint32_t t = now();
   // The unsigned difference survives a wrap of the clock: from 0xFFFFFFF0 to 0x10 is 32 ms. The
   // cap turns a stall of 3 s into a step of half a second.
   const float dt = std::min(float(std::uint32_t(t - mLastTicks)) / 1000.0f, 0.5f);
   // Updated even while paused, so resuming does not advance the movie by the length of the pause.
   mLastTicks = t;
   mMovie->notify_mouse_state(mMouseX, mMouseY, mMouseButtons);
   // A press and release inside one frame: the movie sees the press now, the release next.
   mPressUnseen = false;
   if (mReleasePending) {
      mReleasePending = false;
      mMouseButtons &= ~1;
   }
   if (!mPlaying || mPaused)
      return;
   // The script callback may unload or reload this movie: hold it for the step.
   gameswf::smart_ptr<gameswf::movie_interface> movie = mMovie;
   movie->advance(sFlashPlaybackSpeed * dt);
   const int frame = movie->get_current_frame();
   const bool done = stringToBool(movie->get_variable("_root.done"));
   // Without looping, a frame number that falls means the movie ran past its end: from 99 back to
   // 0 finishes it. A jump backwards by the movie itself counts the same.
   if (done || (!loopMovie && frame < mLastFrame)) {
      // All state is settled before onFinished runs, because the script may load or start a movie
      // from there. Nothing of the control is touched after the call.
      mLastFrame = frame;
      stopMovie();
      Con::callMethod(this, "onFinished");
      return;
   }
   mLastFrame = frame;
}

void GuiFlash::onRender(const Point2F& offset, const RectF&)
{
   if (!mMovie)
      return;
   gfxPushState();
   gfxPushMatrix(kGfxProjection);
   // The projection is replaced by a plain -1..1 square for the movie's drawing. The pops below
   // must mirror the pushes, or the controls drawn next inherit this state.
   gfxSetOrtho(-1, 1, 1, -1, -1, 1);
   Point2F p0, p1;
   globalToScreenPoint(p0, offset);
   globalToScreenPoint(p1, offset + mExtent);
   // The viewport is given in screen coordinates, taken from the control's two opposite corners.
   mMovie->set_display_viewport(p0.x, p0.y, p1.x - p0.x, p1.y - p0.y);
   mMovie->display();
   gfxPopMatrix(kGfxProjection);
   gfxPopState();
}

void GuiFlash::trackMouse(const GuiEvent& event)
{
   Point2F local;
   globalToLocalCoord(local, event.mousePoint);
   // From control to movie coordinates: a movie 800 wide in a control 400 wide has scale 2, so x =
   // 100 becomes 200.
   mMouseX = int(local.x * mScaleX);
   mMouseY = int(local.y * mScaleY);
}

void GuiFlash::onMouseMove(const GuiEvent& event)
{
   trackMouse(event);
}

void GuiFlash::onMouseDragged(const GuiEvent& event)
{
   trackMouse(event);
}

void GuiFlash::onMouseDown(const GuiEvent& event)
{
   trackMouse(event);
   // Bit 0 is the left button and bit 1 the right. A new press also cancels a release still
   // waiting from the last one.
   mMouseButtons |= 1;
   mPressUnseen = true;
   mReleasePending = false;
   Con::callMethod(this, "onMouseDown");
}

void GuiFlash::onMouseUp(const GuiEvent& event)
{
   trackMouse(event);
   // If onPreRender has not yet reported the press, the bit stays set and the release waits. The
   // next frame then sends 1 and clears the bit, and the one after sends 0.
   if (mPressUnseen)
      mReleasePending = true;
   else
      mMouseButtons &= ~1;
   Con::callMethod(this, "onMouseUp");
}

void GuiFlash::onRightMouseDown(const GuiEvent&)
{
   mMouseButtons |= 2;
}

void GuiFlash::onRightMouseUp(const GuiEvent&)
{
   mMouseButtons &= ~2;
}

bool GuiFlash::onKeyDown(const GuiEvent& event)
{
   sendKey(flashKeyCode(event.keyCode), true);
   // The parent gets the key whether or not the movie used it, and its answer is the one returned.
   GuiControl* parent = getParentControl();
   return parent ? parent->onKeyDown(event) : false;
}

bool GuiFlash::onKeyUp(const GuiEvent& event)
{
   sendKey(flashKeyCode(event.keyCode), false);
   GuiControl* parent = getParentControl();
   return parent ? parent->onKeyUp(event) : false;
}

bool GuiFlash::onNavigationInput(const GuiEvent& event)
{
   // Only the six codes 1024 to 1029 count here. Others give 0 and are answered with false, as is
   // any input without a movie.
   const int code = event.navigationCode >= 1024 && event.navigationCode <= 1029 ? flashKeyCode(event.navigationCode) : 0;
   if (!mMovie || !code)
      return false;
   mMovie->notify_key_event(code, false);
   return true;
}

// Translates engine key codes to the key numbers Flash scripts expect; 0 means there is none.
// Navigation codes come first because the range test below would reject them.
int GuiFlash::flashKeyCode(int code)
{
   switch (code) {
   case 1024: return 38;
   case 1025: return 39;
   case 1026: return 40;
   case 1027: return 37;
   case 1028: return 13;
   case 1029: return 27;
   default: break;
   }
   using namespace InputEventCodes;
   if (code < 0 || code > 255)
      return 0;
   // These offsets tie the ranges to the values in InputEventCodes. Flash digits start at 48, so
   // adding 25 is right only while KEY_0 is 23; likewise letters start at 65, numpad digits at 96
   // and function keys at 112.
   if (code >= KEY_0 && code <= KEY_0 + 9)
      return code + 25;
   if (code >= KEY_A && code <= KEY_A + 25)
      return code + 32;
   if (code >= KEY_NUMPAD0 && code <= KEY_NUMPAD0 + 9)
      return code + 26;
   if (code >= KEY_F1 && code <= KEY_F1 + 14)
      return code + 25;
   switch (code) {
   case KEY_BACKSPACE: return 8;
   case KEY_TAB: return 9;
   case KEY_RETURN: return 13;
   case KEY_CONTROL: return 17;
   case KEY_ALT: return 18;
   case KEY_SHIFT: return 16;
   case KEY_CAPSLOCK: return 20;
   case KEY_ESCAPE: return 27;
   case KEY_SPACE: return 32;
   case KEY_PAGE_DOWN: return 34;
   case KEY_PAGE_UP: return 33;
   case KEY_END: return 35;
   case KEY_HOME: return 36;
   case KEY_LEFT: return 37;
   case KEY_UP: return 38;
   case KEY_RIGHT: return 39;
   case KEY_DOWN: return 40;
   case KEY_INSERT: return 45;
   case KEY_DELETE: return 46;
   case KEY_HELP: return 47;
   case KEY_NUMPADENTER: return 108;
   case KEY_NUMLOCK: return 144;
   case KEY_MINUS: return 189;
   case KEY_EQUALS: return 187;
   case KEY_LBRACKET: return 219;
   case KEY_RBRACKET: return 221;
   case KEY_BACKSLASH: return 220;
   case KEY_SEMICOLON: return 186;
   case KEY_APOSTROPHE: return 222;
   case KEY_SLASH: return 191;
   default: return 0;
   }
}

// Packs three components of 0..1 as 0xRRGGBB, cutting fractions off: "1 0.5 0" gives 255, 127 and
// 0, so 0xFF7F00.
std::uint32_t GuiFlash::colorFToHex(const char* text)
{
   float r = 0, g = 0, b = 0;
   scanString(text ? text : "", "%g %g %g", &r, &g, &b);
   // Unsigned 32 bits; a component above 255 spills into the one before it.
   const auto c = [](float v) { return std::uint32_t(std::int64_t(v * 255.0f)); };
   return ((c(r) << 8) | c(g)) << 8 | c(b);
}

// The same packing for components of 0..255: "255 128 0" gives 0xFF8000. Nothing is clamped, so a
// green of 256 comes out as a red of 1.
std::uint32_t GuiFlash::colorIToHex(const char* text)
{
   int r = 0, g = 0, b = 0;
   scanString(text ? text : "", "%d %d %d", &r, &g, &b);
   return ((std::uint32_t(r) << 8) | std::uint32_t(g)) << 8 | std::uint32_t(b);
}
