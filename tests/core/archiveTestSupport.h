#pragma once
// Helpers shared by the archive and resource tests: console capture, fixture archives made
// with the writer, and calls into registered script functions.

#include "console/console.h"
#include "console/consoleRegistration.h"
#include "core/archiveWriter.h"
#include "core/stream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace archivetest {

// Collects the console lines printed while it lives.
class ConsoleCapture {
public:
   ConsoleCapture()
   {
      lines().clear();
      Con::addOutputConsumer(&collect);
   }
   ~ConsoleCapture() { Con::removeOutputConsumer(&collect); }
   const std::vector<std::string>& get() const { return lines(); }
   bool contains(const std::string& part) const
   {
      for (const std::string& l : lines())
         if (l.find(part) != std::string::npos)
            return true;
      return false;
   }

private:
   static std::vector<std::string>& lines()
   {
      static std::vector<std::string> v;
      return v;
   }
   static void collect(Con::ConsoleLogLevel, const char* text) { lines().emplace_back(text); }
};

inline std::vector<std::uint8_t> bytesOf(const std::string& s)
{
   return {s.begin(), s.end()};
}

// Deterministic, somewhat compressible test data.
inline std::vector<std::uint8_t> patternBytes(std::size_t n, std::uint32_t seed = 1)
{
   std::vector<std::uint8_t> v(n);
   std::uint32_t x = seed;
   for (std::size_t i = 0; i < n; ++i) {
      x = x * 1103515245u + 12345u;
      v[i] = std::uint8_t((i % 7 == 0) ? (x >> 16) : 'a' + (i % 13));
   }
   return v;
}

inline std::vector<std::uint8_t> readAll(Stream& s)
{
   std::vector<std::uint8_t> out(s.getStreamSize());
   EXPECT_TRUE(s.read(out.size(), out.data()));
   return out;
}

inline void putLE32(std::vector<std::uint8_t>& image, std::size_t at, std::uint32_t v)
{
   for (int i = 0; i < 4; ++i)
      image[at + i] = std::uint8_t(v >> (8 * i));
}

// A fresh folder under the system temp folder, removed afterwards.
class TempFolder {
public:
   TempFolder()
   {
      const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
      std::string name = std::string("mw_") + info->test_suite_name() + "_" + info->name();
      for (char& c : name)
         if (c == '/')
            c = '_';
      mPath = std::filesystem::temp_directory_path() / name;
      std::filesystem::remove_all(mPath);
      std::filesystem::create_directories(mPath);
   }
   ~TempFolder() { std::filesystem::remove_all(mPath); }
   std::string operator/(const std::string& rel) const { return (mPath / rel).string(); }

private:
   std::filesystem::path mPath;
};

// Calls a registered global script function by name; "" when it is not registered.
inline std::string callScript(std::vector<const char*> argv)
{
   for (ConsoleRegistration* r = ConsoleRegistration::first(); r; r = r->next) {
      if (r->className || std::strcmp(r->functionName, argv[0]) != 0)
         continue;
      const int argc = int(argv.size());
      switch (r->kind) {
      case ConsoleRegistration::Kind::Void:
         r->vc(nullptr, argc, argv.data());
         return "";
      case ConsoleRegistration::Kind::Bool:
         return r->bc(nullptr, argc, argv.data()) ? "1" : "0";
      case ConsoleRegistration::Kind::String:
         return r->sc(nullptr, argc, argv.data());
      case ConsoleRegistration::Kind::Int:
         return std::to_string(r->ic(nullptr, argc, argv.data()));
      default:
         return "";
      }
   }
   ADD_FAILURE() << "no script function " << argv[0];
   return "";
}

} // namespace archivetest
