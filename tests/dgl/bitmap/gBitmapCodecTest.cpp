// The PNG, JPEG, GIF, BMP and BM8 readers, the PNG and JPEG writers, and the bitmap resource
// types as the resource manager serves them from a mounted archive.
#include "bitmapFixtures.h"

#include "core/archiveMgr.h"
#include "core/archiveWriter.h"
#include "core/memStream.h"
#include "core/resourceManager.h"
#include "core/resourceTypes.h"
#include "dgl/bitmap/gBitmap.h"
#include "dgl/bitmap/gBitmapResources.h"
#include "support/consoleCapture.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace bitmaptest;
using TestSupport::ConsoleCapture;

namespace {

// Takes the reader as a member pointer, so one helper and one table loop can serve every file
// format. It returns the reader's own verdict, leaving the caller to decide whether failure is
// expected.
template <typename Read> bool readWith(GBitmap& b, const Bytes& file, Read read)
{
   MemStream s(file.data(), std::uint32_t(file.size()));
   return (b.*read)(s);
}

// The quality matters only for JPEG. A failed write is reported but does not stop the test, so the
// caller then gets whatever bytes reached the stream.
Bytes written(const GBitmap& b, bool png, int quality = 90)
{
   MemStream out;
   EXPECT_TRUE(png ? b.writePng(out) : b.writeJpeg(out, quality));
   return Bytes(out.data(), out.data() + out.getStreamSize());
}

// Fills the bitmap with a repeatable pattern that wraps at 256: byte 7 is 91 + 1 = 92 and byte 20
// is 260 + 2 = 262, stored as 6. Neighbouring bytes differ, so swapped channels or shifted rows
// show up in a comparison.
GBitmap patterned(std::uint32_t w, std::uint32_t h, GBitmap::BitmapFormat f)
{
   GBitmap b(w, h, false, f);
   for (std::uint32_t i = 0; i < b.getByteSize(); ++i)
      b.getBits()[i] = std::uint8_t(i * 13 + i / 7);
   return b;
}

//------------------------------------------------------------------------------ PNG

TEST(PngCodec, WrittenImagesReadBackExactly)
{
   for (GBitmap::BitmapFormat f : {GBitmap::RGB, GBitmap::RGBA, GBitmap::Alpha}) {
      const GBitmap b = patterned(7, 5, f);
      // The second argument of writePng may change the file but not the image, so both settings
      // must read back to identical bytes.
      for (bool hard : {false, true}) {
         MemStream out;
         ASSERT_TRUE(b.writePng(out, hard));
         const Bytes file(out.data(), out.data() + out.getStreamSize());
         GBitmap back;
         ASSERT_TRUE(readWith(back, file, &GBitmap::readPng)) << GBitmap::formatName(f);
         EXPECT_EQ(back.getFormat(), f);
         EXPECT_EQ(back.getNumMipLevels(), 1u);
         EXPECT_EQ(levelBytes(back), levelBytes(b)) << GBitmap::formatName(f);
      }
   }
   ConsoleCapture cap;
   MemStream out;
   EXPECT_FALSE(patterned(2, 2, GBitmap::BGR).writePng(out));
   EXPECT_TRUE(cap.contains("cannot be written as PNG"));
}

// Pairs a PNG to encode with the format and the level-0 bytes it must decode to. desc.pixels are
// packed as the file stores them, while pixels are the unpacked result.
struct PngCase {
   const char* what;
   PngDesc desc;
   GBitmap::BitmapFormat format;
   Bytes pixels;
};

class PngColorTypes : public ::testing::TestWithParam<PngCase> {};

TEST_P(PngColorTypes, BecomeRgbRgbaOrAlpha)
{
   const PngCase& c = GetParam();
   GBitmap b;
   ASSERT_TRUE(readWith(b, pngFile(c.desc), &GBitmap::readPng)) << c.what;
   EXPECT_EQ(b.getFormat(), c.format) << c.what;
   EXPECT_EQ(levelBytes(b), c.pixels) << c.what;
}

// The transparency list has one entry for two colours, and PNG treats colours without an entry as
// opaque. Indices 1, 0 therefore become 40, 50, 60 with alpha 255, then 10, 20, 30 with alpha 0.
PngDesc palettePng(bool withTransparency)
{
   PngDesc d;
   d.width = 2, d.height = 1;
   d.colorType = PNG_COLOR_TYPE_PALETTE;
   d.palette = {{10, 20, 30}, {40, 50, 60}};
   d.pixels = {1, 0};
   if (withTransparency)
      d.transparency = {0};
   return d;
}

// The pixels must hold h complete packed rows, because pngFile derives the row length by dividing
// their size by the height.
PngDesc png(int colorType, int depth, std::uint32_t w, std::uint32_t h, Bytes pixels, bool interlaced = false)
{
   PngDesc d;
   d.width = w, d.height = h, d.colorType = colorType, d.bitDepth = depth, d.pixels = std::move(pixels);
   d.interlaced = interlaced;
   return d;
}

// Plain grey becomes Alpha, whereas grey with alpha is spread over RGBA as 9, 9, 9, 99. The 1-bit
// row 0x80 holds the pixels 1 and 0, scaled to 255 and 0. Samples of 16 bits keep their high byte,
// so 1, 2, 3, 4, 5, 6 becomes 1, 3, 5.
INSTANTIATE_TEST_SUITE_P(
    Types, PngColorTypes,
    ::testing::Values(
        PngCase{"palette", palettePng(false), GBitmap::RGB, {40, 50, 60, 10, 20, 30}},
        PngCase{"palette with transparency", palettePng(true), GBitmap::RGBA, {40, 50, 60, 255, 10, 20, 30, 0}},
        PngCase{"grey", png(PNG_COLOR_TYPE_GRAY, 8, 2, 1, {7, 200}), GBitmap::Alpha, {7, 200}},
        PngCase{"1-bit grey", png(PNG_COLOR_TYPE_GRAY, 1, 2, 1, {0x80}), GBitmap::Alpha, {255, 0}},
        PngCase{"grey with alpha", png(PNG_COLOR_TYPE_GRAY_ALPHA, 8, 1, 1, {9, 99}), GBitmap::RGBA, {9, 9, 9, 99}},
        PngCase{"16-bit RGB", png(PNG_COLOR_TYPE_RGB, 16, 1, 1, {1, 2, 3, 4, 5, 6}), GBitmap::RGB, {1, 3, 5}},
        PngCase{"interlaced",
                png(PNG_COLOR_TYPE_GRAY, 8, 3, 3, {1, 2, 3, 4, 5, 6, 7, 8, 9}, true),
                GBitmap::Alpha,
                {1, 2, 3, 4, 5, 6, 7, 8, 9}}));

TEST(PngCodec, RefusesTallAndBrokenFiles)
{
   {
      ConsoleCapture cap;
      GBitmap b;
      // The height limit is inclusive: 2049 rows are refused here and 2048 are accepted below.
      EXPECT_FALSE(readWith(b, pngFile(png(PNG_COLOR_TYPE_GRAY, 8, 1, 2049, Bytes(2049, 0))), &GBitmap::readPng));
      EXPECT_TRUE(cap.containsLine(Con::Error, "Error, cannot load pngs taller than 2048 pixels!"));
   }
   GBitmap ok;
   EXPECT_TRUE(readWith(ok, pngFile(png(PNG_COLOR_TYPE_GRAY, 8, 1, 2048, Bytes(2048, 0))), &GBitmap::readPng));

   const Bytes good = written(patterned(16, 16, GBitmap::RGB), true);
   Bytes badCrc = good;
   // An XOR with a non-zero value is sure to change the byte, whatever the encoder put there.
   badCrc[good.size() / 2] ^= 0x55;
   Bytes wide = pngFile(png(PNG_COLOR_TYPE_GRAY, 8, 1, 1, {0}));
   // Offset 16 is the IHDR width, after the 8-byte signature and the chunk's length and type.
   // putLE32 stores the bytes 00 00 40 01, which read big-endian as 0x4001 = 16385.
   putLE32(wide, 16, 0x01400000); // width 16385, big-endian in the header (CRC now wrong too)
   // Cutting 20 bytes removes the 12-byte IEND chunk and the 8 bytes before it, so the image data
   // itself is incomplete.
   const struct {
      const char* what;
      Bytes file;
   } cases[] = {
       {"empty", {}},
       {"not a PNG", Bytes(64, 'x')},
       {"cut short", Bytes(good.begin(), good.begin() + std::ptrdiff_t(good.size() - 20))},
       {"damaged data", badCrc},
       {"too wide", wide},
   };
   for (const auto& c : cases) {
      ConsoleCapture cap;
      GBitmap b;
      EXPECT_FALSE(readWith(b, c.file, &GBitmap::readPng)) << c.what;
      EXPECT_TRUE(cap.contains("GBitmap::readPng")) << c.what;
      // A refused file must leave the bitmap without pixels, even when the damage shows only after
      // decoding has begun.
      EXPECT_EQ(b.getBits(), nullptr) << c.what;
   }
}

//------------------------------------------------------------------------------ JPEG

TEST(JpegCodec, WrittenImagesReadBackClose)
{
   for (GBitmap::BitmapFormat f : {GBitmap::RGB, GBitmap::Alpha}) {
      GBitmap b(16, 8, false, f);
      // The ramps peak at 15 * 16 = 240 and 7 * 32 = 224, so they never wrap within a byte. A wrap
      // would put a hard edge into the image, which JPEG reproduces far less closely than a smooth
      // slope.
      for (std::uint32_t y = 0; y < 8; ++y)
         for (std::uint32_t x = 0; x < 16; ++x)
            b.setPixel(x, y, ColorI(std::uint8_t(x * 16), std::uint8_t(y * 32), 128, std::uint8_t(x * 16)));
      GBitmap back;
      ASSERT_TRUE(readWith(back, written(b, false, 95), &GBitmap::readJpeg));
      EXPECT_EQ(back.getFormat(), f);
      ASSERT_EQ(back.getByteSize(), b.getByteSize());
      // JPEG is lossy, so the test bounds the largest difference of a single byte instead of
      // asking for equal pixels.
      int worst = 0;
      for (std::uint32_t i = 0; i < b.getByteSize(); ++i)
         worst = std::max(worst, std::abs(int(back.getBits()[i]) - int(b.getBits()[i])));
      EXPECT_LT(worst, 24) << GBitmap::formatName(f);
   }
   // a lower quality setting gives a smaller file
   const GBitmap noisy = patterned(64, 64, GBitmap::RGB);
   EXPECT_LT(written(noisy, false, 20).size(), written(noisy, false, 95).size());
}

TEST(JpegCodec, WriterTakesRgbAndAlphaUnder4096Rows)
{
   ConsoleCapture cap;
   MemStream out;
   EXPECT_FALSE(GBitmap(2, 2, false, GBitmap::RGBA).writeJpeg(out, 90));
   EXPECT_FALSE(GBitmap(1, 4096, false, GBitmap::RGB).writeJpeg(out, 90));
   // Both refusals must come before the first byte is written. This has to be checked here, as the
   // next call fills the same stream.
   EXPECT_EQ(out.getStreamSize(), 0u);
   EXPECT_TRUE(GBitmap(1, 4095, false, GBitmap::Alpha).writeJpeg(out, 90));
   std::uint8_t tiny[16];
   MemStream full(tiny, sizeof tiny, true); // a stream that fills up fails the write
   EXPECT_FALSE(patterned(32, 32, GBitmap::RGB).writeJpeg(full, 90));
   EXPECT_TRUE(cap.contains("GBitmap::writeJpeg"));
}

TEST(JpegCodec, RefusesCutAndBrokenFiles)
{
   const Bytes good = written(patterned(32, 32, GBitmap::RGB), false);
   Bytes noEnd = good;
   noEnd.resize(noEnd.size() - 2); // only the end marker missing: still read
   GBitmap b;
   EXPECT_TRUE(readWith(b, noEnd, &GBitmap::readJpeg));

   // Unlike a lost end marker, missing headers or image data must fail the read and leave no
   // pixels.
   const struct {
      const char* what;
      Bytes file;
   } cases[] = {
       {"empty", {}},
       {"not a JPEG", Bytes(100, 0x11)},
       {"header only", Bytes(good.begin(), good.begin() + 200)},
       {"cut in the data", Bytes(good.begin(), good.begin() + std::ptrdiff_t(good.size() / 2))},
   };
   for (const auto& c : cases) {
      ConsoleCapture cap;
      GBitmap bad;
      EXPECT_FALSE(readWith(bad, c.file, &GBitmap::readJpeg)) << c.what;
      EXPECT_TRUE(cap.contains("GBitmap::readJpeg")) << c.what;
      EXPECT_EQ(bad.getBits(), nullptr) << c.what;
   }
}

//------------------------------------------------------------------------------ GIF

TEST(GifReader, TakesTheFirstImageThroughItsColourMap)
{
   GifDesc d;
   d.width = 3, d.height = 2;
   d.colors = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {10, 11, 12}};
   d.indices = {0, 1, 2, 3, 2, 1};
   // The second image is all index 0, so a reader that took it would return 1, 2, 3 for every
   // pixel.
   d.secondImage = true;
   GBitmap b;
   ASSERT_TRUE(readWith(b, gifFile(d), &GBitmap::readGif));
   EXPECT_EQ(b.getFormat(), GBitmap::RGB);
   EXPECT_EQ(levelBytes(b), (Bytes{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 7, 8, 9, 4, 5, 6}));

