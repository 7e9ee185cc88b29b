/*
 * Checks the event records byte by byte, then the script text that a ScriptCallEvent carries. The
 * layout test compares sizes and field offsets with fixed numbers. The others build calls with
 * setCall() or store text with setText() and read the result back from the record. Text is stored
 * whole or not at all: it must fit 512 bytes with its terminator, and a refused text leaves the
 * record as it was.
 */
#include "platformSDL/gameEvent.h"

#include "console/console.h"
#include "console/functions/scriptCall.h"
#include "console/script/stringEscape.h"
#include "support/consoleCapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>
#include <vector>

namespace {

// Subtracts addresses in a live object, so it does not need a standard-layout type as offsetof
// does. `field` must be a member of that same `record`.
template <typename T, typename F> std::size_t offsetIn(const T& record, const F& field)
{
   return std::size_t(reinterpret_cast<const unsigned char*>(&field) - reinterpret_cast<const unsigned char*>(&record));
}

TEST(GameEventLayout, SizesAndOffsetsAreFixed)
{
   InputEvent in;
   EXPECT_EQ(in.type, InputEventType);
   EXPECT_EQ(in.size, 24u);
   EXPECT_EQ(offsetIn(in, in.deviceInst), 4u);
   EXPECT_EQ(offsetIn(in, in.fValue), 8u);
   EXPECT_EQ(offsetIn(in, in.deviceType), 12u);
   EXPECT_EQ(offsetIn(in, in.objInst), 18u);
   EXPECT_EQ(offsetIn(in, in.action), 20u);
   EXPECT_EQ(offsetIn(in, in.modifier), 22u);

   MouseMoveEvent mouse;
   EXPECT_EQ(mouse.size, 16u);
   EXPECT_EQ(offsetIn(mouse, mouse.yPos), 8u);
   EXPECT_EQ(offsetIn(mouse, mouse.modifier), 12u);

   PacketReceiveEvent* packet = new PacketReceiveEvent;
   // The size counts the bytes in use, not the whole buffer: 20 is where `data` starts, and a
   // payload adds its own length.
   EXPECT_EQ(packet->size, 20u) << "no data yet";
   EXPECT_EQ(offsetIn(*packet, packet->sourceAddress.port), 18u);
   EXPECT_EQ(offsetIn(*packet, packet->data), 20u);
   delete packet;

   EXPECT_EQ(TimeEvent().size, 8u);
   EXPECT_EQ(QuitEvent().size, 4u);
   // A 4-byte header and 512 bytes of text.
   EXPECT_EQ(ScriptCallEvent().size, 516u);
   ConsoleEvent console;
   console.setText("echo(1);");
   // The text has 8 characters and its terminator is counted as the ninth byte.
   EXPECT_EQ(console.size, 4u + 9u);
}


struct CallCase {
   const char* name;
   std::vector<const char*> args;
   const char* text;
};

// GoogleTest finds this by argument-dependent lookup and names a failing case by its expected text
// instead of dumping the struct's bytes.
void PrintTo(const CallCase& c, std::ostream* os)
{
   *os << c.text;
}

class ScriptCallTextTest : public ::testing::TestWithParam<CallCase> {};

TEST_P(ScriptCallTextTest, BuildsTheCall)
{
   ScriptCallEvent ev;
   const CallCase& c = GetParam();
   // For the call without arguments the count is 0 and data() may be null, so setCall() must
   // accept that pair.
   ASSERT_TRUE(ScriptCall::setCall(ev, c.name, int(c.args.size()), c.args.data()));
   EXPECT_STREQ(ev.data, c.text);
}

// The last row holds quotes and a whole call inside its argument; with the quotes escaped it stays
// one string argument.
INSTANTIATE_TEST_SUITE_P(
    Calls, ScriptCallTextTest,
    ::testing::Values(CallCase{"onTick", {}, "onTick();"}, CallCase{"f", {"a", "b"}, "f(\"a\",\"b\");"},
                      CallCase{"f", {""}, "f(\"\");"},
                      CallCase{"say", {"he said \"hi\"", "C:\\path"}, "say(\"he said \\\"hi\\\"\",\"C:\\\\path\");"},
                      CallCase{"f", {"a\");quit();(\""}, "f(\"a\\\");quit();(\\\"\");"}));

TEST(ScriptCallEvent, EscapedArgumentsReadBackAsTheOriginal)
{
   const char* raw = "line\nnext\ttab \"q\" 'x' \\ \x01";
   ScriptCallEvent ev;
   ASSERT_TRUE(ScriptCall::setCall(ev, "f", 1, &raw));
   const std::string text = ev.data;
   ASSERT_EQ(text.substr(0, 3), "f(\"");
   ASSERT_EQ(text.substr(text.size() - 3), "\");");
   // Drops the three characters f(" in front and the three ") and semicolon at the end, 6 in all,
   // leaving the escaped argument.
   const std::string quoted = text.substr(3, text.size() - 6);
   EXPECT_EQ(quoted.find('\n'), std::string::npos);
   EXPECT_EQ(Con::collapseEscape(quoted), raw);
}

TEST(ScriptCallEvent, TextsThatDoNotFitAreRefusedNotCut)
{
   TestSupport::ConsoleCapture capture;
   ScriptCallEvent ev;
   // The longest text that fits: 511 characters and the terminator fill the 512 bytes.
   const std::string fits(511, 'x');
   EXPECT_TRUE(ScriptCall::setText(ev, fits.c_str()));
   EXPECT_EQ(std::strlen(ev.data), 511u);

   const std::string tooLong(512, 'y');
   EXPECT_FALSE(ScriptCall::setText(ev, tooLong.c_str()));
   EXPECT_EQ(ev.data[0], 'x') << "left as it was";

   // Fits raw, but not once the quotes are escaped.
   const std::string quotes(300, '"');
   const char* arg = quotes.c_str();
   // Each quote gains a backslash, so 300 characters become 600. The limit applies to the finished
   // call, not to the raw arguments.
   EXPECT_FALSE(ScriptCall::setCall(ev, "f", 1, &arg));
   EXPECT_EQ(ev.data[0], 'x');

   // The call around the argument takes 6 characters, so 505 are left to reach exactly 511.
   const std::string exact(511 - std::strlen("f(\"\");"), 'z');
   arg = exact.c_str();
   EXPECT_TRUE(ScriptCall::setCall(ev, "f", 1, &arg));
   EXPECT_EQ(std::strlen(ev.data), 511u);

   EXPECT_FALSE(ScriptCall::setCall(ev, nullptr, 0, nullptr));
   // Three errors for three refusals: the long text, the escaped quotes and the missing name.
   EXPECT_EQ(capture.texts(Con::Error).size(), 3u);
}

} // namespace
