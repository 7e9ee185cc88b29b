// The shared rule for script numbers that become integers, and a field that uses it.
#include "console/scriptNumbers.h"
#include "simFixture.h"

#include <cmath>
#include <limits>

namespace {

// Checks how script numbers and texts become integers: fractions are cut toward zero, values out
// of range are held at the nearer limit, and NaN gives a fallback. The tests call the conversion
// functions directly, without a console or any shared state, so they can run in any order.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(ScriptNumbers, NumbersAreTruncatedAndHeldAndNaNGivesTheFallback)
{
   // -2147483647 - 1 writes the lowest 32-bit value without a literal that is too large for int.
   const struct {
      double value;
      std::int32_t expected;
   } cases[] = {{0.0, 0},           {2.9, 2},           {-2.9, -2},          {2147483647.0, 2147483647},
                {1e38, 2147483647}, {kInf, 2147483647}, {-1e38, -2147483647 - 1}, {-kInf, -2147483647 - 1},
                {kNaN, -7}};
   // The fallback -7 matches no other expected result, so the NaN row cannot pass by accident.
   for (const auto& c : cases)
      EXPECT_EQ(Con::numberToInt32(c.value, -7), c.expected) << c.value;
   EXPECT_EQ(Con::numberToInt(17.5, 0, 9), 9);
   EXPECT_EQ(Con::numberToInt(-0.5, 1, 9), 1);
   EXPECT_EQ(Con::numberToInt(9.2e18, INT64_MIN, INT64_MAX), 9200000000000000000);
   EXPECT_EQ(Con::numberToInt(1e300, INT64_MIN, INT64_MAX), INT64_MAX);
   EXPECT_FALSE(Con::numberFits(kNaN));
   EXPECT_FALSE(Con::numberFits(2147483648.0));
   EXPECT_TRUE(Con::numberFits(-2147483648.0));
}

TEST(ScriptNumbers, TextsGiveTheIntegerTheyStartWithHeldToTheRange)
{
   // Reading stops at the first character that cannot continue an integer, so "1e38" gives 1
   // although the number 1e38 is held at 2147483647.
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
      EXPECT_EQ(Con::textToInt32(c.text), c.expected) << c.text;
   EXPECT_EQ(Con::textToInt32(nullptr), 0);
   EXPECT_EQ(Con::textToInt("99999999999999999999", INT64_MIN, INT64_MAX), INT64_MAX);
}

TEST(ScriptNumbers, FractionsBecomeBytes)
{
   EXPECT_EQ(Con::unitToByte(0.0), 0);
   EXPECT_EQ(Con::unitToByte(1.0), 255);
   // 0.5 * 255 is 127.5, and the fraction is cut, not rounded.
   EXPECT_EQ(Con::unitToByte(0.5), 127);
   EXPECT_EQ(Con::unitToByte(-3.0), 0);
   EXPECT_EQ(Con::unitToByte(1e30), 255);
   EXPECT_EQ(Con::unitToByte(kInf), 255);
   EXPECT_EQ(Con::unitToByte(kNaN), 0);
   EXPECT_EQ(Con::unitToByte(kNaN, 9), 9);
}

} // namespace
