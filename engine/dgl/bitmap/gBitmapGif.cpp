// GIF reading over giflib: the first image of the file, expanded through its colour map to
// RGB, or to RGBA when a graphics control block before it names a transparent index.

#include "dgl/bitmap/gBitmap.h"

#include "console/console.h"
#include "core/stream.h"

#include <gif_lib.h>

#include <algorithm>
#include <vector>

namespace {

// Decodes a GIF through giflib, which pulls its bytes from the engine stream by this callback. The
// callback hands over at most what the stream has left; giflib takes a short count as a failed
// read. readGif walks the records up to the first image, remembering the transparent index on the
// way, then expands each line of indices into colours. The image reaches adoptImage only after its
// last line has been decoded.
int readFromStream(GifFileType* gif, GifByteType* buffer, int length)
{
   auto* stream = static_cast<Stream*>(gif->UserData);
   const std::uint32_t size = stream->getStreamSize(), at = stream->getPosition();
   const std::uint32_t left = size > at ? size - at : 0;
   const std::uint32_t n = std::min<std::uint32_t>(left, std::uint32_t(std::max(length, 0)));
   return stream->read(n, buffer) ? int(n) : 0;
}

// Closes the decoder on each way out of readGif, including the early refusals. The close error is
// dropped because the outcome is already decided by then.
struct GifCloser {
   void operator()(GifFileType* gif) const
   {
      int error = 0;
      DGifCloseFile(gif, &error);
   }
};

constexpr int kGraphicsControl = GRAPHICS_EXT_FUNC_CODE;

} // namespace

bool GBitmap::readGif(Stream& stream)
{
   deleteImage();
   const std::string source = sourceName();
   auto refuse = [&](const char* what) {
      Con::printError("GBitmap::readGif: %s: %s", source.c_str(), what);
      return false;
   };
   int error = 0;
   // The stream's address becomes the UserData that readFromStream casts back.
   std::unique_ptr<GifFileType, GifCloser> gif(DGifOpen(&stream, readFromStream, &error));
   if (!gif)
      return refuse(GifErrorString(error) ? GifErrorString(error) : "not a GIF file");

   int transparentIndex = -1;
   // Leaves by the break at an image descriptor, or by a refusal. When several graphics control
   // blocks come first, the last one decides the transparency.
   for (;;) {
      GifRecordType type = UNDEFINED_RECORD_TYPE;
      if (DGifGetRecordType(gif.get(), &type) == GIF_ERROR)
         return refuse("the file is cut short or malformed");
      if (type == TERMINATE_RECORD_TYPE)
         return refuse("the file holds no image");
      if (type == EXTENSION_RECORD_TYPE) {
         int code = 0;
         GifByteType* ext = nullptr;
         if (DGifGetExtension(gif.get(), &code, &ext) == GIF_ERROR)
            return refuse("a malformed extension block");
         // A graphics control block: length 4, flags (bit 0: transparency), delay, index.
         if (code == kGraphicsControl && ext && ext[0] >= 4)
            transparentIndex = (ext[1] & 1) ? ext[4] : -1;
         // The remaining sub-blocks must be consumed before the next record type can be read;
         // giflib sets ext to null after the last one.
         while (ext)
            if (DGifGetExtensionNext(gif.get(), &ext) == GIF_ERROR)
               return refuse("a malformed extension block");
         continue;
      }
      if (type == IMAGE_DESC_RECORD_TYPE)
         break;
   }
   if (DGifGetImageDesc(gif.get()) == GIF_ERROR)
      return refuse("a malformed image descriptor");
   const GifImageDesc& desc = gif->Image;
   if (desc.Width <= 0 || desc.Height <= 0 || std::uint32_t(desc.Width) > kMaxSide ||
       std::uint32_t(desc.Height) > kMaxSide)
      return refuse("width or height is 0 or above 16384");
   // The image's own colour map takes precedence over the one shared by the file.
   const ColorMapObject* map = desc.ColorMap ? desc.ColorMap : gif->SColorMap;
   if (!map || !map->Colors)
      return refuse("no colour map");

   // Indices the map does not hold read as opaque black.
   std::array<ColorI, 256> colors{};
   for (int i = 0; i < std::min(map->ColorCount, 256); ++i)
      colors[i].set(map->Colors[i].Red, map->Colors[i].Green, map->Colors[i].Blue);
   // The index came from a single byte, so it stays within the 256 entries even when the map is
   // shorter.
   if (transparentIndex >= 0)
      colors[transparentIndex].alpha = 0;

   // The bitmap takes the size of the image itself, not of the GIF's logical screen, and its
   // position on that screen is ignored.
   const std::uint32_t width = std::uint32_t(desc.Width), height = std::uint32_t(desc.Height);
   const BitmapFormat format = transparentIndex >= 0 ? RGBA : RGB;
   const std::uint32_t bpp = bytesPerPixelOf(format);
   std::unique_ptr<std::uint8_t[]> pixels = makeBlock(std::uint64_t(width) * height * bpp);
   if (!pixels)
      return refuse("no memory for the pixels");
   std::vector<GifPixelType> line(width);
   // Indices are bytes, so the lookup cannot leave the 256-entry table and needs no check per
   // pixel.
   auto expandRow = [&](std::uint32_t y) {
      std::uint8_t* out = pixels.get() + std::size_t(y) * width * bpp;
      for (std::uint32_t x = 0; x < width; ++x, out += bpp) {
         const ColorI& c = colors[line[x]];
         out[0] = c.red, out[1] = c.green, out[2] = c.blue;
         if (bpp == 4)
            out[3] = c.alpha;
      }
   };
   if (desc.Interlace) {
      // Interlaced lines arrive in four passes. With height 10 they fill rows 0 and 8, then 4,
      // then 2 and 6, then 1, 3, 5, 7 and 9. A pass whose start lies beyond a small image reads
      // nothing.
      constexpr std::uint32_t kStart[4] = {0, 4, 2, 1}, kStep[4] = {8, 8, 4, 2};
      for (int pass = 0; pass < 4; ++pass)
         for (std::uint32_t y = kStart[pass]; y < height; y += kStep[pass]) {
            if (DGifGetLine(gif.get(), line.data(), int(width)) == GIF_ERROR)
               return refuse("the image data is cut short or malformed");
            expandRow(y);
         }
   }
   else
      for (std::uint32_t y = 0; y < height; ++y) {
         if (DGifGetLine(gif.get(), line.data(), int(width)) == GIF_ERROR)
            return refuse("the image data is cut short or malformed");
         expandRow(y);
      }
   // Until this call the pixels belong to the local pointer, so a failed line frees them and
   // leaves the bitmap empty.
   adoptImage(format, width, height, std::move(pixels));
   return true;
}
