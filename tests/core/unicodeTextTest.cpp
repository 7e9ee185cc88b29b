// UTF-8 to UTF-16: well-formed text, every kind of ill-formed part, and the bounds.
#include "core/unicodeText.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::u16string convert(std::string_view text, std::size_t maxUnits = 64)
{
   std::vector<char16_t> out(maxUnits + 1, u'#');
   const std::size_t n = convertUTF8toUTF16(text, out.data(), maxUnits);
   EXPECT_EQ(out[maxUnits], u'#') << "wrote past maxUnits";
   return std::u16string(out.data(), n);
}

TEST(UnicodeText, ConvertsAndReplacesIllFormedParts)
{
   constexpr char16_t R = kReplacementCharacter;
   struct Case {
      const char* what;
      std::string in;
      std::u16string out;
   };
   const std::vector<Case> cases = {
       {"ASCII", "hello", u"hello"},
       {"two, three and four bytes", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", u"\u00E9\u20AC\U0001F600"},
       {"stops at a NUL", std::string("ab\0cd", 5), u"ab"},
       {"stray continuation bytes", "a\x80\xBFz", {u'a', R, R, u'z'}},
       {"overlong two-byte form", "\xC0\xAF", {R, R}},
       {"overlong three-byte form", "\xE0\x80\xAF", {R, R, R}},
       {"encoded surrogate", "\xED\xA0\x80", {R, R, R}},
       {"past U+10FFFF", "\xF4\x90\x80\x80", {R, R, R, R}},
       {"invalid lead bytes", "\xF8\xFF", {R, R}},
       {"sequence cut by another lead",
        "\xE2\x82"
        "A",
        {R, u'A'}},
       {"sequence cut by the end", "A\xF0\x9F\x98", {u'A', R}},
   };
   for (const Case& c : cases)
      EXPECT_EQ(convert(c.in), c.out) << c.what;
}

TEST(UnicodeText, BoundsAreKept)
{
   EXPECT_EQ(convert("abcdef", 3), u"abc");
   // A surrogate pair that does not fit is left out whole.
   EXPECT_EQ(convert("a\xF0\x9F\x98\x80", 2), u"a");
   // A view that ends inside a sequence is not read past its end.
   const std::string text = "\xE2\x82\xAC";
   EXPECT_EQ(convert(std::string_view(text.data(), 2)), std::u16string(1, kReplacementCharacter));
   EXPECT_EQ(lengthUTF16(u"abc"), 3u);
   EXPECT_EQ(lengthUTF16(nullptr), 0u);
}

} // namespace
