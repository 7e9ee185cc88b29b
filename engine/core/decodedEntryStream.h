#pragma once
// DecodedEntryStream: the common half of the compressed archive entry streams. The entry is
// decoded whole into one owned block when it is opened; afterwards reads are plain copies and
// positioning is free, and the source (the archive stream) is no longer read. Read-only.
//
// Status: Closed (not ready) until a decode succeeds; then Ok, EOS after a short read or once
// the position is set to the size, Ok again below it. Detaching frees the decoded block.
// Not thread-safe.

#include "core/filterStream.h"

#include <cstdint>
#include <memory>

enum class DecodeResult { Ok, Corrupt, NoMemory };

class DecodedEntryStream : public FilterStream {
public:
   // Largest entry any decoder will allocate for; a claim above it is refused.
   static constexpr std::uint32_t kMaxDecodedBytes = 1u << 30;

   using FilterStream::attachStream;
   // Attaching a new source to a decoded stream detaches (and frees) the old state first.
   bool attachStream(Stream* source) override;
   void detachStream() override;

   // Bytes the entry occupies in the source, read from the source's current position.
   void setStoredSize(std::uint32_t size) { mStoredSize = size; }
   std::uint32_t getStoredSize() const { return mStoredSize; }
   bool isDecoded() const { return mDecoded; }

   bool hasCapability(Capability cap) const override;
   std::uint32_t getPosition() const override { return mPos; }
   // Clamped to the size: a position past it fails, the size itself means end of stream.
   bool setPosition(std::uint32_t pos) override;
   std::uint32_t getStreamSize() override { return mSize; }
   // The decoded bytes; null before a decode.
   const std::uint8_t* data() const { return mBuffer.get(); }

protected:
   bool _read(std::size_t n, void* buf) override;
   bool _write(std::size_t n, const void* buf) override;

   // True when a decode may start: attached, not yet decoded.
   bool canDecode() const { return getStream() && !mDecoded; }
   // The checks every decoder makes first. True, with result set, when the decode is over
   // before it starts: Corrupt when it may not start or size is above kMaxDecodedBytes, Ok
   // (decoded) for an empty entry.
   bool settledBeforeDecode(std::uint32_t size, DecodeResult& result);
   // Ends a decode that filled the output block (Ok: decoded) or failed (output forgotten);
   // gives result back.
   DecodeResult settleDecode(DecodeResult result);
   // Allocates the output block; false (nothing kept) when the allocation fails.
   bool allocate(std::uint32_t size);
   std::uint8_t* buffer() { return mBuffer.get(); }
   // Marks the decode done: position 0, status Ok.
   void finishDecode();
   // Forgets a failed decode's output; the stream stays not ready.
   void failDecode();

private:
   std::unique_ptr<std::uint8_t[]> mBuffer;
   std::uint32_t mSize = 0;
   std::uint32_t mStoredSize = 0;
   std::uint32_t mPos = 0;
   bool mDecoded = false;
};
