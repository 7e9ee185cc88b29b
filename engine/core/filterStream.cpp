/*
 * Forwards stream calls to an attached source and copies its status after each read, write or
 * seek. The source is either borrowed or kept alive through a shared pointer; with none attached,
 * calls fail or give 0.
 */
#include "core/filterStream.h"

bool FilterStream::attachStream(Stream* source)
{
   // Detaching comes first, so even a null source drops the old one.
   detachStream();
   if (!source)
      return false;
   mSource = source;
   setStatus(source->getStatus());
   return true;
}

bool FilterStream::attachStream(std::shared_ptr<Stream> source)
{
   // Must run before mShared is set, because it detaches and so resets mShared.
   if (!attachStream(source.get()))
      return false;
   mShared = std::move(source);
   return true;
}

void FilterStream::detachStream()
{
   mSource = nullptr;
   mShared.reset();
   setStatus(Closed);
}

bool FilterStream::hasCapability(Capability cap) const
{
   return mSource && mSource->hasCapability(cap);
}

std::uint32_t FilterStream::getPosition() const
{
   return mSource ? mSource->getPosition() : 0;
}

bool FilterStream::setPosition(std::uint32_t pos)
{
   if (!mSource)
      return false;
   const bool ok = mSource->setPosition(pos);
   setStatus(mSource->getStatus());
   return ok;
}

std::uint32_t FilterStream::getStreamSize()
{
   return mSource ? mSource->getStreamSize() : 0;
}

bool FilterStream::_read(std::size_t n, void* buf)
{
   if (!mSource)
      return false;
   const bool ok = mSource->read(n, buf);
   setStatus(mSource->getStatus());
   return ok;
}

bool FilterStream::_write(std::size_t n, const void* buf)
{
   if (!mSource)
      return false;
   const bool ok = mSource->write(n, buf);
   setStatus(mSource->getStatus());
   return ok;
}
