// Decoding 1024 x 1024 PNG and JPEG images through the bitmap readers against decoding the
// same bytes straight through libpng's and libjpeg's own memory interfaces, and the mip build
// of a 1024 x 1024 RGBA bitmap.
//
// Images: a photographic one (smooth shading with grain) and a flat one (a few large areas of
// one colour), as RGB, RGBA, grey and palette PNGs and as colour and grey JPEGs. The "ratio"
// counter of each reader case is its time over the direct case's time measured in the same run.

#include "core/memStream.h"
#include "dgl/bitmap/gBitmap.h"

#include <benchmark/benchmark.h>
#include <png.h>

#include <cstdio>
#include <jpeglib.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr std::uint32_t kSide = 1024;
using Bytes = std::vector<std::uint8_t>;

// Photo has grain that compresses poorly, Flat has long runs of equal pixels. The two load the
// decoders very differently.
enum class Look { Photo, Flat };

// RGBA pixels of one of the two looks.
Bytes sourcePixels(Look look)
{
   Bytes p(std::size_t(kSide) * kSide * 4);
   // A fixed seed makes the images, and so the file sizes, the same in each run.
   std::uint32_t noise = 99;
   for (std::uint32_t y = 0; y < kSide; ++y)
      for (std::uint32_t x = 0; x < kSide; ++x) {
         std::uint8_t* o = &p[(std::size_t(y) * kSide + x) * 4];
         noise = noise * 1664525u + 1013904223u;
         if (look == Look::Photo) {
            const double fx = x / double(kSide), fy = y / double(kSide);
            // The top four bits give 0 to 15, so the grain runs from -8 to 7. One value is shared
            // by red, green and blue, which makes it brightness noise.
            const int grain = int(noise >> 28) - 8;
            // Converting a double outside 0 to 255 to a byte is undefined, hence the clamp. Red
            // stays between 20 and 235 with these amplitudes, so the clamp matters only if they
            // are raised.
            o[0] = std::uint8_t(std::clamp(128 + 100 * std::sin(fx * 7 + fy * 3) + grain, 0.0, 255.0));
            o[1] = std::uint8_t(std::clamp(128 + 90 * std::cos(fy * 5 - fx * 2) + grain, 0.0, 255.0));
            o[2] = std::uint8_t(std::clamp(100 + 80 * std::sin((fx + fy) * 4) + grain, 0.0, 255.0));
            o[3] = std::uint8_t(std::clamp(200 + 50 * std::sin(fx * 11), 0.0, 255.0));
         }
         else {
            // Blocks of 256 x 200 pixels, with a last row only 24 high. The pixel (300, 450) gives
            // (1 + 2 * 3) % 5 = 2, the half-transparent blue. The factor 3 gives vertically
            // adjacent blocks different colours.
            const int area = (x / 256 + (y / 200) * 3) % 5;
            static const std::uint8_t kColors[5][4] = {
                {200, 30, 30, 255}, {30, 200, 30, 255}, {30, 30, 200, 128}, {240, 240, 240, 0}, {10, 10, 10, 255}};
            for (int k = 0; k < 4; ++k)
               o[k] = kColors[area][k];
         }
      }
   return p;
}

// Repacks RGBA into the given format, with pixels tightly packed and no padding between rows. RGB
// drops the alpha byte, while the one-byte Alpha format takes green as its grey value.
GBitmap bitmapOf(const Bytes& rgba, GBitmap::BitmapFormat format)
{
   GBitmap b(kSide, kSide, false, format);
   const std::uint32_t bpp = b.getBytesPerPixel();
   for (std::size_t i = 0; i < std::size_t(kSide) * kSide; ++i)
      for (std::uint32_t k = 0; k < bpp; ++k)
         b.getBits()[i * bpp + k] = format == GBitmap::Alpha ? rgba[i * 4 + 1] : rgba[i * 4 + k];
   return b;
}

// Aborts on a failed write, as does jpegOf, because no timing would mean anything without a valid
// input file.
Bytes pngOf(const GBitmap& b)
{
   MemStream out;
   if (!b.writePng(out, true))
      std::abort();
   return Bytes(out.data(), out.data() + out.getStreamSize());
}

Bytes jpegOf(const GBitmap& b)
{
   MemStream out;
   if (!b.writeJpeg(out, 90))
      std::abort();
   return Bytes(out.data(), out.data() + out.getStreamSize());
}

