/*
 * Plays small movies built from text descriptions and checks what comes out of the player. Most
 * tests load a movie, which builds the file, creates its definition and makes an instance, and
 * then move it on with advance(). Actions run inside advance(), so variables, events and sound
 * calls are read after it; advance(0) runs what is waiting without letting time pass. Results come
 * back through get_variable, the event list and the two recorders, which must be set as handlers
 * before a movie plays. The number test at the end needs no movie and calls the conversion
 * directly.
 */
#include "swfTestSupport.h"

#include "support/consoleCapture.h"
#include "swf/swfMovieDef.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace SwfTest;
using gameswf::smart_ptr;

namespace {

// Like the movie fixture, but with a sound recorder as well. The handlers and the current root are
// global, so TearDown clears all three before the recorders go away.
class SwfPlayer : public ::testing::Test {
protected:
   void SetUp() override
   {
      resetFiles();
      registerEventCallbacks();
      gameswf::set_render_handler(&render);
      gameswf::set_sound_handler(&sound);
   }
   void TearDown() override
   {
      gameswf::set_render_handler(nullptr);
      gameswf::set_sound_handler(nullptr);
      gameswf::set_current_root(nullptr);
   }
   // Gives an empty pointer if the movie doesn't load, after recording the failure; a test must
   // check it before use. A second movie in the same test takes its own path.
   smart_ptr<gameswf::movie_interface> load(const std::string& description, const char* path = "m.swf")
   {
      build(path, description);
      def = gameswf::create_movie(path);
      EXPECT_TRUE(def);
      if (!def)
         return {};
      return smart_ptr<gameswf::movie_interface>(def->create_instance());
   }
   // A step of 0.1 s is one frame for the movies here, which run at 10 frames per second.
   static void step(gameswf::movie_interface& m, int frames = 1)
   {
      for (int i = 0; i < frames; ++i)
         m.advance(0.1f);
   }
   RecordingRender render;
   RecordingSound sound;
   // Holds the definition of the latest load; a second load in the same test replaces it.
   smart_ptr<gameswf::movie_definition> def;
};

// A label names the frame that the next frame line closes: "middle" is frame 1 and "last" is frame
// 2.
const char* kThreeFrames = R"(movie 100 100 10
shape 1
  fill 255 0 0
  rect 0 0 10 10
end
place 1 1
frame
label middle
frame
label last
frame
)";

TEST_F(SwfPlayer, TimelineAdvancesLoopsAndStops)
{
   auto m = load(kThreeFrames);
   ASSERT_TRUE(m);
   EXPECT_EQ(def->get_frame_count(), 3);
   std::vector<int> seen;
   for (int i = 0; i < 4; ++i) {
      // The frame is noted before the step, so the list starts at 0. The fourth step leaves the
      // movie on frame 1, where the stop then holds it.
      seen.push_back(m->get_current_frame());
      step(*m);
   }
   EXPECT_EQ(seen, (std::vector<int>{0, 1, 2, 0}));
   m->set_play_state(gameswf::STOP);
   step(*m, 3);
   EXPECT_EQ(m->get_current_frame(), 1);

   // A script stop holds the movie where it stands.
   auto s = load("movie 100 100 10\nframe\ndo stop\nframe\nframe\n", "stop.swf");
   step(*s, 5);
   EXPECT_EQ(s->get_current_frame(), 1);
   EXPECT_EQ(s->get_play_state(), gameswf::STOP);
}

TEST_F(SwfPlayer, LabelsAndGotos)
{
   auto m = load(kThreeFrames);
   EXPECT_TRUE(m->goto_labeled_frame("last", false, gameswf::STOP));
   EXPECT_EQ(m->get_current_frame(), 2);
   // An unknown label changes nothing: the movie keeps its frame and stays stopped although PLAY
   // was asked for.
   EXPECT_FALSE(m->goto_labeled_frame("nowhere", false, gameswf::PLAY));
   EXPECT_EQ(m->get_current_frame(), 2);
   EXPECT_EQ(m->get_play_state(), gameswf::STOP);
   // Out-of-range frames are ignored.
   m->goto_frame(3, false, gameswf::PLAY);
   m->goto_frame(-1, false, gameswf::PLAY);
   EXPECT_EQ(m->get_current_frame(), 2);
   EXPECT_EQ(m->get_play_state(), gameswf::STOP);
   m->goto_frame(0, false, gameswf::STOP);
   EXPECT_EQ(m->get_current_frame(), 0);
}

