/*
 * Passes calls on to a File and mirrors its status afterwards, narrowing 64-bit positions and
 * sizes to 32 bits. Reads and writes compare the bytes moved with the bytes asked for, so a
 * partial transfer answers false.
 */
#include "core/fileStream.h"

#include <algorithm>

namespace {

// A plain cast would wrap: a 5 GiB file would report 1 GiB.
std::uint32_t clamp32(std::uint64_t v)
{
   return std::uint32_t(std::min<std::uint64_t>(v, 0xFFFFFFFFu));
}

} // namespace

bool FileStream::open(const char* path, File::AccessMode mode)
{
   mFile.open(path, mode);
   syncStatus();
   return mFile.isOpen();
}

void FileStream::close()
{
   mFile.close();
   syncStatus();
}

bool FileStream::flush()
{
   const bool ok = mFile.flush();
   syncStatus();
   return ok;
}

bool FileStream::hasCapability(Capability cap) const
{
   switch (cap) {
   case StreamRead:
      return mFile.hasCapability(File::FileRead);
   case StreamWrite:
      return mFile.hasCapability(File::FileWrite);
   case StreamPosition:
      return mFile.isOpen();
   }
   return false;
}

std::uint32_t FileStream::getPosition() const
{
   return clamp32(mFile.getPosition());
}

bool FileStream::setPosition(std::uint32_t pos)
{
   if (!mFile.isOpen())
      return false;
   // Only a file without write access is bounded by its size; the size itself is still accepted.
   // The refusal leaves the file position unmoved.
   if (!mFile.hasCapability(File::FileWrite) && pos > mFile.getSize()) {
      setStatus(EOS);
      return false;
   }
   // Any answer but UnknownError counts as success.
   const bool ok = mFile.setPosition(std::int64_t(pos), true) != File::UnknownError;
   syncStatus();
   return ok;
}

std::uint32_t FileStream::getStreamSize()
{
   return clamp32(mFile.getSize());
}

bool FileStream::_read(std::size_t n, void* buf)
{
   if (!mFile.isOpen()) {
      setStatus(Closed);
      return false;
   }
   std::uint64_t got = 0;
   mFile.read(n, buf, &got);
   syncStatus();
   return got == n;
}

bool FileStream::_write(std::size_t n, const void* buf)
{
   if (!mFile.isOpen()) {
      setStatus(Closed);
      return false;
   }
   std::uint64_t put = 0;
   mFile.write(n, buf, &put);
   syncStatus();
   return put == n;
}
