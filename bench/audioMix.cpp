// Mixing cost of 64 playing events: one iteration mixes one second of stereo output; the
// reported time per iteration is the CPU cost of one second of audio.
#include "audio/eventSystem.h"
#include "audio/recordingOutput.h"
#include "audio/wavFile.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <fstream>

namespace {

// Writes a sine of exactly one second, as it makes rate frames. Channels are interleaved and carry
// the same value, so 22050 Hz stereo gives 44,100 samples. The peak of 8000 is about a quarter of
// the 16-bit range.
void writeTone(const std::filesystem::path& path, std::uint32_t rate, std::uint16_t channels, float frequency)
{
   Audio::SoundData s;
   s.sampleRate = rate;
   s.channels = channels;
   for (std::uint32_t i = 0; i < rate; ++i)
      for (std::uint16_t c = 0; c < channels; ++c)
         s.samples.push_back(std::int16_t(8000 * std::sin(6.2831853f * frequency * float(i) / float(rate))));
   const auto bytes = Audio::encodeWav(s);
   // The unnamed stream closes at the end of the statement, so the file is complete before the
   // event system loads it.
   std::ofstream(path, std::ios::binary)
       .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

void BM_Mix64Events(benchmark::State& state)
{
   const auto dir = std::filesystem::temp_directory_path() / "mw_bench_audioMix";
   std::filesystem::create_directories(dir);
   // Mixed rates and layouts, so resampling and both channel paths are measured.
   writeTone(dir / "a.wav", 44100, 1, 220);
   writeTone(dir / "b.wav", 22050, 2, 330);
   writeTone(dir / "c.wav", 48000, 1, 440);
   std::string project = "fev 1\nproject bench\ncategory ingame\n";
   const char* sounds[] = {"a.wav", "b.wav", "c.wav"};
   // Files rotate by i % 3 and odd events are 3D, so e1 plays b.wav in 3D and e2 plays c.wav in
   // 2D. Looping keeps the one-second sounds going for the whole run.
   for (int i = 0; i < 64; ++i)
      project += "event bench/g/e" + std::to_string(i) + " sound=" + sounds[i % 3] + " category=ingame loop=1" +
                 (i % 2 ? " mode=3d min=1 max=100" : "") + "\n";

   auto output = std::make_unique<Audio::RecordingOutput>();
   // Taken before the move below, which hands ownership to the system. It is valid only while
   // system lives.
   Audio::RecordingOutput* out = output.get();
   Audio::EventSystem system(std::move(output));
   system.init(256);
   system.setMediaPath(dir.string() + "/");
   system.loadFromText(project, "bench.fev");
   for (int i = 0; i < 64; ++i) {
      // An 8 x 8 grid in front of the origin: event 10 is at (-2, 2, 0).
      const Point3F at{float(i % 8) - 4.0f, float(i / 8) + 1.0f, 0.0f};
      system.play("bench/g/e" + std::to_string(i), &at);
   }
   system.category("ingame")->setVolume(0.25f);
   system.update();

   constexpr std::uint32_t kBlock = 1024;
   // Rounded up: 45123 / 1024 gives 44 blocks, or 45,056 frames, slightly more than one second.
   const std::uint32_t blocksPerSecond = (44100 + kBlock - 1) / kBlock;
   for (auto _ : state) {
      for (std::uint32_t b = 0; b < blocksPerSecond; ++b) {
         out->render(kBlock);
         if (b % 4 == 0)
            system.update(); // about one update per frame at 40 frames a second
      }
      benchmark::DoNotOptimize(out->samples().data());
      // Otherwise the recorder would grow by a second of audio per iteration, and its
      // reallocations would enter the timing.
      out->clearSamples();
   }
   state.counters["voices"] = double(system.mixer()->activeVoices());
   state.SetLabel("time per iteration = mixing cost of 1 s of audio");
   std::filesystem::remove_all(dir);
}
BENCHMARK(BM_Mix64Events)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
