#pragma once
// Stand-ins for what the character effects need from parts still to come; each answers as
// the game does without that part: every hero holds weapon level 1 and no attack is blocked.
// Tests may put their own answers in place. Main thread only.

#include <cstdint>
#include <functional>

class Player;

namespace PlayerEffectSeams {

// The game state's weapon level (1..3) in the named field ("BramCurrentWeapon", ...).
std::int32_t getWeaponLevel(const char* gameStateField);
void setWeaponLevelSource(std::function<std::int32_t(const char*)> source);
// The block result of the server player's current attack: 2 blocked, 3 countered, else not.
std::int32_t getCurrentAttackBlockResult(const Player& server);
void setBlockResultSource(std::function<std::int32_t(const Player&)> source);

} // namespace PlayerEffectSeams