// A palette PNG: the picture reduced to 6 x 6 x 6 colours.
Bytes palettePngOf(const Bytes& rgba)
{
   // The struct must be zeroed and given its version before libpng's simplified functions will
   // accept it.
   png_image image{};
   image.version = PNG_IMAGE_VERSION;
   image.width = image.height = kSide;
   image.format = PNG_FORMAT_RGB_COLORMAP;
   image.colormap_entries = 216;
   Bytes colormap(216 * 3), indices(std::size_t(kSide) * kSide);
   // An index is red * 36 + green * 6 + blue with levels 0 to 5, and 51 spreads the levels over 0
   // to 255. Index 100 has levels 2, 4, 4 and so the colour (102, 204, 204).
   for (int i = 0; i < 216; ++i) {
      colormap[i * 3] = std::uint8_t((i / 36) * 51);
      colormap[i * 3 + 1] = std::uint8_t((i / 6 % 6) * 51);
      colormap[i * 3 + 2] = std::uint8_t((i % 6) * 51);
   }
   // Dividing by 43 maps 0 to 255 onto the levels 0 to 5. The flat red (200, 30, 30) becomes index
   // 144, stored as (204, 0, 0). Alpha is ignored.
   for (std::size_t i = 0; i < indices.size(); ++i)
      indices[i] = std::uint8_t((rgba[i * 4] / 43) * 36 + (rgba[i * 4 + 1] / 43) * 6 + rgba[i * 4 + 2] / 43);
   png_alloc_size_t size = 0;
   // With a null buffer libpng only reports the size needed; the second call does the writing.
   png_image_write_to_memory(&image, nullptr, &size, 0, indices.data(), 0, colormap.data());
   Bytes out(size);
   if (!png_image_write_to_memory(&image, out.data(), &size, 0, indices.data(), 0, colormap.data()))
      std::abort();
   // The second call sets size to the bytes really written, so the buffer is cut to that.
   out.resize(size);
   return out;
}

// Encodes all the input files once, keyed by look and layout, such as "photo_rgb". The names in
// the MW_DECODE_PAIR lines must match these keys, because they are looked up with at(), which
// throws for an unknown one. JPEG has no alpha or palette entries.
struct Images {
   std::map<std::string, Bytes> png, jpeg;
   Images()
   {
      for (Look look : {Look::Photo, Look::Flat}) {
         const std::string name = look == Look::Photo ? "photo" : "flat";
         const Bytes rgba = sourcePixels(look);
         png[name + "_rgb"] = pngOf(bitmapOf(rgba, GBitmap::RGB));
         png[name + "_rgba"] = pngOf(bitmapOf(rgba, GBitmap::RGBA));
         png[name + "_grey"] = pngOf(bitmapOf(rgba, GBitmap::Alpha));
         png[name + "_palette"] = palettePngOf(rgba);
         jpeg[name + "_rgb"] = jpegOf(bitmapOf(rgba, GBitmap::RGB));
         jpeg[name + "_grey"] = jpegOf(bitmapOf(rgba, GBitmap::Alpha));
      }
   }
};

Images& images()
{
   static Images i;
   return i;
}

// Seconds per iteration of each direct case. Keys carry a "png_" or "jpeg_" prefix, as both kinds
// have a photo_rgb.
std::map<std::string, double>& directTimes()
{
   static std::map<std::string, double> t;
   return t;
}

// libpng's simplified reader, to the channel layout the bitmap reader gives.
void directPng(const Bytes& file)
{
   png_image image{};
   image.version = PNG_IMAGE_VERSION;
   if (!png_image_begin_read_from_memory(&image, file.data(), file.size()))
      std::abort();
   // Tested on the format libpng found in the file, before the next line replaces it with the
   // wanted one. A palette image counts as colour, so it is expanded to RGB or RGBA instead of
   // being returned as indices.
   const bool grey = (image.format & PNG_FORMAT_FLAG_COLOR) == 0 && (image.format & PNG_FORMAT_FLAG_ALPHA) == 0;
   image.format = grey ? PNG_FORMAT_GRAY : (image.format & PNG_FORMAT_FLAG_ALPHA) ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
   // The size depends on image.format, so it must be computed after the format is chosen: 1024 x
   // 1024 RGB takes 3,145,728 bytes.
   Bytes out(PNG_IMAGE_SIZE(image));
   if (!png_image_finish_read(&image, nullptr, out.data(), 0, nullptr))
      std::abort();
   benchmark::DoNotOptimize(out.data());
}