   // A transparent index switches the result to RGBA. Pixels with index 2 keep their colour 7, 8,
   // 9 and get alpha 0; the others get 255. The 12 bytes compared are the first row of three
   // pixels.
   d.transparentIndex = 2;
   d.secondImage = false;
   GBitmap t;
   ASSERT_TRUE(readWith(t, gifFile(d), &GBitmap::readGif));
   EXPECT_EQ(t.getFormat(), GBitmap::RGBA);
   EXPECT_EQ(Bytes(t.getBits(), t.getBits() + 12), (Bytes{1, 2, 3, 255, 4, 5, 6, 255, 7, 8, 9, 0}));

   // Ten rows reach all four interlace passes: rows 0 and 8, then 4, then 2 and 6, then the odd
   // ones. With one pixel a row, a misplaced row is visible at once. The indices restart at 0 in
   // row 8 because the map has eight colours.
   GifDesc tall;
   tall.width = 1, tall.height = 10, tall.interlaced = true;
   tall.colors = {{0, 0, 0}, {1, 1, 1}, {2, 2, 2}, {3, 3, 3}, {4, 4, 4}, {5, 5, 5}, {6, 6, 6}, {7, 7, 7}};
   tall.indices = {0, 1, 2, 3, 4, 5, 6, 7, 0, 1};
   GBitmap i;
   ASSERT_TRUE(readWith(i, gifFile(tall), &GBitmap::readGif));
   EXPECT_EQ(levelBytes(i),
             (Bytes{0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5, 5, 5, 6, 6, 6, 7, 7, 7, 0, 0, 0, 1, 1, 1}));
}

