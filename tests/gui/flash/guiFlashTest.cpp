// GuiFlash through the console: loading from the archives, play and stop, the end tests, the
// set clock, keys, fscommands, device loss and the colour helpers.

#include "gui/core/guiFixture.h"

#include "dgl/device/deviceEvents.h"
#include "gui/flash/flashRenderHandler.h"
#include "gui/flash/guiFlash.h"
#include "platformSDL/eventSink.h"
#include "platformSDL/inputCodes.h"
#include "platformSDL/platformFolders.h"
#include "support/tempFolder.h"
#include "swfBuild.h"

#include <cmath>
#include <filesystem>

namespace {

using guitest::Bytes;

// Milliseconds read by testClock. GuiFlash takes a plain function as its clock, so the time has to
// live outside the fixture.
std::uint32_t gNow = 0;
std::uint32_t testClock()
{
   return gNow;
}

// Builds a movie from its text form. Pictures named in the text, such as checker.png, are looked
// up in sample/ui. A build failure is an EXPECT because ASSERT cannot be used in a function that
// returns a value.
Bytes movie(const std::string& text)
{
   MwSwf::BuildOptions options;
   options.baseFolder = std::string(MW_SOURCE_DIR) + "/sample/ui";
   options.fontFolder = MW_SWF_FONT_DIR;
   std::vector<std::uint8_t> out;
   std::string error;
   EXPECT_TRUE(MwSwf::buildMovie("test.txt", text, options, out, error)) << error;
   return Bytes(out.begin(), out.end());
}

// A movie whose header is whole but whose tags stop short.
Bytes cutMovie(Bytes bytes)
{
   // Cuts to 40 bytes. The minimum matters: resize on a shorter movie would pad it with zeros.
   bytes.resize(std::min<std::size_t>(bytes.size(), 40));
   return bytes;
}

// Script-call events posted while it is installed.
class ScriptSink final : public EventSink {
public:
   void postEvent(const GameEvent& event) override
   {
      // The type is checked before the cast, as other events also come through here. The text is
      // copied, so it stays readable after the event is gone.
      if (event.type == ScriptCallEventType)
         texts.emplace_back(static_cast<const ScriptCallEvent&>(event).data);
   }
   bool isJournalPlaying() const override { return false; }
   bool journalReadInt(std::uint32_t*) override { return false; }
   bool journalWriteInt(std::uint32_t) override { return false; }
   bool journalReadBytes(std::size_t, void*) override { return false; }
   bool journalWriteBytes(std::size_t, const void*) override { return false; }
   std::uint64_t journalBytesLeft() const override { return 0; }
   std::vector<std::string> texts;
};

// Ends with a newline, so more lines can be appended to it directly.
const char* const kShape = "shape 1\n  fill 200 0 0\n  rect 0 0 50 50\nend\nplace 1 1\n";

class GuiFlashTest : public guitest::GuiTest {
protected:
   void SetUp() override
   {
      // Loading a movie writes a cache to the user folder. This points it at a temporary folder
      // before anything loads, and TearDown undoes it last.
      Platform::overrideBaseFolders(mUser.path().string(), "");
      // The numbers are width, height and frames a second, so one frame of these movies lasts 100
      // ms.
      const std::string head = "movie 100 50 10\nbackground 10 20 30\n";
      // Longer than an fscommand may be, so the movie that uses it has its command refused.
      const std::string longText(600, 'x');
      // These movies are served from memory as archive files. The broken one has an SWF signature
      // and a stated length of 200 but only 11 bytes; the cut one has a good header and loses its
      // tags.
      start({{"ui/loop.swf", movie(head + kShape + "frame 4\n")},
             {"ui/long.swf", movie("movie 100 50 8\n" + std::string(kShape) + "frame 20\n")},
             {"ui/done.swf", movie(head + kShape + "frame 2\ndo set done true\nframe 3\n")},
             {"ui/script.swf", movie(head + "do fscommand script \"echo(\\\"fs ran\\\");\"\nframe\n"
                                            "do fscommand agency \"" + longText + "\"\nframe\nframe\n")},
             {"ui/bitmap.swf", movie(head + "bitmap 2 checker.png\nshape 3\n  fill bitmap 2 clip 0 0 10\n"
                                            "  rect 0 0 20 20\nend\nplace 1 3\nframe 2\n")},
             {"ui/broken.swf", Bytes{'F', 'W', 'S', 8, 200, 0, 0, 0, 1, 2, 3}},
             {"ui/cut.swf", cutMovie(movie(head + kShape + "frame 4\n"))}});
      GuiFlash::setClock(testClock);
      // The speed is shared by all GuiFlash controls and one test changes it, so each test starts
      // by putting it back to 1.
      GuiFlash::setPlaybackSpeed(1.0f);
      gNow = 1000;
      Platform::setEventSink(&mSink);
      // The control is twice the movie's size in both directions, so mouse positions are halved on
      // their way into the movie. The two script callbacks count how often they are raised.
      eval("new GuiControl(Parent) { extent = \"200 100\"; };"
           "new GuiFlash(F) { extent = \"200 100\"; }; Parent.add(F);"
           "function F::onFinished(%this) { $finished++; }"
           "function F::onMouseUp(%this) { $mouseUps++; }"
           "$finished = 0; $mouseUps = 0;");
   }
   void TearDown() override
   {
      // The controls go first, while the clock and the event sink they may use are still in place.
      eval("if (isObject(Parent)) Parent.delete();");
      Platform::setEventSink(nullptr);
      GuiFlash::setClock(nullptr);
      guitest::GuiTest::TearDown();
      Platform::overrideBaseFolders("", "");
   }
   // The console returns text, so flags compare as "0" and "1" and numbers as their printed form.
   static std::string value(const std::string& expr)
   {
      return Con::evaluate(("return " + expr + ";").c_str(), false, "test");
   }
   static GuiFlash* control() { return named<GuiFlash>("F"); }
   // One canvas pre-render pass after ms of real time.
   static void pass(std::uint32_t ms)
   {
      // The clock moves before the pass, so the control sees exactly these milliseconds as
      // elapsed.
      gNow += ms;
      control()->onPreRender();
   }
   // Frames count from 0, which leaves -1 free to mean that no movie is loaded.
   int frame() const { return control()->getMovie() ? control()->getMovie()->get_current_frame() : -1; }

