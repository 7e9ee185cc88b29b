// The DirectDraw Surface reader: a 128-byte header, then every level of one image or of six
// cube faces in one block.

#include "dgl/bitmap/gBitmap.h"

#include "console/console.h"
#include "core/stream.h"

namespace {

// Loads a DDS file by copying its pixel data unchanged, compressed blocks included, and working
// out where each level and face starts. readDds reads the header as 32 words, and
// choosePixelFormat turns the pixel-format words into a bitmap format and a block shape. That
// shape drives the level offsets and the total size, which is checked against the stream before
// memory is taken. The members are set after the last check has passed.
constexpr std::uint32_t kMagic = 0x20534444; // "DDS "
constexpr std::uint32_t kHeaderSize = 124;
constexpr std::uint32_t kFlagCaps = 0x1, kFlagPixelFormat = 0x1000, kFlagMipCount = 0x20000;
constexpr std::uint32_t kPfAlphaPixels = 0x1, kPfAlphaOnly = 0x2, kPfFourCC = 0x4, kPfRGB = 0x40,
                        kPfLuminance = 0x20000;
constexpr std::uint32_t kCapsComplex = 0x8;
constexpr std::uint32_t kCaps2Cube = 0x200, kCaps2AllFaces = 0xFC00;

// Indexes into the header read as 32-bit words. The magic is word 0, so the header proper starts
// at word 1; words without a name here are read but ignored.
enum Word : int {
   Magic = 0,
   Size = 1,
   Flags = 2,
   Height = 3,
   Width = 4,
   MipCount = 7,
   PfFlags = 20,
   FourCC = 21,
   BitCount = 22,
   RMask = 23,
   GMask = 24,
   BMask = 25,
   AMask = 26,
   Caps = 27,
   Caps2 = 28,
   WordCount = 32
};

constexpr std::uint32_t fourCC(const char (&s)[5])
{
   // The first character goes in the lowest byte, the order in which the header words hold it:
   // "DXT1" gives 0x31545844.
   return std::uint32_t(std::uint8_t(s[0])) | std::uint32_t(std::uint8_t(s[1])) << 8 |
          std::uint32_t(std::uint8_t(s[2])) << 16 | std::uint32_t(std::uint8_t(s[3])) << 24;
}

// Uncompressed formats use a block side of 1 with the pixel size as block bytes, so one size
// formula serves both kinds.
struct DdsFormat {
   GBitmap::BitmapFormat format;
   std::uint32_t bytesPerPixel; // as the bitmap records it (0 for block formats)
   std::uint32_t blockSide;
   std::uint32_t blockBytes;
};

// The first matching row of the supported pixel formats; false for any other.
bool choosePixelFormat(const std::uint32_t* h, DdsFormat& out)
{
   // The masks describe a little-endian pixel value, so red at 0xFF0000 means the bytes lie in
   // memory as blue, green, red. Masks must match exactly; other arrangements are refused, not
   // converted.
   const std::uint32_t pf = h[PfFlags], bits = h[BitCount];
   const std::uint32_t r = h[RMask], g = h[GMask], b = h[BMask], a = h[AMask];
   const bool rgb = pf & kPfRGB, alphaPixels = pf & kPfAlphaPixels;
   if (rgb && !alphaPixels && bits == 24 && r == 0xFF0000 && g == 0xFF00 && b == 0xFF)
      out = {GBitmap::BGR, 3, 1, 3};
   else if (rgb && alphaPixels && bits == 32 && a == 0xFF000000 && r == 0xFF0000 && g == 0xFF00 && b == 0xFF)
      out = {GBitmap::BGRA, 4, 1, 4};
   else if (rgb && alphaPixels && bits == 32 && a == 0xFF000000 && r == 0xFF && g == 0xFF00 && b == 0xFF0000)
      out = {GBitmap::RGBA, 4, 1, 4};
   else if (!rgb && (pf & kPfAlphaOnly) && bits == 8 && a == 0xFF)
      out = {GBitmap::Alpha, 1, 1, 1};
   else if (!rgb && (pf & kPfLuminance) && bits == 8 && r == 0xFF && g == 0 && b == 0 && a == 0)
      out = {GBitmap::Alpha, 1, 1, 1}; // grey images are used as alpha
   else if ((pf & kPfFourCC) && h[FourCC] == fourCC("DXT1"))
      out = {GBitmap::DXT1, 0, 4, 8};
   else if ((pf & kPfFourCC) && h[FourCC] == fourCC("DXT5"))
      out = {GBitmap::DXT5, 0, 4, 16};
   else
      return false;
   return true;
}

} // namespace

