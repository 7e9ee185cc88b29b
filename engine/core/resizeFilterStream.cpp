/*
 * Translates window positions into source positions by adding mStart, and restores the source's
 * own position after each read. Attach a source first, then call setStreamOffset; until that
 * succeeds the status is Closed, and reads and seeks fail.
 */
#include "core/resizeFilterStream.h"

#include <algorithm>

bool ResizeFilterStream::attachStream(Stream* source)
{
   const bool ok = FilterStream::attachStream(source);
   mStart = mSize = mPos = 0;
   // Replaces whatever status the base attach left, because a source without a window cannot be
   // read yet.
   setStatus(Closed);
   return ok;
}

void ResizeFilterStream::detachStream()
{
   FilterStream::detachStream();
   mStart = mSize = mPos = 0;
}

bool ResizeFilterStream::setStreamOffset(std::uint32_t start, std::uint32_t size)
{
   Stream* src = getStream();
   mStart = mSize = mPos = 0;
   // Added in 64 bits, since start 4294967295 with size 2 would otherwise wrap to 1 and pass.
   if (!src || std::uint64_t(start) + size > src->getStreamSize()) {
      setStatus(Closed);
      return false;
   }
   mStart = start;
   mSize = size;
   setStatus(Ok);
   return true;
}

bool ResizeFilterStream::hasCapability(Capability cap) const
{
   return getStream() && (cap == StreamRead || cap == StreamPosition);
}

bool ResizeFilterStream::setPosition(std::uint32_t pos)
{
   if (getStatus() == Closed)
      return false;
   mPos = std::min(pos, mSize);
   // An empty window stays Ok at 0; any other window reaching its end reports EOS.
   setStatus(pos > mSize || (pos == mSize && mSize > 0) ? EOS : Ok);
   return pos <= mSize;
}

bool ResizeFilterStream::_read(std::size_t n, void* buf)
{
   Stream* src = getStream();
   if (!src || getStatus() == Closed || getStatus() == UnknownError)
      return false;
   // At position 8 of a 10-byte window, a read of 5 delivers 2 bytes, sets EOS and returns false.
   const std::size_t k = std::min<std::size_t>(n, mSize - mPos);
   if (k) {
      const std::uint32_t saved = src->getPosition();
      const bool ok = src->setPosition(mStart + mPos) && src->read(k, buf);
      // Done even after a failed read, so other users of the source find their position unchanged.
      src->setPosition(saved);
      if (!ok) {
         setStatus(UnknownError);
         return false;
      }
      mPos += std::uint32_t(k);
   }
   if (k < n) {
      setStatus(EOS);
      return false;
   }
   return true;
}

bool ResizeFilterStream::_write(std::size_t, const void*)
{
   return false;
}
