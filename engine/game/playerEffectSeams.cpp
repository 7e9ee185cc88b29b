/*
 * Answers two questions for the character effects, each through a replaceable function kept in a
 * function-local static. While no source is set, or after an empty one is set, the fixed default
 * is returned.
 */
#include "game/playerEffectSeams.h"

#include <utility>

namespace PlayerEffectSeams {

namespace {

std::function<std::int32_t(const char*)>& weaponLevelSource()
{
   static std::function<std::int32_t(const char*)> source;
   return source;
}

std::function<std::int32_t(const Player&)>& blockResultSource()
{
   static std::function<std::int32_t(const Player&)> source;
   return source;
}

} // namespace

std::int32_t getWeaponLevel(const char* gameStateField)
{
   return weaponLevelSource() ? weaponLevelSource()(gameStateField) : 1;
}

void setWeaponLevelSource(std::function<std::int32_t(const char*)> source)
{
   weaponLevelSource() = std::move(source);
}

std::int32_t getCurrentAttackBlockResult(const Player& server)
{
   return blockResultSource() ? blockResultSource()(server) : 0;
}

void setBlockResultSource(std::function<std::int32_t(const Player&)> source)
{
   // Replaces the earlier source without returning it, unlike setEffectObserver.
   blockResultSource() = std::move(source);
}

} // namespace PlayerEffectSeams
