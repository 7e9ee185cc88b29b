// The Flash sound handler: its slots, ids and stream on a recording sound system, and movie
// sounds heard through the real audio layer on a recording output.

#include "audio/fmodEventManager.h"
#include "audio/recordingOutput.h"
#include "console/console.h"
#include "gui/flash/flashSoundHandler.h"
#include "support/consoleCapture.h"
#include "support/tempFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

using gameswf::FMOD_sound_handler;
using gameswf::sound_handler;

// Logs every call; sounds and channels are numbered from 1.
class RecordingSoundSystem final : public gameswf::FlashSoundSystem {
public:
   // Kept apart from the system because the handler owns the system and destroys it. The fixture's
   // log outlives both, so calls made by the handler's destructor can still be read.
   struct Log {
      std::vector<std::string> calls;
      std::vector<gameswf::FlashSoundCreateInfo> infos;
      std::vector<std::uint32_t> modes;
      // Stored and not called: a test ends channel 2 by calling endCallbacks[2]() itself.
      std::map<std::uint32_t, std::function<void()>> endCallbacks; // by channel
      // A channel without an entry reads as 0, since the lookup adds a zero.
      std::map<std::uint32_t, std::uint32_t> positions;            // by channel
      // Set to an error, it makes the following creates fail. The failed call is still logged with
      // its info and mode.
      Audio::Result createResult = Audio::Result::Ok;
      std::uint32_t nextSound = 0, nextChannel = 0;
   };
   explicit RecordingSoundSystem(Log& log) : mLog(log) {}

   Audio::Result createSound(const void*, std::uint32_t mode, const gameswf::FlashSoundCreateInfo& info,
                             Audio::SoundHandle* out) override
   {
      mLog.calls.push_back("create");
      mLog.infos.push_back(info);
      mLog.modes.push_back(mode);
      // A failed create leaves the output handle alone and uses up no number, so the next good
      // sound follows on from the last good one.
      if (mLog.createResult == Audio::Result::Ok)
         out->v = ++mLog.nextSound;
      return mLog.createResult;
   }
   Audio::Result playSound(Audio::SoundHandle sound, Audio::ChannelHandle* out) override
   {
      // Channels count plays, not sounds: if the third sound is the first one played, it is logged
      // as "play 3 on 1".
      out->voice.v = ++mLog.nextChannel;
      mLog.calls.push_back("play " + std::to_string(sound.v) + " on " + std::to_string(out->voice.v));
      return Audio::Result::Ok;
   }
   Audio::Result setLoopCount(Audio::ChannelHandle ch, std::int32_t loops) override
   {
      mLog.calls.push_back("loops " + std::to_string(ch.voice.v) + " " + std::to_string(loops));
      return Audio::Result::Ok;
   }
   Audio::Result setEndCallback(Audio::ChannelHandle ch, std::function<void()> cb) override
   {
      mLog.calls.push_back("callback " + std::to_string(ch.voice.v));
      mLog.endCallbacks[ch.voice.v] = std::move(cb);
      return Audio::Result::Ok;
   }
   // Position reads are not logged, so tests can compare call counts across them.
   Audio::Result getPosition(Audio::ChannelHandle ch, std::uint32_t* ms) override
   {
      *ms = mLog.positions[ch.voice.v];
      return Audio::Result::Ok;
   }
   Audio::Result stop(Audio::ChannelHandle ch) override
   {
      mLog.calls.push_back("stop " + std::to_string(ch.voice.v));
      return Audio::Result::Ok;
   }
   Audio::Result releaseSound(Audio::SoundHandle s) override
   {
      mLog.calls.push_back("release " + std::to_string(s.v));
      return Audio::Result::Ok;
   }

private:
   Log& mLog;
};

// Each test starts with an empty log and a handler on its own recording system. The event manager,
// the console and the noAudio switch are global, so TearDown has to put them back for the next
// test.
class FlashSoundTest : public ::testing::Test {
protected:
   void SetUp() override
   {
      // The console must be up before the switches are bound. The flag remembers who started it,
      // so TearDown leaves alone a console that was already running.
      if (!Con::isActive()) {
         Con::init();
         mStartedConsole = true;
      }
      bindAudioSwitches();
      handler = std::make_unique<FMOD_sound_handler>(std::make_unique<RecordingSoundSystem>(log), gFMODEventManager);
   }
   void TearDown() override
   {
      // The handler was given the event manager, so it goes before the manager is shut down. The
      // switch is cleared while the console still exists.
      handler.reset();
      Con::setBoolVariable("$korub::noAudio", false);
      gFMODEventManager.shutdown();
      gFMODEventManager.setOutputFactory(nullptr);
      gFMODEventManager.setMediaPath(FMODEventManager::kMediaPath);
      if (mStartedConsole)
         Con::shutdown();
   }
   // The sample count is half the byte count, as a native sample is 16 bits: 400 bytes are passed
   // as 200. The byte count must not exceed the 4000 that data holds.
   int pcm(int bytes = 400, bool stereo = false)
   {
      return handler->create_sound(data.data(), bytes, bytes / 2, sound_handler::FORMAT_NATIVE16, 22050, stereo);
   }

