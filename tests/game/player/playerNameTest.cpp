// The cleaned player name: the cut to 16 characters, then the markup stripper.
#include "game/player/playerName.h"

#include <gtest/gtest.h>

namespace {

TEST(PlayerNameTest, TagsAreStrippedAfterTheCut)
{
   const std::pair<const char*, const char*> cases[] = {
       {"<spush>Ann<spop>", "Ann"},
       {"__B<color:ff0000>o", "Bo"},
       {"<color:ff0000>Bobby", "Bo"}, // cut to 16 first: the tag still fits, the name does not
       {"<sb>Ann", "<sb>Ann"},        // not a tag the stripper knows
       {"  Bob,, the  Great.", "Bob the Great"},
   };
   for (const auto& [in, out] : cases)
      EXPECT_EQ(cleanPlayerName(in), out) << in;
}

} // namespace
