/*
 * Keeps a stream's bytes in a growing vector with one position shared by reads and writes. The
 * position never passes the end of the data, since seeking beyond it is refused and writing
 * extends the vector first; the reads rely on this for their arithmetic.
 */
#pragma once
// ByteStream: a Stream over a byte vector in memory, for compiled scripts and tests.
// Reads past the end fail with EOS; writes grow the buffer.

#include "core/stream.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace Script {

class ByteStream : public Stream {
public:
   ByteStream() = default;
   explicit ByteStream(std::vector<std::uint8_t> bytes) : mData(std::move(bytes)) { setStatus(Ok); }
   void open() { setStatus(Ok); }
   const std::vector<std::uint8_t>& data() const { return mData; }

   bool hasCapability(Capability) const override { return true; }
   std::uint32_t getPosition() const override { return std::uint32_t(mPos); }
   bool setPosition(std::uint32_t pos) override
   {
      // A position equal to the size is allowed, so that a write can append there.
      if (pos > mData.size()) {
         setStatus(EOS);
         return false;
      }
      mPos = pos;
      return true;
   }
   std::uint32_t getStreamSize() override { return std::uint32_t(mData.size()); }

protected:
   bool _read(std::size_t n, void* buf) override
   {
      if (getStatus() == Closed)
         return false;
      // A short read still copies what is left and moves to the end before it reports EOS.
      const std::size_t k = std::min(n, mData.size() - mPos);
      if (k)
         std::memcpy(buf, mData.data() + mPos, k);
      mPos += k;
      if (k < n) {
         setStatus(EOS);
         return false;
      }
      return true;
   }
   bool _write(std::size_t n, const void* buf) override
   {
      if (getStatus() == Closed)
         return false;
      // Writing inside the data overwrites it and grows only by the excess: 4 bytes at position 2
      // of a 3-byte buffer make it 6 bytes long.
      if (mPos + n > mData.size())
         mData.resize(mPos + n);
      std::memcpy(mData.data() + mPos, buf, n);
      mPos += n;
      return true;
   }

private:
   std::vector<std::uint8_t> mData;
   std::size_t mPos = 0;
};

} // namespace Script
