/*
 * Tests the event system on real files in a temporary folder, with an output that records samples
 * instead of playing them. A test starts events, changes volumes, positions or groups, and then
 * renders frames by hand to move time on. Ends of sounds are noticed while rendering, but
 * callbacks run in update, so the order of render and update matters. Handles are kept past the
 * end of their events to check that they go stale.
 */
#include "audio/eventSystem.h"
#include "audio/recordingOutput.h"

#include "audioFixtures.h"

#include <gtest/gtest.h>

namespace {

using namespace AudioTest;

// The dc.wav events loop, so their level can be measured at any time. The one event ends by itself
// after 441 frames, multi allows two playbacks at once, and pos is the one with a position.
constexpr const char* kProject = "fev 1\n"
                                 "project p\n"
                                 "category ingame/dialog\n"
                                 "category music\n"
                                 "event p/g/dc sound=dc.wav category=ingame/dialog loop=1\n"
                                 "event p/g/one sound=short.wav\n"
                                 "event p/g/sub/multi sound=dc.wav loop=1 playbacks=2\n"
                                 "event p/g/pos sound=dc.wav loop=1 mode=3d min=2 max=20\n"
                                 "event p/h/broken sound=broken.wav\n"
                                 "event p/h/song sound=dc.wav category=music loop=1\n";

class EventSystemTest : public ::testing::Test {
protected:
   void SetUp() override
   {
      // Level 0.5 is stored as 16384 (16383.5 rounded), the peak expected on each side when the
      // gains are 1.
      writeWav(mDir.path() / "dc.wav", makeSound(0.5f, 0.5f));
      writeWav(mDir.path() / "short.wav", makeSound(0.5f, 0.01f));
      writeText(mDir.path() / "broken.wav", "RIFF....WAVEjunk");
      auto output = std::make_unique<Audio::RecordingOutput>();
      // The raw pointer is taken before ownership moves to the event system; it stays valid as
      // long as mSystem lives.
      mOut = output.get();
      mSystem = std::make_unique<Audio::EventSystem>(std::move(output));
      ASSERT_EQ(mSystem->init(64), Audio::Result::Ok);
      mSystem->setMediaPath(mDir.str());
      ASSERT_EQ(mSystem->loadFromText(kProject, "p.fev"), Audio::Result::Ok);
   }

   // Applies the mix settings, lets one block ramp, answers the peak of the next block per side.
   std::pair<int, int> level()
   {
      // A gain change is spread over one mix, so the first block is thrown away and only the
      // second shows the settled level.
      mSystem->update();
      mOut->render(256);
      mOut->clearSamples();
      mOut->render(256);
      return {peak(mOut->samples(), 0), peak(mOut->samples(), 1)};
   }

