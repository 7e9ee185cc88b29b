#pragma once
// A console started once per test program, a capturing output consumer and a temporary
// folder for "console.log".

#include "console/console.h"
#include "support/consoleCapture.h"
#include "support/tempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using TestSupport::CapturedLine;

// The console tests' one capture. Fixtures switch it on with
// Con::addOutputConsumer(&ConsoleCapture::consume) and off again with removeOutputConsumer.
class ConsoleCapture : public TestSupport::CapturedLines {
public:
   static ConsoleCapture& get()
   {
      static ConsoleCapture sCapture;
      return sCapture;
   }
   static void consume(Con::ConsoleLogLevel level, const char* text) { get().add(level, text); }
   using CapturedLines::contains;
   bool contains(Con::ConsoleLogLevel level, const std::string& text) const { return containsLine(level, text); }
};

class ConsoleTest : public ::testing::Test {
protected:
   void SetUp() override
   {
      Con::init();
      ASSERT_FALSE(mTemp.path().empty());
      mFolder = mTemp.path();
      mTemp.useAsBaseFolders();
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

   TestSupport::TempFolder mTemp{"mw_console"};
   std::filesystem::path mFolder;
};
