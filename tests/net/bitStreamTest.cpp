/*
 * Round-trips the BitStream field types through memory and checks the edges: values out of range,
 * access past the end, strings that are too long. Most tests write through Buffer::writer and then
 * take a reader from the same Buffer, repeating the order and widths of the writes. The tests for
 * running off the end use small arrays of their own, so that the exact number of bits left is
 * known.
 */
#include "net/bitStream.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Member order matters here: bytes must be initialised before writer, which takes its address and
// size. Resizing bytes afterwards could leave writer pointing at freed memory.
struct Buffer {
   std::vector<std::uint8_t> bytes = std::vector<std::uint8_t>(1024, 0);
   BitStream writer{bytes.data(), std::uint32_t(bytes.size())};
   // A reader over exactly the bits written.
   BitStream reader()
   {
      BitStream r(bytes.data(), std::uint32_t(bytes.size()));
      // Without the limit the zeros behind the written data would read as valid fields, and
      // getBitsLeft() could not come down to 0.
      r.setBitLimit(writer.getBitPosition());
      return r;
   }
};

TEST(BitStream, MixedFieldsRoundTripUnaligned)
{
   Buffer b;
   BitStream& w = b.writer;
   w.writeFlag(true);
   // One flag bit and these 3 bits put the 32-bit fields that follow 4 bits off a byte boundary.
   w.writeInt(5, 3);
   w.writeInt(0xFFFFFFFFu, 32);
   w.writeSignedInt(-77, 9);
   // The range 3 to 4098 holds 4096 values, and the top one is what a width one bit too small
   // would lose.
   w.writeRangedU32(4098, 3, 4098);
   w.write(std::uint32_t(0xDEADBEEF));
   w.write(3.25f);
   w.writeString("ZEB YOLVERN");
   w.writeFlag(false);
   ASSERT_TRUE(w.isValid());

   BitStream r = b.reader();
   EXPECT_TRUE(r.readFlag());
   EXPECT_EQ(r.readInt(3), 5u);
   EXPECT_EQ(r.readInt(32), 0xFFFFFFFFu);
   EXPECT_EQ(r.readSignedInt(9), -77);
   EXPECT_EQ(r.readRangedU32(3, 4098), 4098u);
   std::uint32_t u = 0;
   float f = 0;
   r.read(&u);
   r.read(&f);
   EXPECT_EQ(u, 0xDEADBEEFu);
   EXPECT_EQ(f, 3.25f);
   char text[256];
   EXPECT_TRUE(r.readString(text, sizeof(text)));
   EXPECT_STREQ(text, "ZEB YOLVERN");
   EXPECT_FALSE(r.readFlag());
   EXPECT_TRUE(r.isValid());
   EXPECT_EQ(r.getBitsLeft(), 0u);
}

TEST(BitStream, IntegersKeepOnlyTheirLowBitsAndClampMagnitudes)
{
   Buffer b;
   b.writer.writeInt(0x3FF, 7);         // low 7 bits: 0x7F
   // A signed field of n bits holds magnitudes up to 2^(n-1) - 1, so 6 bits end at 31 and the 9
   // bits used for -77 above end at 255.
   b.writer.writeSignedInt(1000, 6);    // clamped to 31
   b.writer.writeRangedU32(99, 10, 20); // clamped to 20
   BitStream r = b.reader();
   EXPECT_EQ(r.readInt(7), 0x7Fu);
   EXPECT_EQ(r.readSignedInt(6), 31);
   EXPECT_EQ(r.readRangedU32(10, 20), 20u);
}

TEST(BitStream, ReadPastTheEndGivesZerosAndStaysFailed)
{
   std::uint8_t data[2] = {0xFF, 0xFF};
   BitStream r(data, sizeof(data));
   EXPECT_EQ(r.readInt(12), 0xFFFu);
   EXPECT_EQ(r.readInt(8), 0u); // only 4 bits were left
   EXPECT_FALSE(r.isValid());
   // All the data bits are ones, so false here comes from the failed state and not from the
   // buffer.
   EXPECT_FALSE(r.readFlag());
   // Starting at 7 shows that a failed read still overwrites its output with zero.
   std::uint32_t v = 7;
   EXPECT_FALSE(r.read(&v));
   EXPECT_EQ(v, 0u);
   char text[8] = "x";
   EXPECT_FALSE(r.readString(text, sizeof(text)));
   EXPECT_STREQ(text, "");
}

TEST(BitStream, StringLengthPastTheDataFailsWithoutOverrun)
{
   std::uint8_t data[3] = {200, 'a', 'b'}; // claims 200 characters
   BitStream r(data, sizeof(data));
   // The buffer has room for 200 characters, so it is the end of the data that makes the read
   // fail, not the size of text.
   char text[256];
   EXPECT_FALSE(r.readString(text, sizeof(text)));
   EXPECT_STREQ(text, "");
   EXPECT_FALSE(r.isValid());
}

TEST(BitStream, WritePastTheEndFailsAndWritesNothingFurther)
{
   std::uint8_t data[2] = {};
   BitStream w(data, sizeof(data));
   w.writeInt(0xABC, 12);
   w.writeInt(0x1F, 5); // one bit too many
   EXPECT_FALSE(w.isValid());
   // A write that does not fit is refused whole: the position stays at 12 instead of moving to 16
   // or 17.
   EXPECT_EQ(w.getBitPosition(), 12u);
   // One bit would still fit into the 4 that are left, but a failed stream takes no more writes.
   w.writeFlag(true);
   EXPECT_EQ(w.getBitPosition(), 12u);
}