TEST_F(SwfPlayer, GotoQueuesTheFramesActionsUnlessRunNow)
{
   auto m = load("movie 100 100 10\nframe\ndo set hit \"yes\"\nframe\nframe\n");
   m->goto_frame(1, false, gameswf::STOP);
   // The goto has only queued the script, and a variable that isn't set reads as empty text.
   EXPECT_STREQ(m->get_variable("hit"), "");
   m->advance(0);
   EXPECT_STREQ(m->get_variable("hit"), "yes");

   auto n = load("movie 100 100 10\nframe\ndo set hit \"now\"\nframe\nframe\n", "n.swf");
   // With the second argument true the frame's script runs inside the call, so no advance is
   // needed before reading the variable.
   n->goto_frame(1, true, gameswf::STOP);
   EXPECT_STREQ(n->get_variable("_root.hit"), "now");
}

TEST_F(SwfPlayer, VariablesArithmeticAndStrings)
{
   // The script is a stack machine: the name is pushed first, then the operands, and setvar takes
   // the value and the name. Adding 1 to "ff" joins texts to "ff1", while tonumber first gives 255
   // and then 256. The loop counts i up and jumps back while it is below 10, so it ends at 10.
   auto m = load(R"(movie 100 100 10 version 6
do
  push "sum" 2 3
  add
  setvar
  push "text" "ab" "cd"
  add
  setvar
  push "ratio" 7 2
  div
  setvar
  push "hexed" "ff" 1
  add
  setvar
  push "hex" "ff"
  tonumber
  push 1
  add
  setvar
  push "less" 2 3
  lt
  setvar
  push "len" "hello"
  strlen
  setvar
  push "_root.dotted" 5
  setvar
  push "i" 0
  setvar
loop:
  push "i" "i"
  getvar
  increment
  setvar
  push "i"
  getvar
  push 10
  lt
  if loop
end
frame
)");
   m->advance(0);
   struct Case {
      const char* path;
      const char* value;
   };
   // "_root.dotted" and "dotted" must reach the same variable, as the script runs on the root.
   const Case cases[] = {{"sum", "5"},     {"text", "abcd"},  {"ratio", "3.5"},    {"hexed", "ff1"},
                         {"hex", "256"},   {"less", "true"},  {"len", "5"},        {"_root.dotted", "5"},
                         {"dotted", "5"},  {"i", "10"},       {"missing", ""}};
   for (const Case& c : cases)
      EXPECT_STREQ(m->get_variable(c.path), c.value) << c.path;
   m->set_variable("_root.done", "true");
   EXPECT_STREQ(m->get_variable("done"), "true");
}

TEST_F(SwfPlayer, ConstantPoolAndMembers)
{
   // c:0, c:1 and c:2 stand for the constants in the order listed. The script stores 7 as member m
   // of _root, reads it back into "copy", and takes the frame count, 1, through the same member
   // lookup.
   auto m = load(R"(movie 100 100 10
do
  constants "_root" "m" "copy"
  push c:0
  getvar
  push c:1 7
  setmember
  push c:2 c:0
  getvar
  push c:1
  getmember
  setvar
  push "frame" "_root"
  getvar
  push "_totalframes"
  getmember
  setvar
end
frame
)");
   m->advance(0);
   EXPECT_STREQ(m->get_variable("m"), "7");
   EXPECT_STREQ(m->get_variable("copy"), "7");
   EXPECT_STREQ(m->get_variable("frame"), "1");
}

