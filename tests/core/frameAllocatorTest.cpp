/*
 * Checks an allocator that hands out blocks from one fixed buffer by moving a water mark, and
 * gives them back when the mark is lowered. A request that does not fit comes from the heap and is
 * tied to the mark at which it was taken. FrameAllocatorMarker wraps this in a scope that restores
 * the mark on exit. The allocator's state is static, so the fixture sets it up and destroys it
 * around each test.
 */
#include "core/frameAllocator.h"

#include "support/consoleCall.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

namespace {

class FrameAllocatorTest : public ::testing::Test {
protected:
   void SetUp() override
   {
      FrameAllocator::init();
      FrameAllocator::setWaterMark(0);
      // With the mark at 0, a zero-byte request returns the start of the buffer without moving the
      // mark, which gives the base the other checks compare against.
      mBase = static_cast<unsigned char*>(FrameAllocator::alloc(0));
   }
   void TearDown() override { FrameAllocator::destroy(); }

   bool inBuffer(const void* p) const
   {
      auto* b = static_cast<const unsigned char*>(p);
      return b >= mBase && b < mBase + FrameAllocator::kBufferSize;
   }

   unsigned char* mBase = nullptr;
};

TEST_F(FrameAllocatorTest, RoundsToEightBytes)
{
   struct Step {
      std::size_t bytes;
      std::uint32_t markAfter;
   };
   // Sizes round up to a multiple of 8 before they are added: 9 takes 16 and moves the mark from
   // 16 to 32, 15 also takes 16 and gives 48, while 0 leaves it at 8.
   const Step steps[] = {{1, 8}, {0, 8}, {8, 16}, {9, 32}, {15, 48}, {16, 64}};
   for (const Step& s : steps) {
      const std::uint32_t before = FrameAllocator::getWaterMark();
      void* p = FrameAllocator::alloc(s.bytes);
      EXPECT_EQ(p, mBase + before) << s.bytes;
      EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % 8, 0u);
      EXPECT_EQ(FrameAllocator::getWaterMark(), s.markAfter) << s.bytes;
   }
}

TEST_F(FrameAllocatorTest, OverflowComesFromTheHeapAndGoesWithTheMark)
{
   // Leaves 8 bytes free, so the next request for 16 cannot fit.
   const std::uint32_t nearEnd = FrameAllocator::kBufferSize - 8;
   ASSERT_TRUE(inBuffer(FrameAllocator::alloc(nearEnd)));
   ASSERT_EQ(FrameAllocator::getWaterMark(), nearEnd);

   void* heap = FrameAllocator::alloc(16);
   ASSERT_NE(heap, nullptr);
   EXPECT_FALSE(inBuffer(heap));
   std::memset(heap, 0xab, 16);
   EXPECT_EQ(FrameAllocator::getWaterMark(), nearEnd) << "the mark does not move";
   EXPECT_EQ(FrameAllocator::getHeapBlockCount(), 1u);

   // A heap block remembers the mark it was taken at, here nearEnd, and lives until the mark is
   // set to that value or lower.
   FrameAllocator::setWaterMark(nearEnd + 8);
   EXPECT_EQ(FrameAllocator::getHeapBlockCount(), 1u) << "a higher mark keeps it";
   FrameAllocator::setWaterMark(nearEnd);
   EXPECT_EQ(FrameAllocator::getHeapBlockCount(), 0u) << "the same mark frees it";

   FrameAllocator::alloc(16);
   FrameAllocator::setWaterMark(0);
   EXPECT_EQ(FrameAllocator::getHeapBlockCount(), 0u) << "a lower mark frees it";
}