TEST(GifReader, RefusesBrokenFiles)
{
   GifDesc d;
   d.colors = {{1, 2, 3}, {4, 5, 6}};
   d.indices = {0, 1, 1, 0};
   const Bytes good = gifFile(d);
   // "screen only" keeps the 13 bytes of signature and screen descriptor plus two colours of 3
   // bytes. "cut in the image" loses the trailer, the block terminator and the end of the
   // compressed data. "no image" is well formed up to its trailer but holds nothing to decode.
   const struct {
      const char* what;
      Bytes file;
   } cases[] = {
       {"empty", {}},
       {"not a GIF", Bytes(40, 'G')},
       {"screen only", Bytes(good.begin(), good.begin() + 13 + 6)},
       {"cut in the image", Bytes(good.begin(), good.end() - 4)},
       {"no image",
        [] {
           Bytes b = {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0, ';'};
           return b;
        }()},
   };
   for (const auto& c : cases) {
      ConsoleCapture cap;
      GBitmap b;
      EXPECT_FALSE(readWith(b, c.file, &GBitmap::readGif)) << c.what;
      EXPECT_TRUE(cap.contains("GBitmap::readGif")) << c.what;
      EXPECT_EQ(b.getBits(), nullptr) << c.what;
   }
}

//------------------------------------------------------------------------------ BMP, BM8