TEST(BitStream, StringsAreCutToTheirLimit)
{
   Buffer b;
   // 300 characters exceed the 255 that writeString keeps when no limit is given; the buffer below
   // adds one byte for the terminator.
   const std::string longText(300, 'q');
   b.writer.writeString(longText.c_str());
   b.writer.writeString("abcdefgh", 3);
   // A null pointer is written as an empty string, so the reader still finds a field here.
   b.writer.writeString(static_cast<const char*>(nullptr));
   BitStream r = b.reader();
   char text[256];
   r.readString(text, sizeof(text));
   EXPECT_EQ(std::strlen(text), 255u);
   r.readString(text, sizeof(text));
   EXPECT_STREQ(text, "abc");
   r.readString(text, sizeof(text));
   EXPECT_STREQ(text, "");
   EXPECT_TRUE(r.isValid());
}

// expected is the value after clamping to 0..1, or to -1..1 when isSigned is set, and before the
// rounding to steps.
struct FloatCase {
   float value;
   std::uint32_t bits;
   bool isSigned;
   float expected;
};

class BitStreamFloat : public ::testing::TestWithParam<FloatCase> {};

TEST_P(BitStreamFloat, QuantisesWithinOneStep)
{
   const FloatCase c = GetParam();
   Buffer b;
   c.isSigned ? b.writer.writeSignedFloat(c.value, c.bits) : b.writer.writeFloat(c.value, c.bits);
   BitStream r = b.reader();
   const float got = c.isSigned ? r.readSignedFloat(c.bits) : r.readFloat(c.bits);
   // n bits give 2^n - 1 steps across the range: 8 unsigned bits make steps of 1/255, 9 signed
   // bits steps of 2/511. Rounding to the nearest step errs by at most half of one, and 1e-6
   // covers float arithmetic.
   const float step = (c.isSigned ? 2.0f : 1.0f) / float((1u << c.bits) - 1);
   EXPECT_NEAR(got, c.expected, step * 0.5f + 1e-6f);
}

// 1.7, -0.5 and -3 lie outside their ranges and come back as the nearest end; NaN comes back as 0.
INSTANTIATE_TEST_SUITE_P(Ranges, BitStreamFloat,
                         ::testing::Values(FloatCase{0.0f, 8, false, 0.0f}, FloatCase{1.0f, 8, false, 1.0f},
                                           FloatCase{0.3f, 10, false, 0.3f}, FloatCase{1.7f, 8, false, 1.0f},
                                           FloatCase{-0.5f, 8, false, 0.0f}, FloatCase{NAN, 8, false, 0.0f},
                                           FloatCase{-1.0f, 9, true, -1.0f}, FloatCase{0.25f, 12, true, 0.25f},
                                           FloatCase{-3.0f, 9, true, -1.0f}));

TEST(BitStream, AffineTransformKeepsPositionAndRotation)
{
   const MatrixF m(EulerF(0.3f, -0.7f, 2.1f), Point3F(10.5f, -3.0f, 200.25f));
   Buffer b;
   b.writer.writeAffineTransform(m);
   BitStream r = b.reader();
   MatrixF back;
   r.readAffineTransform(&back);
   ASSERT_TRUE(r.isValid());
   EXPECT_TRUE(back.equal(m, 1e-5f));
}

TEST(BitStream, NormalVectorAndPointsRoundTrip)
{
   Buffer b;
   const Point3F normal = Point3F(0.2f, -0.9f, 0.4f).normalized();
   b.writer.writeNormalVector(normal, 12);
   b.writer.setCompressionPoint(Point3F(100, 100, 0));
   b.writer.writeCompressedPoint(Point3F(101.234f, 99.5f, 3.0f), 0.01f); // near: 16-bit axes
   b.writer.writeCompressedPoint(Point3F(1e6f, 0.0f, 0.0f), 0.01f);      // far: raw floats
   b.writer.writePackedPoint(Point3F(-12.34f, 5.0f, 0.01f), 0.01f);
   BitStream r = b.reader();
   // The compression point is not part of the stream. The reader must set the same one before it
   // reads, or near points come out shifted.
   r.setCompressionPoint(Point3F(100, 100, 0));
   Point3F n, p1, p2, p3;
   r.readNormalVector(&n, 12);
   r.readCompressedPoint(&p1, 0.01f);
   r.readCompressedPoint(&p2, 0.01f);
   r.readPackedPoint(&p3, 0.01f);
   ASSERT_TRUE(r.isValid());
   EXPECT_TRUE(n.equal(normal, 2e-3f));
   // The x offset of 1.234 from the compression point is about 123 steps of 0.01, which reads back
   // as 101.23. The tolerance is half a step plus some slack for floats.
   EXPECT_TRUE(p1.equal(Point3F(101.23f, 99.5f, 3.0f), 0.006f));
   EXPECT_EQ(p2, Point3F(1e6f, 0.0f, 0.0f));
   EXPECT_TRUE(p3.equal(Point3F(-12.34f, 5.0f, 0.01f), 0.006f));
}

TEST(BitStream, PlaneAndMatrixAreRawFloats)
{
   Buffer b;
   const PlaneF plane(0.0f, 0.6f, 0.8f, -10.0f);
   const MatrixF m(EulerF(1, 2, 3), Point3F(4, 5, 6));
   b.writer.writePlaneF(plane);
   b.writer.writeMatrixF(m);
   // Four floats for the plane and sixteen for the matrix make 640 bits, with no header or padding
   // between them.
   EXPECT_EQ(b.writer.getBitPosition(), (4u + 16u) * 32u);
   BitStream r = b.reader();
   PlaneF p2;
   MatrixF m2;
   r.readPlaneF(&p2);
   r.readMatrixF(&m2);
   EXPECT_EQ(p2.x, plane.x);
   EXPECT_EQ(p2.d, plane.d);
   EXPECT_TRUE(m2.equal(m, 0.0f));
}

} // namespace
