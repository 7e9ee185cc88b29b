// Script functions of the gamer-stats glue. Each is a thin call into GamerStats, which applies
// the preference switch.
#include "console/console.h"
#include "console/consoleRegistration.h"
#include "game/core/gamerStats.h"
#include "platformSDL/platformStrings.h"

#include <cerrno>
#include <cstdlib>

namespace {

// A value-pair id from script text; 0 (never a stored id) when it is not a plain number.
std::uint32_t parseValuePairId(const char* text)
{
   char* end = nullptr;
   errno = 0;
   const long long id = std::strtoll(text, &end, 10);
   // Rejects text without leading digits, numbers beyond long long (through errno) and values that
   // do not fit 32 bits. Text after the digits is ignored, so "24 x" gives 24.
   if (end == text || errno != 0 || id < 0 || id > 0xFFFFFFFFll)
      return 0;
   return std::uint32_t(id);
}

} // namespace

ConsoleFunction(GamerStatsSignIn, void, 1, 1, "GamerStatsSignIn()")
{
   GamerStats::signIn();
}

ConsoleFunction(WriteAchievement, void, 2, 2, "WriteAchievement(achievementNumber)")
{
   GamerStats::writeAchievement(stringToInt(argv[1]));
}

ConsoleFunction(FlushSavedAchievements, void, 1, 1, "FlushSavedAchievements()") {}

ConsoleFunction(ResetSavedAchievements, void, 1, 1, "ResetSavedAchievements()") {}

// Counter 0 receives every amount, and a positive index adds the same amount to that counter too.
// (3, 2) adds 3 to counters 0 and 2; (3, 0) adds 3 to counter 0 once.
ConsoleFunction(AddToLeaderboardKillCount, void, 3, 3, "AddToLeaderboardKillCount(amount, counterIndex)")
{
   const int amount = stringToInt(argv[1]);
   // Cast to unsigned, -1 would become 4294967295 and saturate the counter.
   if (amount < 0) {
      Con::printError("AddToLeaderboardKillCount - the amount %d is negative; nothing was counted.", amount);
      return;
   }
   const int index = stringToInt(argv[2]);
   GamerStats::addToCounter(0, std::uint32_t(amount));
   if (index > 0)
      GamerStats::addToCounter(index, std::uint32_t(amount));
}

ConsoleFunction(GetLeaderBoardKillCount, std::int32_t, 2, 2, "GetLeaderBoardKillCount(valuePairId)")
{
   return GamerStats::readLeaderboardValue(parseValuePairId(argv[1]));
}

ConsoleFunction(GetAchievement, bool, 2, 2, "GetAchievement(valuePairId)")
{
   return GamerStats::readAchievement(parseValuePairId(argv[1]));
}

// Returns before anything is stored; the worker does the saving later.
ConsoleFunction(SaveLeaderboardScore, void, 1, 1, "SaveLeaderboardScore()")
{
   GamerStats::requestLeaderboardSave();
}

ConsoleFunction(ResetLeaderboardScore, void, 1, 1, "ResetLeaderboardScore()")
{
   GamerStats::resetCounters();
}
