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
   if (!canDecode())
      return DecodeResult::Corrupt;
   if (uncompressedSize == 0) {
      allocate(0);
      finishDecode();
      return DecodeResult::Ok;
   }
   const std::uint32_t stored = getStoredSize();
   if (stored == 0 || uncompressedSize > kMaxDecodedBytes ||
       uncompressedSize > std::uint64_t(stored) * kMaxInflateRatio + 1024)
      return DecodeResult::Corrupt;

   Inflater inf;
   if (inflateInit2(&inf.z, -MAX_WBITS) != Z_OK)
      return DecodeResult::NoMemory;
   inf.live = true;
   EntryInput input(*getStream(), stored, kChunkBytes);
   if (!input.valid() || !allocate(uncompressedSize))
      return DecodeResult::NoMemory;

   inf.z.next_out = buffer();
   inf.z.avail_out = uncompressedSize;
   while (inf.z.avail_out > 0) {
      if (inf.z.avail_in == 0) {
         const std::uint8_t* data = nullptr;
         const std::uint32_t n = input.next(data);
         if (n == 0)
            break;
         inf.z.next_in = const_cast<Bytef*>(data);
         inf.z.avail_in = n;
      }
      const int rc = inflate(&inf.z, Z_SYNC_FLUSH);
      if (rc == Z_MEM_ERROR) {
         failDecode();
         return DecodeResult::NoMemory;
      }
      if ((rc != Z_OK && rc != Z_STREAM_END) || (rc == Z_STREAM_END && inf.z.avail_out > 0))
         break;
   }
   if (inf.z.avail_out > 0) {
      failDecode();
      return DecodeResult::Corrupt;
   }
   finishDecode();
   return DecodeResult::Ok;
}
