/*
 * Exercises colour conversion between byte, float and HSV forms, then blending, scaling and
 * packing. A table of cases runs HSV through float RGB to bytes, and plain tests cover the
 * opposite direction and the arithmetic. Two rounding rules decide the expected bytes: toColorI
 * truncates, while interpolate and scale on byte colours round to nearest. Out-of-range and NaN
 * inputs are part of the contract, so their results are pinned too.
 */
#include "math/mColor.h"

#include "mathPrinters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace {

using ::PrintTo;

struct HsvCase {
   const char* name;
   ColorHSV hsv;
   ColorI rgb; // hsvToRgb, then toColorI
};

class HsvToRgb : public ::testing::TestWithParam<HsvCase> {};

TEST_P(HsvToRgb, ConvertsToBytes)
{
   const HsvCase& c = GetParam();
   // For darkOrange the channels are 0.6, 0.264 and 0.12, which times 255 give 153, 67.32 and
   // 30.6, truncated to 153, 67 and 30.
   EXPECT_EQ(ColorF::hsvToRgb(c.hsv).toColorI(), c.rgb);
}

// The default alpha 255 stays opaque; an alpha given in 0..1 is scaled and truncated.
INSTANTIATE_TEST_SUITE_P(
    Cases, HsvToRgb,
    ::testing::Values(
        HsvCase{"red", {0, 1, 1}, {255, 0, 0, 255}}, HsvCase{"cyanHalfAlpha", {0.5f, 1, 1, 0.5f}, {0, 255, 255, 127}},
        HsvCase{"green", {1.0f / 3.0f, 1, 1}, {0, 255, 0, 255}}, HsvCase{"blue", {2.0f / 3.0f, 1, 1}, {0, 0, 255, 255}},
        HsvCase{"hueOneIsRed", {1, 1, 1}, {255, 0, 0, 255}}, HsvCase{"yellow", {1.0f / 6.0f, 1, 1}, {255, 255, 0, 255}},
        HsvCase{"magentaSector", {5.0f / 6.0f, 1, 1}, {255, 0, 255, 255}},
        HsvCase{"greyIgnoresHue", {0.7f, 0, 0.5f}, {127, 127, 127, 255}},
        HsvCase{"darkOrange", {0.05f, 0.8f, 0.6f}, {153, 67, 30, 255}},
        HsvCase{"hueOutOfRangeIsLastSector", {1.5f, 1, 1}, {255, 0, 255, 255}},
        HsvCase{"nanHue", {std::numeric_limits<float>::quiet_NaN(), 1, 1}, {255, 0, 0, 255}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RgbToHsv, PrimariesGreyAndRoundTrip)
{
   EXPECT_EQ(ColorI(255, 0, 0).toHsv(), ColorHSV(0, 1, 1, 1));
   const ColorHSV g = ColorI(0, 255, 0, 0).toHsv();
   EXPECT_FLOAT_EQ(g.hue, 1.0f / 3.0f);
   EXPECT_EQ(g.alpha, 0.0f);
   EXPECT_FLOAT_EQ(ColorI(0, 0, 255).toHsv().hue, 2.0f / 3.0f);
   // Blue pulls the hue just below zero, and it must wrap to about 0.916 instead of staying
   // negative.
   EXPECT_FLOAT_EQ(ColorI(255, 0, 128).toHsv().hue, 1.0f - 128.0f / 255.0f / 6.0f);
   // With equal channels there is no hue to compute, so hue and saturation are both plain zeros.
   const ColorHSV grey = ColorI(90, 90, 90).toHsv();
   EXPECT_EQ(grey.hue, 0.0f);
   EXPECT_EQ(grey.saturation, 0.0f);
   EXPECT_FLOAT_EQ(grey.value, 90.0f / 255.0f);

   // Bytes survive the trip through HSV when rounded back.
   for (int r = 0; r < 256; r += 17)
      for (int g2 = 0; g2 < 256; g2 += 51)
         for (int b = 0; b < 256; b += 85) {
            const ColorI c{std::uint8_t(r), std::uint8_t(g2), std::uint8_t(b)};
            const ColorF back = ColorF::hsvToRgb(c.toHsv());
            // The floats are compared instead of toColorI bytes, because truncation would turn
            // 254.9999 into 254.
            EXPECT_NEAR(back.red * 255.0f, r, 0.01f);
            EXPECT_NEAR(back.green * 255.0f, g2, 0.01f);
            EXPECT_NEAR(back.blue * 255.0f, b, 0.01f);
         }
}

TEST(ColorConversion, BytesAreTruncatedAndHeld)
{
   // 0.5 gives 127.5 and then 127, and 0.999 gives 254.745 and then 254.
   EXPECT_EQ(ColorF(0.5f, 1.5f, -0.2f, 0.999f).toColorI(), ColorI(127, 255, 0, 254));
   const float nan = std::numeric_limits<float>::quiet_NaN();
   const float inf = std::numeric_limits<float>::infinity();
   EXPECT_EQ(ColorF(nan, inf, -inf, 1e30f).toColorI(), ColorI(0, 255, 0, 255));
   const ColorF f = ColorI(255, 0, 51, 255).toColorF();
   EXPECT_EQ(f.red, 1.0f);
   EXPECT_FLOAT_EQ(f.blue, 0.2f);
   // NaN must come out of clamp as 0; it compares false with both limits, so the order of the
   // tests inside clamp matters.
   ColorF c(1.5f, -1, nan, 0.25f);
   c.clamp();
   EXPECT_EQ(c, ColorF(1, 0, 0, 0.25f));
}

TEST(ColorI, InterpolateAndScaleRoundToNearest)
{
   ColorI c;
   // The halves go up: 100.5 becomes 101 and 127.5 becomes 128.
   c.interpolate(ColorI(0, 100, 255, 0), ColorI(255, 101, 0, 255), 0.5f);
   EXPECT_EQ(c, ColorI(128, 101, 128, 128));
   // A factor above 1 extrapolates: 10 + 2 × 10 is 30, while 10 + 2 × 190 below is held at 255.
   c.interpolate(ColorI(10, 10, 10, 10), ColorI(20, 20, 20, 20), 2.0f);
   EXPECT_EQ(c, ColorI(30, 30, 30, 30));
   c.interpolate(ColorI(10, 10, 10, 10), ColorI(200, 200, 200, 200), 2.0f);
   EXPECT_EQ(c, ColorI(255, 255, 255, 255));

   ColorI s(100, 3, 200, 255);
   // Alpha is scaled along with the colour channels, from 255 to 128.
   s.scale(0.5f);
   EXPECT_EQ(s, ColorI(50, 2, 100, 128));
   // Brightening past white saturates instead of wrapping round to dark.
   ColorI bright(200, 100, 0, 255);
   bright.scale(1.5f);
   EXPECT_EQ(bright, ColorI(255, 150, 0, 255));

   EXPECT_EQ(ColorI::fromARGBPack(ColorI(1, 2, 3, 4).getARGBPack()), ColorI(1, 2, 3, 4));
   EXPECT_EQ(ColorI(1, 2, 3, 4).getARGBPack(), 0x04010203u);

   ColorF mix;
   mix.interpolate(ColorF(0, 0, 0, 0), ColorF(1, 0.5f, 0.25f, 1), 0.5f);
   EXPECT_EQ(mix, ColorF(0.5f, 0.25f, 0.125f, 0.5f));
   EXPECT_EQ(ColorHSV().alpha, 255.0f);
}

} // namespace
