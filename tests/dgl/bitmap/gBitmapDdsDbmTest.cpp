// The DDS reader and the .dbm reader and writer: layouts, formats, cube faces and corrupt files.
#include "bitmapFixtures.h"

#include "core/memStream.h"
#include "dgl/bitmap/gBitmap.h"
#include "support/consoleCapture.h"

#include <gtest/gtest.h>

using namespace bitmaptest;
using TestSupport::ConsoleCapture;

namespace {

bool readDds(GBitmap& b, const Bytes& file)
{
   MemStream s(file.data(), std::uint32_t(file.size()));
   return b.readDds(s);
}

// A levels value of 0 leaves both the mip flag and the count untouched, which gives a header with
// no chain. Bit count and masks are zeroed because the four-character code alone names a block
// format.
DdsDesc dxt(const char* code, std::uint32_t side, std::uint32_t levels)
{
   DdsDesc d;
   d.width = d.height = side;
   d.pfFlags = 0x4;
   d.fourCC = code;
   d.bitCount = 0;
   d.r = d.g = d.b = 0;
   if (levels) {
      d.flags |= 0x20000;
      d.mipCount = levels;
   }
   return d;
}

// A DXT1 block is 8 bytes and covers 4 x 4 pixels. Side 256 takes 64 x 64 blocks, 32768 bytes, and
// each level down to side 4 takes a quarter of that. Sides 2 and 1 still take a whole block, so
// the last offsets grow by 8.
TEST(DdsReader, Dxt1ChainCountsAtLeastOneBlockALevel)
{
   GBitmap b;
   ASSERT_TRUE(readDds(b, ddsFile(dxt("DXT1", 256, 9), 43704)));
   EXPECT_EQ(b.getFormat(), GBitmap::DXT1);
   EXPECT_EQ(b.getBytesPerPixel(), 0u);
   EXPECT_EQ(b.getByteSize(), 43704u);
   const std::int32_t want[] = {0, 32768, 40960, 43008, 43520, 43648, 43680, 43688, 43696};
   ASSERT_EQ(b.getNumMipLevels(), 9u);
   // The loop runs past the ninth level on purpose: unused table entries must hold -1.
   for (std::uint32_t i = 0; i < GBitmap::kMaxMipLevels; ++i)
      EXPECT_EQ(b.getMipLevelOffset(i), i < 9 ? want[i] : -1) << i;
   EXPECT_EQ(b.getBits(8)[0], std::uint8_t(43696 * 7 + 1)); // the block was read whole
   EXPECT_FALSE(b.isCube());
}

// A count above the limit is cut, not refused. Past 1 x 1 the chain goes on with one-block levels,
// so 14 levels need the 43704 bytes of the full chain plus 5 x 8.
TEST(DdsReader, MipCountIsUsedOnlyWithItsFlag)
{
   const struct {
      const char* what;
      std::uint32_t flags;
      std::uint32_t count;
      std::uint32_t levels;
   } cases[] = {
       {"flag clear", 0x1 | 0x1000, 9, 1},
       {"count 0", 0x1 | 0x1000 | 0x20000, 0, 1},
       {"count 20 is cut at 14", 0x1 | 0x1000 | 0x20000, 20, 14},
   };
   for (const auto& c : cases) {
      DdsDesc d = dxt("DXT1", 256, 0);
      d.flags = c.flags;
      d.mipCount = c.count;
      GBitmap b;
      // Each case gets enough data for 14 levels, so the one-level cases also show that surplus
      // bytes after the pixels are accepted.
      ASSERT_TRUE(readDds(b, ddsFile(d, 43704 + 5 * 8))) << c.what;
      EXPECT_EQ(b.getNumMipLevels(), c.levels) << c.what;
   }
   GBitmap one;
   // Exactly one level of data is supplied here. A reader that assumed a chain would run past the
   // end and fail.
   ASSERT_TRUE(readDds(one, ddsFile(dxt("DXT1", 256, 0), 32768)));
   EXPECT_EQ(one.getByteSize(), 32768u);
}

// A DXT5 block is 16 bytes, so side 128 gives 16384 + 4096 + 1024 + 256 + 64 + 3 x 16 = 21872
// bytes a face. Faces lie one after another, each with its whole chain, so face 5 starts at 5 x
// 21872 = 109360.
TEST(DdsReader, CompleteDxt5CubeHoldsSixEqualFaceChains)
{
   DdsDesc d = dxt("DXT5", 128, 8);
   d.caps = 0x8;
   // 0x200 marks a cube and the six bits of 0xFC00 stand for its faces. All six must be set for
   // the bitmap to count as a cube.
   d.caps2 = 0x200 | 0xFC00;
   GBitmap b;
   ASSERT_TRUE(readDds(b, ddsFile(d, 6 * 21872)));
   ASSERT_TRUE(b.isCube());
   EXPECT_EQ(b.getByteSize(), 6u * 21872);
   for (std::uint32_t f = 0; f < 6; ++f)
      EXPECT_EQ(b.getFaceOffset(f), std::int32_t(f * 21872));
   EXPECT_EQ(b.getLevelSize(7), 16u);
   EXPECT_EQ(b.getBits(0, 5) - b.getBits(0, 0), 109360);

   d.caps2 = 0x200 | (0xFC00 & ~0x2000); // a face missing: the first face only
   GBitmap plain;
   // The file holds a single chain, so this read succeeds only if the size is worked out for one
   // face.
   ASSERT_TRUE(readDds(plain, ddsFile(d, 21872)));
   EXPECT_FALSE(plain.isCube());
   EXPECT_EQ(plain.getByteSize(), 21872u);
}

TEST(DdsReader, DxtSidesThatAreNotMultiplesOfFourRoundUp)
{
   GBitmap b;
   // Level 1 is 3 x 3 and fits one block of 8 bytes, which makes 32 + 8 = 40. Dividing the sides
   // by 4 without rounding up would give level 0 one block instead of four.
   ASSERT_TRUE(readDds(b, ddsFile(dxt("DXT1", 6, 2), 4 * 8 + 8)));
   EXPECT_EQ(b.getMipLevelOffset(1), 32); // 6 x 6 takes 2 x 2 blocks
   EXPECT_EQ(b.getByteSize(), 40u);
}

// The masks say where each channel sits in the little-endian pixel: a red mask of 0xFF0000 puts
// red in the third byte, hence BGR. For refused rows the format and bytesPerPixel columns are not
// looked at.
struct PixelFormatCase {
   const char* what;
   std::uint32_t pfFlags, bitCount, r, g, b, a;
   bool accepted;
   GBitmap::BitmapFormat format;
   std::uint32_t bytesPerPixel;
};

class DdsPixelFormats : public ::testing::TestWithParam<PixelFormatCase> {};

TEST_P(DdsPixelFormats, FirstMatchingRowWins)
{
   const PixelFormatCase& c = GetParam();
   DdsDesc d;
   d.pfFlags = c.pfFlags;
   d.bitCount = c.bitCount;
   d.r = c.r, d.g = c.g, d.b = c.b, d.a = c.a;
   GBitmap b;
   ConsoleCapture cap;
   // 64 bytes are enough for 4 x 4 pixels at 4 bytes each, the widest format here, so a refusal
   // cannot come from missing data.
   EXPECT_EQ(readDds(b, ddsFile(d, 4 * 4 * 4)), c.accepted);
   if (!c.accepted) {
      EXPECT_TRUE(cap.contains("unsupported pixel format"));
      EXPECT_EQ(b.getBits(), nullptr);
      return;
   }
   EXPECT_EQ(b.getFormat(), c.format);
   EXPECT_EQ(b.getBytesPerPixel(), c.bytesPerPixel);
   EXPECT_EQ(b.getByteSize(), 16 * c.bytesPerPixel);
}

INSTANTIATE_TEST_SUITE_P(
    Formats, DdsPixelFormats,
    ::testing::Values(PixelFormatCase{"BGR", 0x40, 24, 0xFF0000, 0xFF00, 0xFF, 0, true, GBitmap::BGR, 3},
                      PixelFormatCase{"BGRA", 0x41, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000, true, GBitmap::BGRA, 4},
                      PixelFormatCase{"RGBA", 0x41, 32, 0xFF, 0xFF00, 0xFF0000, 0xFF000000, true, GBitmap::RGBA, 4},
                      PixelFormatCase{"alpha only", 0x2, 8, 0, 0, 0, 0xFF, true, GBitmap::Alpha, 1},
                      PixelFormatCase{"grey is read as alpha", 0x20000, 8, 0xFF, 0, 0, 0, true, GBitmap::Alpha, 1},
                      PixelFormatCase{"16-bit", 0x40, 16, 0xF800, 0x7E0, 0x1F, 0, false, GBitmap::RGB, 0},
                      PixelFormatCase{"24-bit with alpha", 0x41, 24, 0xFF0000, 0xFF00, 0xFF, 0, false, GBitmap::RGB, 0},
                      PixelFormatCase{"32-bit without alpha", 0x40, 32, 0xFF0000, 0xFF00, 0xFF, 0, false, GBitmap::RGB,
                                      0},
                      PixelFormatCase{"grey with a green mask", 0x20000, 8, 0xFF, 0xFF, 0, 0, false, GBitmap::RGB, 0},
                      PixelFormatCase{"DXT3", 0x4, 0, 0, 0, 0, 0, false, GBitmap::RGB, 0}));

// Each case spoils one thing in an otherwise readable file and looks for a piece of the matching
// console message, so a refusal for another reason fails the test. The default description needs 4
// x 4 x 3 = 48 bytes, which is why 47 is one too few.
TEST(DdsReader, RefusesBrokenHeadersAndShortBlocks)
{
   const struct {
      const char* what;
      DdsDesc desc;
      std::size_t pixelBytes;
      const char* message;
   } cases[] = {
       {"magic",
        [] {
           DdsDesc d;
           d.magic = 0x12345678;
           return d;
        }(),
        48, "magic"},
       {"header size",
        [] {
           DdsDesc d;
           d.headerSize = 100;
           return d;
        }(),
        48, "header size"},
       {"flags",
        [] {
           DdsDesc d;
           d.flags = 0x1;
           return d;
        }(),
        48, "flag is missing"},
       {"short block", DdsDesc{}, 47, "past the end"},
       {"zero side",
        [] {
           DdsDesc d;
           d.width = 0;
           return d;
        }(),
        48, "16384"},
       {"huge side",
        [] {
           DdsDesc d;
           d.width = 16385;
           return d;
        }(),
        48, "16384"},
       {"huge cube",
        [] {
           // Each side is within the limit, but the total is not. A face has 22369622 blocks of 16
           // bytes over 14 levels, and six faces come to 2147483712 bytes, just above what a
           // signed 32-bit offset can hold.
           DdsDesc d = dxt("DXT5", 16384, 14);
           d.caps = 0x8;
           d.caps2 = 0xFE00;
           return d;
        }(),
        64, "pixel block"},
   };
   for (const auto& c : cases) {
      ConsoleCapture cap;
      GBitmap b;
      EXPECT_FALSE(readDds(b, ddsFile(c.desc, c.pixelBytes))) << c.what;
      EXPECT_TRUE(cap.contains(c.message)) << c.what;
      // A refused file must leave the bitmap empty, with neither pixels nor levels.
      EXPECT_EQ(b.getBits(), nullptr) << c.what;
      EXPECT_EQ(b.getNumMipLevels(), 0u) << c.what;
   }
   GBitmap b;
   EXPECT_FALSE(readDds(b, Bytes(100, 0))); // header cut short
}

//------------------------------------------------------------------------------ .dbm

Bytes writeDbm(const GBitmap& b)
{
   MemStream out;
   // EXPECT is used because ASSERT only works in functions that return void. After a failed write
   // the caller still gets whatever bytes the stream holds.
   EXPECT_TRUE(b.writeDbm(out));
   return Bytes(out.data(), out.data() + out.getStreamSize());
}

bool readDbm(GBitmap& b, const Bytes& file)
{
   MemStream s(file.data(), std::uint32_t(file.size()));
   return b.readDbm(s);
}

// The file is 12 bytes of version, format and N, then N = 64 + 16 + 4 = 84 pixel bytes, then
// width, height and level count, then a table of 14 offsets: 12 + 84 + 12 + 56 = 164.
TEST(DbmFile, FourByFourRgbaWithMipsIs164BytesAndReadsBack)
{
   GBitmap b(4, 4, true, GBitmap::RGBA);
   // All 84 bytes get different values, so a shifted or swapped byte shows in the final
   // comparison.
   for (std::uint32_t i = 0; i < b.getByteSize(); ++i)
      b.getBits()[i] = std::uint8_t(i);
   const Bytes file = writeDbm(b);
   ASSERT_EQ(file.size(), 164u);
   EXPECT_EQ(file[0], 3);                       // version
   EXPECT_EQ(file[4], GBitmap::RGBA);           // format
   EXPECT_EQ(file[8], 84);                      // N
   EXPECT_EQ(file[12 + 84], 4);                 // width
   EXPECT_EQ(file[12 + 84 + 8], 3);             // levels
   EXPECT_EQ(file[12 + 84 + 12 + 3 * 4], 0xFF); // offset 3 is -1

   GBitmap back;
   ASSERT_TRUE(readDbm(back, file));
   EXPECT_EQ(back.getFormat(), GBitmap::RGBA);
   EXPECT_EQ(back.getBytesPerPixel(), 4u);
   EXPECT_EQ(back.getWidth(), 4u);
   EXPECT_EQ(back.getHeight(), 4u);
   EXPECT_EQ(back.getNumMipLevels(), 3u);
   EXPECT_EQ(back.getMipLevelOffset(2), 80);
   EXPECT_EQ(back.getMipLevelOffset(3), -1);
   EXPECT_EQ(Bytes(back.getBits(), back.getBits() + 84), Bytes(b.getBits(), b.getBits() + 84));
}

TEST(DbmFile, PalettizedAndBlockBitmapsReadBack)
{
   GBitmap p(3, 2, false, GBitmap::Palettized);
   p.setPalette(std::make_unique<GPalette>());
   p.getPalette()->colors[200] = ColorI(1, 2, 3, 4);
   const Bytes file = writeDbm(p);
   // The 80 bytes are the fixed fields: 12 before the pixels, 12 for sides and level count, 56 for
   // the offset table. The 6 pixels take one byte each, and the 1032-byte palette record comes
   // last.
   EXPECT_EQ(file.size(), 80u + 6 + 1032);
   GBitmap back;
   ASSERT_TRUE(readDbm(back, file));
   ASSERT_NE(back.getPalette(), nullptr);
   EXPECT_EQ(back.getPalette()->colors[200], ColorI(1, 2, 3, 4));

   GBitmap dds; // a DXT chain keeps its block layout through a .dbm file
   ASSERT_TRUE(readDds(dds, ddsFile(dxt("DXT1", 8, 4), 32 + 8 + 8 + 8)));
   GBitmap dxtBack;
   ASSERT_TRUE(readDbm(dxtBack, writeDbm(dds)));
   EXPECT_EQ(dxtBack.getMipLevelOffset(3), 48);
   // The same blocks report 0 bytes a pixel when read from a DDS file but 1 after a .dbm round
   // trip. Code that needs sizes must not derive them from this value for DXT formats.
   EXPECT_EQ(dxtBack.getBytesPerPixel(), 1u);
}

TEST(DbmFile, RefusesInconsistentFiles)
{
   GBitmap b(4, 4, true, GBitmap::RGBA);
   const Bytes good = writeDbm(b);
   // Start of the fields after the pixels: width at tail, height at tail + 4, level count at tail
   // + 8 and the offset table from tail + 12.
   const std::size_t tail = 12 + 84;
   // A row either overwrites one 32-bit field or cuts the file, never both. The fields must agree
   // with each other: two levels cover only 80 of the 84 bytes in N, and width 8 makes level 0
   // alone 128 bytes. Length 150 ends inside the offset table, length 40 inside the pixels.
   const struct {
      const char* what;
      std::size_t at;
      std::uint32_t value;
      std::size_t keep; // bytes kept of the file (0: all)
   } cases[] = {
       {"unknown format", 4, 12, 0},
       {"N beyond the file", 8, 1000, 0},
       {"N of zero", 8, 0, 0},
       {"zero width", tail, 0, 0},
       {"huge height", tail + 4, 16385, 0},
       {"no levels", tail + 8, 0, 0},
       {"15 levels", tail + 8, 15, 0},
       {"fewer levels than N holds", tail + 8, 2, 0},
       {"level 1 moved", tail + 12 + 4, 60, 0},
       {"first level not at 0", tail + 12, 4, 0},
       {"sides not matching N", tail, 8, 0},
       {"cut in the level table", 0, 0, 150},
       {"cut in the pixels", 0, 0, 40},
   };
   for (const auto& c : cases) {
      // Each case starts from a fresh copy, so damage does not add up.
      Bytes file = good;
      if (c.keep)
         file.resize(c.keep);
      else
         putLE32(file, c.at, c.value);
      ConsoleCapture cap;
      GBitmap back;
      EXPECT_FALSE(readDbm(back, file)) << c.what;
      EXPECT_TRUE(cap.contains("GBitmap::readDbm")) << c.what;
      EXPECT_EQ(back.getBits(), nullptr) << c.what;
   }
   GBitmap p(2, 2, false, GBitmap::Palettized);
   p.setPalette(std::make_unique<GPalette>());
   Bytes cut = writeDbm(p);
   cut.resize(cut.size() - 1);
   GBitmap back;
   EXPECT_FALSE(readDbm(back, cut)); // the palette record is cut short
}

TEST(DbmFile, WriterRefusesWhatCannotBeReadBack)
{
   ConsoleCapture cap;
   MemStream out;
   EXPECT_FALSE(GBitmap().writeDbm(out));
   EXPECT_FALSE(GBitmap(2, 2, false, GBitmap::Palettized).writeDbm(out)); // no palette
   // Both refusals share the stream, and it is still empty: the writer checks the bitmap before it
   // puts out the first byte.
   EXPECT_EQ(out.getStreamSize(), 0u);
}

} // namespace
