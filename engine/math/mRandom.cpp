#include "math/mRandom.h"

MRandomLCG& MRandomLCG::shared()
{
   static MRandomLCG instance;
   return instance;
}

void MRandomR250::setSeed(std::uint32_t seed)
{
   // Fill from the LCG (two 31-bit draws per word so the top bit varies too), then force
   // 32 words into a triangular bit pattern so the register spans every bit.
   MRandomLCG fill(seed);
   for (std::uint32_t& word : mBuffer)
      word = (std::uint32_t(fill.randI()) << 1) ^ std::uint32_t(fill.randI());
   std::uint32_t mask = 0xFFFFFFFFu, msb = 0x80000000u;
   for (int j = 0; j < 32; ++j) {
      std::uint32_t& word = mBuffer[7 * j + 3];
      word = (word & mask) | msb;
      mask >>= 1;
      msb >>= 1;
   }
   mIndex = 0;
}

std::int32_t MRandomR250::randI()
{
   const int tap = mIndex + kTap < kSize ? mIndex + kTap : mIndex + kTap - kSize;
   const std::uint32_t v = mBuffer[mIndex] ^ mBuffer[tap];
   mBuffer[mIndex] = v;
   mIndex = mIndex + 1 < kSize ? mIndex + 1 : 0;
   return std::int32_t(v);
}
