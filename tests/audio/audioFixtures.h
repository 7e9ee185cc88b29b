#pragma once
// Test helpers for the audio layer: sound files written at test time, a recorder of the
// script functions it calls, and the shared scratch folder, console capture and script calls.

#include "audio/soundData.h"
#include "audio/wavFile.h"
#include "console/console.h"
#include "support/consoleCall.h"
#include "support/consoleCapture.h"
#include "support/tempFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <numbers>
#include <string>
#include <vector>

namespace AudioTest {

using TestSupport::callScript;
using TestSupport::ConsoleCapture;
using TestSupport::TempFolder;

// A sound of constant value (full scale ±1) or a sine tone when frequency > 0.
inline Audio::SoundData makeSound(float level, float seconds, std::uint32_t rate = 44100, std::uint16_t channels = 1,
                                  float frequency = 0.0f)
{
   Audio::SoundData s;
   s.sampleRate = rate;
   s.channels = channels;
   const auto frames = std::size_t(seconds * float(rate));
   s.samples.resize(frames * channels);
   for (std::size_t i = 0; i < frames; ++i) {
      float v = level;
      if (frequency > 0.0f)
         v = level * std::sin(2.0f * std::numbers::pi_v<float> * frequency * float(i) / float(rate));
      for (std::uint16_t c = 0; c < channels; ++c)
         s.samples[i * channels + c] = std::int16_t(std::lrint(v * 32767.0f));
   }
   return s;
}

inline void writeFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes)
{
   std::filesystem::create_directories(path.parent_path());
   std::ofstream out(path, std::ios::binary);
   out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

inline void writeText(const std::filesystem::path& path, const std::string& text)
{
   writeFile(path, std::vector<std::uint8_t>(text.begin(), text.end()));
}

inline void writeWav(const std::filesystem::path& path, const Audio::SoundData& sound)
{
   writeFile(path, Audio::encodeWav(sound));
}

// Records calls of the named global script functions: native commands stand in for the
// game's scripts. The commands stay registered; calls while no recorder lives are ignored.
class ScriptCallRecorder {
public:
   explicit ScriptCallRecorder(std::initializer_list<std::string> names)
   {
      Con::init();
      for (const std::string& name : names)
         Con::addCommand(nullptr, name.c_str(), &record, "()", 1, 1);
      sActive = this;
   }
   ~ScriptCallRecorder() { sActive = nullptr; }
   ScriptCallRecorder(const ScriptCallRecorder&) = delete;
   ScriptCallRecorder& operator=(const ScriptCallRecorder&) = delete;

   // The called names, oldest first.
   std::vector<std::string> calls;
   // Runs inside each recorded call.
   std::function<void(const char*)> onCall;

private:
   static void record(SimObject*, int, const char** argv)
   {
      if (!sActive)
         return;
      sActive->calls.emplace_back(argv[0]);
      if (sActive->onCall)
         sActive->onCall(argv[0]);
   }
   static inline ScriptCallRecorder* sActive = nullptr;
};

// Peak absolute sample of one side (0 left, 1 right) of interleaved stereo, from frame first on.
inline int peak(const std::vector<std::int16_t>& stereo, int side, std::size_t firstFrame = 0)
{
   int p = 0;
   for (std::size_t i = firstFrame * 2 + std::size_t(side); i < stereo.size(); i += 2)
      p = std::max(p, std::abs(int(stereo[i])));
   return p;
}

} // namespace AudioTest