   // Declared first and so destroyed last: the folder outlives the event system that loads from
   // it.
   TempFolder mDir;
   Audio::RecordingOutput* mOut = nullptr;
   std::unique_ptr<Audio::EventSystem> mSystem;
};

TEST_F(EventSystemTest, CategoryVolumeMultipliesDownTheTreeAndPauseHolds)
{
   mSystem->play("p/g/dc");
   EXPECT_NEAR(level().first, 16384, 4);
   mSystem->category("ingame")->setVolume(0.5f);
   mSystem->category("ingame/dialog")->setVolume(0.5f);
   mSystem->masterCategory()->setVolume(0.8f);
   // The gain is the product along the path: 0.8 * 0.5 * 0.5 = 0.2, a peak near 3277.
   EXPECT_NEAR(level().first, 16384 * 0.2, 4);
   mSystem->category("ingame")->setPaused(true);
   EXPECT_EQ(level().first, 0);
   mSystem->category("ingame")->setPaused(false);
   mSystem->category("ingame")->setMute(true);
   EXPECT_EQ(level().first, 0);
   EXPECT_EQ(mSystem->category("nope"), nullptr);
   EXPECT_EQ(mSystem->category("dialog"), nullptr) << "categories go by path";
}

TEST_F(EventSystemTest, StopCategoryReachesSubCategoriesOnly)
{
   const auto dialog = mSystem->play("p/g/dc");
   const auto song = mSystem->play("p/h/song");
   // The dialog event sits in ingame/dialog, one level below the category being stopped, while the
   // song is in music.
   mSystem->stopCategory(mSystem->category("ingame"));
   EXPECT_FALSE(mSystem->isPlaying(dialog));
   EXPECT_TRUE(mSystem->isPlaying(song));
}

TEST_F(EventSystemTest, PositionedEventsFallOffAndPan)
{
   // The listener looks along +y with +z up, which puts +x on its right.
   mSystem->setListener({0, 0, 0}, {}, {0, 1, 0}, {0, 0, 1});
   const Point3F ahead{0, 1, 0};
   const auto h = mSystem->play("p/g/pos", &ahead);
   auto [l, r] = level();
   EXPECT_NEAR(l, 16384, 4) << "within min distance, straight ahead";
   EXPECT_NEAR(r, 16384, 4);
   mSystem->setPosition(h, {0, 8, 0});
   std::tie(l, r) = level();
   // Past the minimum distance the gain is min / distance, here 2 / 8 = 0.25.
   EXPECT_NEAR(l, 16384 * 0.25, 8) << "min / distance";
   mSystem->setPosition(h, {5, 0, 0});
   std::tie(l, r) = level();
   EXPECT_LT(l, 50) << "hard right";
   // At distance 5 the gain is 2 / 5 = 0.4, and the pan gives it to the right side.
   EXPECT_NEAR(r, 16384 * 0.4, 8);
   mSystem->setPosition(h, {0, 21, 0});
   // The distance 21 is over the maximum of 20, so the event is cut to silence instead of getting
   // 2 / 21.
   EXPECT_EQ(level().first, 0) << "beyond max distance";
   mSystem->setListener({0, 21, 0}, {}, {0, 1, 0}, {0, 0, 1});
   EXPECT_NEAR(level().first, 16384, 4) << "the listener moved to it";
}

TEST_F(EventSystemTest, PlaybacksStealTheOldestAndStopByNameStopsAll)
{
   const auto a = mSystem->play("p/g/sub/multi");
   const auto b = mSystem->play("p/g/sub/multi");
   // The limit is two playbacks, so the third start ends a, the oldest, and leaves b running.
   const auto c = mSystem->play("p/g/sub/multi");
   EXPECT_FALSE(mSystem->isPlaying(a));
   EXPECT_TRUE(mSystem->isPlaying(b));
   EXPECT_TRUE(mSystem->isPlaying(c));
   EXPECT_TRUE(mSystem->stopByName("p/g/sub/multi"));
   EXPECT_FALSE(mSystem->isPlaying(b));
   EXPECT_FALSE(mSystem->isPlaying(c));
   // The name is known but nothing of it plays any more, and the result says so.
   EXPECT_FALSE(mSystem->stopByName("p/g/sub/multi"));
}

TEST_F(EventSystemTest, CallbacksRunOnceInsideUpdate)
{
   int finished = 0;
   const auto h = mSystem->play("p/g/one");
   // The callback is tied to this handle. The event it starts has none and loops, so it cannot
   // raise the count.
   mSystem->setCallback(h, [&](Audio::EventHandle who, Audio::EventCallbackType) {
      EXPECT_EQ(who, h);
      ++finished;
      // A callback may start another event.
      mSystem->play("p/g/dc");
   });
   mOut->render(1000); // the 10 ms sound ends
   EXPECT_EQ(finished, 0) << "not before update";
   mSystem->update();
   EXPECT_EQ(finished, 1);
   // The first update already retired the event, so another pass must not report it again.
   mSystem->update();
   EXPECT_EQ(finished, 1);
   EXPECT_FALSE(mSystem->isPlaying(h));
   EXPECT_EQ(mSystem->eventName(h), "") << "stale after update";

   const auto stopped = mSystem->play("p/g/dc");
   mSystem->setCallback(stopped, [&](Audio::EventHandle, Audio::EventCallbackType) { ++finished; });
   EXPECT_TRUE(mSystem->stop(stopped));
   // A second stop finds nothing playing and answers false, although the callback is still waiting
   // for update.
   EXPECT_FALSE(mSystem->stop(stopped));
   mSystem->update();
   EXPECT_EQ(finished, 2) << "a stopped event finishes too";
}

TEST_F(EventSystemTest, StaleHandlesAreIgnored)
{
   const auto old = mSystem->play("p/g/dc");
   mSystem->stop(old);
   // The stopped event gives up its slot here; without this pass the next play could not reuse it.
   mSystem->update();
   const auto now = mSystem->play("p/g/dc"); // likely the same slot
   EXPECT_NE(old, now);
   EXPECT_FALSE(mSystem->stop(old));
   // Both calls use the old handle; if they reached the new event, its volume would be 0.
   mSystem->setVolume(old, 0.0f);
   mSystem->setPaused(old, true);
   EXPECT_TRUE(mSystem->isPlaying(now));
   EXPECT_FLOAT_EQ(mSystem->volume(now), 1.0f);
   // The handle has to stay positive when read as a signed 32-bit number.
   EXPECT_GT(std::int32_t(now.v), 0);
}

TEST_F(EventSystemTest, BrokenSoundReportsOnceAndEndsAtOnce)
{
   ConsoleCapture console;
   int finished = 0;
   for (int i = 0; i < 2; ++i) {
      const auto h = mSystem->play("p/h/broken");
      // The play still gives a valid handle, so the caller can attach a callback, which the next
      // update runs.
      ASSERT_TRUE(h);
      mSystem->setCallback(h, [&](Audio::EventHandle, Audio::EventCallbackType) { ++finished; });
      EXPECT_FALSE(mSystem->isPlaying(h));
      mSystem->update();
   }
   EXPECT_EQ(finished, 2);
   int reports = 0;
   // Adds 1 for each console line that names the file; two plays must add up to one report.
   for (const std::string& line : console.texts())
      reports += line.find("broken.wav") != std::string::npos;
   EXPECT_EQ(reports, 1);
   Audio::Result why;
   EXPECT_FALSE(mSystem->play("p/g/none", nullptr, &why));
   EXPECT_EQ(why, Audio::Result::EventNotFound);
}

TEST_F(EventSystemTest, GroupsLoadAndFreeSoundData)
{
   EXPECT_EQ(mSystem->memoryStats().currentBytes, 0u);
   EXPECT_EQ(mSystem->loadGroup("p/g/sub"), Audio::Result::Ok);
   const std::size_t dcBytes = makeSound(0.5f, 0.5f).byteSize();
   // 0.5 s of mono 16-bit sound at 44.1 kHz is 22050 samples, 44100 bytes.
   EXPECT_EQ(mSystem->memoryStats().currentBytes, dcBytes);
   EXPECT_EQ(mSystem->loadGroup("p/g"), Audio::Result::Ok);
   // The wider group adds short.wav, while dc.wav is already loaded and must not be counted twice.
   EXPECT_GT(mSystem->memoryStats().currentBytes, dcBytes);
   const auto h = mSystem->play("p/g/dc");
   EXPECT_EQ(mSystem->freeGroup("p/g"), Audio::Result::Ok);
   EXPECT_FALSE(mSystem->isPlaying(h));
   EXPECT_EQ(mSystem->memoryStats().currentBytes, 0u);
   // The peak survives the free: 44100 + 882 bytes, with dc.wav in it once.
   EXPECT_EQ(mSystem->memoryStats().peakBytes, dcBytes + makeSound(0.5f, 0.01f).byteSize());
   EXPECT_EQ(mSystem->loadGroup("p/x"), Audio::Result::GroupNotFound);
   // The text p/g/d is a prefix of p/g/dc, but it does not end at a slash.
   EXPECT_EQ(mSystem->loadGroup("p/g/d"), Audio::Result::GroupNotFound) << "groups are whole path parts";
   EXPECT_EQ(mSystem->topLevelGroups(), (std::vector<std::string>{"p/g", "p/h"}));
   EXPECT_TRUE(mSystem->isPlaying(mSystem->play("p/g/dc"))) << "plays again after a free";
}

TEST_F(EventSystemTest, PlainSoundsPlayOnChannels)
{
   const auto s = makeSound(0.5f, 0.01f, 1000);
   const auto sound = mSystem->createSound(s.samples.data(), s.frameCount(), 1, 1000);
   ASSERT_TRUE(sound);
   // The argument 1 asks for one extra pass: two passes of 10 ms make 882 output frames.
   const auto channel = mSystem->playSound(sound, 1);
   int ended = 0;
   mSystem->setChannelCallback(channel, [&](Audio::ChannelHandle) { ++ended; });
   mOut->render(441); // 10 ms at 44.1 kHz: one pass of two
   EXPECT_TRUE(mSystem->isChannelPlaying(channel));
   // Brings the total to 941 frames, past the end of the second pass.
   mOut->render(500);
   mSystem->update();
   EXPECT_FALSE(mSystem->isChannelPlaying(channel));
   EXPECT_EQ(ended, 1);
   mSystem->releaseSound(sound);
   EXPECT_FALSE(mSystem->playSound(sound));
   // Three channels are refused with a null handle.
   EXPECT_FALSE(mSystem->createSound(s.samples.data(), s.frameCount(), 3, 1000));
}

TEST(EventSystemLoad, MissingOrCorruptProjectKeepsAMasterCategory)
{
   TempFolder dir;
   ConsoleCapture console;
   // init is not called here, so loading is tested alone and the play at the end has to fail.
   Audio::EventSystem system(std::make_unique<Audio::RecordingOutput>());
   system.setMediaPath(dir.str());
   EXPECT_EQ(system.load("missing.fev"), Audio::Result::FileNotFound);
   EXPECT_TRUE(console.contains("missing.fev"));
   // The length 10 is passed because the text begins with a zero byte, where a plain C string
   // would end.
   writeText(dir.path() / "bad.fev", std::string("\x00\xff garbage", 10));
   EXPECT_EQ(system.load("bad.fev"), Audio::Result::BadFile);
   EXPECT_TRUE(console.contains("bad.fev(1): not an event project"));
   EXPECT_NE(system.masterCategory(), nullptr);
   EXPECT_FALSE(system.play("p/g/dc")) << "not initialised";
}

} // namespace