   std::vector<std::uint8_t> data = std::vector<std::uint8_t>(4000, 1);
   // Declared before the handler, so it is destroyed after it: the recording system keeps a
   // reference to this log.
   RecordingSoundSystem::Log log;
   std::unique_ptr<FMOD_sound_handler> handler;
   bool mStartedConsole = false;
};

TEST_F(FlashSoundTest, CreationInfoAndModesByKitFormat)
{
   EXPECT_EQ(pcm(400, true), 0);
   EXPECT_EQ(handler->create_sound(data.data(), 300, 1152, sound_handler::FORMAT_MP3, 44100, false), 1);
   for (auto f : {sound_handler::FORMAT_RAW, sound_handler::FORMAT_ADPCM})
      EXPECT_EQ(handler->create_sound(data.data(), 300, 100, f, 11025, false), -1);
   // The two refused formats never reached the sound system, so only two infos exist. This is an
   // ASSERT because the entries are indexed below.
   ASSERT_EQ(log.infos.size(), 2u);
   const gameswf::FlashSoundCreateInfo& a = log.infos[0];
   EXPECT_EQ(a.size, 108);
   EXPECT_EQ(a.length, 400u);
   EXPECT_EQ(a.channels, 2);
   EXPECT_EQ(a.defaultFrequency, 22050);
   EXPECT_EQ(a.format, 2);
   EXPECT_EQ(a.suggestedSoundType, 0);
   // Both modes share 0x800. Native samples add 0x1000 to it, and MP3 below adds 0x200.
   EXPECT_EQ(log.modes[0], 0x1800u);
   const gameswf::FlashSoundCreateInfo& b = log.infos[1];
   EXPECT_EQ(b.channels, 1);
   EXPECT_EQ(b.format, 10);
   EXPECT_EQ(b.suggestedSoundType, 13);
   EXPECT_EQ(log.modes[1], 0xA00u);
}

TEST_F(FlashSoundTest, ThirtyTwoSlotsTheLowestFreeOneReused)
{
   for (int i = 0; i < 32; ++i)
      ASSERT_EQ(pcm(), i);
   // A full table is refused before the audio layer is asked, so the number of creates must not
   // grow.
   const std::size_t creates = log.infos.size();
   EXPECT_EQ(pcm(), -1); // the 33rd
   EXPECT_EQ(log.infos.size(), creates);
   // Slots count from 0 and sounds from 1, so slot 7 holds sound 8, here playing on channel 1.
   // Deleting it stops the channel before releasing the sound. Slot 3 was never played, so its
   // delete logs a release and no stop.
   handler->play_sound(7, 0);
   handler->delete_sound(7);
   handler->delete_sound(3);
   EXPECT_EQ(log.calls[log.calls.size() - 3], "stop 1");
   EXPECT_EQ(log.calls[log.calls.size() - 2], "release 8");
   EXPECT_EQ(log.calls.back(), "release 4");
   // Slot 7 was freed first, yet 3 comes back first: the search takes the lowest free slot, not
   // the one that has been free longest.
   EXPECT_EQ(pcm(), 3);
   EXPECT_EQ(pcm(), 7);
   EXPECT_EQ(pcm(), -1);
   // A sound the audio layer cannot make: -1, and the slot stays free for the next one.
   handler->delete_sound(10);
   log.createResult = Audio::Result::BadFile;
   EXPECT_EQ(pcm(), -1);
   log.createResult = Audio::Result::Ok;
   EXPECT_EQ(pcm(), 10);
   // The destructor releases every stored sound.
   log.calls.clear();
   handler.reset();
   // All 32 slots are full again and none has played since it was filled, so there is one release
   // each. A channel left over from the old sound in slot 7 would add a stop and make it 33.
   EXPECT_EQ(log.calls.size(), 32u);
}