TEST(BmpReader, ReadsEightTwentyFourAndThirtyTwoBitsInEitherRowOrder)
{
   const Bytes rgb = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18}; // 3 x 2
   // A positive height stores the bottom row first, a negative one the top row first; both must
   // decode to the same top-down bytes. Three 24-bit pixels take 9 bytes padded to 12, so the
   // reader also has to skip row padding.
   for (std::int32_t h : {2, -2}) {
      BmpDesc d;
      d.width = 3, d.height = h, d.bitCount = 24, d.topDownPixels = rgb;
      GBitmap b;
      ASSERT_TRUE(readWith(b, bmpFile(d), &GBitmap::readBmp)) << h;
      EXPECT_EQ(b.getFormat(), GBitmap::RGB);
      EXPECT_EQ(levelBytes(b), rgb) << h;
   }
   BmpDesc p;
   p.width = 3, p.height = 1, p.bitCount = 8, p.topDownPixels = {2, 0, 7};
   p.table = {ColorI(10, 20, 30), ColorI(1, 1, 1), ColorI(40, 50, 60)};
   GBitmap pb;
   ASSERT_TRUE(readWith(pb, bmpFile(p), &GBitmap::readBmp));
   EXPECT_EQ(levelBytes(pb), (Bytes{40, 50, 60, 10, 20, 30, 0, 0, 0})); // index 7 lies past the table

   BmpDesc a;
   // One non-zero fourth byte, the 4, is enough to make the column count as alpha, so the second
   // pixel keeps its 0.
   a.width = 2, a.height = 1, a.bitCount = 32, a.topDownPixels = {1, 2, 3, 4, 5, 6, 7, 0};
   GBitmap ab;
   ASSERT_TRUE(readWith(ab, bmpFile(a), &GBitmap::readBmp));
   EXPECT_EQ(ab.getFormat(), GBitmap::RGBA);
   EXPECT_EQ(levelBytes(ab), (Bytes{1, 2, 3, 4, 5, 6, 7, 0}));
   a.topDownPixels = {1, 2, 3, 0, 5, 6, 7, 0}; // an unused fourth byte: opaque
   // Reads into the bitmap that already holds the previous image, so the reader must replace old
   // contents.
   ASSERT_TRUE(readWith(ab, bmpFile(a), &GBitmap::readBmp));
   EXPECT_EQ(levelBytes(ab), (Bytes{1, 2, 3, 255, 5, 6, 7, 255}));
}

