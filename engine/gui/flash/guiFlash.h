#pragma once
// GuiFlash: a control that plays one Flash movie inside its bounds. It sets the player kit up
// (file opener on the archives, the game's render and sound handlers, fscommands, Mouse.hide
// and Mouse.show), loads a movie with its mesh cache ("%s.csh", written on first load), feeds
// it time, mouse and keys, draws it into its bounds and raises "onMouseDown", "onMouseUp" and
// "onFinished" on itself. Movie script text ("script" and "agency" fscommands) is queued as a
// script-call game event and runs at the main loop's next dispatch, never inside a frame.
//
// Main thread only. Loading fails quietly for the player (the control shows nothing,
// movieName is cleared) with one console error naming the movie. The kit's handlers and its
// current root are process-wide: the last movie loaded is the kit's root. Texts answered by
// getFlashVariable and callMethod are values (the script methods copy them into the
// console's return space).

#include "gui/core/guiControl.h"
#include "swf/swfKit.h"

#include <cstdint>
#include <string>

class GuiFlash : public GuiControl {
   typedef GuiControl Parent;

public:
   DECLARE_CONOBJECT(GuiFlash);
   GuiFlash();
   ~GuiFlash() override;
   static void initPersistFields();

   // Real time in milliseconds; unset, the platform's clock (tests set their own).
   using Clock = std::uint32_t (*)();
   static void setClock(Clock clock);

   // False when the movie could not be loaded (movieName is then empty).
   bool loadMovie(const char* path);
   void unloadMovie();
   void reloadMovie();
   void playMovie();
   void stopMovie();
   bool isPlaying() const;
   void setPaused(bool paused) { mPaused = paused; }
   bool isPaused() const { return mPaused; }
   void setLooping(bool loop) { loopMovie = loop; }
   // Clamped to 0..1 (NaN and values not above 0 give 0).
   void setBackgroundAlpha(float alpha);
   float getBackgroundAlpha() const { return backgroundAlpha; }
   void gotoFrame(int frame);
   void gotoLabeledFrame(const char* label);
   void setFlashVariable(const char* path, const char* value);
   // "" without a movie; at most 255 characters.
   std::string getFlashVariable(const char* path);
   std::string callMethod(const char* method, const char* format, const char* const* args, int argCount);
   void sendKey(int flashKeyCode, bool pressed);
   // Builds the movie's cache file when it is missing or older than the movie.
   void buildCache(const char* moviePath, const char* cachePath);

   StringTableEntry getMovieName() const { return movieName; }
   gameswf::movie_interface* getMovie() const { return mMovie.get(); }
   int getMouseX() const { return mMouseX; }
   int getMouseY() const { return mMouseY; }
   int getMouseButtons() const { return mMouseButtons; }
   Point2F getScale() const { return {mScaleX, mScaleY}; }

   // The kit's Flash code of an engine key code or a navigation code (1024..1029); 0 for none.
   static int flashKeyCode(int code);
   static void setPlaybackSpeed(float speed) { sFlashPlaybackSpeed = speed; }
   static float playbackSpeed() { return sFlashPlaybackSpeed; }
   static bool isMouseHidden() { return sFlashMouseHidden; }
   // Mouse.hide and Mouse.show of the movies.
   static void flashHideMouse();
   static void flashShowMouse();
   // Colour helpers: "r g b" as floats 0..1 or integers 0..255, to ((r << 8 | g) << 8) | b.
   static std::uint32_t colorFToHex(const char* text);
   static std::uint32_t colorIToHex(const char* text);

   void setBounds(const Point2F& position, const Point2F& extent) override;
   void onRender(const Point2F& offset, const RectF& updateRect) override;
   void onSleep() override;
   void onPreRender() override;
   void onMouseUp(const GuiEvent& event) override;
   void onMouseDown(const GuiEvent& event) override;
   void onMouseMove(const GuiEvent& event) override;
   void onMouseDragged(const GuiEvent& event) override;
   void onRightMouseDown(const GuiEvent& event) override;
   void onRightMouseUp(const GuiEvent& event) override;
   bool onKeyDown(const GuiEvent& event) override;
   bool onKeyUp(const GuiEvent& event) override;
   bool onNavigationInput(const GuiEvent& event) override;

private:
   static void setupFlashKit();
   static std::uint32_t now();
   static void releaseTextures(void* self);
   void writeCache(const char* cachePath);
   void updateScale();
   void trackMouse(const GuiEvent& event);

   gameswf::smart_ptr<gameswf::movie_definition> mMovieDef;
   gameswf::smart_ptr<gameswf::movie_interface> mMovie;
   std::int32_t mDeviceEventHandle = -1;
   StringTableEntry movieName;
   std::uint32_t mLastTicks = 0;
   std::int32_t mLastFrame = 0;
   std::int32_t mMovieWidth = 0, mMovieHeight = 0;
   std::int32_t mMouseX = 0, mMouseY = 0, mMouseButtons = 0;
   float mScaleX = 1.0f, mScaleY = 1.0f;
   float backgroundAlpha = 1.0f;
   bool loopMovie = false;
   bool mPlaying = false;
   bool mPaused = false;
   // A press not yet handed to the movie, and a release waiting for it.
   bool mPressUnseen = false;
   bool mReleasePending = false;

   static float sFlashPlaybackSpeed;
   static bool sFlashMouseHidden;
   static Clock sClock;
};