TEST_F(FlashSoundTest, ArmingMarksTheStreamAndItsPosition)
{
   for (int i = 0; i < 6; ++i)
      pcm();
   EXPECT_EQ(handler->get_stream_position(), 0);
   handler->play_sound(2, 3);
   EXPECT_EQ(log.calls.back(), "loops 1 3"); // not the stream: no callback
   // The arming value goes through play_sound like an id but plays nothing and takes no channel:
   // the next real play is on channel 2. It only marks that next play as the stream.
   handler->play_sound(FMOD_sound_handler::kArmStream, 0);
   EXPECT_TRUE(handler->streamArmed());
   handler->play_sound(5, 0);
   // The first play after arming uses the mark up, so later sounds are not taken for the stream.
   EXPECT_FALSE(handler->streamArmed());
   EXPECT_EQ(handler->streamSoundId(), 5);
   EXPECT_EQ(log.calls.back(), "callback 2");
   // The other channel gets a different position, so reading the wrong channel would show as 99.
   log.positions[2] = 1234;
   log.positions[1] = 99;
   EXPECT_EQ(handler->get_stream_position(), 1234);
   EXPECT_FALSE(handler->streamStopped());
   // Stands for the audio layer reaching the end of the sound. The handler learns of the end
   // through this callback alone here.
   log.endCallbacks[2]();
   EXPECT_TRUE(handler->streamStopped());
   // After the stream's sound is deleted its slot has no channel: 0, and the id stays.
   handler->delete_sound(5);
   EXPECT_EQ(handler->get_stream_position(), 0);
   EXPECT_EQ(handler->streamSoundId(), 5);
   // Arming then an id out of range: that id becomes the stream, nothing plays.
   const std::size_t before = log.calls.size();
   handler->play_sound(FMOD_sound_handler::kArmStream, 0);
   handler->play_sound(40, 0);
   EXPECT_EQ(handler->streamSoundId(), 40);
   // Id 40 has no slot behind it, so the position has to come out as 0 without looking one up.
   EXPECT_EQ(handler->get_stream_position(), 0);
   EXPECT_EQ(log.calls.size(), before);
}

TEST_F(FlashSoundTest, IdsOutsideTheSlotsAreRefused)
{
   pcm();
   handler->play_sound(0, 0);
   const std::size_t before = log.calls.size();
   // The last slot is 31, so 32 is the first id outside. The arming value means something to
   // play_sound only; stop and delete refuse it like any other id out of range.
   for (int id : {-1, -2, -100, 32, 33, 1000, FMOD_sound_handler::kArmStream}) {
      handler->stop_sound(id);
      handler->delete_sound(id);
   }
   for (int id : {-1, -7, 32, 5000, 4}) // 4: an empty slot
      handler->play_sound(id, 0);
   EXPECT_EQ(log.calls.size(), before);
   handler->stop_all_sounds();
   EXPECT_EQ(log.calls.back(), "stop 1");
   handler->stop_all_sounds(); // the slot keeps its channel
   EXPECT_EQ(log.calls.back(), "stop 1");
   handler->delete_all_sounds();
   // The release is the last call, so any stop of the channel has come before it.
   EXPECT_EQ(log.calls.back(), "release 1");
   // append_sound and set_volume change nothing.
   log.calls.clear();
   handler->append_sound(0, data.data(), 10);
   handler->set_volume(0, 50);
   EXPECT_TRUE(log.calls.empty());
}

TEST_F(FlashSoundTest, NoAudioSilencesEverythingButThePosition)
{
   pcm();
   // The stream is started before audio is switched off, so there is a channel whose position can
   // still be read.
   handler->play_sound(FMOD_sound_handler::kArmStream, 0);
   handler->play_sound(0, 0);
   log.positions[1] = 50;
   // Set after the handler was made: the calls below must look at the switch themselves, as its
   // value at construction was false.
   Con::setBoolVariable("$korub::noAudio", true);
   const std::size_t before = log.calls.size();
   EXPECT_EQ(pcm(), -1);
   handler->play_sound(0, 0);
   handler->stop_sound(0);
   handler->delete_sound(0);
   handler->stop_all_sounds();
   handler->delete_all_sounds();
   EXPECT_EQ(log.calls.size(), before);
   // The 50 also shows that the deletes above left the slot and its channel in place.
   EXPECT_EQ(handler->get_stream_position(), 50);
   // A handler made while audio never started has no system and plays nothing.
   FMOD_sound_handler none(nullptr, gFMODEventManager);
   // Switched back on, so that the missing system alone explains the refusals below.
   Con::setBoolVariable("$korub::noAudio", false);
   EXPECT_EQ(none.create_sound(data.data(), 400, 200, sound_handler::FORMAT_NATIVE16, 22050, false), -1);
   none.play_sound(0, 0);
   EXPECT_EQ(none.get_stream_position(), 0);
}

