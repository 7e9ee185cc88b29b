#pragma once
// Test helpers for the audio layer: sound files written at test time, a scratch folder,
// console capture and calls of registered script functions.

#include "audio/soundData.h"
#include "audio/wavFile.h"
#include "console/console.h"
#include "console/consoleRegistration.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <string>
#include <vector>

#include <unistd.h>

namespace AudioTest {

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

// A fresh folder below the system's temporary folder, removed at the end.
class TempDir {
public:
   TempDir()
   {
      const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
      std::string name = std::string("mw_audio_") + (info ? info->name() : "x") + "_" + std::to_string(::getpid());
      for (char& c : name)
         if (c == '/')
            c = '_';
      mPath = std::filesystem::temp_directory_path() / name;
      std::filesystem::remove_all(mPath);
      std::filesystem::create_directories(mPath);
   }
   ~TempDir() { std::filesystem::remove_all(mPath); }
   const std::filesystem::path& path() const { return mPath; }
   std::string str() const { return mPath.string() + "/"; }

private:
   std::filesystem::path mPath;
};

// Collects console lines while alive.
class ConsoleCapture {
public:
   ConsoleCapture()
   {
      sLines().clear();
      Con::addOutputConsumer(&consume);
   }
   ~ConsoleCapture() { Con::removeOutputConsumer(&consume); }
   const std::vector<std::string>& lines() const { return sLines(); }
   bool contains(const std::string& text) const
   {
      for (const std::string& l : sLines())
         if (l.find(text) != std::string::npos)
            return true;
      return false;
   }
   void clear() { sLines().clear(); }

private:
   static std::vector<std::string>& sLines()
   {
      static std::vector<std::string> lines;
      return lines;
   }
   static void consume(Con::ConsoleLogLevel, const char* text) { sLines().emplace_back(text); }
};

// Calls a registered global script function the way the console does; "" when unknown or
// when the argument count is outside the registered range.
inline std::string callScript(std::vector<const char*> argv)
{
   for (ConsoleRegistration* r = ConsoleRegistration::first(); r; r = r->next) {
      if (r->className || std::string(r->functionName) != argv[0])
         continue;
      const int argc = int(argv.size());
      if (argc < r->minArgs || (r->maxArgs && argc > r->maxArgs))
         return "";
      switch (r->kind) {
      case ConsoleRegistration::Kind::String:
         return r->sc(nullptr, argc, argv.data());
      case ConsoleRegistration::Kind::Int:
         return std::to_string(r->ic(nullptr, argc, argv.data()));
      case ConsoleRegistration::Kind::Float:
         return std::to_string(r->fc(nullptr, argc, argv.data()));
      case ConsoleRegistration::Kind::Bool:
         return r->bc(nullptr, argc, argv.data()) ? "1" : "0";
      case ConsoleRegistration::Kind::Void:
         r->vc(nullptr, argc, argv.data());
         return "";
      default:
         return "";
      }
   }
   ADD_FAILURE() << "no script function " << argv[0];
   return "";
}

// Peak absolute sample of one side (0 left, 1 right) of interleaved stereo, from frame first on.
inline int peak(const std::vector<std::int16_t>& stereo, int side, std::size_t firstFrame = 0)
{
   int p = 0;
   for (std::size_t i = firstFrame * 2 + std::size_t(side); i < stereo.size(); i += 2)
      p = std::max(p, std::abs(int(stereo[i])));
   return p;
}

} // namespace AudioTest
