// The movie reader's bit fields against a plain bit-by-bit reading of the same bytes: values of
// every width from 0 to 40 bits at every bit offset, mixed with byte reads that realign, and
// the state a read that runs out leaves (failed, nothing left, zero answered).
#include "swf/swfBits.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

// Bit i of the stream, most significant bit of each byte first.
std::uint32_t bitAt(const std::vector<std::uint8_t>& bytes, std::size_t i)
{
   return (bytes[i / 8] >> (7 - i % 8)) & 1u;
}

std::uint32_t expectedField(const std::vector<std::uint8_t>& bytes, std::size_t from, int bits)
{
   std::uint32_t v = 0;
   for (int k = 0; k < bits; ++k)
      v = (v << 1) | bitAt(bytes, from + std::size_t(k));
   return v;
}

TEST(SwfBits, FieldsOfEveryWidthAtEveryOffsetReadAsBitByBit)
{
   std::vector<std::uint8_t> bytes(64);
   std::uint32_t seed = 12345;
   for (std::uint8_t& b : bytes) {
      seed = seed * 1103515245u + 12345u;
      b = std::uint8_t(seed >> 16);
   }
   for (int offset = 0; offset < 8; ++offset)
      for (int bits = 0; bits <= 40; ++bits) {
         gameswf::BitReader r(bytes.data(), bytes.size());
         r.ubits(offset);
         EXPECT_EQ(r.ubits(bits), expectedField(bytes, std::size_t(offset), bits)) << offset << " + " << bits;
         std::uint32_t field = expectedField(bytes, std::size_t(offset + bits), bits);
         if (bits > 0 && bits < 32 && (field >> (bits - 1)) != 0)
            field |= ~0u << bits; // sign-extended
         EXPECT_EQ(r.sbits(bits), std::int32_t(field)) << "signed, " << offset << " + " << bits;
         // A byte read starts at the next whole byte.
         const std::size_t used = std::size_t(offset + 2 * bits);
         EXPECT_EQ(r.u8(), bytes[(used + 7) / 8]) << offset << " + " << bits;
         EXPECT_TRUE(r.ok());
      }
}

TEST(SwfBits, AFieldRunningPastTheEndFailsAndUsesUpTheRest)
{
   const std::vector<std::uint8_t> bytes = {0xA5, 0x3C};
   struct Case {
      int first, second;
      bool ok;
      std::uint32_t value;
   };
   for (const Case& c : {Case{3, 13, true, expectedField(bytes, 3, 13)}, Case{3, 14, false, 0}, Case{0, 17, false, 0},
                         Case{16, 1, false, 0}, Case{9, 0, true, 0}}) {
      SCOPED_TRACE(std::to_string(c.first) + " then " + std::to_string(c.second));
      gameswf::BitReader r(bytes.data(), bytes.size());
      r.ubits(c.first);
      EXPECT_EQ(r.ubits(c.second), c.value);
      EXPECT_EQ(r.ok(), c.ok);
      if (!c.ok) {
         EXPECT_EQ(r.remaining(), 0u);
         EXPECT_EQ(r.ubits(1), 0u);
      }
   }
}

} // namespace
