// The sample's movies as the player sees them: the title's frames, sound, mouse calls, button
// and idle frame, and the loading movie's loop.

#include "swfTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>

using namespace SwfTest;
using gameswf::smart_ptr;

namespace {

std::string readSample(const std::string& name)
{
   std::ifstream in(std::string(MW_SOURCE_DIR) + "/sample/ui/" + name);
   return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class SwfSampleMovies : public ::testing::Test {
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
   }
   RecordingRender render;
   RecordingSound sound;
};

TEST_F(SwfSampleMovies, Title)
{
   build("ui/title.swf", readSample("title.txt"), false, std::string(MW_SOURCE_DIR) + "/sample/ui");
   const gameswf::movie_info info = gameswf::get_movie_info("ui/title.swf");
   EXPECT_EQ(info.width, 1280);
   EXPECT_EQ(info.height, 800);
   EXPECT_FLOAT_EQ(info.frame_rate, 24.0f);
   auto def = gameswf::create_movie("ui/title.swf");
   ASSERT_TRUE(def);
   const int frames = def->get_frame_count();
   EXPECT_EQ(frames, 19);
   smart_ptr<gameswf::movie_interface> m(def->create_instance());

   // Frame 0: the chime (0.4 s of 16-bit PCM) and Mouse.hide.
   m->advance(0);
   ASSERT_EQ(sound.calls.size(), 2u);
   EXPECT_EQ(sound.calls[0], "create 7 17640 8820 22050 mono");
   EXPECT_EQ(sound.calls[1], "play 0 0");
   EXPECT_EQ(events(), (std::vector<std::string>{"mouse hide"}));

   m->display();
   // The bitmap record is made at its first use; the second frame shows the plain sequence.
   EXPECT_NE(std::find(render.calls.begin(), render.calls.end(), "bitmap rgb"), render.calls.end());
   render.calls.clear();
   m->display();
   EXPECT_EQ(render.calls[0], "begin 24 32 48 255");
   const std::vector<std::string> masked = {"mask begin", "fill 255 255 255", "list", "mask end", "fill bitmap clamp"};
   EXPECT_NE(std::search(render.calls.begin(), render.calls.end(), masked.begin(), masked.end()), render.calls.end());
   EXPECT_NE(std::find(render.calls.begin(), render.calls.end(), "fill 230 220 170"), render.calls.end());

   // The Start button sends its script on release over it.
   events().clear();
   for (int buttons : {0, 1, 0}) {
      m->notify_mouse_state(640, 630, buttons);
      m->advance(0);
   }
   EXPECT_EQ(events(), (std::vector<std::string>{"fscommand script sampleTitleDone(\"start\");"}));

   // The name slides in and the last frame, "idle", stops, shows the mouse and calls script.
   events().clear();
   for (int i = 0; i < 40; ++i)
      m->advance(1.0f / 24.0f);
   EXPECT_EQ(m->get_current_frame(), frames - 1);
   EXPECT_EQ(m->get_play_state(), gameswf::STOP);
   EXPECT_EQ(events(), (std::vector<std::string>{"mouse show", "fscommand script sampleTitleIdle();"}));
   EXPECT_TRUE(m->goto_labeled_frame("idle", false, gameswf::STOP));
}

TEST_F(SwfSampleMovies, LoadingLoops)
{
   build("ui/loading.swf", readSample("loading.txt"), false, std::string(MW_SOURCE_DIR) + "/sample/ui");
   auto def = gameswf::create_movie("ui/loading.swf");
   ASSERT_TRUE(def);
   EXPECT_EQ(def->get_frame_count(), 24);
   smart_ptr<gameswf::movie_interface> m(def->create_instance());
   m->advance(0);
   for (int i = 0; i < 24; ++i)
      m->advance(1.0f / 24.0f + 1e-4f);
   EXPECT_LE(m->get_current_frame(), 1);
   m->display();
   EXPECT_EQ(render.calls[0], "begin 16 16 24 255");
   EXPECT_EQ(render.calls[1], "fill 90 120 160");
}

} // namespace
