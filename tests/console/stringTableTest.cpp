#include "console/stringTable.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// One buffer reused for different texts, as callers with a stack buffer do: each insert
// answers for the text the buffer holds now.
TEST(StringTableReuse, SameBufferDifferentTextsGiveTheirOwnEntries)
{
   const StringTableEntry alpha = StringTable::insert("ReuseAlpha");
   const StringTableEntry beta = StringTable::insert("ReuseBeta");
   char buf[32];
   const struct {
      const char* text;
      StringTableEntry expected;
   } cases[] = {
       {"ReuseAlpha", alpha}, {"ReuseBeta", beta}, {"reusealpha", alpha}, {"ReuseAlpha", alpha},
       {"REUSEBETA", beta},   {"ReuseBet", nullptr}, {"", StringTable::empty()},
   };
   for (const auto& c : cases) {
      std::strcpy(buf, c.text);
      const StringTableEntry got = StringTable::insert(static_cast<const char*>(buf));
      if (c.expected)
         EXPECT_EQ(got, c.expected) << c.text;
      else
         EXPECT_STREQ(got, c.text);
      EXPECT_TRUE(got != buf);
   }
   // An interned pointer handed back interns to itself.
   EXPECT_EQ(StringTable::insert(alpha), alpha);
   EXPECT_EQ(StringTable::insert(alpha), alpha);
}

// Every spelling of a text keeps its own exact entry, and case-blind lookups answer the first
// spelling seen, before and after the table has grown under thousands of other texts.
TEST(StringTableSpellings, FirstSpellingAnswersCaseBlindLookupsThroughGrowth)
{
   const StringTableEntry first = StringTable::insert(std::string_view("SpellAlpha"));
   const StringTableEntry upper = StringTable::insert(std::string_view("SPELLALPHA"), true);
   const StringTableEntry exactFirst = StringTable::insert(std::string_view("SpellBeta"), true);
   ASSERT_NE(first, upper);
   EXPECT_STREQ(upper, "SPELLALPHA");
   const std::size_t before = StringTable::size();
   auto check = [&] {
      const struct {
         const char* text;
         bool caseSensitive;
         bool insert;
         StringTableEntry expected;
      } cases[] = {
         {"spellalpha", false, true, first},     {"SPELLALPHA", false, false, first},
         {"SPELLALPHA", true, false, upper},     {"SPELLALPHA", true, true, upper},
         {"SpellAlpha", true, true, first},      {"spellAlpha", true, false, nullptr},
         {"SPELLBETA", false, true, exactFirst}, {"spellbeta", false, false, exactFirst},
         {"SpellGamma", false, false, nullptr},  {"SpellGamma", true, false, nullptr},
      };
      for (const auto& c : cases) {
         const StringTableEntry got = c.insert ? StringTable::insert(std::string_view(c.text), c.caseSensitive)
                                               : StringTable::find(std::string_view(c.text), c.caseSensitive);
         EXPECT_EQ(got, c.expected) << c.text << (c.caseSensitive ? " exact" : "") << (c.insert ? " insert" : "");
      }
   };
   check();
   EXPECT_EQ(StringTable::size(), before);
   std::vector<StringTableEntry> grown;
   for (int i = 0; i < 20000; ++i)
      grown.push_back(StringTable::insert("spellGrow" + std::to_string(i)));
   EXPECT_EQ(StringTable::size(), before + grown.size());
   check();
   for (int i = 0; i < 20000; i += 997) {
      EXPECT_EQ(StringTable::find("SPELLGROW" + std::to_string(i)), grown[std::size_t(i)]);
      EXPECT_STREQ(grown[std::size_t(i)], ("spellGrow" + std::to_string(i)).c_str());
   }
}

} // namespace