bool GBitmap::readDds(Stream& stream)
{
   deleteImage();
   const std::string source = sourceName();
   auto refuse = [&](const char* what) {
      Con::printError("GBitmap::readDds: %s: %s", source.c_str(), what);
      deleteImage();
      return false;
   };

   std::uint32_t h[WordCount] = {};
   for (std::uint32_t& w : h)
      if (!stream.read(&w))
         return refuse("the header is cut short");
   if (h[Magic] != kMagic)
      return refuse("not a DDS file (magic)");
   if (h[Size] != kHeaderSize)
      return refuse("header size is not 124");
   if ((h[Flags] & (kFlagCaps | kFlagPixelFormat)) != (kFlagCaps | kFlagPixelFormat))
      return refuse("the caps or pixel-format flag is missing");

   const std::uint32_t width = h[Width], height = h[Height];
   if (width == 0 || height == 0 || width > kMaxSide || height > kMaxSide)
      return refuse("width or height is 0 or above 16384");
   // The count field is trusted only when its flag is set. A flagged count of 0 becomes 1.
   std::uint32_t levels = (h[Flags] & kFlagMipCount) ? h[MipCount] : 1;
   levels = std::clamp<std::uint32_t>(levels, 1, kMaxMipLevels); // longer chains are cut

   DdsFormat fmt{};
   if (!choosePixelFormat(h, fmt))
      return refuse("unsupported pixel format");

   // All six face bits are required. A file with fewer faces is read as a plain image, from the
   // first face stored.
   const bool cube =
       (h[Caps] & kCapsComplex) && (h[Caps2] & kCaps2Cube) && (h[Caps2] & kCaps2AllFaces) == kCaps2AllFaces;

   std::array<std::int32_t, kMaxMipLevels> offsets{};
   offsets.fill(-1);
   std::uint64_t total = 0;
   const std::uint32_t b = fmt.blockSide;
   for (std::uint32_t i = 0; i < levels; ++i) {
      // One face with its levels stays near 1.43 billion bytes even at 16384 x 16384 with 4 bytes
      // a pixel, so this cast fits; six faces may not, hence the limit below.
      offsets[i] = std::int32_t(total);
      // Partial blocks count as whole ones. A 10 x 6 DXT1 image takes 3 x 2 blocks, 48 bytes; its
      // 5 x 3 level takes 2 x 1, 16 bytes. The offsets are 0 and 48, the total 64.
      const std::uint64_t across = (std::uint64_t(std::max(width >> i, 1u)) + b - 1) / b;
      const std::uint64_t down = (std::uint64_t(std::max(height >> i, 1u)) + b - 1) / b;
      total += across * down * fmt.blockBytes;
   }
   const std::uint64_t byteSize = cube ? total * kFaceCount : total;
   if (byteSize > INT32_MAX)
      return refuse("the pixel block is too large");
   const std::uint32_t streamSize = stream.getStreamSize();
   const std::uint32_t at = stream.getPosition();
   // A stream size of 0 skips this check, leaving the read below to detect missing data.
   if (streamSize != 0 && (at > streamSize || byteSize > streamSize - at))
      return refuse("the pixel block runs past the end of the file");

   std::unique_ptr<std::uint8_t[]> block = makeBlock(byteSize);
   if (!block)
      return refuse("no memory for the pixel block");
   if (!stream.read(std::size_t(byteSize), block.get()))
      return refuse("the pixel block is cut short");

   mPixels = std::move(block);
   mFormat = fmt.format;
   mWidth = width;
   mHeight = height;
   mBytesPerPixel = fmt.bytesPerPixel;
   mByteSize = std::uint32_t(byteSize);
   mMipLevelCount = levels;
   mMipLevelOffsets = offsets;
   mIsCube = cube;
   // Each face carries its own level chain, so level offsets are relative to the face. With a
   // total of 64, face 3 starts at 192.
   if (cube)
      for (std::uint32_t f = 0; f < kFaceCount; ++f)
         mFaceOffsets[f] = std::int32_t(f * total);
   return true;
}
