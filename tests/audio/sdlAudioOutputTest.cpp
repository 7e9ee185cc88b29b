// Real output through SDL's disk audio driver, which writes the mixed stream to a file.
#include "audio/fmodEventManager.h"

#include "audioFixtures.h"

#include <SDL/SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>

namespace {

using namespace AudioTest;

std::vector<std::int16_t> readRaw(const std::filesystem::path& path)
{
   std::ifstream in(path, std::ios::binary);
   std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
   std::vector<std::int16_t> samples(bytes.size() / 2);
   if (!samples.empty()) // before the first write the file is empty: no data pointer to copy from
      std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
   return samples;
}

// Waits (bounded) until the file holds at least count samples.
std::vector<std::int16_t> waitForSamples(const std::filesystem::path& path, std::size_t count)
{
   std::vector<std::int16_t> samples;
   for (int i = 0; i < 1000; ++i) {
      samples = readRaw(path);
      if (samples.size() >= count)
         break;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
   }
   return samples;
}

class SdlDiskOutput : public ::testing::Test {
protected:
   void SetUp() override
   {
      mRaw = mDir.path() / "out.raw";
      setenv("SDL_AUDIODRIVER", "disk", 1);
      setenv("SDL_DISKAUDIOFILE", mRaw.c_str(), 1);
      setenv("SDL_DISKAUDIODELAY", "1", 1);
      bindAudioSwitches();
      gFMODEventManager.shutdown();
      gFMODEventManager.setMediaPath(std::string(MW_SOURCE_DIR) + "/sample/audio/");
   }
   void TearDown() override
   {
      gFMODEventManager.shutdown();
      gFMODEventManager.setMediaPath(FMODEventManager::kMediaPath);
   }

   TempFolder mDir;
   std::filesystem::path mRaw;
};

TEST_F(SdlDiskOutput, SampleEventSoundsUntilStopped)
{
   ConsoleCapture console;
   callScript({"FMODInit"});
   ASSERT_TRUE(gFMODEventManager.isRunning());
   EXPECT_FALSE(console.contains("audio:")) << "the sample project loads cleanly";
   // The device writes silence from the moment it opens; on a loaded machine several buffers
   // may be out before the event starts, so only what follows the start is looked at.
   const std::size_t startAt = readRaw(mRaw).size();
   const std::string id = callScript({"FMODPlayEvent", "korub_ep2/permanent/Ambience/swamp_night"});
   ASSERT_NE(id, "0");

   // Two buffers (1024 stereo frames each) after the start hold the loop; one more may have
   // been mixed before it.
   const std::vector<std::int16_t> playing = waitForSamples(mRaw, startAt + 5 * 2048);
   ASSERT_GE(playing.size(), startAt + 5 * 2048);
   int loud = 0;
   for (std::size_t i = startAt; i < playing.size(); ++i)
      loud = std::max(loud, std::abs(int(playing[i])));
   EXPECT_GT(loud, 4000);

   callScript({"FMODStopEventByID", id.c_str()});
   gFMODEventManager.update();
   // One buffer may have been mixed before the stop; everything after it is silence.
   const std::size_t stopAt = readRaw(mRaw).size() + 2048;
   const std::vector<std::int16_t> after = waitForSamples(mRaw, stopAt + 4 * 2048);
   ASSERT_GE(after.size(), stopAt + 4 * 2048);
   for (std::size_t i = stopAt; i < after.size(); ++i)
      ASSERT_EQ(after[i], 0) << "sample " << i;
   callScript({"FMODShutdown"});
   EXPECT_FALSE(SDL_WasInit(SDL_INIT_AUDIO)) << "the output gives SDL's audio back";
}

TEST_F(SdlDiskOutput, UnopenableDeviceSwitchesAudioOff)
{
   setenv("SDL_AUDIODRIVER", "no_such_driver", 1);
   ScriptCallRecorder scripts{"SetFMODInitFailedFlag"};
   callScript({"FMODInit"});
   EXPECT_FALSE(gFMODEventManager.isRunning());
   EXPECT_EQ(scripts.calls, std::vector<std::string>{"SetFMODInitFailedFlag"});
   EXPECT_TRUE(Con::getBoolVariable("$korub::noAudio"));
}

} // namespace
