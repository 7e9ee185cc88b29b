#pragma once
// A running console and simulation per test, with the console lines captured.

#include "console/console.h"
#include "console/sim/simBase.h"
#include "consoleFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

class SimTest : public ::testing::Test {
protected:
   void SetUp() override
   {
      Con::init();
      Sim::init();
      Con::addOutputConsumer(&ConsoleCapture::consume);
      // Lines an earlier test printed on another thread are handed over now, not mid-test.
      Con::flushPending();
      ConsoleCapture::get().take();
   }
   void TearDown() override
   {
      Con::removeOutputConsumer(&ConsoleCapture::consume);
      Sim::shutdown();
   }

   // Texts of the lines printed since the last call.
   static std::vector<std::string> lines()
   {
      std::vector<std::string> out;
      for (const CapturedLine& l : ConsoleCapture::get().take())
         out.push_back(l.text);
      return out;
   }
   template <class T = SimObject>
   static T* make(const char* name = nullptr)
   {
      T* object = new T;
      EXPECT_TRUE(name ? object->registerObjectWithName(name) : object->registerObject());
      return object;
   }
   // Runs a method of object through its namespace, as a script call would.
   static std::string call(SimObject* object, std::vector<const char*> args)
   {
      args.insert(args.begin() + 1, "");
      return Con::execute(object, int(args.size()), args.data());
   }
   static std::string callFunction(std::vector<const char*> args)
   {
      return Con::executeArgv(int(args.size()), args.data());
   }
};