TEST(BmpReader, RefusesWhatItDoesNotRead)
{
   BmpDesc d;
   d.topDownPixels = Bytes(12, 1);
   const Bytes good = bmpFile(d);
   // Patches one little-endian field of a valid file, so each case breaks a single thing. Two-byte
   // fields pass 2, which keeps the neighbouring field intact.
   auto with = [&](std::size_t at, std::uint32_t v, int bytes = 4) {
      Bytes b = good;
      for (int i = 0; i < bytes; ++i)
         b[at + i] = std::uint8_t(v >> (8 * i));
      return b;
   };
   // The good file has 16 pixel bytes at offset 54. A height of 1000 is within the 16384 limit but
   // needs 8000 bytes, so it reaches the length check; 20000 already fails the size check.
   // Matching the message proves that the intended check refused the file.
   const struct {
      const char* what;
      Bytes file;
      const char* message;
   } cases[] = {
       {"magic", with(0, 0x4141, 2), "magic"},
       {"compressed", with(30, 1), "uncompressed"},
       {"16 bits", with(28, 16, 2), "8, 24 and 32"},
       {"zero width", with(18, 0), "16384"},
       {"huge height", with(22, 20000), "16384"},
       {"rows past the end", with(22, 1000), "past the end"},
       {"data offset past the end", with(10, 0x7FFFFFFF), "past the end"},
       {"header cut short", Bytes(good.begin(), good.begin() + 30), "cut short"},
       {"small info header", with(14, 12), "header size"},
   };
   for (const auto& c : cases) {
      ConsoleCapture cap;
      GBitmap b;
      EXPECT_FALSE(readWith(b, c.file, &GBitmap::readBmp)) << c.what;
      EXPECT_TRUE(cap.contains(c.message)) << c.what;
      EXPECT_EQ(b.getBits(), nullptr) << c.what;
   }
}

// No .bm8 content is accepted, so the resource test below expects null for art/a.bm8 as well.
TEST(Bm8Reader, RefusesEveryFileNamingTheFormat)
{
   ConsoleCapture cap;
   GBitmap b;
   EXPECT_FALSE(readWith(b, Bytes(2000, 1), &GBitmap::readBm8));
   EXPECT_TRUE(cap.contains(".bm8"));
}

//------------------------------------------------------------------------------ resources

