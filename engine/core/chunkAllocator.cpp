/*
 * Hands out memory by moving an offset through the chunk at the head of a linked list, and frees
 * only the whole list. Blocks come from calloc and no byte is handed out twice between frees, so
 * the memory arrives zeroed.
 */
#include "core/chunkAllocator.h"

#include <cstdlib>
#include <cstring>

namespace {
constexpr std::size_t kAlign = 16;
constexpr std::size_t kHeader = kAlign; // the block record, padded to the alignment

// Relies on kAlign being a power of two: 16 stays 16, 17 becomes 32.
std::size_t roundUp(std::size_t n)
{
   return (n + kAlign - 1) & ~(kAlign - 1);
}
} // namespace

void* ChunkAllocator::alloc(std::size_t bytes)
{
   const std::size_t size = roundUp(bytes ? bytes : 1);
   if (size > kChunkSize) {
      // An own block, linked behind the current chunk so that the chunk stays current.
      auto* block = static_cast<Block*>(std::calloc(1, kHeader + size));
      if (!block)
         return nullptr;
      block->size = size;
      if (mChunks) {
         block->next = mChunks->next;
         mChunks->next = block;
      } else {
         // An own block at the head never has size kChunkSize, so the next small request puts a
         // fresh chunk in front of it.
         block->next = nullptr;
         mChunks = block;
         mUsed = size;
      }
      ++mBlockCount;
      mBytesUsed += size;
      return reinterpret_cast<char*>(block) + kHeader;
   }
   if (!mChunks || mChunks->size != kChunkSize || mUsed + size > kChunkSize) {
      auto* chunk = static_cast<Block*>(std::calloc(1, kHeader + kChunkSize));
      if (!chunk)
         return nullptr;
      chunk->size = kChunkSize;
      chunk->next = mChunks;
      mChunks = chunk;
      mUsed = 0;
      ++mBlockCount;
   }
   void* p = reinterpret_cast<char*>(mChunks) + kHeader + mUsed;
   mUsed += size;
   mBytesUsed += size;
   return p;
}

void ChunkAllocator::freeBlocks()
{
   while (mChunks) {
      Block* next = mChunks->next;
      std::free(mChunks);
      mChunks = next;
   }
   mUsed = 0;
   mBlockCount = 0;
   mBytesUsed = 0;
}