TEST_F(SwfPlayer, FunctionsAndMethodCalls)
{
   // A call takes its arguments, then their count, then the function name. The "r" pushed before
   // them stays on the stack for setvar to use with the result.
   auto m = load(R"(movie 100 100 10
do
  function greet who
    push "Hello, "
    push "who"
    getvar
    add
    return
  endfunction
  function twice n
    push "n"
    getvar
    push 2
    mul
    return
  endfunction
  push "r" "x" 1 "greet"
  callfunction
  setvar
end
frame
)");
   // The functions are defined by the script of frame 0, so it has to run before call_method can
   // find them.
   m->advance(0);
   EXPECT_STREQ(m->get_variable("r"), "Hello, x");
   const char* args[] = {"Bram", "21"};
   EXPECT_STREQ(m->call_method("greet", "%s", args, 1), "Hello, Bram");
   // Arguments are passed as texts and the format gives their type: "%d" makes "21" a number, and
   // 21 x 2 gives 42. args + 1 skips the first entry.
   EXPECT_STREQ(m->call_method("_root.twice", "%d", args + 1, 1), "42");
   // A format naming more arguments than were given is refused.
   TestSupport::ConsoleCapture console;
   // The count is checked against the format before anything is called. Refused calls and unknown
   // functions both return empty text.
   EXPECT_STREQ(m->call_method("greet", "%s %s", args, 1), "");
   EXPECT_TRUE(console.contains("names more arguments than the 1 given; refused"));
   EXPECT_STREQ(m->call_method("nothing", "", nullptr, 0), "");
}

TEST_F(SwfPlayer, FscommandsAndMouseRunInsideAdvance)
{
   auto m = load(R"(movie 100 100 10
do call Mouse.hide; fscommand script "sampleTitleIdle();"; trace "hi"
frame
do call Mouse.show; fscommand agency "a"; push "FSCommand:soundPlay" "ui_click"; geturl2; geturl "http://x" "_blank"
frame
)");
   // Creating the instance runs no actions; the first events come with advance.
   EXPECT_TRUE(events().empty());
   m->advance(0);
   EXPECT_EQ(events(), (std::vector<std::string>{"mouse hide", "fscommand script sampleTitleIdle();", "log hi"}));
   events().clear();
   step(*m);
   // The "FSCommand:" prefix is taken off, so that form arrives like a plain fscommand. The
   // ordinary geturl leaves no event.
   EXPECT_EQ(events(), (std::vector<std::string>{"mouse show", "fscommand agency a", "fscommand soundPlay ui_click"}));
}

// Up and down share shape 1, so the colour of shape 2 shows that the button is in its over state.
// All states cover 50 to 150 by 50 to 100: the point 100, 75 is inside and 10, 10 is outside.
const char* kButton = R"(movie 200 200 10
shape 1
  fill 60 80 120
  rect 50 50 150 100
end
shape 2
  fill 100 140 190
  rect 50 50 150 100
end
button 3
  up 1
  over 2
  down 1
  hit 1
  on release fscommand script "released"
  on press fscommand script "pressed"
  on key:13 fscommand script "enter"
end
place 1 3
do stop
frame
)";

TEST_F(SwfPlayer, ButtonReleaseOverItsHitAreaOnly)
{
   auto m = load(kButton);
   struct Step {
      int x, y, buttons;
   };
   // Press inside, release inside: press and release.
   for (Step s : {Step{100, 75, 0}, Step{100, 75, 1}, Step{100, 75, 0}}) {
      m->notify_mouse_state(s.x, s.y, s.buttons);
      m->advance(0);
   }
   EXPECT_EQ(events(), (std::vector<std::string>{"fscommand script pressed", "fscommand script released"}));
   events().clear();
   // Press inside, release outside: no release.
   for (Step s : {Step{100, 75, 1}, Step{10, 10, 1}, Step{10, 10, 0}}) {
      m->notify_mouse_state(s.x, s.y, s.buttons);
      m->advance(0);
   }
   EXPECT_EQ(events(), (std::vector<std::string>{"fscommand script pressed"}));
   // Dragging a held button in from outside must not count as a press, so the release has nothing
   // to complete.
   events().clear();
   // Press outside, release inside: nothing.
   for (Step s : {Step{10, 10, 1}, Step{100, 75, 1}, Step{100, 75, 0}}) {
      m->notify_mouse_state(s.x, s.y, s.buttons);
      m->advance(0);
   }
   EXPECT_TRUE(events().empty());
   m->notify_key_event(13, true);
   m->advance(0);
   EXPECT_EQ(events(), (std::vector<std::string>{"fscommand script enter"}));

   // Hovering shows the over state.
   m->notify_mouse_state(100, 75, 0);
   m->advance(0);
   render.calls.clear();
   m->display();
   // Call 0 is "begin", so call 1 is the fill of the button state on show.
   EXPECT_EQ(render.calls[1], "fill 100 140 190");
}

