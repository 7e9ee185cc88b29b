#pragma once
// Pulls an entry's stored bytes from the archive stream in chunks, never past the stored size.
// Internal to the entry decoders.

#include "core/decodedEntryStream.h"
#include "core/stream.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <new>

class EntryInput {
public:
   EntryInput(Stream& source, std::uint32_t storedSize, std::uint32_t chunkBytes)
       : mSource(source), mRemaining(storedSize),
         mChunkSize(std::max<std::uint32_t>(1, std::min(storedSize, chunkBytes))),
         mChunk(new (std::nothrow) std::uint8_t[mChunkSize])
   {
   }

   bool valid() const { return mChunk != nullptr; }
   std::uint32_t remaining() const { return mRemaining; }

   // Reads the next chunk; the byte count, 0 at the end or when the source fails.
   std::uint32_t next(const std::uint8_t*& data)
   {
      const std::uint32_t n = std::min(mRemaining, mChunkSize);
      if (n == 0 || !mSource.read(n, mChunk.get())) {
         mRemaining = 0;
         return 0;
      }
      mRemaining -= n;
      data = mChunk.get();
      return n;
   }

private:
   Stream& mSource;
   std::uint32_t mRemaining;
   std::uint32_t mChunkSize;
   std::unique_ptr<std::uint8_t[]> mChunk;
};

// What one decoder step reports.
enum class DecodeStep { More, Stop, NoMemory };

// Feeds the entry's chunks to a decoder until its output block of size bytes is full. Codec is
// a zlib or liblzma stream (both name their buffers next_in/avail_in/next_out/avail_out);
// step runs it once. Ok when the output is full, NoMemory when a step ran out, else Corrupt.
template <class Codec, class Step>
DecodeResult decodeChunks(EntryInput& input, Codec& codec, std::uint8_t* out, std::uint32_t size, Step step)
{
   codec.next_out = out;
   codec.avail_out = size;
   while (codec.avail_out > 0) {
      if (codec.avail_in == 0) {
         const std::uint8_t* data = nullptr;
         const std::uint32_t n = input.next(data);
         if (n == 0)
            break;
         // zlib takes its input through a non-const pointer but never writes through it.
         codec.next_in = const_cast<decltype(codec.next_in)>(data);
         codec.avail_in = n;
      }
      const DecodeStep r = step();
      if (r == DecodeStep::NoMemory)
         return DecodeResult::NoMemory;
      if (r == DecodeStep::Stop)
         break;
   }
   return codec.avail_out > 0 ? DecodeResult::Corrupt : DecodeResult::Ok;
}
