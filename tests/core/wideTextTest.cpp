// The chunk allocator's chunks and own blocks, the wide string buffer's clamped edits and the
// UTF-16 to UTF-8 conversion that never overflows 3 x n + 1 bytes.
#include "core/chunkAllocator.h"
#include "core/unicodeText.h"
#include "core/wideStringBuffer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

TEST(ChunkAllocatorTest, SmallRequestsShareChunksAndLargeOnesGetTheirOwnBlock)
{
   ChunkAllocator memory;
   auto* a = static_cast<char*>(memory.alloc(100));
   auto* b = static_cast<char*>(memory.alloc(100));
   EXPECT_EQ(memory.getBlockCount(), 1u);
   EXPECT_GE(b - a, 100);
   EXPECT_EQ(reinterpret_cast<std::uintptr_t>(b) % 16, 0u);
   for (int i = 0; i < 100; ++i)
      EXPECT_EQ(b[i], 0);
   memory.alloc(10000); // its own block; the chunk stays current
   void* c = memory.alloc(16);
   EXPECT_EQ(static_cast<char*>(c) - b, 112);
   EXPECT_EQ(memory.getBlockCount(), 2u);
   for (int i = 0; i < 40; ++i)
      memory.alloc(100);
   EXPECT_EQ(memory.getBlockCount(), 3u);
   memory.freeBlocks();
   EXPECT_EQ(memory.getBlockCount(), 0u);
   EXPECT_NE(memory.alloc(1), nullptr);
}

TEST(WideStringBufferTest, EditsAreClampedToTheText)
{
   WideStringBuffer text;
   EXPECT_EQ(text.length(), 0u);
   EXPECT_EQ(text.data()[0], u'\0');
   text.set("h\xC3\xA9llo");
   EXPECT_EQ(text.length(), 5u);
   text.append(" \xF0\x9F\x98\x80"); // a surrogate pair
   EXPECT_EQ(text.length(), 8u);
   EXPECT_EQ(text.getUTF8(), "h\xC3\xA9llo \xF0\x9F\x98\x80");
   EXPECT_EQ(text.getUTF8(1, 2), "\xC3\xA9l");
   text.erase(6, 100);
   EXPECT_EQ(text.getUTF8(), "h\xC3\xA9llo ");
   const char16_t xy[] = u"XY";
   text.insert(100, xy, 2);
   EXPECT_EQ(text.getUTF8(), "h\xC3\xA9llo XY");
   EXPECT_EQ(text.getUTF8(50, 3), "");
   EXPECT_EQ(text.data()[text.length()], u'\0');
}

TEST(UnicodeTextTest, Utf16ToUtf8KeepsWholeCharactersInTheBuffer)
{
   const char16_t text[] = {u'a', 0x20AC, 0xD83D, 0xDE00, 0xDC00, 0};
   char out[3 * 5 + 1];
   const std::size_t n = convertUTF16toUTF8(text, 5, out, sizeof out);
   EXPECT_EQ(std::string(out, n), "a\xE2\x82\xAC\xF0\x9F\x98\x80\xEF\xBF\xBD"); // lone surrogate: U+FFFD
   char small[5];
   EXPECT_EQ(convertUTF16toUTF8(text, 5, small, sizeof small), 4u); // the pair does not fit: left out
   EXPECT_STREQ(small, "a\xE2\x82\xAC");
}

} // namespace
