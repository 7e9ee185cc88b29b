// Effects the named triggers start: they do nothing until the character effects are built.
#include "game/player.h"

// processNamedTriggers tests the trigger and tells the observer before it calls these, so triggers
// are consumed and tests hear the effects even though the bodies are empty.
void Player::playFootstep(bool) {}
void Player::processSoundTriggers() {}
std::int32_t Player::startSpray(NewParticleEmitterDataBlock*, std::int32_t, const Point3F&, const Point3F&, bool,
                                std::int32_t, bool)
{
   return -1;
}
// The caller stores this -1, the same value it writes after stopping an effect.
std::int32_t Player::startGenericParticleEffect(std::int32_t) { return -1; }
void Player::stopGenericParticleEffect(std::int32_t) {}
void Player::dropBloodPoolDecal() {}
void Player::dropGiantFootprint() {}
void Player::startMotionTrail(std::int32_t) {}
void Player::endMotionTrail(std::int32_t) {}
void Player::startWeaponTrail(std::int32_t) {}
void Player::endWeaponTrail(std::int32_t) {}
void Player::doCameraShake(const char*) {}
void Player::advanceEffects(float) {}
