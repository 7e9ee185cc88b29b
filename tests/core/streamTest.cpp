/*
 * Tests the typed and text helpers of Stream through VecStream, an in-memory stream that supplies
 * the raw _read and _write they end in. Each test writes at the end of the vector, moves back to 0
 * and reads the values again in the same order.
 */
#include "core/stream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// A tiny growable stream to exercise the base helpers.
class VecStream : public Stream {
public:
   VecStream() { setStatus(Ok); }
   std::vector<unsigned char> bytes;
   std::uint32_t pos = 0;
   bool hasCapability(Capability) const override { return true; }
   std::uint32_t getPosition() const override { return pos; }
   bool setPosition(std::uint32_t p) override
   {
      if (p > bytes.size())
         return false;
      pos = p;
      return true;
   }
   std::uint32_t getStreamSize() override { return std::uint32_t(bytes.size()); }

protected:
   // A short read still copies what is left, then sets EOS and returns false. The subtraction
   // relies on pos never passing the end, which setPosition enforces.
   bool _read(std::size_t n, void* buf) override
   {
      const std::size_t avail = bytes.size() - pos;
      const std::size_t k = std::min(n, avail);
      std::memcpy(buf, bytes.data() + pos, k);
      pos += std::uint32_t(k);
      if (k < n) {
         setStatus(EOS);
         return false;
      }
      return true;
   }
   // Bytes are inserted at pos, so a write before the end shifts the later ones up instead of
   // replacing them.
   bool _write(std::size_t n, const void* buf) override
   {
      const auto* b = static_cast<const unsigned char*>(buf);
      bytes.insert(bytes.begin() + pos, b, b + n);
      pos += std::uint32_t(n);
      return true;
   }
};

} // namespace

TEST(Stream, ScalarsAreLittleEndianAndRoundTrip)
{
   VecStream s;
   s.write(std::uint32_t(0x11223344));
   s.write(std::int16_t(-2));
   s.write(1.5f);
   s.writeString("abc");
   EXPECT_EQ(s.bytes[0], 0x44);
   EXPECT_EQ(s.bytes[3], 0x11);
   s.setPosition(0);
   std::uint32_t u = 0;
   std::int16_t i = 0;
   float f = 0;
   std::string str;
   EXPECT_TRUE(s.read(&u));
   EXPECT_TRUE(s.read(&i));
   EXPECT_TRUE(s.read(&f));
   EXPECT_TRUE(s.readString(str));
   EXPECT_EQ(u, 0x11223344u);
   EXPECT_EQ(i, -2);
   EXPECT_EQ(f, 1.5f);
   EXPECT_EQ(str, "abc");
   // The failed read must also clear u, which still held 0x11223344.
   EXPECT_FALSE(s.read(&u));
   EXPECT_EQ(u, 0u);
   EXPECT_EQ(s.getStatus(), Stream::EOS);
}

TEST(Stream, LinesDropCarriageReturnAndLongStringsAreBounded)
{
   VecStream s;
   s.writeLine("one");
   s.writeText("two");
   s.setPosition(0);
   std::string line;
   EXPECT_TRUE(s.readLine(line));
   EXPECT_EQ(line, "one");
   EXPECT_TRUE(s.readLine(line));
   // The last line counts although no line end follows it; only the next call fails.
   EXPECT_EQ(line, "two");
   EXPECT_FALSE(s.readLine(line));

   VecStream l;
   l.write(std::uint32_t(1000));
   l.setPosition(0);
   EXPECT_FALSE(l.readLongString(line, 10));
}
