// Script functions declared with the records alone (no console header) are collected by the
// console at start-up.
#include "services/consoleRegistration.h"

#include <string>

ConsoleFunction(servicesRecordEcho, const char*, 2, 2, "(text)")
{
   return Con::returnString(std::string(argv[1]) + "!");
}

ConsoleFunctionIntArgs(servicesRecordSum, std::int32_t, 3, 3, "(a, b)")
{
   return std::int32_t(args[1] + args[2]);
}

#include "console/bind/scriptConsole.h"
#include "console/console.h"

#include <gtest/gtest.h>

namespace {

TEST(ConsoleRegistrationRecords, TheConsoleCollectsRecordsFromAnyLayer)
{
   Con::init();
   ScriptConsole::install();
   EXPECT_STREQ(Con::callFunction("servicesRecordEcho", {"hi"}), "hi!");
   EXPECT_STREQ(Con::callFunction("servicesRecordSum", {"40", "2"}), "42");
   EXPECT_STREQ(Con::evaluate("return servicesRecordSum(1, 2) @ servicesRecordEcho(\"x\");"), "3x!");
   Con::shutdown();
}

} // namespace
