#include "core/frameAllocator.h"

#include "platformSDL/platformAssert.h"
#include "platformSDL/platformMemory.h"
#include "services/consoleRegistration.h"
#include "services/print.h"

#include <algorithm>
#include <vector>

namespace {

struct OverflowBlock {
   void* block;
   std::uint32_t mark; // the water mark when it was taken
};

struct FrameState {
   unsigned char* buffer = nullptr;
   std::uint32_t size = 0;
   std::uint32_t waterMark = 0;
   std::uint32_t highWaterMark = 0;
   std::vector<OverflowBlock> overflow;
};

FrameState gFrame;

} // namespace

void FrameAllocator::init()
{
   if (gFrame.buffer)
      return;
   gFrame.buffer = static_cast<unsigned char*>(allocateMemory(kBufferSize));
   AssertFatal(gFrame.buffer, "FrameAllocator::init: out of memory");
   gFrame.size = kBufferSize;
   gFrame.waterMark = 0;
   gFrame.highWaterMark = 0;
}

void FrameAllocator::destroy()
{
   for (const OverflowBlock& o : gFrame.overflow)
      freeMemory(o.block);
   gFrame.overflow.clear();
   freeMemory(gFrame.buffer);
   gFrame.buffer = nullptr;
   gFrame.size = 0;
   gFrame.waterMark = 0;
}

void* FrameAllocator::alloc(std::size_t bytes)
{
   if (!gFrame.buffer)
      return nullptr;
   // Compare against the room left rather than adding first, so that no size can wrap past it.
   const std::size_t room = gFrame.size - gFrame.waterMark;
   if (bytes <= room && ((bytes + 7) & ~std::size_t(7)) <= room) {
      void* block = gFrame.buffer + gFrame.waterMark;
      gFrame.waterMark += std::uint32_t((bytes + 7) & ~std::size_t(7));
      gFrame.highWaterMark = std::max(gFrame.highWaterMark, gFrame.waterMark);
      return block;
   }
   void* block = allocateMemory(bytes);
   if (!block) {
      Print::error("FrameAllocator: no heap block of %zu bytes", bytes);
      return nullptr;
   }
   gFrame.overflow.push_back({block, gFrame.waterMark});
   return block;
}

std::uint32_t FrameAllocator::getWaterMark()
{
   return gFrame.waterMark;
}

void FrameAllocator::setWaterMark(std::uint32_t mark)
{
   AssertFatal(mark <= gFrame.size || !gFrame.buffer, "FrameAllocator::setWaterMark: mark past the buffer");
   std::erase_if(gFrame.overflow, [mark](const OverflowBlock& o) {
      if (o.mark < mark)
         return false;
      freeMemory(o.block);
      return true;
   });
   // A marker that outlives destroy has nothing left to restore.
   gFrame.waterMark = gFrame.buffer ? mark : 0;
}

void FrameAllocator::restore(std::uint32_t mark, std::size_t heapBlocks)
{
   // The list is in allocation order, so the marker's own blocks are its tail.
   for (std::size_t i = heapBlocks; i < gFrame.overflow.size(); ++i)
      freeMemory(gFrame.overflow[i].block);
   if (heapBlocks < gFrame.overflow.size())
      gFrame.overflow.resize(heapBlocks);
   // Blocks taken before the marker belong to outer scopes, whatever their mark.
   AssertFatal(mark <= gFrame.size || !gFrame.buffer, "FrameAllocator::restore: mark past the buffer");
   gFrame.waterMark = gFrame.buffer ? mark : 0;
}

std::uint32_t FrameAllocator::getHighWaterMark()
{
   return gFrame.highWaterMark;
}

std::size_t FrameAllocator::getHeapBlockCount()
{
   return gFrame.overflow.size();
}

std::uint32_t FrameAllocator::getSize()
{
   return gFrame.size;
}

ConsoleFunction(getMaxFrameAllocation, std::int32_t, 1, 1,
                "getMaxFrameAllocation() - the most frame memory ever in use.")
{
   return std::int32_t(FrameAllocator::getHighWaterMark());
}
