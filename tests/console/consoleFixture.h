#pragma once
// A console started once per test program, a capturing output consumer and a temporary
// folder for "console.log".

#include "console/console.h"
#include "platformSDL/platformFolders.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

struct CapturedLine {
   Con::ConsoleLogLevel level;
   std::string text;
};

class ConsoleCapture {
public:
   static ConsoleCapture& get()
   {
      static ConsoleCapture sCapture;
      return sCapture;
   }
   static void consume(Con::ConsoleLogLevel level, const char* text)
   {
      ConsoleCapture& c = get();
      std::lock_guard lock(c.mLock);
      c.mLines.push_back({level, text});
   }
   std::vector<CapturedLine> take()
   {
      std::lock_guard lock(mLock);
      return std::exchange(mLines, {});
   }
   bool contains(Con::ConsoleLogLevel level, const std::string& text)
   {
      std::lock_guard lock(mLock);
      for (const CapturedLine& l : mLines)
         if (l.level == level && l.text == text)
            return true;
      return false;
   }

private:
   std::mutex mLock;
   std::vector<CapturedLine> mLines;
};

class ConsoleTest : public ::testing::Test {
protected:
   void SetUp() override
   {
      Con::init();
      char pattern[] = "/tmp/mw_console_XXXXXX";
      ASSERT_NE(mkdtemp(pattern), nullptr);
      mFolder = pattern;
      Platform::overrideBaseFolders(mFolder.string(), mFolder.string());
      Con::setLogMode(0);
      Con::unlockLogBacklog();
      Con::clearLogBacklog();
      Con::setBoolVariable("$Con::logBufferEnabled", true);
      Con::setBoolVariable("$Con::logTimestamps", false);
      Con::addOutputConsumer(&ConsoleCapture::consume);
      // Lines an earlier test printed on another thread are handed over now, not mid-test.
      Con::flushPending();
      ConsoleCapture::get().take();
   }
   void TearDown() override
   {
      Con::removeOutputConsumer(&ConsoleCapture::consume);
      Con::setLogMode(0);
      Platform::overrideBaseFolders("", "");
      std::error_code ec;
      std::filesystem::remove_all(mFolder, ec);
   }

   std::string logPath() const { return (mFolder / "console.log").string(); }
   bool logExists() const { return std::filesystem::exists(logPath()); }
   std::string readLog() const
   {
      std::ifstream in(logPath(), std::ios::binary);
      std::stringstream ss;
      ss << in.rdbuf();
      return ss.str();
   }
   std::vector<std::string> backlogTexts() const
   {
      const ConsoleLogLine* lines = nullptr;
      std::uint32_t count = 0;
      Con::lockLogBacklog(lines, count);
      std::vector<std::string> out;
      for (std::uint32_t i = 0; i < count; ++i)
         out.emplace_back(lines[i].mString);
      Con::unlockLogBacklog();
      return out;
   }

   std::filesystem::path mFolder;
};