void directJpeg(const Bytes& file)
{
   jpeg_decompress_struct cinfo{};
   jpeg_error_mgr err{};
   // The error manager must outlive cinfo, which keeps a pointer to it. The standard handler ends
   // the process on a fatal error, so there are no return codes to check for those.
   cinfo.err = jpeg_std_error(&err);
   jpeg_create_decompress(&cinfo);
   jpeg_mem_src(&cinfo, file.data(), static_cast<unsigned long>(file.size()));
   jpeg_read_header(&cinfo, TRUE);
   jpeg_start_decompress(&cinfo);
   // The output dimensions and component count are settled by jpeg_start_decompress, so they can't
   // be used for sizing earlier.
   const std::size_t stride = std::size_t(cinfo.output_width) * cinfo.output_components;
   Bytes out(stride * cinfo.output_height);
   while (cinfo.output_scanline < cinfo.output_height) {
      // jpeg_read_scanlines advances output_scanline, which both moves this pointer to the next
      // row and ends the loop.
      JSAMPROW row = out.data() + stride * cinfo.output_scanline;
      jpeg_read_scanlines(&cinfo, &row, 1);
   }
   jpeg_finish_decompress(&cinfo);
   jpeg_destroy_decompress(&cinfo);
   benchmark::DoNotOptimize(out.data());
}

void BM_Direct(benchmark::State& state, bool png, const char* name)
{
   // The first call to images() encodes the whole set, so it has to happen before the clock
   // starts.
   const Bytes& file = (png ? images().png : images().jpeg).at(name);
   const auto start = std::chrono::steady_clock::now();
   for (auto _ : state)
      png ? directPng(file) : directJpeg(file);
   const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
   directTimes()[std::string(png ? "png_" : "jpeg_") + name] = secs / double(state.iterations());
   state.counters["fileKiB"] = double(file.size()) / 1024.0;
}

void BM_Reader(benchmark::State& state, bool png, const char* name)
{
   const Bytes& file = (png ? images().png : images().jpeg).at(name);
   const auto start = std::chrono::steady_clock::now();
   for (auto _ : state) {
      // A new stream and bitmap per iteration put the pixel allocation inside the timing, as in
      // the direct functions, which allocate their output on each call.
      MemStream in(file.data(), std::uint32_t(file.size()));
      GBitmap b;
      if (!(png ? b.readPng(in) : b.readJpeg(in))) {
         state.SkipWithError("the reader refused the image");
         break;
      }
      benchmark::DoNotOptimize(b.getBits());
   }
   const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
   const std::string key = std::string(png ? "png_" : "jpeg_") + name;
   // Without an earlier direct run under the same key there is nothing to divide by, and the
   // counter is left out.
   if (directTimes().count(key) && state.iterations())
      state.counters["ratio"] = (secs / double(state.iterations())) / directTimes()[key];
}

// Registers the direct case first, because benchmarks run in registration order and the reader
// needs its time for the ratio. The name becomes both part of the case name and, as a string, the
// image key. The line using the macro supplies the last semicolon.
#define MW_DECODE_PAIR(kind, isPng, name)                                                                              \
   BENCHMARK_CAPTURE(BM_Direct, kind##_##name, isPng, #name)->Unit(benchmark::kMillisecond);                           \
   BENCHMARK_CAPTURE(BM_Reader, kind##_##name, isPng, #name)->Unit(benchmark::kMillisecond)

MW_DECODE_PAIR(png, true, photo_rgb);
MW_DECODE_PAIR(png, true, photo_rgba);
MW_DECODE_PAIR(png, true, photo_grey);
MW_DECODE_PAIR(png, true, photo_palette);
MW_DECODE_PAIR(png, true, flat_rgb);
MW_DECODE_PAIR(png, true, flat_rgba);
MW_DECODE_PAIR(png, true, flat_grey);
MW_DECODE_PAIR(png, true, flat_palette);
MW_DECODE_PAIR(jpeg, false, photo_rgb);
MW_DECODE_PAIR(jpeg, false, photo_grey);
MW_DECODE_PAIR(jpeg, false, flat_rgb);
MW_DECODE_PAIR(jpeg, false, flat_grey);

void BM_MipBuildRgba(benchmark::State& state)
{
   GBitmap b = bitmapOf(sourcePixels(Look::Photo), GBitmap::RGBA);
   b.buildMipLevels(false); // allocates the chain once; later builds only recompute it
   for (auto _ : state) {
      b.buildMipLevels(false);
      benchmark::DoNotOptimize(b.getBits(1));
   }
   // Counts only the full-size level, 4 MiB per iteration, so the rate is in source bytes and
   // leaves out the smaller levels written.
   state.SetBytesProcessed(std::int64_t(state.iterations()) * kSide * kSide * 4);
}
BENCHMARK(BM_MipBuildRgba)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
