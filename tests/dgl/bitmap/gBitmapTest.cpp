// GBitmap in memory: chain layout, pixel access per format, region copies and mip building.
#include "bitmapFixtures.h"

#include "dgl/bitmap/gBitmap.h"

#include <gtest/gtest.h>

using namespace bitmaptest;

namespace {

// The length of offsets is also the expected number of levels.
struct ChainCase {
   std::uint32_t width, height;
   GBitmap::BitmapFormat format;
   bool withMips;
   std::vector<std::int32_t> offsets;
   std::uint32_t byteSize;
};

class ChainLayout : public ::testing::TestWithParam<ChainCase> {};

TEST_P(ChainLayout, LevelsFollowEachOtherDownToOnePixel)
{
   const ChainCase& c = GetParam();
   GBitmap b(c.width, c.height, c.withMips, c.format);
   ASSERT_EQ(b.getNumMipLevels(), c.offsets.size());
   // Table entries past the last level must read -1, so the loop covers the whole table and not
   // just the levels in use.
   for (std::uint32_t i = 0; i < GBitmap::kMaxMipLevels; ++i)
      EXPECT_EQ(b.getMipLevelOffset(i), i < c.offsets.size() ? c.offsets[i] : -1) << "level " << i;
   EXPECT_EQ(b.getByteSize(), c.byteSize);
   EXPECT_FALSE(b.isCube());
   EXPECT_EQ(b.getFaceOffset(0), -1);
   // A new bitmap is filled with 0xFF on all levels. ASSERT stops at the first wrong byte, which
   // avoids up to 87381 failure messages.
   for (std::uint32_t i = 0; i < b.getByteSize(); ++i)
      ASSERT_EQ(b.getBits()[i], 0xFF) << "byte " << i;
}

// Sides halve, rounding down, and stop at 1: 8 x 2 RGB gives 8 x 2, 4 x 1, 2 x 1 and 1 x 1, or 48
// + 12 + 6 + 3 = 69 bytes. DXT1 made in memory counts one byte a pixel, so 4 x 4 takes 16 bytes
// and not one 8-byte block.
INSTANTIATE_TEST_SUITE_P(
    Layouts, ChainLayout,
    ::testing::Values(
        ChainCase{4, 4, GBitmap::RGBA, false, {0}, 64}, ChainCase{4, 4, GBitmap::RGBA, true, {0, 64, 80}, 84},
        // the halving loop runs once even for one pixel
        ChainCase{1, 1, GBitmap::Alpha, true, {0, 1}, 2}, ChainCase{8, 2, GBitmap::RGB, true, {0, 48, 60, 66}, 69},
        ChainCase{256, 256, GBitmap::Alpha, true, {0, 65536, 81920, 86016, 87040, 87296, 87360, 87376, 87380}, 87381},
        ChainCase{3, 5, GBitmap::RGB565, true, {0, 30, 34}, 36}, ChainCase{4, 4, GBitmap::DXT1, false, {0}, 16}));

// Halving 16384 down to 1 would take 15 levels, one more than the offset table holds. The chain
// therefore ends at level 13 with width 16384 / 8192 = 2.
TEST(GBitmapChain, SidesAbove8192StopAtFourteenLevels)
{
   GBitmap b(16384, 1, true, GBitmap::Alpha);
   EXPECT_EQ(b.getNumMipLevels(), GBitmap::kMaxMipLevels);
   EXPECT_EQ(b.getWidth(13), 2u);
}

TEST(GBitmapChain, ReallocatingWithMipsKeepsLevelZero)
{
   GBitmap b(2, 2, false, GBitmap::RGB);
   for (std::uint32_t i = 0; i < 12; ++i)
      b.getBits()[i] = std::uint8_t(i);
   // Sides and format are the same as before and only the chain is new. Level 0 keeps its 12
   // bytes, while the added level holds the 0xFF fill until something builds it.
   ASSERT_TRUE(b.allocateBitmap(2, 2, true, GBitmap::RGB));
   ASSERT_EQ(b.getNumMipLevels(), 2u);
   for (std::uint32_t i = 0; i < 12; ++i)
      EXPECT_EQ(b.getBits()[i], i);
   EXPECT_EQ(b.getBits(1)[0], 0xFF);
   b.deleteImage();
   EXPECT_EQ(b.getBits(), nullptr);
   EXPECT_EQ(b.getNumMipLevels(), 0u);
   EXPECT_EQ(b.getWidth(), 1u); // a side of 0 counts as 1
}

// What is read can differ from what was written, because a format may store fewer channels: RGB
// drops alpha and reads it back as 255.
struct PixelCase {
   GBitmap::BitmapFormat format;
   ColorI written;
   ColorI read;
   std::vector<std::uint8_t> stored; // the pixel's bytes after the write
};

class PixelAccess : public ::testing::TestWithParam<PixelCase> {};

TEST_P(PixelAccess, WritesAndReadsTheFormatsBytes)
{
   const PixelCase& c = GetParam();
   GBitmap b(2, 2, false, c.format);
   ASSERT_TRUE(b.setPixel(1, 1, c.written));
   // Pixel (1, 1) lies past both the first row and the first column, so a wrong row length or
   // pixel size gives the wrong address.
   EXPECT_EQ(Bytes(b.pixelAddress(1, 1), b.pixelAddress(1, 1) + c.stored.size()), c.stored);
   ColorI got;
   ASSERT_TRUE(b.getPixel(1, 1, got));
   EXPECT_EQ(got, c.read);
   // Coordinate 2 is the first one outside a side of 2. It is refused, not clamped.
   EXPECT_FALSE(b.getPixel(2, 0, got));
   EXPECT_FALSE(b.getPixel(0, 2, got));
   EXPECT_FALSE(b.setPixel(2, 0, c.written));
}

// For the first RGB5551 row, 31 << 11 | 1 << 6 | 16 << 1 | 1 is 0xF861, stored low byte first.
// Colour channels go in as 0 to 31 without scaling; alpha 200 becomes the single bit 1 and reads
// back as 255.
INSTANTIATE_TEST_SUITE_P(
    Formats, PixelAccess,
    ::testing::Values(PixelCase{GBitmap::RGB, {10, 20, 30, 40}, {10, 20, 30, 255}, {10, 20, 30}},
                      PixelCase{GBitmap::BGR, {10, 20, 30, 40}, {10, 20, 30, 255}, {30, 20, 10}},
                      PixelCase{GBitmap::RGBA, {10, 20, 30, 40}, {10, 20, 30, 40}, {10, 20, 30, 40}},
                      PixelCase{GBitmap::BGRA, {10, 20, 30, 40}, {10, 20, 30, 40}, {30, 20, 10, 40}},
                      // grey formats store the alpha byte and read it into every channel
                      PixelCase{GBitmap::Alpha, {10, 20, 30, 40}, {40, 40, 40, 40}, {40}},
                      PixelCase{GBitmap::Intensity, {10, 20, 30, 7}, {7, 7, 7, 7}, {7}},
                      PixelCase{GBitmap::Luminance, {1, 2, 3, 9}, {9, 9, 9, 9}, {9}},
                      // 5-bit channels packed as red 15-11, green 10-6, blue 5-1, alpha bit 0
                      PixelCase{GBitmap::RGB5551, {31, 1, 16, 200}, {31, 1, 16, 255}, {0x61, 0xF8}},
                      PixelCase{GBitmap::RGB5551, {3, 30, 0, 0}, {3, 30, 0, 0}, {0x80, 0x1F}}));

TEST(GBitmapPixels, RefusedFormatsAndPalettes)
{
   ColorI c;
   // Palettized is in this list because the bitmap has no palette yet, so an index has no colour
   // and a colour has no index.
   for (GBitmap::BitmapFormat f : {GBitmap::RGB565, GBitmap::DXT1, GBitmap::DXT5, GBitmap::Palettized}) {
      GBitmap b(4, 4, false, f);
      EXPECT_FALSE(b.getPixel(0, 0, c)) << GBitmap::formatName(f);
      EXPECT_FALSE(b.setPixel(0, 0, c)) << GBitmap::formatName(f);
   }
   GBitmap p(2, 1, false, GBitmap::Palettized);
   auto palette = std::make_unique<GPalette>();
   palette->colors[5] = ColorI(1, 2, 3, 4);
   p.setPalette(std::move(palette));
   // Writing looks for an exact match in the palette and stores its index, here 5. There is no
   // nearest-colour search, so a colour not in the palette is refused.
   ASSERT_TRUE(p.setPixel(1, 0, ColorI(1, 2, 3, 4)));
   EXPECT_EQ(p.getBits()[1], 5);
   ASSERT_TRUE(p.getPixel(1, 0, c));
   EXPECT_EQ(c, ColorI(1, 2, 3, 4));
   EXPECT_FALSE(p.setPixel(0, 0, ColorI(9, 9, 9, 9))); // no such palette colour
   GBitmap empty;
   EXPECT_FALSE(empty.getPixel(0, 0, c));
}

TEST(GBitmapCopyRegion, CopiesRowsOfTheSameFormat)
{
   GBitmap src(4, 4, false, GBitmap::RGB);
   for (std::uint32_t y = 0; y < 4; ++y)
      for (std::uint32_t x = 0; x < 4; ++x)
         src.setPixel(x, y, ColorI(std::uint8_t(x), std::uint8_t(y), 7));
   GBitmap dst(3, 3, false, GBitmap::RGB);
   dst.copyRegion(src, RectI(1, 2, 2, 2), Point2I(1, 0));
   ColorI c;
   dst.getPixel(1, 0, c);
   EXPECT_EQ(c, ColorI(1, 2, 7));
   dst.getPixel(2, 1, c);
   EXPECT_EQ(c, ColorI(2, 3, 7));
   dst.getPixel(0, 0, c);
   EXPECT_EQ(c, ColorI(255, 255, 255)); // untouched

   // rows moving down inside one bitmap are not read after being overwritten
   src.copyRegion(src, RectI(0, 0, 4, 3), Point2I(0, 1));
   // Row 2 must arrive in row 3 unchanged. Copying top down in place would overwrite rows 1 and 2
   // first and carry row 0 all the way down, giving (3, 0, 7) here.
   src.getPixel(3, 3, c);
   EXPECT_EQ(c, ColorI(3, 2, 7));
   src.getPixel(3, 1, c);
   EXPECT_EQ(c, ColorI(3, 0, 7));
}

// copyRegion reports nothing, so the only sign of a refusal is an unchanged destination. A
// rectangle that does not fit is dropped whole, not clipped: {3, 0, 2, 2} reaches column 5 of 4,
// and not even its first column is copied.
TEST(GBitmapCopyRegion, ChangesNothingWhenTheFormatsDifferOrTheRectangleDoesNotFit)
{
   GBitmap rgb(4, 4, false, GBitmap::RGB);
   std::memset(rgb.getBits(), 3, rgb.getByteSize());
   const struct {
      const char* what;
      GBitmap::BitmapFormat srcFormat;
      RectI rect;
      Point2I to;
   } cases[] = {
       {"RGBA into RGB", GBitmap::RGBA, {0, 0, 2, 2}, {0, 0}},
       {"past the source", GBitmap::RGB, {3, 0, 2, 2}, {0, 0}},
       {"negative source point", GBitmap::RGB, {-1, 0, 2, 2}, {0, 0}},
       {"past the destination", GBitmap::RGB, {0, 0, 2, 2}, {3, 3}},
       {"negative destination", GBitmap::RGB, {0, 0, 2, 2}, {0, -1}},
       {"no rows", GBitmap::RGB, {0, 0, 2, 0}, {0, 0}},
       {"negative width", GBitmap::RGB, {2, 0, -2, 2}, {0, 0}},
   };
   for (const auto& c : cases) {
      GBitmap src(4, 4, false, c.srcFormat);
      // The source holds 9 and the destination 3, so even one copied byte would show.
      std::memset(src.getBits(), 9, src.getByteSize());
      const Bytes before = levelBytes(rgb);
      rgb.copyRegion(src, c.rect, c.to);
      EXPECT_EQ(levelBytes(rgb), before) << c.what;
   }
}

TEST(GBitmapMips, AveragesTwoByTwoBlocksRoundedToNearest)
{
   GBitmap b(2, 2, false, GBitmap::RGBA);
   const std::uint8_t first[4] = {10, 20, 30, 41};
   for (int i = 0; i < 4; ++i)
      b.setPixel(i % 2, i / 2, ColorI(first[i], 0, 255, std::uint8_t(i * 50)));
   b.buildMipLevels(false);
   ASSERT_EQ(b.getNumMipLevels(), 2u);
   EXPECT_EQ(levelBytes(b, 1), (Bytes{25, 0, 255, 75})); // (10 + 20 + 30 + 41 + 2) / 4 = 25
}

// With one row, two pixels are averaged and halves round up: Alpha 10 and 21 give 16. Palette
// indices cannot be averaged, so that level is expected to be 0, and RGB565 levels keep the 0xFF
// fill of a new bitmap.
TEST(GBitmapMips, EachFormatFillsItsLevels)
{
   const struct {
      GBitmap::BitmapFormat format;
      Bytes level0; // 2 x 1 pixels: a one-pixel-high source averages pairs
      Bytes level1;
   } cases[] = {
       {GBitmap::RGB, {1, 2, 3, 4, 5, 6}, {3, 4, 5}},
       {GBitmap::BGR, {0, 0, 0, 1, 1, 1}, {1, 1, 1}},
       {GBitmap::Alpha, {10, 21}, {16}},
       {GBitmap::Intensity, {0, 255}, {128}},
       {GBitmap::Luminance, {100, 100}, {100}},
       {GBitmap::Palettized, {7, 9}, {0}},
       {GBitmap::RGB565, {1, 2, 3, 4}, {0xFF, 0xFF}},
       // r 31 and 0 give 16, g 0 and 2 give 1, b 0 and 1 give 1; the alpha bit is dropped
       {GBitmap::RGB5551, {0x01, 0xF8, 0x83, 0x00}, {0x42, 0x80}},
   };
   for (const auto& c : cases) {
      GBitmap b(2, 1, false, c.format);
      // The bytes go in directly because setPixel refuses some of these formats.
      std::memcpy(b.getBits(), c.level0.data(), c.level0.size());
      b.buildMipLevels(false);
      ASSERT_EQ(b.getNumMipLevels(), 2u) << GBitmap::formatName(c.format);
      EXPECT_EQ(levelBytes(b, 0), c.level0) << GBitmap::formatName(c.format);
      EXPECT_EQ(levelBytes(b, 1), c.level1) << GBitmap::formatName(c.format);
   }
}

TEST(GBitmapMips, ClearBordersZeroesEdgesAndSmallLevels)
{
   GBitmap b(8, 8, false, GBitmap::Alpha);
   std::memset(b.getBits(), 200, b.getByteSize());
   // With borders cleared, only the inner 2 x 2 pixels of the 4 x 4 level keep the average of 200.
   // In the 2 x 2 and 1 x 1 levels every pixel touches an edge, so nothing is left.
   b.buildMipLevels(true);
   ASSERT_EQ(b.getNumMipLevels(), 4u);
   EXPECT_EQ(levelBytes(b, 0), Bytes(64, 200)); // level 0 keeps its border
   const Bytes level1 = levelBytes(b, 1);
   for (std::uint32_t y = 0; y < 4; ++y)
      for (std::uint32_t x = 0; x < 4; ++x) {
         const bool border = x == 0 || y == 0 || x == 3 || y == 3;
         EXPECT_EQ(level1[y * 4 + x], border ? 0 : 200) << x << "," << y;
      }
   EXPECT_EQ(levelBytes(b, 2), Bytes(4, 0));
   EXPECT_EQ(levelBytes(b, 3), Bytes(1, 0));
}

TEST(GBitmapCopy, IsDeep)
{
   GBitmap a(2, 2, true, GBitmap::Palettized);
   a.setPalette(std::make_unique<GPalette>());
   a.getPalette()->colors[1] = ColorI(1, 1, 1, 1);
   GBitmap b(a);
   // The copy is changed after it is made. If the two shared pixels or palette, the checks on the
   // first bitmap below would see the change.
   b.getBits()[0] = 0;
   b.getPalette()->colors[1] = ColorI(2, 2, 2, 2);
   EXPECT_EQ(a.getBits()[0], 0xFF);
   EXPECT_EQ(a.getPalette()->colors[1], ColorI(1, 1, 1, 1));
   EXPECT_EQ(b.getNumMipLevels(), 2u);
   EXPECT_EQ(b.getMipLevelOffset(1), 4);
}

} // namespace
