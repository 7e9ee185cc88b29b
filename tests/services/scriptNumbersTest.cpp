// The shared rule for script numbers that become integers.
#include "services/scriptNumbers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(ScriptNumbers, NumbersAreTruncatedAndHeldAndNaNGivesTheFallback)
{
   // The lowest value is written as -2147483647 - 1 because 2147483648 does not fit a 32-bit int
   // before the minus is applied. -7 is the fallback, a value no other row expects.
   const struct {
      double value;
      std::int32_t expected;
   } cases[] = {{0.0, 0},           {2.9, 2},           {-2.9, -2},          {2147483647.0, 2147483647},
                {1e38, 2147483647}, {kInf, 2147483647}, {-1e38, -2147483647 - 1}, {-kInf, -2147483647 - 1},
                {kNaN, -7}};
   for (const auto& c : cases)
      EXPECT_EQ(ScriptNumbers::numberToInt32(c.value, -7), c.expected) << c.value;
   // The range is applied as well as the truncation: 17.5 is held to 9, and -0.5 is raised to the
   // lower bound 1.
   EXPECT_EQ(ScriptNumbers::numberToInt(17.5, 0, 9), 9);
   EXPECT_EQ(ScriptNumbers::numberToInt(-0.5, 1, 9), 1);
   // 9.2e18 lies just below the 64-bit maximum of about 9.22e18 and must come through unchanged,
   // while 1e300 is held to the maximum.
   EXPECT_EQ(ScriptNumbers::numberToInt(9.2e18, INT64_MIN, INT64_MAX), 9200000000000000000);
   EXPECT_EQ(ScriptNumbers::numberToInt(1e300, INT64_MIN, INT64_MAX), INT64_MAX);
   EXPECT_FALSE(ScriptNumbers::numberFits(kNaN));
   EXPECT_FALSE(ScriptNumbers::numberFits(2147483648.0));
   EXPECT_TRUE(ScriptNumbers::numberFits(-2147483648.0));
}

TEST(ScriptNumbers, TextsGiveTheIntegerTheyStartWithHeldToTheRange)
{
   // Reading stops at the first character that cannot belong to an integer, so "1e38" gives 1 and
   // "-3.9" gives -3. A text without leading digits gives 0.
   const struct {
      const char* text;
      std::int32_t expected;
   } cases[] = {{"12", 12},
                {"12abc", 12},
                {"-3.9", -3},
                {"", 0},
                {"abc", 0},
                {"99999999999999999999", 2147483647},
                {"-99999999999999999999", -2147483647 - 1},
                {"2147483648", 2147483647},
                {"1e38", 1},
                {"nan", 0}};
   for (const auto& c : cases)
      EXPECT_EQ(ScriptNumbers::textToInt32(c.text), c.expected) << c.text;
   EXPECT_EQ(ScriptNumbers::textToInt32(nullptr), 0);
   EXPECT_EQ(ScriptNumbers::textToInt("99999999999999999999", INT64_MIN, INT64_MAX), INT64_MAX);
}

TEST(ScriptNumbers, FractionsBecomeBytes)
{
   EXPECT_EQ(ScriptNumbers::unitToByte(0.0), 0);
   EXPECT_EQ(ScriptNumbers::unitToByte(1.0), 255);
   // 0.5 * 255 is 127.5, which is cut to 127 and not rounded up.
   EXPECT_EQ(ScriptNumbers::unitToByte(0.5), 127);
   EXPECT_EQ(ScriptNumbers::unitToByte(-3.0), 0);
   EXPECT_EQ(ScriptNumbers::unitToByte(1e30), 255);
   EXPECT_EQ(ScriptNumbers::unitToByte(kInf), 255);
   EXPECT_EQ(ScriptNumbers::unitToByte(kNaN), 0);
   EXPECT_EQ(ScriptNumbers::unitToByte(kNaN, 9), 9);
}

} // namespace