TEST_F(FrameAllocatorTest, SizesThatWouldWrapTheMarkNeverComeFromTheBuffer)
{
   FrameAllocator::alloc(64);
   // 64 + this wraps a 32-bit sum to 56: a fit check that adds first would accept it.
   void* p = FrameAllocator::alloc(0xfffffff8u);
   // A null answer is also accepted, as the heap may be unable to supply nearly 4 GB.
   EXPECT_FALSE(p && inBuffer(p));
   EXPECT_EQ(FrameAllocator::getWaterMark(), 64u);
   FrameAllocator::setWaterMark(0);
   EXPECT_EQ(FrameAllocator::getHeapBlockCount(), 0u);
}

TEST_F(FrameAllocatorTest, NestedMarkersRestoreInReverse)
{
   FrameAllocator::alloc(32);
   {
      FrameAllocatorMarker outer;
      // The 32 bytes taken before plus this request end exactly at kBufferSize, so even one more
      // byte has to come from the heap.
      outer.alloc(FrameAllocator::kBufferSize - 32); // fills the buffer
      outer.alloc(100);                              // heap, taken at the full mark
      EXPECT_EQ(FrameAllocator::getHeapBlockCount(), 1u);
      {
         // The mark is already full here, and setting it to the same value would free the outer
         // heap block as well. The marker therefore has to tell its own blocks apart by more than
         // the mark.
         FrameAllocatorMarker inner;
         inner.alloc(100);
         inner.alloc(1);
         EXPECT_EQ(FrameAllocator::getHeapBlockCount(), 3u);
      }
      // The inner blocks were taken at the same full mark as the outer one; only the
      // inner scope's own go with it.
      EXPECT_EQ(FrameAllocator::getWaterMark(), FrameAllocator::kBufferSize);
      EXPECT_EQ(FrameAllocator::getHeapBlockCount(), 1u);
   }
   EXPECT_EQ(FrameAllocator::getHeapBlockCount(), 0u);
   EXPECT_EQ(FrameAllocator::getWaterMark(), 32u);

   {
      FrameAllocatorMarker outer;
      // 32 + kBufferSize - 40 leaves 8 bytes, too few for the 64 that follow but enough for the
      // inner scope to move the mark once more.
      outer.alloc(FrameAllocator::kBufferSize - 40);
      void* outerHeap = outer.alloc(64);
      EXPECT_FALSE(inBuffer(outerHeap));
      {
         FrameAllocatorMarker inner;
         inner.alloc(8); // the last 8 buffer bytes
         EXPECT_EQ(FrameAllocator::getWaterMark(), FrameAllocator::kBufferSize);
         inner.alloc(64); // heap, above the outer block's mark
         EXPECT_EQ(FrameAllocator::getHeapBlockCount(), 2u);
      }
      EXPECT_EQ(FrameAllocator::getHeapBlockCount(), 1u) << "the outer block stays";
      EXPECT_EQ(FrameAllocator::getWaterMark(), FrameAllocator::kBufferSize - 8);
   }
   EXPECT_EQ(FrameAllocator::getHeapBlockCount(), 0u);
   EXPECT_EQ(FrameAllocator::getWaterMark(), 32u);
}

TEST_F(FrameAllocatorTest, HighWaterMarkSurvivesResetsAndReachesScripts)
{
   FrameAllocator::alloc(4096);
   FrameAllocator::setWaterMark(0);
   FrameAllocator::alloc(8);
   // Only a lower bound is checked, so a higher peak from earlier in the process does no harm.
   EXPECT_GE(FrameAllocator::getHighWaterMark(), 4096u);

   // The script answer is text made from a signed 32-bit number, hence the cast before comparing.
   EXPECT_EQ(TestSupport::callScript({"getMaxFrameAllocation"}),
             std::to_string(std::int32_t(FrameAllocator::getHighWaterMark())));
}

// Does not use the fixture, whose SetUp would initialise the allocator. Calling destroy first
// makes the result independent of which tests ran before.
TEST(FrameAllocatorUninitialised, AllocAnswersNull)
{
   FrameAllocator::destroy();
   EXPECT_EQ(FrameAllocator::alloc(8), nullptr);
   EXPECT_EQ(FrameAllocator::getSize(), 0u);
}

} // namespace