// The real audio layer: a recording output, no event project.
class FlashSoundAudioTest : public FlashSoundTest {
protected:
   void SetUp() override
   {
      // The order matters: the base brings up the console, the factory must be in place before
      // init opens an output, and the real handler is made last because it needs a started audio
      // system.
      FlashSoundTest::SetUp();
      gFMODEventManager.setMediaPath(mFolder.str());
      // The manager owns the output and mOut only borrows it, so mOut is valid until the shutdown
      // in the base TearDown. That TearDown also removes this factory, which captures the fixture.
      gFMODEventManager.setOutputFactory([this] {
         auto out = std::make_unique<Audio::RecordingOutput>();
         mOut = out.get();
         return out;
      });
      gFMODEventManager.init(false, false, 0, "", false);
      ASSERT_NE(gFMODEventManager.getSystem(), nullptr);
      real = std::make_unique<FMOD_sound_handler>();
   }
   void TearDown() override
   {
      // Must go before the base TearDown shuts down the audio system that it plays through.
      real.reset();
      FlashSoundTest::TearDown();
   }
   // Renders 512 more samples and returns the loudest as an absolute value. Each call also moves
   // playback on, so repeated calls serve as passing time. Old samples are cleared first, or an
   // earlier sound would still count.
   int peak()
   {
      gFMODEventManager.update();
      mOut->clearSamples();
      mOut->render(512);
      int p = 0;
      for (std::int16_t s : mOut->samples())
         p = std::max(p, std::abs(int(s)));
      return p;
   }

   TestSupport::TempFolder mFolder;
   Audio::RecordingOutput* mOut = nullptr;
   std::unique_ptr<FMOD_sound_handler> real;
};

TEST_F(FlashSoundAudioTest, MovieSoundsAreHeardAndStaleChannelsAnswerNothing)
{
   // 0.1 s of a constant half-scale tone, its bytes at an odd address.
   std::vector<std::uint8_t> bytes(1 + 2205 * 2);
   for (std::size_t i = 0; i < 2205; ++i) {
      const std::int16_t v = 16000;
      // Copied bytewise because the target address is odd, where a direct 16-bit store would be
      // misaligned.
      std::memcpy(bytes.data() + 1 + 2 * i, &v, 2);
   }
   const int id = real->create_sound(bytes.data() + 1, 2205 * 2, 2205, sound_handler::FORMAT_NATIVE16, 22050, false);
   ASSERT_EQ(id, 0);
   EXPECT_EQ(peak(), 0);
   real->play_sound(FMOD_sound_handler::kArmStream, 0);
   real->play_sound(id, 0);
   // The tone is 16000, so 1000 leaves wide room for mixing and fails only on near silence.
   EXPECT_GT(peak(), 1000);
   EXPECT_GT(real->get_stream_position(), 0);
   // Played out: the channel is stale; its calls answer nothing and never crash.
   for (int i = 0; i < 20; ++i)
      peak();
   // The twenty calls rendered 10240 samples, past the end of the tone, and the end callback has
   // set this.
   EXPECT_TRUE(real->streamStopped());
   EXPECT_EQ(real->get_stream_position(), 0);
   real->stop_sound(id);
   real->delete_sound(id);
   EXPECT_EQ(peak(), 0);
}

TEST_F(FlashSoundAudioTest, MpegIsRefusedWithOneWarningWhileTheMovieLives)
{
   TestSupport::ConsoleCapture console;
   // Counts over everything captured since the test began, so the second check expects the running
   // total of 2.
   auto warnings = [&] {
      std::size_t n = 0;
      for (const std::string& t : console.texts())
         n += t.find("MP3") != std::string::npos;
      return n;
   };
   const int keep = real->create_sound(data.data(), 400, 200, sound_handler::FORMAT_NATIVE16, 22050, false);
   EXPECT_EQ(keep, 0);
   for (int i = 0; i < 3; ++i)
      EXPECT_EQ(real->create_sound(data.data(), 300, 1152, sound_handler::FORMAT_MP3, 44100, false), -1);
   // Three refusals, one warning: the handler remembers that it has warned until
   // delete_all_sounds.
   EXPECT_EQ(warnings(), 1u);
   EXPECT_EQ(gFMODEventManager.lastError(), Audio::Result::BadFile);
   // The movie's sounds are gone: the next movie is warned again.
   real->delete_all_sounds();
   EXPECT_EQ(real->create_sound(data.data(), 300, 1152, sound_handler::FORMAT_MP3, 44100, false), -1);
   EXPECT_EQ(warnings(), 2u);
}

} // namespace
