/*
 * Holds one decoded entry in memory and serves reads and seeks from it. A decoder first calls
 * settledBeforeDecode, then allocates and fills the block, and ends with settleDecode; until that
 * succeeds, reads and seeks fail.
 */
#include "core/decodedEntryStream.h"

#include <algorithm>
#include <cstring>
#include <new>

bool DecodedEntryStream::attachStream(Stream* source)
{
   detachStream();
   const bool ok = FilterStream::attachStream(source);
   // The base class has just copied the source's status, which could look ready although nothing
   // is decoded yet.
   setStatus(Closed);
   return ok;
}

void DecodedEntryStream::detachStream()
{
   FilterStream::detachStream();
   mBuffer.reset();
   // The stored size is cleared too, so setStoredSize has to come after attachStream.
   mSize = mStoredSize = mPos = 0;
   mDecoded = false;
}

bool DecodedEntryStream::hasCapability(Capability cap) const
{
   return cap == StreamRead || cap == StreamPosition;
}

bool DecodedEntryStream::setPosition(std::uint32_t pos)
{
   if (!mDecoded)
      return false;
   // With size 10, position 10 succeeds with EOS, while 12 stops at 10 and fails.
   mPos = std::min(pos, mSize);
   // An empty entry stays Ok at 0; any other entry reaching its end reports EOS.
   setStatus(pos > mSize || (pos == mSize && mSize > 0) ? EOS : Ok);
   return pos <= mSize;
}

bool DecodedEntryStream::_read(std::size_t n, void* buf)
{
   if (!mDecoded)
      return false;
   const std::size_t k = std::min<std::size_t>(n, mSize - mPos);
   if (k)
      std::memcpy(buf, mBuffer.get() + mPos, k);
   mPos += std::uint32_t(k);
   // Reading exactly up to the end stays Ok; asking for more copies what is left, then fails.
   if (k < n) {
      setStatus(EOS);
      return false;
   }
   return true;
}

bool DecodedEntryStream::_write(std::size_t, const void*)
{
   return false;
}

bool DecodedEntryStream::allocate(std::uint32_t size)
{
   mBuffer.reset(new (std::nothrow) std::uint8_t[size ? size : 1]);
   mSize = mBuffer ? size : 0;
   return mBuffer != nullptr;
}

bool DecodedEntryStream::settledBeforeDecode(std::uint32_t size, DecodeResult& result)
{
   result = DecodeResult::Corrupt;
   if (!canDecode() || size > kMaxDecodedBytes)
      return true;
   if (size > 0)
      return false;
   allocate(0);
   finishDecode();
   result = DecodeResult::Ok;
   return true;
}

DecodeResult DecodedEntryStream::settleDecode(DecodeResult result)
{
   if (result == DecodeResult::Ok)
      finishDecode();
   else
      failDecode();
   return result;
}

void DecodedEntryStream::finishDecode()
{
   mPos = 0;
   mDecoded = true;
   setStatus(Ok);
}

// The source stays attached, so canDecode holds again, but its position is not rewound.
void DecodedEntryStream::failDecode()
{
   mBuffer.reset();
   mSize = mPos = 0;
   mDecoded = false;
   setStatus(Closed);
}
