#include "console/stringTable.h"

#include <gtest/gtest.h>

#include <cstring>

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

} // namespace
