/*
 * Converts a move between floats and small integers and sends the integers through a bit stream.
 * clamp fills the integer fields from the floats and pack writes only those, so clamp must run
 * before pack. unpack reads the fields back in the same order and ends with unclamp, which
 * rebuilds the floats.
 */
#include "game/core/move.h"

#include "net/bitStream.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {
constexpr float kTurn = 2.0f * std::numbers::pi_v<float>;
constexpr float kTranslationSteps = 16.0f;
constexpr std::uint32_t kTranslationBits = 6; // sign + 0..16 (fits 5 bits)
constexpr std::uint32_t kAngleBits = 16;

std::int32_t quantiseTranslation(float v)
{
   // NaN would pass through std::clamp, and lround has no defined result for it.
   if (!std::isfinite(v))
      return 0;
   // 0.3 becomes 4.8 steps, rounds to 5 and comes back as 0.3125.
   return std::int32_t(std::lround(std::clamp(v, -1.0f, 1.0f) * kTranslationSteps));
}

std::uint32_t quantiseAngle(float radians)
{
   if (!std::isfinite(radians))
      return 0;
   // fmod keeps the sign, so a negative turn is shifted up by one: -pi/2 gives -0.25, then 0.75,
   // stored as 49152.
   double turns = std::fmod(double(radians) / double(kTurn), 1.0);
   if (turns < 0.0)
      turns += 1.0;
   // A turn just below 1 can round to 65536; the mask wraps it to 0, the same angle.
   return std::uint32_t(std::lround(turns * 65536.0)) & 0xFFFFu;
}

float angleFromQuantised(std::uint32_t q)
{
   // Back into (-pi, pi] so small turns stay small.
   float a = float(q & 0xFFFFu) / 65536.0f * kTurn;
   if (a > std::numbers::pi_v<float>)
      a -= kTurn;
   return a;
}

// A zero costs one flag bit and no value bits.
void packOptional(BitStream* s, std::uint32_t value, std::uint32_t bits, bool isSigned)
{
   if (!s->writeFlag(value != 0))
      return;
   if (isSigned)
      s->writeSignedInt(std::int32_t(value), bits);
   else
      s->writeInt(value, bits);
}

std::uint32_t unpackOptional(BitStream* s, std::uint32_t bits, bool isSigned)
{
   if (!s->readFlag())
      return 0;
   return isSigned ? std::uint32_t(s->readSignedInt(bits)) : s->readInt(bits);
}
} // namespace

void Move::clamp()
{
   px = quantiseTranslation(x);
   py = quantiseTranslation(y);
   pz = quantiseTranslation(z);
   pyaw = quantiseAngle(yaw);
   ppitch = quantiseAngle(pitch);
   proll = quantiseAngle(roll);
}

void Move::unclamp()
{
   // Six signed bits can carry magnitudes above 16, so received values are limited again to keep
   // the result within -1 to 1.
   x = float(std::clamp(px, -16, 16)) / kTranslationSteps;
   y = float(std::clamp(py, -16, 16)) / kTranslationSteps;
   z = float(std::clamp(pz, -16, 16)) / kTranslationSteps;
   yaw = angleFromQuantised(pyaw);
   pitch = angleFromQuantised(ppitch);
   roll = angleFromQuantised(proll);
}

// Order and bit widths must match unpack exactly, as the stream carries no field markers.
void Move::pack(BitStream* s) const
{
   packOptional(s, std::uint32_t(px), kTranslationBits, true);
   packOptional(s, std::uint32_t(py), kTranslationBits, true);
   packOptional(s, std::uint32_t(pz), kTranslationBits, true);
   packOptional(s, pyaw, kAngleBits, false);
   packOptional(s, ppitch, kAngleBits, false);
   packOptional(s, proll, kAngleBits, false);
   s->writeFlag(freeLook);
   for (bool t : trigger)
      s->writeFlag(t);
   packOptional(s, checksum, 32, false);
}

void Move::unpack(BitStream* s)
{
   px = std::int32_t(unpackOptional(s, kTranslationBits, true));
   py = std::int32_t(unpackOptional(s, kTranslationBits, true));
   pz = std::int32_t(unpackOptional(s, kTranslationBits, true));
   pyaw = unpackOptional(s, kAngleBits, false);
   ppitch = unpackOptional(s, kAngleBits, false);
   proll = unpackOptional(s, kAngleBits, false);
   freeLook = s->readFlag();
   for (bool& t : trigger)
      t = s->readFlag();
   checksum = unpackOptional(s, 32, false);
   // A stream that ran bad leaves a default move instead of half-read fields.
   if (!s->isValid())
      *this = Move{};
   unclamp();
}
