/*
 * Reads and writes go through mData at mPos, which never exceeds mSize, so mSize - mPos cannot
 * wrap. A caller's block keeps its size, while the growable block lives in mOwned and mData has to
 * follow that vector whenever it reallocates.
 */
#include "core/memStream.h"

#include <algorithm>
#include <cstring>
#include <limits>

// The const_cast only lets both kinds of block share mData: mWritable stays false, so _write
// refuses before it touches the bytes.
MemStream::MemStream(const void* data, std::uint32_t size)
    : mData(static_cast<std::uint8_t*>(const_cast<void*>(data))), mSize(data ? size : 0)
{
   setStatus(Ok);
}

MemStream::MemStream(void* data, std::uint32_t size, bool writable)
    : mData(static_cast<std::uint8_t*>(data)), mSize(data ? size : 0), mWritable(writable)
{
   setStatus(Ok);
}

MemStream::MemStream() : mWritable(true), mGrowable(true)
{
   setStatus(Ok);
}

MemStream::MemStream(std::vector<std::uint8_t>&& owned) : mOwned(std::move(owned))
{
   // Sizes are 32-bit, so a larger vector is dropped and the stream starts empty.
   if (mOwned.size() > std::numeric_limits<std::uint32_t>::max())
      mOwned.clear();
   mData = mOwned.data();
   mSize = std::uint32_t(mOwned.size());
   setStatus(Ok);
}

bool MemStream::hasCapability(Capability cap) const
{
   switch (cap) {
   case StreamRead:
   case StreamPosition:
      return true;
   case StreamWrite:
      return mWritable;
   }
   return false;
}

bool MemStream::setPosition(std::uint32_t pos)
{
   // The size itself is a valid position and leaves Ok; the next read of a byte sets EOS.
   if (pos > mSize) {
      mPos = mSize;
      setStatus(EOS);
      return false;
   }
   mPos = pos;
   setStatus(Ok);
   return true;
}

bool MemStream::_read(std::size_t n, void* buf)
{
   const std::size_t avail = mSize - mPos;
   const std::size_t k = std::min(n, avail);
   if (k)
      std::memcpy(buf, mData + mPos, k);
   mPos += std::uint32_t(k);
   if (k < n) {
      setStatus(EOS);
      return false;
   }
   return true;
}

bool MemStream::_write(std::size_t n, const void* buf)
{
   if (!mWritable) {
      setStatus(IOError);
      return false;
   }
   std::size_t k = n;
   if (mGrowable) {
      // Summed in 64 bits: position 4294967290 plus 10 gives 4294967300 and is refused, where 32
      // bits would wrap to 4.
      const std::uint64_t end = std::uint64_t(mPos) + n;
      if (end > std::numeric_limits<std::uint32_t>::max()) {
         setStatus(IOError);
         return false;
      }
      if (end > mOwned.size())
         mOwned.resize(std::size_t(end));
      mData = mOwned.data();
      // Overwriting inside the block never shrinks it: 4 bytes at position 2 of 10 end at 6, and
      // the size stays 10.
      mSize = std::max(mSize, std::uint32_t(end));
   }
   else {
      k = std::min<std::size_t>(n, mSize - mPos);
   }
   if (k)
      std::memcpy(mData + mPos, buf, k);
   mPos += std::uint32_t(k);
   if (k < n) {
      setStatus(IOError);
      return false;
   }
   setStatus(Ok);
   return true;
}
