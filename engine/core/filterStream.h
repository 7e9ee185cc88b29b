#pragma once
// FilterStream: a stream that works on top of a source stream (a window over an archive, a
// decoder). The source either belongs to someone else and must outlive the filter, or is
// shared with the filter, which then keeps it alive. A filter without a source is Closed and
// every call on it fails. Not thread-safe; filters over one source share its position.

#include "core/stream.h"

#include <memory>

class FilterStream : public Stream {
public:
   ~FilterStream() override = default;

   // Attaches a source owned elsewhere; false for null. Detaches any previous source first.
   virtual bool attachStream(Stream* source);
   // Attaches a source the filter shares ownership of; false for null.
   bool attachStream(std::shared_ptr<Stream> source);
   // Drops the source; the filter is Closed afterwards.
   virtual void detachStream();
   // The source, or null when detached.
   Stream* getStream() const { return mSource; }

   // By default a filter passes everything through to its source.
   bool hasCapability(Capability cap) const override;
   std::uint32_t getPosition() const override;
   bool setPosition(std::uint32_t pos) override;
   std::uint32_t getStreamSize() override;

protected:
   bool _read(std::size_t n, void* buf) override;
   bool _write(std::size_t n, const void* buf) override;

private:
   Stream* mSource = nullptr;
   std::shared_ptr<Stream> mShared;
};
