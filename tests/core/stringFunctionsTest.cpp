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

INSTANTIATE_TEST_SUITE_P(Sizes, FormatByteSizeTest,
                         ::testing::Values(ByteSizeCase{0, "0"}, ByteSizeCase{1023, "1023"},
                                           ByteSizeCase{1024, "1.000K"}, ByteSizeCase{1536, "1.500K"},
                                           ByteSizeCase{1048575, "1023.999K"}, ByteSizeCase{1048576, "1.000M"},
                                           ByteSizeCase{0xFFFFFFFFu, "4096.000M"}));

TEST(FormatByteSize, CutTextIsTerminatedAndReported)
{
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
