#pragma once
// Pulls an entry's stored bytes from the archive stream in chunks, never past the stored size.
// Internal to the entry decoders.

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
