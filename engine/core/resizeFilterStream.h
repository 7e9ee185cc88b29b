#pragma once
// ResizeFilterStream: a read-only window [start, start + size) over a source stream. Every
// read moves the source to start + position, reads and puts the source's position back, so
// any number of windows may be open over one source at once. Not thread-safe.
//
// Status: Ok while the position lies before the end; EOS after a short read or once the
// position is set to the size; UnknownError when the source fails under a read; Closed when
// the window does not fit inside the source or no source is attached.

#include "core/filterStream.h"

#include <cstdint>

class ResizeFilterStream : public FilterStream {
public:
   using FilterStream::attachStream;
   bool attachStream(Stream* source) override;
   void detachStream() override;

   // Sets the window; false (status Closed) when start + size lies past the source's end.
   bool setStreamOffset(std::uint32_t start, std::uint32_t size);
   std::uint32_t getStart() const { return mStart; }

   bool hasCapability(Capability cap) const override;
   std::uint32_t getPosition() const override { return mPos; }
   // Clamped to the size: a position past it fails, the size itself means end of stream.
   bool setPosition(std::uint32_t pos) override;
   std::uint32_t getStreamSize() override { return mSize; }

protected:
   bool _read(std::size_t n, void* buf) override;
   bool _write(std::size_t n, const void* buf) override;

private:
   std::uint32_t mStart = 0;
   std::uint32_t mSize = 0;
   std::uint32_t mPos = 0;
};