TEST_F(SwfPlayer, SoundsReachTheHandler)
{
   // 8-bit PCM is widened to 16 bits.
   auto m = load("movie 100 100 10\n"
                 "tag 14 01 00 3C 04 00 00 00 00 80 FF 7F\n" // id 1, raw LE, 44 kHz, 8-bit mono, 4 samples
                 "startsound 1 loops 2\n"
                 "frame\n"
                 "do stopsounds\n"
                 "frame\n");
   m->advance(0);
   ASSERT_EQ(sound.calls.size(), 2u);
   // Four 8-bit samples become 4 x 2 = 8 bytes, while the sample count stays at 4.
   EXPECT_EQ(sound.calls[0], "create 7 8 4 44100 mono");
   EXPECT_EQ(sound.calls[1], "play 0 2");
   step(*m);
   EXPECT_EQ(sound.calls.back(), "stop all");

   // MP3 goes over as it is, without its seek samples; ADPCM stays silent with a warning.
   TestSupport::ConsoleCapture console;
   sound.calls.clear();
   auto mp3 = load("movie 100 100 10\n"
                   "tag 14 02 00 2F 40 00 00 00 00 00 FF FB 90 64\n" // id 2, MP3, 44 kHz, 16-bit stereo, 64 samples
                   "tag 14 03 00 1E 04 00 00 00 00 00\n"             // id 3, ADPCM
                   "startsound 2\nstartsound 3\nframe\n",
                   "mp3.swf");
   mp3->advance(0);
   // The two bytes of seek samples are dropped, leaving 4 bytes of data. Sound 3 makes neither a
   // create nor a play call.
   EXPECT_EQ(sound.calls, (std::vector<std::string>{"create 2 4 64 44100 stereo", "play 1 0"}));
   EXPECT_TRUE(console.contains("sound format 1 not supported; sound 3 stays silent"));
}

TEST_F(SwfPlayer, RunawayScriptsAreCut)
{
   TestSupport::ConsoleCapture console;
   auto m = load("movie 100 100 10\ndo\nforever:\n  jump forever\nend\nframe\ndo set after \"1\"\nframe\n");
   m->advance(0);
   EXPECT_TRUE(console.contains("more than 100000 actions in one advance"));
   // The cut ends that script but not the movie: the next frame still plays and runs its own
   // actions.
   step(*m);
   EXPECT_STREQ(m->get_variable("after"), "1");
}

TEST_F(SwfPlayer, UnknownActionsEndTheirBlockWithOneWarning)
{
   TestSupport::ConsoleCapture console;
   // "a" is set before the unknown action and must stay; "b" comes after it in the same block and
   // must not be set. The second frame repeats the action to show that it warns just once.
   auto m = load("movie 100 100 10\ndo set a \"1\"; bytes 2A; set b \"1\"\nframe\ndo bytes 2A\nframe\n");
   m->advance(0);
   step(*m);
   EXPECT_STREQ(m->get_variable("a"), "1");
   EXPECT_STREQ(m->get_variable("b"), "");
   int warnings = 0;
   for (const std::string& line : console.texts())
      warnings += line.find("action Throw (0x2A) not supported; its block ends") != std::string::npos;
   EXPECT_EQ(warnings, 1);
}

