/*
 * Fixes the exact number sequences of the linear congruential generator and the general behaviour
 * of the R250 one. Each integer draw of the first becomes its next seed, and the float, percent
 * and range draws are all derived from such a draw. Setting the seed therefore restarts
 * everything, and the tests must make their draws in the order written.
 */
#include "math/mRandom.h"

#include <gtest/gtest.h>

#include <bitset>
#include <cstdint>

namespace {

TEST(MRandomLCG, FirstDrawsFollowTheMultiplier)
{
   // 16807 × seed mod 2147483647, from seed 1.
   MRandomLCG rng(1);
   const std::int32_t expected[] = {16807, 282475249, 1622650073, 984943658, 1144108930};
   for (std::int32_t e : expected)
      EXPECT_EQ(rng.randI(), e);

   // The standard's own check value: the 10000th draw from seed 1.
   rng.setSeed(1);
   std::int32_t last = 0;
   for (int i = 0; i < 10000; ++i)
      last = rng.randI();
   EXPECT_EQ(last, 1043618065);
   EXPECT_EQ(rng.getSeed(), 1043618065u);
}

TEST(MRandomLCG, FloatPercentAndRangeDraws)
{
   MRandomLCG rng(1);
   // The divisor is 2147483648, one more than the modulus.
   EXPECT_EQ(rng.randF(), float(16807.0 / 2147483648.0));
   EXPECT_EQ(rng.randF(), float(282475249.0 / 2147483648.0));
   EXPECT_EQ(rng.randF(), 0.7556053400039673f);

   // Percentage rolls: draw mod 100, plus 1 (draws 207482415, 1790989824, 2035175616, 77048696).
   rng.setSeed(12345);
   const std::int32_t rolls[] = {16, 25, 17, 97};
   for (std::int32_t r : rolls)
      EXPECT_EQ(rng.randPercent(), r);

   // Range draws: low + draw mod (high - low + 1).
   rng.setSeed(1);
   // The expected values work out to 8 and -4.
   EXPECT_EQ(rng.randI(1, 10), 1 + 16807 % 10);
   EXPECT_EQ(rng.randI(-5, 5), -5 + 282475249 % 11);
   // When high is not above low, the result is low and the seed stays put.
   EXPECT_EQ(rng.randI(7, 7), 7);
   EXPECT_EQ(rng.randI(9, 3), 9);
   EXPECT_EQ(rng.getSeed(), 282475249u); // the empty ranges drew nothing
}

TEST(MRandomLCG, FloatStaysBelowOne)
{
   // The draw after this seed is 2147483646, whose float product would round to 1.
   MRandomLCG top(739806647);
   const float f = top.randF();
   EXPECT_LT(f, 1.0f);
   // Only one float fits between these bounds, the largest one below 1.
   EXPECT_GT(f, 0.9999999f);

   MRandomLCG rng(987654321);
   float lo = 1.0f, hi = 0.0f;
   for (int i = 0; i < 100000; ++i) {
      const float v = rng.randF();
      ASSERT_GE(v, 0.0f);
      ASSERT_LT(v, 1.0f);
      lo = v < lo ? v : lo;
      hi = v > hi ? v : hi;
      const float r = rng.randF(-2.0f, 3.0f);
      ASSERT_GE(r, -2.0f);
      ASSERT_LT(r, 3.0f);
   }
   EXPECT_LT(lo, 0.001f);
   EXPECT_GT(hi, 0.999f);
}

TEST(MRandomLCG, SeedsThatWouldStallStartAsOne)
{
   // Zero times the multiplier stays zero, and 2147483647 is zero modulo itself, so either would
   // repeat forever.
   MRandomLCG a(0), b(2147483647u), one(1);
   EXPECT_EQ(a.randI(), one.randI());
   EXPECT_EQ(b.randI(), 16807);
   // Seeds above the modulus wrap into it.
   MRandomLCG big(2147483648u);
   EXPECT_EQ(big.randI(), 16807);
   EXPECT_EQ(&MRandomLCG::shared(), &MRandomLCG::shared());
}

TEST(MRandomR250, RepeatableAndUsesEveryBit)
{
   MRandomR250 a(5150), b(5150), c(5151);
   // A bit stuck at 0 would be missing from orBits, and one stuck at 1 would survive in andBits.
   std::uint32_t orBits = 0, andBits = ~0u;
   bool differs = false;
   for (int i = 0; i < 1000; ++i) {
      const std::uint32_t v = std::uint32_t(a.randI());
      ASSERT_EQ(v, std::uint32_t(b.randI()));
      differs |= v != std::uint32_t(c.randI());
      orBits |= v;
      andBits &= v;
      const float f = a.randF();
      // Drawn only to keep b in step with a.
      b.randF();
      ASSERT_GE(f, 0.0f);
      ASSERT_LE(f, 2.0f);
   }
   EXPECT_TRUE(differs);
   EXPECT_EQ(orBits, ~0u);
   EXPECT_EQ(andBits, 0u);
}

} // namespace
