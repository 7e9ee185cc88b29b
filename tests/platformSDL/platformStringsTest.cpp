/*
 * Checks the platform's string helpers against fixed inputs: reading booleans, numbers and hex,
 * comparing, searching, copying, formatting, scanning and splitting, plus a random float. The
 * boolean and hex checks run over tables of cases, whose printers quote the text so that an empty
 * one can be seen in a failure. The other tests work on local buffers, sized so that the
 * interesting case falls on the last byte or just past it.
 */
#include "platformSDL/platformStrings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ostream>
#include <string>

namespace {

struct BoolCase {
   const char* text;
   bool expected;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// BoolCase. Without it a failing case would be shown as raw bytes.
void PrintTo(const BoolCase& c, std::ostream* os)
{
   *os << '"' << c.text << '"';
}

class StringToBoolTest : public ::testing::TestWithParam<BoolCase> {};

TEST_P(StringToBoolTest, ReadsWordOrNumber)
{
   EXPECT_EQ(stringToBool(GetParam().text), GetParam().expected) << '"' << GetParam().text << '"';
}

// A word counts only when it is "true" as a whole, in any case: "truer" and "yes" are false.
// Numbers count by value, so "-1" and "2.5" are true while "0.0" is false.
INSTANTIATE_TEST_SUITE_P(Texts, StringToBoolTest,
                         ::testing::Values(BoolCase{"true", true}, BoolCase{"TRUE", true}, BoolCase{"tRuE", true},
                                           BoolCase{"1", true}, BoolCase{"2.5", true}, BoolCase{"-1", true},
                                           BoolCase{"yes", false}, BoolCase{"0", false}, BoolCase{"", false},
                                           BoolCase{"0.0", false}, BoolCase{"truer", false}));

// The value and the verdict are separate: "A0G" still yields 160 although it is refused as a hex
// string.
struct HexCase {
   const char* text;
   std::uint32_t value;
   bool isHex;
};

void PrintTo(const HexCase& c, std::ostream* os)
{
   *os << '"' << c.text << '"';
}

class HexTest : public ::testing::TestWithParam<HexCase> {};

TEST_P(HexTest, ValueAndCheck)
{
   EXPECT_EQ(hexToInt(GetParam().text), GetParam().value) << GetParam().text;
   EXPECT_EQ(isHexString(GetParam().text), GetParam().isHex) << GetParam().text;
}

// Reading stops at the first character that is no hex digit: "A0G" gives 10 x 16 + 0 = 160 and
// "G1" gives 0. A ninth digit pushes the first one out, so 0x123456789 leaves the low 32 bits,
// 0x23456789.
INSTANTIATE_TEST_SUITE_P(Texts, HexTest,
                         ::testing::Values(HexCase{"ff", 255, true}, HexCase{"0xff", 255, true},
                                           HexCase{"0XFF", 255, true}, HexCase{"A0G", 160, false}, HexCase{"", 0, true},
                                           HexCase{"G1", 0, false}, HexCase{"0x12345678", 0x12345678u, true},
                                           // eleven characters: too long to be a hex string
                                           HexCase{"0x123456789", 0x23456789u, false},
                                           HexCase{"ffffffff", 0xffffffffu, true}));

TEST(PlatformStrings, ComparisonsGiveSignsAndTreatBytesAsUnsigned)
{
   // The results are compared with exactly -1, 0 and 1, so a helper that returned the byte
   // difference would fail some of these.
   EXPECT_EQ(compareStrings("abc", "abd"), -1);
   EXPECT_EQ(compareStrings("abc", "abc"), 0);
   // As an unsigned byte 0x80 is 128 and sorts after 'a' (97); as a signed char it would be -128
   // and the sign would flip.
   EXPECT_EQ(compareStrings("\x80", "a"), 1);
   EXPECT_EQ(compareStringsN("abcX", "abcY", 3), 0);
   EXPECT_EQ(compareStringsNoCase("HeLLo", "hello"), 0);
   EXPECT_EQ(compareStringsNoCase("b", "A"), 1);
   EXPECT_EQ(compareStringsNoCaseN("ABCx", "abcy", 3), 0);
   EXPECT_EQ(compareStringsNoCaseN("ABCx", "abcy", 4), -1);
}

TEST(PlatformStrings, FindSubstringNoCase)
{
   const char* text = "Hello World";
   // The result points into the searched text itself, so it is checked as an offset: "World"
   // starts at index 6.
   EXPECT_EQ(findSubstringNoCase(text, "WORLD"), text + 6);
   EXPECT_EQ(findSubstringNoCase(text, "lo w"), text + 3);
   EXPECT_EQ(findSubstringNoCase(text, "xyz"), nullptr);
   // An empty or null pattern matches at the start, while a null text gives null.
   EXPECT_EQ(findSubstringNoCase(text, ""), text);
   EXPECT_EQ(findSubstringNoCase(text, nullptr), text);
   EXPECT_EQ(findSubstringNoCase(nullptr, "a"), nullptr);
}

TEST(PlatformStrings, CopiesAndCase)
{
   char buffer[16];
   // The filler shows which bytes the copy leaves alone: index 3 must still hold 'x'.
   std::memset(buffer, 'x', sizeof buffer);
   copyStringN(buffer, "abcdef", 3);
   EXPECT_EQ(std::string(buffer, 4), "abcx") << "no terminator when the source is longer";

   // An array and not a pointer to a literal, because the case is changed in place.
   char text[] = "MiXed 1";
   EXPECT_STREQ(stringToUpper(text), "MIXED 1");
   EXPECT_STREQ(stringToLower(text), "mixed 1");
   EXPECT_EQ(stringToUpper(nullptr), nullptr);

   char list[8];
   // Eight bytes hold seven characters and the terminator, so "ghi" is cut after its 'g'. The null
   // pointer ends the argument list.
   EXPECT_EQ(copyStringList(list, sizeof list, "abc", "def", "ghi", nullptr), 7u);
   EXPECT_STREQ(list, "abcdefg");
}

TEST(PlatformStrings, FormatStringCutsAndTerminates)
{
   char buffer[8];
   EXPECT_EQ(formatString(buffer, sizeof buffer, "%d-%s", 42, "ab"), 5);
   EXPECT_STREQ(buffer, "42-ab");
   // Text that does not fit gives a negative result, but the buffer still ends up terminated, with
   // the first seven characters.
   EXPECT_LT(formatString(buffer, sizeof buffer, "%s", "0123456789"), 0);
   EXPECT_STREQ(buffer, "0123456");
   EXPECT_EQ(formatString(buffer, sizeof buffer, "%s", "1234567"), 7) << "exactly fills";
}

TEST(PlatformStrings, ScanStringFillsUpToTwentyConversions)
{
   int a = 0, b = 0;
   EXPECT_EQ(scanString("12 34", "%d %d", &a, &b), 2);
   EXPECT_EQ(a, 12);
   EXPECT_EQ(b, 34);

   float f = 0;
   char word[16] = {};
   // The width 15 leaves room for the terminator in the 16 bytes of word.
   EXPECT_EQ(scanString("1.5 name", "%f %15s", &f, word), 2);
   EXPECT_FLOAT_EQ(f, 1.5f);
   EXPECT_STREQ(word, "name");

   int v[21] = {};
   const char* numbers = "1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21";
   EXPECT_EQ(scanString(numbers, "%d %d %d %d %d %d %d %d %d %d %d %d %d %d %d %d %d %d %d %d", &v[0], &v[1], &v[2],
                        &v[3], &v[4], &v[5], &v[6], &v[7], &v[8], &v[9], &v[10], &v[11], &v[12], &v[13], &v[14], &v[15],
                        &v[16], &v[17], &v[18], &v[19]),
             20);
   EXPECT_EQ(v[19], 20);

   int w[21] = {};
   // One conversion over the limit makes the whole call give 0 instead of filling the first
   // twenty.
   EXPECT_EQ(scanString(numbers, "%d %d %d %d %d %d %d %d %d %d %d %d %d %d %d %d %d %d %d %d %d", &w[0], &w[1], &w[2],
                        &w[3], &w[4], &w[5], &w[6], &w[7], &w[8], &w[9], &w[10], &w[11], &w[12], &w[13], &w[14], &w[15],
                        &w[16], &w[17], &w[18], &w[19], &w[20]),
             0);
   for (int x : w)
      EXPECT_EQ(x, 0) << "nothing written past the limit";

   EXPECT_EQ(scanString("100%", "100%%"), 0) << "no conversion at all";
}

TEST(PlatformStrings, TokenizeAndSpan)
{
   char text[] = "a,b;;c";
   std::string tokens;
   // The first call passes the text and later ones pass null to go on from the kept position. The
   // two semicolons in a row produce no empty token.
   for (char* t = tokenizeString(text, ",;"); t; t = tokenizeString(nullptr, ",;"))
      tokens += std::string(t) + "|";
   EXPECT_EQ(tokens, "a|b|c|");
   EXPECT_EQ(spanExcludingChars("name=value", "=:"), 4u);
   EXPECT_EQ(stringToInt("-42abc"), -42);
   EXPECT_FLOAT_EQ(stringToFloat("2.25m"), 2.25f);
}

TEST(PlatformStrings, RandomUnitFloatCoversZeroToOne)
{
   std::srand(7);
   float lowest = 1.0f, highest = 0.0f;
   for (int i = 0; i < 20000; ++i) {
      const float f = randomUnitFloat();
      ASSERT_GE(f, 0.0f);
      ASSERT_LE(f, 1.0f);
      lowest = std::min(lowest, f);
      highest = std::max(highest, f);
   }
   // With 20000 even draws the chance of missing the lowest hundredth is 0.99 to the power 20000,
   // which is practically zero.
   EXPECT_LT(lowest, 0.01f);
   EXPECT_GT(highest, 0.99f);
}

} // namespace
