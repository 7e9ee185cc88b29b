// PNG reading and writing over libpng. libpng reports errors by a longjmp back into the
// function that called setjmp; those functions below hold only plain values and pointers, so
// nothing with a destructor is skipped, and every libpng object is freed by the caller.

#include "dgl/bitmap/gBitmap.h"

#include "console/console.h"
#include "core/stream.h"

#include <png.h>

#include <csetjmp>
#include <cstring>
#include <vector>

namespace {

// One lives on the stack of each readPng or writePng call and serves libpng as both error pointer
// and I/O pointer, so it must outlive the png struct. If error is still empty after a failure, as
// when makeBlock returns null, the caller prints a general text instead.
struct PngIo {
   Stream* stream = nullptr;
   char error[160] = {};
};

PngIo* ioOf(png_structp png)
{
   return static_cast<PngIo*>(png_get_io_ptr(png));
}

// libpng requires that an error handler does not return, so this one jumps to the setjmp of
// whichever of readHeader, decodeRows or encode is running. The text is copied first, cut to 159
// characters, because the caller prints it after the png struct is destroyed.
[[noreturn]] void onPngError(png_structp png, png_const_charp message)
{
   // The error pointer is set when the struct is created, the I/O pointer only afterwards, so
   // errors go by the former.
   auto* io = static_cast<PngIo*>(png_get_error_ptr(png));
   std::snprintf(io->error, sizeof io->error, "%s", message ? message : "libpng error");
   png_longjmp(png, 1);
}

void onPngWarning(png_structp, png_const_charp) {}

// png_error does not come back, so after a short read libpng never goes on with a half-filled
// buffer.
void readFromStream(png_structp png, png_bytep data, png_size_t length)
{
   if (!ioOf(png)->stream->read(length, data))
      png_error(png, "the file is cut short");
}

void writeToStream(png_structp png, png_bytep data, png_size_t length)
{
   if (!ioOf(png)->stream->write(length, data))
      png_error(png, "the stream refused a write");
}

// libpng's default flush treats the I/O pointer as a FILE, which a PngIo is not, so an empty
// function is passed instead.
void flushStream(png_structp) {}

// Lives in readPng's frame, so a longjmp out of libpng into readHeader or decodeRows leaves its
// buffers intact and they are freed normally.
struct PngImage {
   png_uint_32 width = 0;
   png_uint_32 height = 0;
   int channels = 0;
   bool tooTall = false;
   std::unique_ptr<std::uint8_t[]> pixels; // filled by decodeRows
   std::vector<png_bytep> rows;
};

// Reads the header and sets the conversions to 8-bit grey, RGB or RGBA. False on a libpng error.
bool readHeader(png_structp png, png_infop info, PngImage& image)
{
   // A jump target is valid only while the function that set it is running, so readHeader,
   // decodeRows and encode each set their own.
   if (setjmp(png_jmpbuf(png)))
      return false;
   // Heights are checked here, against the smaller PNG limit and with its own message.
   png_set_user_limits(png, GBitmap::kMaxSide, PNG_UINT_31_MAX);
   png_read_info(png, info);
   image.width = png_get_image_width(png, info);
   image.height = png_get_image_height(png, info);
   // True here means only that the header was read; readPng must look at tooTall before channels,
   // which is still 0.
   if (image.height > GBitmap::kMaxPngHeight) {
      image.tooTall = true;
      return true;
   }
   const int colorType = png_get_color_type(png, info);
   const bool transparency = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
   if (colorType == PNG_COLOR_TYPE_PALETTE)
      png_set_palette_to_rgb(png);
   if (colorType == PNG_COLOR_TYPE_GRAY && png_get_bit_depth(png, info) < 8)
      png_set_expand_gray_1_2_4_to_8(png);
   // A palette or RGB image with transparency gains a fourth channel here and ends up as RGBA.
   if (transparency)
      png_set_tRNS_to_alpha(png);
   // Keeps the high byte of each 16-bit sample: 0xABCD becomes 0xAB.
   png_set_strip_16(png);
   // Grey with alpha has no bitmap format of its own.
   if ((colorType & PNG_COLOR_MASK_COLOR) == 0 && ((colorType & PNG_COLOR_MASK_ALPHA) || transparency))
      png_set_gray_to_rgb(png);
   png_set_interlace_handling(png);
   // Brings info up to date with the conversions above. Without it a palette image would still
   // report 1 channel instead of 3 or 4, and readPng would make its rows too short.
   png_read_update_info(png, info);
   image.channels = png_get_channels(png, info);
   return true;
}

bool decodeRows(png_structp png, png_infop info, png_bytepp rows)
{
   if (setjmp(png_jmpbuf(png)))
      return false;
   png_read_image(png, rows);
   // Reads on to the end chunk, so a file cut off after its last row fails as well.
   png_read_end(png, info);
   return true;
}

struct PngOut {
   png_uint_32 width;
   png_uint_32 height;
   int colorType;
   int level;
   png_bytepp rows;
};

bool encode(png_structp png, png_infop info, const PngOut& out)
{
   if (setjmp(png_jmpbuf(png)))
      return false;
   png_set_compression_level(png, out.level);
   png_set_IHDR(png, info, out.width, out.height, 8, out.colorType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                PNG_FILTER_TYPE_DEFAULT);
   png_write_info(png, info);
   png_write_image(png, out.rows);
   png_write_end(png, info);
   return true;
}

} // namespace