class BitmapResources : public ::testing::Test {
protected:
   // Builds one small file per extension in memory, mounts them as an archive and registers the
   // readers with the shared resource manager. "art/a" exists in every format, while "art/only"
   // exists just as PNG, which the search-order test depends on.
   void SetUp() override
   {
      GifDesc gif;
      gif.colors = {{1, 2, 3}, {4, 5, 6}};
      gif.indices = {0, 1, 1, 0};
      BmpDesc bmp;
      bmp.topDownPixels = Bytes(12, 1);
      GBitmap dbm(2, 2, true, GBitmap::RGBA);
      MemStream dbmOut;
      dbm.writeDbm(dbmOut);
      ArchiveWriter w;
      const std::vector<std::pair<std::string, Bytes>> files = {
          {"art/a.png", written(patterned(2, 2, GBitmap::RGB), true)},
          {"art/a.jpg", written(patterned(2, 2, GBitmap::RGB), false)},
          {"art/a.gif", gifFile(gif)},
          {"art/a.dds", ddsFile(DdsDesc{}, 48)},
          {"art/a.dbm", Bytes(dbmOut.data(), dbmOut.data() + dbmOut.getStreamSize())},
          {"art/a.bmp", bmpFile(bmp)},
          {"art/a.bm8", Bytes(1100, 0)},
          {"art/only.png", written(patterned(3, 3, GBitmap::Alpha), true)},
          {"art/broken.png", Bytes(30, 1)},
      };
      for (const auto& [path, bytes] : files)
         ASSERT_TRUE(w.add(path, bytes, ArchiveFormat::Deflate));
      ASSERT_TRUE(ArchiveMgr::getShared()->mountImage("bitmaps.qxa", w.build()));
      EngineResourceReaders readers;
      addBitmapResourceReaders(readers);
      registerEngineResourceTypes(*ResourceMgr::getShared(), readers);
   }
   // Both managers are shared by the whole process, so each test drops them to start without
   // cached bitmaps or mounts. The resource manager goes first, while the archive manager still
   // exists.
   void TearDown() override
   {
      ResourceMgr::releaseShared();
      ArchiveMgr::releaseShared();
   }
};

TEST_F(BitmapResources, EveryExtensionHasItsReader)
{
   // The DDS differs from the others in width and channel order because it uses the DdsDesc
   // defaults: 4 x 4 pixels of 3 bytes, the 48 bytes passed in SetUp.
   const struct {
      const char* path;
      GBitmap::BitmapFormat format;
      std::uint32_t width;
   } cases[] = {
       {"art/a.png", GBitmap::RGB, 2}, {"art/a.jpg", GBitmap::RGB, 2},  {"art/a.gif", GBitmap::RGB, 2},
       {"art/a.dds", GBitmap::BGR, 4}, {"art/a.dbm", GBitmap::RGBA, 2}, {"art/a.bmp", GBitmap::RGB, 2},
   };
   for (const auto& c : cases) {
      auto* b = dynamic_cast<GBitmap*>(ResourceMgr::getShared()->load(c.path));
      ASSERT_NE(b, nullptr) << c.path;
      EXPECT_EQ(b->getFormat(), c.format) << c.path;
      EXPECT_EQ(b->getWidth(), c.width) << c.path;
      EXPECT_EQ(ResourceMgr::getShared()->load(c.path), b) << c.path; // shared
   }
   ConsoleCapture cap;
   EXPECT_EQ(ResourceMgr::getShared()->load("art/a.bm8"), nullptr);
   EXPECT_EQ(ResourceMgr::getShared()->load("art/broken.png"), nullptr);
   EXPECT_TRUE(cap.contains("art/broken.png")); // the error names the file
   // Create returns a separate object even though load has already cached this path, and the
   // caller has to release it. Pointers from load are not released here.
   ResourceObj* created = ResourceMgr::getShared()->Create("art/a.png");
   ASSERT_NE(created, nullptr);
   EXPECT_NE(created, ResourceMgr::getShared()->load("art/a.png")); // uncached
   RefCountedObj::release(created);
}

TEST_F(BitmapResources, LoadTriesDdsBeforePng)
{
   GBitmap* a = GBitmap::load("art/a");
   ASSERT_NE(a, nullptr);
   // BGR identifies the DDS, since the PNG of the same name decodes to RGB.
   EXPECT_EQ(a->getFormat(), GBitmap::BGR);
   GBitmap* only = GBitmap::load("art/only");
   ASSERT_NE(only, nullptr);
   EXPECT_EQ(only->getFormat(), GBitmap::Alpha);
   EXPECT_EQ(GBitmap::load("art/none"), nullptr);
   // A name too long for the buffer must give null like a missing file, not a lookup of a
   // shortened name.
   EXPECT_EQ(GBitmap::load(std::string(600, 'x').c_str()), nullptr); // beyond the name buffer
}

} // namespace
