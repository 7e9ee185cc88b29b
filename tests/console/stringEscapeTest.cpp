/*
 * Checks script string escaping in both directions: each table row is expanded from raw to escaped
 * text and then collapsed back, so one pair pins both functions. A separate test collapses
 * irregular escapes, none of which would expand back to the text it came from.
 */
#include "console/script/stringEscape.h"

#include <gtest/gtest.h>

struct EscapeCase {
   const char* raw;
   const char* escaped;
};

class StringEscape : public ::testing::TestWithParam<EscapeCase> {};

TEST_P(StringEscape, ExpandsAndCollapsesBack)
{
   const EscapeCase& c = GetParam();
   EXPECT_EQ(Con::expandEscape(c.raw), c.escaped);
   EXPECT_EQ(Con::collapseEscape(c.escaped), c.raw);
}

INSTANTIATE_TEST_SUITE_P(Cases, StringEscape,
                         ::testing::Values(EscapeCase{"plain", "plain"}, EscapeCase{"a\"b", "a\\\"b"},
                                           EscapeCase{"tab\there", "tab\\there"},
                                           EscapeCase{"line\nbreak\r", "line\\nbreak\\r"},
                                           EscapeCase{"back\\slash", "back\\\\slash"},
                                           EscapeCase{"it's", "it\\'s"}, EscapeCase{"\x01red", "\\c0red"},
                                           EscapeCase{"\x0e", "\\c9"}, EscapeCase{"\x0f\x10\x11", "\\cr\\cp\\co"},
                                           EscapeCase{"\x1f", "\\x1f"}));

TEST(StringEscapeCollapse, UnknownAndShortEscapesKeepTheirCharacter)
{
   EXPECT_EQ(Con::collapseEscape("\\q"), "q");
   EXPECT_EQ(Con::collapseEscape("\\x4"), "\x04");
   // At most two hex digits are taken: 41 gives 'A' and the B stays as text. One digit is enough,
   // as the line above shows.
   EXPECT_EQ(Con::collapseEscape("\\x41B"), "AB");
   EXPECT_EQ(Con::collapseEscape("\\xZ"), "xZ");
   EXPECT_EQ(Con::collapseEscape("end\\"), "end\\");
   EXPECT_EQ(Con::collapseEscape("\\cz"), "cz");
}
