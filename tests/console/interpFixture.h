#pragma once
// Script text through the real console and simulation: a running console and Sim, captured
// console lines, and a few native helpers scripts call ("out" records its arguments).

#include "console/bind/scriptConsole.h"
#include "console/console.h"
#include "console/consoleNamespace.h"
#include "console/script/codeBlock.h"
#include "console/script/scriptVM.h"
#include "console/sim/simBase.h"
#include "consoleFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

class InterpTest : public ::testing::Test {
protected:
   static std::vector<std::string>& outputs()
   {
      static std::vector<std::string> sOut;
      return sOut;
   }

   void SetUp() override
   {
      Con::init();
      Sim::init();
      addFallback("out", [](SimObject*, int argc, const char** argv) {
         std::string s;
         for (int i = 1; i < argc; ++i)
            s += (i > 1 ? "|" : "") + std::string(argv[i]);
         outputs().push_back(s);
      });
      addFallback("activatePackage", [](SimObject*, int, const char** argv) {
         Namespace::activatePackage(StringTable::insert(argv[1]));
      });
      addFallback("deactivatePackage", [](SimObject*, int, const char** argv) {
         Namespace::deactivatePackage(StringTable::insert(argv[1]));
      });
      if (!Namespace::global()->lookup(StringTable::insert("eval")))
         Con::addCommand(nullptr, "eval", [](SimObject*, int, const char** argv) { return Con::evaluate(argv[1]); },
                         "", 2, 2);
      outputs().clear();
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

   static void addFallback(const char* name, VoidCallback cb)
   {
      if (!Namespace::global()->lookup(StringTable::insert(name)))
         Con::addCommand(nullptr, name, cb, "", 0, 0);
   }

   // Evaluates text as "<input>" and gives the value of its top-level return.
   static std::string eval(const std::string& text) { return Con::evaluate(text.c_str()); }
   static std::string var(const char* name) { return Con::getVariable(name); }
   // Texts of the console lines printed since the last call.
   static std::vector<std::string> lines()
   {
      std::vector<std::string> out;
      for (const CapturedLine& l : ConsoleCapture::get().take())
         out.push_back(l.text);
      return out;
   }
   static bool has(const std::vector<std::string>& texts, const std::string& part)
   {
      for (const std::string& l : texts)
         if (l.find(part) != std::string::npos)
            return true;
      return false;
   }
};