// Empties the bitmap first and fills it only through adoptImage at the end, so a failed read
// leaves no partly decoded image in it.
bool GBitmap::readPng(Stream& stream)
{
   deleteImage();
   const std::string source = sourceName();
   PngIo io;
   io.stream = &stream;
   png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &io, onPngError, onPngWarning);
   png_infop info = png ? png_create_info_struct(png) : nullptr;
   if (!info) {
      png_destroy_read_struct(&png, nullptr, nullptr);
      Con::printError("GBitmap::readPng: %s: libpng could not start", source.c_str());
      return false;
   }
   png_set_read_fn(png, &io, readFromStream);

   PngImage image;
   bool ok = readHeader(png, info, image);
   if (ok && image.tooTall) {
      png_destroy_read_struct(&png, &info, nullptr);
      Con::printError("Error, cannot load pngs taller than 2048 pixels!");
      return false;
   }
   BitmapFormat format = RGB;
   if (ok) {
      if (image.channels == 1)
         format = Alpha;
      else if (image.channels == 3)
         format = RGB;
      else if (image.channels == 4)
         format = RGBA;
      else {
         ok = false;
         std::snprintf(io.error, sizeof io.error, "unexpected channel count %d", image.channels);
      }
   }
   if (ok && (image.width == 0 || image.height == 0 || image.width > kMaxSide)) {
      ok = false;
      std::snprintf(io.error, sizeof io.error, "width or height is 0 or above 16384");
   }
   if (ok) {
      // Rows are packed without padding: an RGB image 100 pixels wide has a stride of 300, and row
      // 2 starts at byte 600.
      const std::size_t stride = std::size_t(image.width) * image.channels;
      image.pixels = makeBlock(std::uint64_t(stride) * image.height);
      ok = image.pixels != nullptr;
      if (ok) {
         image.rows.resize(image.height);
         for (png_uint_32 y = 0; y < image.height; ++y)
            image.rows[y] = image.pixels.get() + y * stride;
         ok = decodeRows(png, info, image.rows.data());
      }
   }
   png_destroy_read_struct(&png, &info, nullptr);
   if (!ok) {
      Con::printError("GBitmap::readPng: %s: %s", source.c_str(), io.error[0] ? io.error : "cannot decode");
      return false;
   }
   adoptImage(format, image.width, image.height, std::move(image.pixels));
   return true;
}

bool GBitmap::writePng(Stream& stream, bool compressHard) const
{
   const std::string source = sourceName();
   int colorType = 0;
   switch (mFormat) {
   case RGB:
      colorType = PNG_COLOR_TYPE_RGB;
      break;
   case RGBA:
      colorType = PNG_COLOR_TYPE_RGB_ALPHA;
      break;
   // Written as grey, which readPng gets back as one channel and so as Alpha.
   case Alpha:
      colorType = PNG_COLOR_TYPE_GRAY;
      break;
   default:
      Con::printError("GBitmap::writePng: %s: %s bitmaps cannot be written as PNG", source.c_str(),
                      formatName(mFormat));
      return false;
   }
   if (!mPixels) {
      Con::printError("GBitmap::writePng: %s: no pixels", source.c_str());
      return false;
   }
   PngIo io;
   io.stream = &stream;
   png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &io, onPngError, onPngWarning);
   png_infop info = png ? png_create_info_struct(png) : nullptr;
   if (!info) {
      png_destroy_write_struct(&png, nullptr);
      Con::printError("GBitmap::writePng: %s: libpng could not start", source.c_str());
      return false;
   }
   png_set_write_fn(png, &io, writeToStream, flushStream);
   std::vector<png_bytep> rows(mHeight);
   const std::size_t stride = std::size_t(mWidth) * mBytesPerPixel;
   for (std::uint32_t y = 0; y < mHeight; ++y)
      rows[y] = const_cast<png_bytep>(mPixels.get() + y * stride); // libpng only reads them
   const PngOut out{mWidth, mHeight, colorType, compressHard ? 9 : 1, rows.data()};
   const bool ok = encode(png, info, out);
   png_destroy_write_struct(&png, &info);
   if (!ok) {
      Con::printError("GBitmap::writePng: %s: %s", source.c_str(), io.error[0] ? io.error : "cannot encode");
      return false;
   }
   // encode succeeds when no write was refused; the stream's own status has the last word.
   return stream.getStatus() == Stream::Ok;
}
