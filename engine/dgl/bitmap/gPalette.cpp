/*
 * Converts a palette to and from two layouts that share one block of 256 four-byte colours,
 * handled by readColors and writeColors. The short record puts a version and a type before that
 * block, the RIFF form a set of headers. Where single stream calls go unchecked, the stream status
 * tested at the end decides the result.
 */
#include "dgl/bitmap/gPalette.h"

#include "core/fileStream.h"
#include "core/safeFileWriter.h"
#include "core/stream.h"

namespace {

constexpr std::uint32_t kRecordVersion = 1;
constexpr std::uint32_t kRiff = 0x46464952; // "RIFF"
constexpr std::uint32_t kPal = 0x204C4150;  // "PAL "
constexpr std::uint32_t kData = 0x61746164; // "data"
// 4 bytes for "PAL ", 4 for "data", 4 for the chunk size and the 1028 of the chunk itself make
// 1040.
constexpr std::uint32_t kRiffSize = 1040;   // everything after the first two words
constexpr std::uint32_t kChunkSize = 1028;  // version, count and the entries
constexpr std::uint16_t kRiffVersion = 0x300;

bool readColors(Stream& s, std::array<ColorI, GPalette::kColorCount>& colors)
{
   std::uint8_t bytes[GPalette::kColorCount * 4];
   if (!s.read(sizeof bytes, bytes))
      return false;
   for (int i = 0; i < GPalette::kColorCount; ++i)
      colors[i].set(bytes[i * 4], bytes[i * 4 + 1], bytes[i * 4 + 2], bytes[i * 4 + 3]);
   return true;
}

bool writeColors(Stream& s, const std::array<ColorI, GPalette::kColorCount>& colors)
{
   std::uint8_t bytes[GPalette::kColorCount * 4];
   for (int i = 0; i < GPalette::kColorCount; ++i) {
      bytes[i * 4] = colors[i].red;
      bytes[i * 4 + 1] = colors[i].green;
      bytes[i * 4 + 2] = colors[i].blue;
      bytes[i * 4 + 3] = colors[i].alpha;
   }
   return s.write(sizeof bytes, bytes);
}

} // namespace

bool GPalette::read(Stream& s)
{
   std::uint32_t version = 0; // any version is accepted
   s.read(&version);
   s.read(&paletteType);
   readColors(s, colors);
   return s.getStatus() == Stream::Ok;
}

bool GPalette::write(Stream& s) const
{
   s.write(kRecordVersion);
   s.write(paletteType);
   writeColors(s, colors);
   return s.getStatus() == Stream::Ok;
}

bool GPalette::readMSPalette(Stream& s)
{
   std::uint32_t first = 0, second = 0;
   if (!s.read(&first) || !s.read(&second))
      return false;
   // A file may also start directly at "PAL ", in which case second holds the word that follows
   // it. Either way the next two words are the chunk size and the version with the count; they are
   // skipped, so 256 entries are read whatever the count says.
   if (first == kRiff) {
      std::uint32_t form = 0, chunk = 0;
      if (!s.read(&form) || !s.read(&chunk) || form != kPal)
         return false;
   }
   else if (first != kPal)
      return false;
   std::uint32_t skipped[2];
   if (!s.read(sizeof skipped, skipped))
      return false;
   // Read into a local array so that a short file leaves the current colours as they were.
   std::array<ColorI, kColorCount> read{};
   if (!readColors(s, read))
      return false;
   for (ColorI& c : read)
      c.alpha = 0;
   colors = read;
   paletteType = RGB;
   return s.getStatus() == Stream::Ok;
}

bool GPalette::writeMSPalette(Stream& s) const
{
   s.write(kRiff);
   s.write(kRiffSize);
   s.write(kPal);
   s.write(kData);
   s.write(kChunkSize);
   s.write(kRiffVersion);
   s.write(std::uint16_t(kColorCount));
   writeColors(s, colors);
   return s.getStatus() == Stream::Ok;
}

bool GPalette::readMSPalette(const char* path)
{
   FileStream file;
   return path && file.open(path, File::Read) && readMSPalette(file);
}

bool GPalette::writeMSPalette(const char* path) const
{
   SafeFileWriter out;
   return path && out.open(path) && writeMSPalette(out) && out.commit();
}
