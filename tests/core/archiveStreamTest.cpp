/*
 * Checks MemStream over a fixed block and over one that grows, then ResizeFilterStream, which
 * presents a range of another stream as a stream of its own. Several windows may share one source,
 * so the source's position is shared state that a window must leave as it found it. Status is
 * checked along with results, because a failed call may still have moved some data.
 */
#include "core/memStream.h"
#include "core/resizeFilterStream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

TEST(MemStreamTest, ReadsDeliverWhatIsThereThenReportEnd)
{
   const char text[] = "abcdef";
   MemStream s(text, 6);
   char buf[8] = {};
   EXPECT_TRUE(s.read(4, buf));
   // Only two of the six bytes are left: they are delivered, but the call still fails and sets
   // EOS.
   EXPECT_FALSE(s.read(4, buf + 4));
   EXPECT_EQ(std::string(buf, 6), "abcdef");
   EXPECT_EQ(s.getStatus(), Stream::EOS);
   // A valid seek clears the end status; position 7 lies beyond the six bytes and is refused.
   EXPECT_TRUE(s.setPosition(1));
   EXPECT_EQ(s.getStatus(), Stream::Ok);
   EXPECT_FALSE(s.setPosition(7));
   EXPECT_FALSE(s.hasCapability(Stream::StreamWrite));
   EXPECT_FALSE(s.write(std::uint8_t(1)));
}

TEST(MemStreamTest, FixedBlockWritesWhatFitsAndGrowableBlockGrows)
{
   char block[4] = {};
   MemStream fixed(block, 4, true);
   EXPECT_FALSE(fixed.write(6, "uvwxyz"));
   EXPECT_EQ(fixed.getStatus(), Stream::IOError);
   EXPECT_EQ(std::string(block, 4), "uvwx");

   MemStream grow;
   EXPECT_TRUE(grow.write(std::uint32_t(0x11223344)));
   // writeText adds neither a length nor a terminator: 4 bytes of integer and 4 of text make 8.
   EXPECT_TRUE(grow.writeText("tail"));
   EXPECT_EQ(grow.getStreamSize(), 8u);
   EXPECT_TRUE(grow.setPosition(0));
   std::uint32_t v = 0;
   EXPECT_TRUE(grow.read(&v));
   EXPECT_EQ(v, 0x11223344u);
}

TEST(ResizeFilterStreamTest, WindowsShareOneSourceAndRestoreItsPosition)
{
   const std::string text = "0123456789ABCDEFGHIJ";
   MemStream source(text.data(), std::uint32_t(text.size()));
   ResizeFilterStream a, b;
   a.attachStream(&source);
   b.attachStream(&source);
   ASSERT_TRUE(a.setStreamOffset(2, 5));  // "23456"
   ASSERT_TRUE(b.setStreamOffset(10, 6)); // "ABCDEF"
   // Neither window starts at 17, so each read has to seek the source itself and then put it back.
   source.setPosition(17);
   char x[3] = {}, y[3] = {};
   EXPECT_TRUE(a.read(3, x));
   EXPECT_TRUE(b.read(3, y));
   EXPECT_EQ(std::string(x, 3), "234");
   EXPECT_EQ(std::string(y, 3), "ABC");
   EXPECT_EQ(source.getPosition(), 17u);
   EXPECT_EQ(a.getPosition(), 3u);
   EXPECT_FALSE(b.hasCapability(Stream::StreamWrite));
}

TEST(ResizeFilterStreamTest, WindowOutsideTheSourceIsRefused)
{
   const std::string text = "0123456789";
   MemStream source(text.data(), 10);
   ResizeFilterStream w;
   w.attachStream(&source);
   // 8 + 3 is 11, one past the ten bytes available.
   EXPECT_FALSE(w.setStreamOffset(8, 3));
   EXPECT_EQ(w.getStatus(), Stream::Closed);
   EXPECT_FALSE(w.setStreamOffset(0xFFFFFFF0u, 0x20)); // wraps in 32 bits
   EXPECT_TRUE(w.setStreamOffset(10, 0));              // empty window at the very end
   EXPECT_EQ(w.getStatus(), Stream::Ok);
   char c;
   EXPECT_FALSE(w.read(1, &c));
   EXPECT_EQ(w.getStatus(), Stream::EOS);
}

} // namespace