   TestSupport::TempFolder mUser{"mw_flashuser"};
   ScriptSink mSink;
};

TEST_F(GuiFlashTest, LoadsStoppedOnFrameZeroAndFailsQuietly)
{
   eval("F.loadMovie(\"ui/loop.swf\");");
   EXPECT_EQ(value("F.movieName"), "ui/loop.swf");
   EXPECT_EQ(value("F.getFlashVariable(\"_root.done\")"), "false");
   EXPECT_EQ(value("F.isPlaying()"), "0");
   // Half a second would be 5 frames at 10 a second if the movie were running.
   pass(500);
   EXPECT_EQ(frame(), 0); // stopped until playMovie
   // The cache was written to the user data folder.
   EXPECT_TRUE(std::filesystem::exists(mUser.path() / "ui/loop.swf.csh"));
   // An empty path leaves the movie; a missing or damaged one unloads it.
   eval("F.loadMovie(\"\");");
   EXPECT_EQ(value("F.movieName"), "ui/loop.swf");
   for (const char* bad : {"ui/missing.swf", "ui/broken.swf", "ui/cut.swf"}) {
      // A good movie is loaded before each bad one, so the empty name below proves an unload and
      // not just a movie that was never there.
      eval("F.loadMovie(\"ui/loop.swf\");");
      mConsole.clear();
      eval(std::string("F.loadMovie(\"") + bad + "\");");
      EXPECT_EQ(value("F.movieName"), "") << bad;
      EXPECT_EQ(control()->getMovie(), nullptr) << bad;
      // Damage can be found while reading the movie's info or while building its definition, and
      // either message will do.
      EXPECT_TRUE(mConsole.contains("Can't get info about '" + std::string(bad) + "'") ||
                  mConsole.contains("Can't create movie definition for '" + std::string(bad) + "'"))
          << bad;
   }
   // With no movie the answer is empty, where the loaded movie above answered "false".
   EXPECT_EQ(value("F.getFlashVariable(\"_root.done\")"), "");
   eval("F.playMovie(); F.gotoFrame(2);"); // nothing loaded: no-ops
}

TEST_F(GuiFlashTest, WrapEndsUnlessLoopingAndDoneEndsOnce)
{
   struct Case {
      const char* movie;
      bool loop;
      int finished;
   };
   // The first case ends when the movie wraps; looping turns that test off in the second. The
   // third loops too, but sets done in its own script, which ends it whatever the loop flag says.
   for (const Case c : {Case{"ui/loop.swf", false, 1}, Case{"ui/loop.swf", true, 0}, Case{"ui/done.swf", true, 1}}) {
      eval(std::string("$finished = 0; F.loadMovie(\"") + c.movie + "\", " + (c.loop ? "true" : "false") +
           "); F.playMovie();");
      EXPECT_EQ(value("F.isPlaying()"), "1");
      // Twelve frames' worth of time runs past the end of each movie. The passes after the end
      // must not raise onFinished again.
      for (int i = 0; i < 12; ++i)
         pass(100);
      EXPECT_EQ(value("$finished"), std::to_string(c.finished)) << c.movie << " " << c.loop;
      EXPECT_EQ(value("F.isPlaying()"), c.finished ? "0" : "1") << c.movie;
   }
}

TEST_F(GuiFlashTest, StallsAreCappedAndSpeedScales)
{
   struct Case {
      float speed;
      int frame;
   };
   // 8 frames a second: 0.5 s is 4 frames.
   for (const Case c : {Case{1, 4}, Case{2, 8}}) {
      eval("setFlashPlaybackSpeed(" + std::to_string(c.speed) + "); F.loadMovie(\"ui/long.swf\"); F.playMovie();");
      // The cap is applied before the speed: 3000 ms becomes 500, times 2 is one second, which is
      // 8 frames. Capping after scaling would give 4 in both cases.
      pass(3000); // a 3 s stall counts as 0.5 s
      EXPECT_EQ(frame(), c.frame) << c.speed;
      // Paused: neither advanced nor tested, and no jump on resuming.
      eval("F.pauseMovie();");
      pass(300);
      EXPECT_EQ(frame(), c.frame);
      // A paused movie still counts as playing.
      EXPECT_EQ(value("F.isPlaying()"), "1");
      eval("F.unPauseMovie();");
      pass(125);
      // 125 ms is one frame at speed 1 and two at speed 2. Had the 300 ms of the pause been
      // counted, speed 1 would move on by 3 frames, as 425 ms holds 3.4.
      EXPECT_EQ(frame(), c.frame + int(c.speed));
   }
}

TEST_F(GuiFlashTest, RestartKeepsCrapIdAndGotoStopsThere)
{
   eval("F.restartMovie();"); // nothing loaded: nothing
   EXPECT_EQ(value("F.isPlaying()"), "0");
   eval("F.loadMovie(\"ui/long.swf\"); F.setFlashVariable(\"_root.crapID\", \"77\"); F.restartMovie();");
   // A restart resets the movie but carries this one variable over. It also starts playback,
   // though playMovie was never called.
   EXPECT_EQ(value("F.getFlashVariable(\"_root.crapID\")"), "77");
   EXPECT_EQ(value("F.isPlaying()"), "1");
   eval("F.gotoFrame(7);");
   // 10 ms is far less than the 125 ms of a frame, so the pass applies the jump without adding a
   // frame of its own.
   pass(10);
   EXPECT_EQ(frame(), 7);
   // An unknown label leaves the movie where it is.
   eval("F.gotoLabeledFrame(\"nolabel\");");
   pass(10);
   EXPECT_EQ(frame(), 7);
}

TEST_F(GuiFlashTest, FscommandScriptRunsLaterAndLongTextsAreRefused)
{
   eval("F.loadMovie(\"ui/script.swf\"); F.playMovie();");
   EXPECT_TRUE(mSink.texts.empty());
   // Half a frame is enough: the actions of frame 0 run on the first pass, not at load or in
   // playMovie.
   pass(50); // frame 0's actions
   ASSERT_EQ(mSink.texts.size(), 1u);
   EXPECT_EQ(mSink.texts[0], "echo(\"fs ran\");");
   EXPECT_FALSE(mConsole.contains("fs ran")); // queued, not run inside the frame
   // Brings the movie to the frame with the 600-character command. It posts no event and leaves a
   // console message instead.
   pass(100);
   EXPECT_EQ(mSink.texts.size(), 1u);
   EXPECT_TRUE(mConsole.contains("ui/script.swf")) << "the refusal names the movie";
}

TEST_F(GuiFlashTest, BackgroundAlphaColourHelpersAndTwoRoots)
{
   struct Alpha {
      const char* in;
      const char* stored;
   };
   // Values are clamped to 0 to 1. A nan compares false with both limits, so it needs its own way
   // to 0.
   for (const Alpha a : {Alpha{"2", "1"}, Alpha{"-1", "0"}, Alpha{"0.25", "0.25"}, Alpha{"nan", "0"}}) {
      eval(std::string("F.setBackgroundAlpha(\"") + a.in + "\");");
      EXPECT_EQ(value("F.backgroundAlpha"), a.stored) << a.in;
   }
   // 0.5 times 255 is 127.5 and is cut to 127, giving ff7f00. The integer helper below gets 128
   // and gives ff8000.
   EXPECT_EQ(value("F.convertColorFToHexColor(\"1 0.5 0\")"), "16744192");
   EXPECT_EQ(value("F.convertColorIToHexColorAsString(\"255 128 0\")"), "ff8000");
   // Channels are shifted and not clamped: 256 shifted by 8 bits is 10000 in hex, which lands in
   // red.
   EXPECT_EQ(value("F.convertColorIToHexColorAsString(\"0 256 0\")"), "010000"); // the spill stays
   EXPECT_EQ(value("F.convertColorFToHexColorAsString(\"0 0 1\")"), "0000ff");
   eval("new GuiFlash(G) { extent = \"10 10\"; }; Parent.add(G);"
        "F.loadMovie(\"ui/loop.swf\"); G.loadMovie(\"ui/long.swf\");");
   // The movie loaded last is the current root. Unloading it clears the root and does not hand it
   // back to the movie in F.
   EXPECT_EQ(gameswf::get_current_root(), named<GuiFlash>("G")->getMovie());
   eval("G.dumpMovie();");
   EXPECT_EQ(gameswf::get_current_root(), nullptr); // never a dangling root
   EXPECT_EQ(value("isFlashMouseHidden()"), "0");
   EXPECT_EQ(value("CreateFlashCache(\"ui/missing.swf\")"), "1");
   // A cache built later keeps the kit's handlers (live sounds go on) and lands in the user
   // data folder.
   gameswf::render_handler* render = gameswf::get_render_handler();
   gameswf::sound_handler* sound = gameswf::get_sound_handler();
   EXPECT_EQ(value("CreateFlashCache(\"ui/long.swf\", \"built/long.csh\")"), "1");
   EXPECT_EQ(gameswf::get_render_handler(), render);
   EXPECT_EQ(gameswf::get_sound_handler(), sound);
   // The call also answers 1 for a missing movie, so only the file proves that a cache was
   // written.
   EXPECT_TRUE(std::filesystem::exists(mUser.path() / "built/long.csh"));
}

TEST_F(GuiFlashTest, KeysReachMovieAndParentNavigationOnlyTheMovie)
{
   using namespace InputEventCodes;
   struct Key {
      int code, flash;
   };
   // Letters and digits map to their ASCII codes. The pairs around F1 + 14 and 1029 mark the last
   // code that has a Flash key; one further gives 0, which means no key.
   for (const Key k : {Key{KEY_RETURN, 13}, Key{KEY_SPACE, 32}, Key{KEY_A, 65}, Key{KEY_A + 25, 90}, Key{KEY_0 + 9, 57},
                       Key{KEY_F1 + 14, 126}, Key{KEY_F1 + 15, 0}, Key{KEY_NUMPAD0 + 3, 99}, Key{KEY_TILDE, 0},
                       Key{KEY_SLASH, 191}, Key{1024, 38}, Key{1029, 27}, Key{1030, 0}})
      EXPECT_EQ(GuiFlash::flashKeyCode(k.code), k.flash) << k.code;
   GuiEvent nav;
   nav.navigationCode = 1024;
   // False tells the caller that the event was not used. The same answer comes for a code without
   // a Flash key, even with a movie loaded.
   EXPECT_FALSE(control()->onNavigationInput(nav)); // no movie
   eval("F.loadMovie(\"ui/loop.swf\");");
   EXPECT_TRUE(control()->onNavigationInput(nav));
   nav.navigationCode = 1030;
   EXPECT_FALSE(control()->onNavigationInput(nav));
   // Mouse: scaled to the movie (100 x 50 in a 200 x 100 control), onMouseUp raised.
   GuiEvent click;
   // Halved to 50.5 and 25.5, then cut to whole numbers.
   click.mousePoint = Point2F(101, 51);
   control()->onMouseDown(click);
   EXPECT_EQ(control()->getMouseX(), 50);
   EXPECT_EQ(control()->getMouseY(), 25);
   EXPECT_EQ(control()->getMouseButtons(), 1);
   control()->onMouseUp(click);
   // The script callback is raised at once, even though the movie's own button state waits for the
   // next pass.
   EXPECT_EQ(value("$mouseUps"), "1");
   // Pressed and released inside one frame: the movie sees the press, then the release.
   EXPECT_EQ(control()->getMouseButtons(), 1);
   pass(10);
   EXPECT_EQ(control()->getMouseButtons(), 0);
   control()->onMouseDown(click);
   pass(10);
   control()->onMouseUp(click);
   // A pass has already shown the press to the movie, so this release takes effect without waiting
   // for another.
   EXPECT_EQ(control()->getMouseButtons(), 0);
   // The scale follows the extent (the smallest extent still gives a finite scale).
   control()->setBounds(Point2F(0, 0), Point2F(0, 0));
   EXPECT_TRUE(std::isfinite(control()->getScale().x));
   control()->setBounds(Point2F(0, 0), Point2F(400, 100));
   // Movie width over control width: 100 / 400.
   EXPECT_FLOAT_EQ(control()->getScale().x, 0.25f);
}

TEST_F(GuiFlashTest, DeviceLossReleasesBitmapTexturesThatComeBackAtTheNextDraw)
{
   eval("F.loadMovie(\"ui/bitmap.swf\");");
   // Textures are made while drawing, so one draw is needed before there is anything to lose.
   control()->onRender(Point2F(0, 0), RectF(0, 0, 200, 100));
   gameswf::movie_definition* def = control()->getMovie()->get_movie_definition();
   ASSERT_GE(def->get_bitmap_info_count(), 1);
   // The definition hands out the base type; the texture id is known only to the class of this
   // renderer.
   auto* info = dynamic_cast<bitmap_info_qx*>(def->get_bitmap_info(0));
   ASSERT_NE(info, nullptr);
   EXPECT_NE(info->texture(), 0u);
   // The loss must leave the id at 0, or the next draw would use a texture that no longer exists.
   runDeviceReleaseCallbacks();
   EXPECT_EQ(info->texture(), 0u);
   runDeviceRestoreCallbacks();
   control()->onRender(Point2F(0, 0), RectF(0, 0, 200, 100));
   EXPECT_NE(info->texture(), 0u);
}

} // namespace