TEST_F(SwfPlayer, SpritesPlayTheirOwnTimeline)
{
   // A sprite of two frames (id 5) placed as "clip"; its second frame sets a variable on it.
   auto m = load("movie 100 100 10\n"
                 // DefineSprite 5, 2 frames: ShowFrame; DoAction(push "v" "2"; setvar); ShowFrame; End
                 "tag 39 05 00 02 00 40 00 "
                 "0B 03 96 06 00 00 76 00 00 32 00 1D 00 40 00 00 00\n"
                 "place 1 5 name clip\n"
                 "frame 3\n");
   // The first advance shows frame 0 of root and sprite alike. The step then moves the sprite to
   // its second frame, where its script sets v on the clip itself.
   m->advance(0);
   step(*m);
   EXPECT_STREQ(m->get_variable("_root.clip.v"), "2");
}

TEST_F(SwfPlayer, HostileMoviesStayBounded)
{
   {
      // A sprite that places itself nests 16 deep, then stays empty.
      TestSupport::ConsoleCapture console;
      auto m = load("movie 100 100 10\ntag 39 05 00 01 00 85 06 02 01 00 05 00 40 00 00 00\nplace 1 5\nframe 2\n");
      ASSERT_TRUE(m);
      // Several steps and a display show that the movie still plays once the nesting has been cut
      // off.
      step(*m, 3);
      m->display();
      EXPECT_TRUE(console.contains("sprites nest deeper than 16"));
   }
   {
      // A text that doubles itself is cut at 1 MB.
      TestSupport::ConsoleCapture console;
      auto m = load("movie 100 100 10\ndo\n  set a \"x\"\nloop:\n  push \"a\" \"a\"\n  getvar\n  push \"a\"\n  getvar\n"
                    "  add\n  setvar\n  jump loop\nend\nframe\n", "grow.swf");
      m->advance(0);
      // One letter doubled 20 times is 2^20 = 1048576 bytes, exactly the limit, and later
      // doublings are cut back to it. The loop has no exit of its own; the limit on actions per
      // advance ends it.
      EXPECT_EQ(std::string(m->get_variable("a")).size(), std::size_t(1) << 20);
      EXPECT_TRUE(console.contains("a text grew past 1048576 bytes; cut"));
   }
   {
      // Sprites stating 16000 frames each pass the movie's frame limit.
      std::string text = "movie 100 100 10\n";
      // Seven sprites of 16000 frames make 112000, past the limit of 100000; six would make 96000
      // and stay below it.
      for (int i = 1; i <= 7; ++i)
         text += "tag 39 0" + std::to_string(i) + " 00 80 3E 00 00\n";
      // Built directly rather than through load(), which would record the refused movie as a
      // failure.
      build("frames.swf", text + "frame\n");
      TestSupport::ConsoleCapture console;
      EXPECT_FALSE(gameswf::create_movie("frames.swf"));
      EXPECT_TRUE(console.contains("more than 100000 frames in all"));
   }
}

TEST(SwfNumbers, FlashStringToNumber)
{
   struct Case {
      const char* text;
      bool ok;
      double value;
   };
   // Text that reads as a decimal number to its end is taken that way, so "1e3" is 1000 although
   // its characters are also hex digits. Otherwise it is tried as hex: "12abc" is 0x12ABC = 76476.
   // Hex values are signed 32-bit, which makes "FFFFFFFF" -1. Empty text counts as 0.
   const Case cases[] = {
      {"ff", true, 255},   {"0x1F", true, 31}, {"12abc", true, 76476}, {"FFFFFFFF", true, -1}, {"", true, 0},
      {"12", true, 12},    {"-2.5", true, -2.5}, {"1e3", true, 1000},  {"inf", false, 0},     {"nan", false, 0},
      {"12345678901z", false, 0}, {"zz", false, 0},
   };
   for (const Case& c : cases) {
      double v = 0;
      EXPECT_EQ(gameswf::flashStringToNumber(c.text, v), c.ok) << c.text;
      // After a failed conversion the value is left unchecked; callers should go by the result.
      if (c.ok) {
         EXPECT_EQ(v, c.value) << c.text;
      }
   }
}

} // namespace
