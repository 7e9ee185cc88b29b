// JPEG reading and writing over libjpeg. libjpeg's default error handler ends the program;
// ours longjmps back into the function that called setjmp. Those functions hold only plain
// values and pointers, and every libjpeg object is destroyed by their caller.

#include "dgl/bitmap/gBitmap.h"

#include "console/console.h"
#include "core/stream.h"

#include <cstdio>
// jpeglib.h needs size_t and FILE declared first.
#include <jerror.h>
#include <jpeglib.h>

#include <algorithm>
#include <csetjmp>
#include <vector>

namespace {

// Memory libjpeg may take for a progressive image's coefficients; a larger image is refused
// rather than decoded through a backing store.
constexpr long kJpegMemoryLimit = 512L * 1024 * 1024;
// Scans after which a progressive file is taken as malformed (real files have a dozen).
constexpr int kMaxScans = 1000;
constexpr std::size_t kOutputChunk = 4096;

struct JpegError {
   jpeg_error_mgr pub{};
   std::jmp_buf jump{};
   char message[JMSG_LENGTH_MAX] = {};
};

[[noreturn]] void onJpegError(j_common_ptr cinfo)
{
   auto* err = reinterpret_cast<JpegError*>(cinfo->err);
   (*cinfo->err->format_message)(cinfo, err->message);
   std::longjmp(err->jump, 1);
}

void onJpegMessage(j_common_ptr) {}

// Warnings are quiet, except that image data missing (cut or interrupted by a marker) is an
// error: the rows it would have given are not shown as grey.
void onJpegWarning(j_common_ptr cinfo, int level)
{
   if (level < 0 && cinfo->err->msg_code == JWRN_HIT_MARKER)
      onJpegError(cinfo);
}

JpegError* errorOf(j_common_ptr cinfo)
{
   return reinterpret_cast<JpegError*>(cinfo->err);
}

// The input: the file's bytes in memory. Past their end the decoder is handed an end marker,
// so a file that only lacks that marker is still read; one whose image data is cut short
// makes the decoder warn that data was missing, which fails the read (see onJpegWarning).
const JOCTET kEndMarker[2] = {0xFF, JPEG_EOI};

void initSource(j_decompress_ptr) {}

boolean fillInput(j_decompress_ptr cinfo)
{
   WARNMS(cinfo, JWRN_JPEG_EOF);
   cinfo->src->next_input_byte = kEndMarker;
   cinfo->src->bytes_in_buffer = sizeof kEndMarker;
   return TRUE;
}

void skipInput(j_decompress_ptr cinfo, long count)
{
   jpeg_source_mgr* src = cinfo->src;
   while (count > 0) {
      if (src->bytes_in_buffer == 0)
         fillInput(cinfo);
      const std::size_t step = std::min<std::size_t>(std::size_t(count), src->bytes_in_buffer);
      src->next_input_byte += step;
      src->bytes_in_buffer -= step;
      count -= long(step);
   }
}

void termSource(j_decompress_ptr) {}

void limitScans(j_common_ptr cinfo)
{
   auto* d = reinterpret_cast<j_decompress_ptr>(cinfo);
   if (d->input_scan_number > kMaxScans)
      ERREXIT(cinfo, JERR_NOT_COMPILED); // any fatal code: the message below names the cause
}

struct JpegReadJob {
   JDIMENSION width = 0;
   JDIMENSION height = 0;
   int components = 0;
   bool unsupportedColor = false;
};

bool readJpegHeader(j_decompress_ptr cinfo, JpegReadJob* job)
{
   if (setjmp(errorOf(reinterpret_cast<j_common_ptr>(cinfo))->jump))
      return false;
   jpeg_read_header(cinfo, TRUE);
   switch (cinfo->jpeg_color_space) {
   case JCS_GRAYSCALE:
      cinfo->out_color_space = JCS_GRAYSCALE;
      break;
   case JCS_YCbCr:
   case JCS_RGB:
      cinfo->out_color_space = JCS_RGB;
      break;
   default:
      job->unsupportedColor = true;
      return true;
   }
   jpeg_calc_output_dimensions(cinfo);
   job->width = cinfo->output_width;
   job->height = cinfo->output_height;
   job->components = cinfo->output_components;
   return true;
}

bool decodeJpegRows(j_decompress_ptr cinfo, std::uint8_t* pixels, std::size_t stride)
{
   if (setjmp(errorOf(reinterpret_cast<j_common_ptr>(cinfo))->jump))
      return false;
   jpeg_start_decompress(cinfo);
   while (cinfo->output_scanline < cinfo->output_height) {
      JSAMPROW row = pixels + std::size_t(cinfo->output_scanline) * stride;
      jpeg_read_scanlines(cinfo, &row, 1);
   }
   jpeg_finish_decompress(cinfo);
   return true;
}

// The output: a chunk buffer emptied into the stream.
struct JpegDestination {
   jpeg_destination_mgr pub{};
   Stream* stream = nullptr;
   JOCTET buffer[kOutputChunk];
};

void initDestination(j_compress_ptr cinfo)
{
   auto* dest = reinterpret_cast<JpegDestination*>(cinfo->dest);
   dest->pub.next_output_byte = dest->buffer;
   dest->pub.free_in_buffer = kOutputChunk;
}

boolean emptyOutput(j_compress_ptr cinfo)
{
   auto* dest = reinterpret_cast<JpegDestination*>(cinfo->dest);
   if (!dest->stream->write(kOutputChunk, dest->buffer))
      ERREXIT(cinfo, JERR_FILE_WRITE);
   initDestination(cinfo);
   return TRUE;
}

void termDestination(j_compress_ptr cinfo)
{
   auto* dest = reinterpret_cast<JpegDestination*>(cinfo->dest);
   if (!dest->stream->write(kOutputChunk - dest->pub.free_in_buffer, dest->buffer))
      ERREXIT(cinfo, JERR_FILE_WRITE);
}

struct JpegWriteJob {
   const std::uint8_t* pixels;
   JDIMENSION width;
   JDIMENSION height;
   int components;
   int quality;
};

bool encodeJpeg(j_compress_ptr cinfo, const JpegWriteJob* job)
{
   if (setjmp(errorOf(reinterpret_cast<j_common_ptr>(cinfo))->jump))
      return false;
   cinfo->image_width = job->width;
   cinfo->image_height = job->height;
   cinfo->input_components = job->components;
   cinfo->in_color_space = job->components == 1 ? JCS_GRAYSCALE : JCS_RGB;
   jpeg_set_defaults(cinfo);
   jpeg_set_quality(cinfo, job->quality, TRUE);
   jpeg_start_compress(cinfo, TRUE);
   const std::size_t stride = std::size_t(job->width) * job->components;
   while (cinfo->next_scanline < cinfo->image_height) {
      JSAMPROW row = const_cast<JSAMPROW>(job->pixels + cinfo->next_scanline * stride); // only read
      jpeg_write_scanlines(cinfo, &row, 1);
   }
   jpeg_finish_compress(cinfo);
   return true;
}

} // namespace

