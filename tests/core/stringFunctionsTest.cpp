/*
 * Checks the free string helpers: byte sizes as text, string duplication, the list of skipped
 * directories and hexadecimal parsing. The cases concentrate on unit boundaries, null and empty
 * input, and values past 32 bits. The skipped-directory list is shared state that outlives a call,
 * so its test starts from an empty list and clears it again.
 */
#include "core/stringFunctions.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ostream>
#include <string>

namespace {

struct ByteSizeCase {
   std::uint32_t bytes;
   const char* text;
   // Lets GoogleTest print a failing parameter as its byte count instead of a raw memory dump.
   friend std::ostream& operator<<(std::ostream& os, const ByteSizeCase& c) { return os << c.bytes; }
};

class FormatByteSizeTest : public ::testing::TestWithParam<ByteSizeCase> {};

TEST_P(FormatByteSizeTest, Text)
{
   char buf[32];
   const int n = formatByteSize(buf, sizeof buf, GetParam().bytes);
   EXPECT_STREQ(buf, GetParam().text);
   EXPECT_EQ(n, int(std::strlen(GetParam().text)));
}

// The unit changes exactly at 1024 and 1048576. One byte below the second, 1048575 / 1024 =
// 1023.99902 stays in K; the largest input is 4095.999999 M and rounds up to 4096.000M.
INSTANTIATE_TEST_SUITE_P(Sizes, FormatByteSizeTest,
                         ::testing::Values(ByteSizeCase{0, "0"}, ByteSizeCase{1023, "1023"},
                                           ByteSizeCase{1024, "1.000K"}, ByteSizeCase{1536, "1.500K"},
                                           ByteSizeCase{1048575, "1023.999K"}, ByteSizeCase{1048576, "1.000M"},
                                           ByteSizeCase{0xFFFFFFFFu, "4096.000M"}));

TEST(FormatByteSize, CutTextIsTerminatedAndReported)
{
   // Room for three characters and the terminator, so "1.000M" is cut to "1.0" and the result
   // turns negative.
   char buf[4];
   EXPECT_LT(formatByteSize(buf, sizeof buf, 1048576), 0);
   EXPECT_STREQ(buf, "1.0");
   EXPECT_LT(formatByteSize(nullptr, 0, 1), 0);
}

TEST(DuplicateString, CopiesWithTerminator)
{
   char* copy = duplicateString("abc");
   ASSERT_NE(copy, nullptr);
   EXPECT_STREQ(copy, "abc");
   // The copy belongs to the caller and is released with free, not delete[].
   std::free(copy);
   EXPECT_EQ(duplicateString(nullptr), nullptr);
}

TEST(DirectoryIsSkipped, ExactCaseSensitiveMatch)
{
   EXPECT_FALSE(directoryIsSkipped("CVS")) << "nothing is skipped until a name is added";
   addSkippedDirectory("CVS");
   addSkippedDirectory(".svn");
   EXPECT_TRUE(directoryIsSkipped("CVS"));
   EXPECT_TRUE(directoryIsSkipped(".svn"));
   EXPECT_FALSE(directoryIsSkipped("cvs"));
   EXPECT_FALSE(directoryIsSkipped("CVS2"));
   EXPECT_FALSE(directoryIsSkipped(""));
   EXPECT_FALSE(directoryIsSkipped(nullptr));
   clearSkippedDirectories();
   EXPECT_FALSE(directoryIsSkipped("CVS"));
}

} // namespace

TEST(HexNumberText, RecognisesAndParses)
{
   struct Case {
      const char* text;
      bool isHex;
      std::int32_t value;
   };
   const Case cases[] = {
      {"ff", true, 255},         {"0x1F", true, 31},       {"0X1f", true, 31},
      {"12abc", true, 76476},    {"FFFFFFFF", true, -1},   {"", true, 0},
      {"0x", true, 0},           {"0xFFFFFFFF", true, -1}, {"123456789AB", false, 0},
      {"12g", false, 0},         {"-1", false, 0},         {"1 2", false, 0},
   };
   for (const Case& c : cases) {
      EXPECT_EQ(isHexNumberText(c.text), c.isHex) << c.text;
      // The value is compared only for accepted text; the 0 in the refused rows is a filler.
      if (c.isHex) {
         EXPECT_EQ(parseHexNumberText(c.text), c.value) << c.text;
      }
   }
   EXPECT_FALSE(isHexNumberText(nullptr));
   EXPECT_EQ(parseHexNumberText(nullptr), 0);
   // Wraps past 32 bits instead of saturating.
   EXPECT_EQ(parseHexNumberText("1FFFFFFFF"), -1);
}
