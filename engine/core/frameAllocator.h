#pragma once
// The frame allocator: short-lived scratch memory from one fixed 128 KiB buffer used as a
// stack. Blocks are given back all at once by resetting the water mark to a value taken
// earlier, usually through a FrameAllocatorMarker. A request that does not fit comes from the
// heap instead and is freed by the reset that drops the mark to (or below) where it was
// taken. Blocks are 8-byte aligned and stay valid until such a reset.
//
// Main thread only; not locked. Before init (or after destroy) alloc answers null.

#include <cstddef>
#include <cstdint>

class FrameAllocator {
public:
   static constexpr std::uint32_t kBufferSize = 0x20000;

   // Makes the buffer once; later calls do nothing.
   static void init();
   // Frees the heap blocks and the buffer; size and water mark become 0.
   static void destroy();
   // A block of bytes (rounded up to 8 inside the buffer); null before init or when the
   // heap cannot supply an overflow block.
   static void* alloc(std::size_t bytes);
   static std::uint32_t getWaterMark();
   // Returns to an earlier mark, freeing the heap blocks taken at or above it. A mark past
   // the buffer size is a programmer mistake.
   static void setWaterMark(std::uint32_t mark);
   // Returns to the state a marker saw: frees the heap blocks taken after the first
   // heapBlocks (those came after the marker) and sets the water mark to mark.
   static void restore(std::uint32_t mark, std::size_t heapBlocks);
   // The largest water mark reached since start-up; never lowered.
   static std::uint32_t getHighWaterMark();
   // Bytes of the buffer; 0 before init.
   static std::uint32_t getSize();
   // Heap blocks handed out because the buffer was full and not yet freed by a reset.
   static std::size_t getHeapBlockCount();
};

// Remembers the water mark at construction and restores it at destruction. Only the heap
// blocks taken during its life go with it: a block an outer scope took at the same full mark
// stays until that scope ends.
class FrameAllocatorMarker {
public:
   FrameAllocatorMarker() : mMark(FrameAllocator::getWaterMark()), mHeapBlocks(FrameAllocator::getHeapBlockCount()) {}
   ~FrameAllocatorMarker() { FrameAllocator::restore(mMark, mHeapBlocks); }
   FrameAllocatorMarker(const FrameAllocatorMarker&) = delete;
   FrameAllocatorMarker& operator=(const FrameAllocatorMarker&) = delete;

   // FrameAllocator::alloc.
   void* alloc(std::size_t bytes) { return FrameAllocator::alloc(bytes); }

private:
   std::uint32_t mMark;
   std::size_t mHeapBlocks;
};