bool GBitmap::readJpeg(Stream& stream)
{
   deleteImage();
   const std::string source = sourceName();
   auto refuse = [&](const char* what) {
      Con::printError("GBitmap::readJpeg: %s: %s", source.c_str(), what);
      return false;
   };
   const std::uint32_t size = stream.getStreamSize(), at = stream.getPosition();
   if (size <= at)
      return refuse("the file is empty");
   std::vector<std::uint8_t> bytes(size - at);
   if (!stream.read(bytes.size(), bytes.data()))
      return refuse("the file could not be read");

   jpeg_decompress_struct cinfo{};
   JpegError err;
   cinfo.err = jpeg_std_error(&err.pub);
   err.pub.error_exit = onJpegError;
   err.pub.output_message = onJpegMessage;
   err.pub.emit_message = onJpegWarning;
   jpeg_create_decompress(&cinfo);
   cinfo.mem->max_memory_to_use = kJpegMemoryLimit;
   jpeg_progress_mgr progress{};
   progress.progress_monitor = limitScans;
   cinfo.progress = &progress;
   jpeg_source_mgr src{};
   src.init_source = initSource;
   src.fill_input_buffer = fillInput;
   src.skip_input_data = skipInput;
   src.resync_to_restart = jpeg_resync_to_restart;
   src.term_source = termSource;
   src.next_input_byte = bytes.data();
   src.bytes_in_buffer = bytes.size();
   cinfo.src = &src;

   JpegReadJob job;
   const char* failure = nullptr;
   std::unique_ptr<std::uint8_t[]> pixels;
   if (!readJpegHeader(&cinfo, &job))
      failure = err.message;
   else if (job.unsupportedColor)
      failure = "only grey, RGB and YCbCr images are read";
   else if (job.width == 0 || job.height == 0 || job.width > kMaxSide || job.height > kMaxSide)
      failure = "width or height is 0 or above 16384";
   else if (job.components != 1 && job.components != 3)
      failure = "unexpected channel count";
   else if (!(pixels = makeBlock(std::uint64_t(job.width) * job.height * job.components)))
      failure = "no memory for the pixels";
   else if (!decodeJpegRows(&cinfo, pixels.get(), std::size_t(job.width) * job.components))
      failure = cinfo.input_scan_number > kMaxScans ? "too many scans" : err.message;
   jpeg_destroy_decompress(&cinfo);
   if (failure)
      return refuse(failure);
   adoptImage(job.components == 1 ? Alpha : RGB, job.width, job.height, std::move(pixels));
   return true;
}

bool GBitmap::writeJpeg(Stream& stream, int quality) const
{
   const std::string source = sourceName();
   if ((mFormat != RGB && mFormat != Alpha) || !mPixels || mHeight >= 4096) {
      Con::printError("GBitmap::writeJpeg: %s: only RGB and Alpha bitmaps under 4096 rows are written as JPEG",
                      source.c_str());
      return false;
   }
   jpeg_compress_struct cinfo{};
   JpegError err;
   cinfo.err = jpeg_std_error(&err.pub);
   err.pub.error_exit = onJpegError;
   err.pub.output_message = onJpegMessage;
   jpeg_create_compress(&cinfo);
   JpegDestination dest;
   dest.stream = &stream;
   dest.pub.init_destination = initDestination;
   dest.pub.empty_output_buffer = emptyOutput;
   dest.pub.term_destination = termDestination;
   cinfo.dest = &dest.pub;
   const JpegWriteJob job{mPixels.get(), mWidth, mHeight, mFormat == Alpha ? 1 : 3, std::clamp(quality, 0, 100)};
   const bool ok = encodeJpeg(&cinfo, &job);
   jpeg_destroy_compress(&cinfo);
   if (!ok) {
      Con::printError("GBitmap::writeJpeg: %s: %s", source.c_str(), err.message);
      return false;
   }
   return stream.getStatus() == Stream::Ok;
}
