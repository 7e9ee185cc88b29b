#pragma once
// MemStream: a stream over a block of memory. Either the caller's block (which must outlive
// the stream; its size is fixed) or a block the stream owns and grows as it is written.
// Not thread-safe. Reads past the end deliver what is there and set EOS; writes past the end
// of a fixed block write what fits and set IOError.

#include "core/stream.h"

#include <cstdint>
#include <vector>

class MemStream : public Stream {
public:
   // Read-only over the caller's block.
   MemStream(const void* data, std::uint32_t size);
   // Over the caller's block, writable when writable is set (the size stays fixed).
   MemStream(void* data, std::uint32_t size, bool writable);
   // Read-write over an owned block that starts empty and grows.
   MemStream();
   // Read-only over an owned block, which the stream takes.
   explicit MemStream(std::vector<std::uint8_t>&& owned);

   bool hasCapability(Capability cap) const override;
   std::uint32_t getPosition() const override { return mPos; }
   // Positions past the size fail (the position moves to the end, status EOS).
   bool setPosition(std::uint32_t pos) override;
   std::uint32_t getStreamSize() override { return mSize; }

   // The bytes of the stream; valid until the next write that grows an owned block.
   const std::uint8_t* data() const { return mData; }

protected:
   bool _read(std::size_t n, void* buf) override;
   bool _write(std::size_t n, const void* buf) override;

private:
   std::vector<std::uint8_t> mOwned;
   std::uint8_t* mData = nullptr;
   std::uint32_t mSize = 0;
   std::uint32_t mPos = 0;
   bool mWritable = false;
   bool mGrowable = false;
};
