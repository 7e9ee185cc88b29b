#include "core/zipSubRStream.h"

#include "core/entryInput.h"

#include <zlib.h>

namespace {
// Deflate cannot expand one input byte into more than 1032 output bytes.
constexpr std::uint64_t kMaxInflateRatio = 1032;
constexpr std::uint32_t kChunkBytes = 256 * 1024;

struct Inflater {
   z_stream z{};
   bool live = false;
   ~Inflater()
   {
      if (live)
         inflateEnd(&z);
   }
};
} // namespace

DecodeResult ZipSubRStream::inflateWhole(std::uint32_t uncompressedSize)
{
   DecodeResult early;
   if (settledBeforeDecode(uncompressedSize, early))
      return early;
   const std::uint32_t stored = getStoredSize();
   if (stored == 0 || uncompressedSize > std::uint64_t(stored) * kMaxInflateRatio + 1024)
      return DecodeResult::Corrupt;

   Inflater inf;
   if (inflateInit2(&inf.z, -MAX_WBITS) != Z_OK)
      return DecodeResult::NoMemory;
   inf.live = true;
   EntryInput input(*getStream(), stored, kChunkBytes);
   if (!input.valid() || !allocate(uncompressedSize))
      return DecodeResult::NoMemory;

   // The stream's end stops the loop; it is only whole when it filled the output.
   return settleDecode(decodeChunks(input, inf.z, buffer(), uncompressedSize, [&] {
      const int rc = inflate(&inf.z, Z_SYNC_FLUSH);
      return rc == Z_MEM_ERROR ? DecodeStep::NoMemory : rc == Z_OK ? DecodeStep::More : DecodeStep::Stop;
   }));
}
