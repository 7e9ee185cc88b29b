#pragma once
// ChunkAllocator: bump allocation from 4096-byte chunks that are only ever emptied as a whole.
// A request larger than a chunk gets a block of its own, freed with the rest. Records made
// here are never destroyed one by one: only trivially destructible types belong in it.
// Not locked; one owner.

#include <cstddef>
#include <new>
#include <type_traits>

class ChunkAllocator {
public:
   static constexpr std::size_t kChunkSize = 4096;

   ChunkAllocator() = default;
   ~ChunkAllocator() { freeBlocks(); }
   ChunkAllocator(const ChunkAllocator&) = delete;
   ChunkAllocator& operator=(const ChunkAllocator&) = delete;

   // Zeroed bytes, 16-byte aligned; null only when the heap is out of memory.
   void* alloc(std::size_t bytes);
   // A value-initialised T.
   template <class T>
   T* make()
   {
      static_assert(std::is_trivially_destructible_v<T>, "chunk records are never destroyed");
      void* p = alloc(sizeof(T));
      return p ? new (p) T() : nullptr;
   }
   // Gives back every block at once.
   void freeBlocks();
   // Blocks held (chunks and own blocks); for the benchmark and tests.
   std::size_t getBlockCount() const { return mBlockCount; }
   std::size_t getBytesUsed() const { return mBytesUsed; }

private:
   struct Block {
      Block* next;
      std::size_t size;
   };
   Block* mChunks = nullptr; // the current chunk first
   std::size_t mUsed = 0;    // bytes used of the current chunk
   std::size_t mBlockCount = 0;
   std::size_t mBytesUsed = 0;
};
