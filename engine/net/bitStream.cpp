/*
 * Packs values bit by bit into a buffer the caller supplies and unpacks them in the same order,
 * lowest bit of each byte first. The typed calls come down to writeBits and readBits, which check
 * bounds and share one position and one error flag. Once the flag is set, further bits are refused
 * until clearError or setBuffer resets it. A refused write leaves the position alone, while a
 * refused read gives zeros and jumps to the limit. Reader and writer must use the same order, bit
 * counts and scales.
 */
#include "net/bitStream.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <numbers>

BitStream::BitStream(void* buffer, std::uint32_t sizeBytes)
{
   setBuffer(buffer, sizeBytes);
}

void BitStream::setBuffer(void* buffer, std::uint32_t sizeBytes)
{
   mData = static_cast<std::uint8_t*>(buffer);
   // Bit positions are 32-bit: buffers beyond 512 MiB are cut.
   mBitCapacity = buffer ? std::min<std::uint32_t>(sizeBytes, 0x1FFFFFFFu) << 3 : 0;
   mBitLimit = mBitCapacity;
   mBitPos = 0;
   mError = false;
   setStatus(Ok);
}

void BitStream::setBitLimit(std::uint32_t bits)
{
   // Keeps mBitPos <= mBitLimit <= mBitCapacity; otherwise the unsigned subtraction mBitLimit -
   // mBitPos in readBits and writeBits would wrap around.
   mBitLimit = std::min(bits, mBitCapacity);
   if (mBitPos > mBitLimit)
      mBitPos = mBitLimit;
}

bool BitStream::setBitPosition(std::uint32_t bit)
{
   if (bit > mBitLimit) {
      setError();
      mBitPos = mBitLimit;
      return false;
   }
   mBitPos = bit;
   return true;
}

void BitStream::setError()
{
   mError = true;
   if (getStatus() == Ok)
      setStatus(EOS);
}

void BitStream::clearError()
{
   mError = false;
   setStatus(Ok);
}

bool BitStream::hasCapability(Capability cap) const
{
   return (cap & (StreamRead | StreamWrite | StreamPosition)) != 0;
}

// Takes bytes, not bits, and unlike setBitPosition leaves the position where it was on failure.
// With a limit of 12 bits the highest valid argument is 1.
bool BitStream::setPosition(std::uint32_t pos)
{
   if (pos > (mBitLimit >> 3)) {
      setError();
      return false;
   }
   mBitPos = pos << 3;
   return true;
}

bool BitStream::writeBits(std::uint32_t bitCount, const void* data)
{
   if (bitCount == 0)
      return true;
   // Compared with the room left, since mBitPos + bitCount could overflow. The check comes before
   // any byte is touched, so a write goes in whole or not at all.
   if (mError || bitCount > mBitLimit - mBitPos) {
      mError = true;
      setStatus(IOError);
      return false;
   }
   const std::uint8_t* src = static_cast<const std::uint8_t*>(data);
   if ((mBitPos & 7) == 0 && (bitCount & 7) == 0) {
      std::memcpy(mData + (mBitPos >> 3), src, bitCount >> 3);
      mBitPos += bitCount;
      return true;
   }
   for (std::uint32_t i = 0; i < bitCount; ++i) {
      const bool bit = (src[i >> 3] >> (i & 7)) & 1;
      std::uint8_t& dst = mData[mBitPos >> 3];
      const std::uint8_t mask = std::uint8_t(1u << (mBitPos & 7));
      // Clears as well as sets, so old buffer contents do not matter. Writing 5 in 3 bits at
      // position 3 sets bits 3 and 5 of the byte and clears bit 4.
      dst = bit ? std::uint8_t(dst | mask) : std::uint8_t(dst & ~mask);
      ++mBitPos;
   }
   return true;
}

bool BitStream::readBits(std::uint32_t bitCount, void* data)
{
   if (bitCount == 0)
      return true;
   std::uint8_t* dst = static_cast<std::uint8_t*>(data);
   // Whole bytes are stored: reading 9 bits fills 2 bytes of data, the 7 spare high bits being
   // zero.
   const std::uint32_t bytes = (bitCount + 7) >> 3;
   if (mError || bitCount > mBitLimit - mBitPos) {
      std::memset(dst, 0, bytes);
      mBitPos = mBitLimit;
      setError();
      return false;
   }
   if ((mBitPos & 7) == 0 && (bitCount & 7) == 0) {
      std::memcpy(dst, mData + (mBitPos >> 3), bytes);
      mBitPos += bitCount;
      return true;
   }
   std::memset(dst, 0, bytes);
   for (std::uint32_t i = 0; i < bitCount; ++i) {
      if ((mData[mBitPos >> 3] >> (mBitPos & 7)) & 1)
         dst[i >> 3] = std::uint8_t(dst[i >> 3] | (1u << (i & 7)));
      ++mBitPos;
   }
   return true;
}

bool BitStream::_read(std::size_t n, void* buf)
{
   // Rejects oversized counts before n is narrowed to 32 bits. With a limit of 100 bits, 14 bytes
   // fail here, while 13 pass and fail in readBits, which needs 104 bits.
   if (n > (std::size_t(mBitLimit) >> 3) + 1) {
      std::memset(buf, 0, n);
      mBitPos = mBitLimit;
      setError();
      return false;
   }
   return readBits(std::uint32_t(n) << 3, buf);
}

bool BitStream::_write(std::size_t n, const void* buf)
{
   if (n > (std::size_t(mBitLimit) >> 3) + 1) {
      mError = true;
      setStatus(IOError);
      return false;
   }
   return writeBits(std::uint32_t(n) << 3, buf);
}

// Returns the flag itself, not success, so a caller can branch on it while writing.
bool BitStream::writeFlag(bool value)
{
   const std::uint8_t b = value ? 1 : 0;
   writeBits(1, &b);
   return value;
}

bool BitStream::readFlag()
{
   std::uint8_t b = 0;
   readBits(1, &b);
   return b != 0;
}

void BitStream::writeInt(std::uint32_t value, std::uint32_t bitCount)
{
   // A count of 0 is treated as 1 and one above 32 as 32. Higher bits of value are dropped: 300 in
   // 8 bits goes out as 44.
   bitCount = std::clamp<std::uint32_t>(bitCount, 1, 32);
   if (bitCount < 32)
      value &= (1u << bitCount) - 1;
   std::uint8_t b[4] = {std::uint8_t(value), std::uint8_t(value >> 8), std::uint8_t(value >> 16),
                        std::uint8_t(value >> 24)};
   writeBits(bitCount, b);
}

std::uint32_t BitStream::readInt(std::uint32_t bitCount)
{
   bitCount = std::clamp<std::uint32_t>(bitCount, 1, 32);
   std::uint8_t b[4] = {};
   readBits(bitCount, b);
   return std::uint32_t(b[0]) | (std::uint32_t(b[1]) << 8) | (std::uint32_t(b[2]) << 16) | (std::uint32_t(b[3]) << 24);
}

// Sends a sign flag and then the magnitude, not two's complement. 8 bits hold -127..127, so -200
// is sent as -127.
void BitStream::writeSignedInt(std::int32_t value, std::uint32_t bitCount)
{
   bitCount = std::clamp<std::uint32_t>(bitCount, 2, 32);
   const std::uint32_t maxMagnitude = (bitCount == 32) ? 0x7FFFFFFFu : (1u << (bitCount - 1)) - 1;
   // Negating as unsigned keeps the lowest int32 from overflowing; min then holds its magnitude to
   // 0x7FFFFFFF.
   const std::uint32_t magnitude = std::min<std::uint32_t>(
       value < 0 ? std::uint32_t(0) - std::uint32_t(value) : std::uint32_t(value), maxMagnitude);
   writeFlag(value < 0);
   writeInt(magnitude, bitCount - 1);
}

std::int32_t BitStream::readSignedInt(std::uint32_t bitCount)
{
   bitCount = std::clamp<std::uint32_t>(bitCount, 2, 32);
   const bool negative = readFlag();
   const std::int32_t magnitude = std::int32_t(readInt(bitCount - 1) & 0x7FFFFFFFu);
   return negative ? -magnitude : magnitude;
}

std::uint32_t BitStream::bitsFor(std::uint32_t maxValue)
{
   return maxValue == 0 ? 1u : std::uint32_t(std::bit_width(maxValue));
}

void BitStream::writeRangedU32(std::uint32_t value, std::uint32_t min, std::uint32_t max)
{
   if (max < min)
      std::swap(min, max);
   value = std::clamp(value, min, max);
   // Only the offset from min is sent: 12 in 10..15 goes out as 2 in 3 bits, so the reader needs
   // the same bounds.
   writeInt(value - min, bitsFor(max - min));
}

std::uint32_t BitStream::readRangedU32(std::uint32_t min, std::uint32_t max)
{
   if (max < min)
      std::swap(min, max);
   const std::uint32_t v = readInt(bitsFor(max - min));
   // A corrupt value beyond the range is held inside it.
   return std::min(min + v, max);
}

namespace {
std::uint32_t maxForBits(std::uint32_t bitCount)
{
   return bitCount >= 32 ? 0xFFFFFFFFu : (1u << bitCount) - 1;
}
} // namespace

void BitStream::writeFloat(float value, std::uint32_t bitCount)
{
   bitCount = std::clamp<std::uint32_t>(bitCount, 1, 32);
   if (!(value >= 0.0f)) // NaN too
      value = 0.0f;
   value = std::min(value, 1.0f);
   // Double, as float cannot hold large codes exactly. At 8 bits 0.5 scales to 127.5, is rounded
   // to 128 and reads back as about 0.502.
   const double scaled = double(value) * double(maxForBits(bitCount));
   writeInt(std::uint32_t(std::lround(scaled)), bitCount);
}

float BitStream::readFloat(std::uint32_t bitCount)
{
   bitCount = std::clamp<std::uint32_t>(bitCount, 1, 32);
   return float(double(readInt(bitCount)) / double(maxForBits(bitCount)));
}

void BitStream::writeSignedFloat(float value, std::uint32_t bitCount)
{
   if (!(value >= -1.0f)) // NaN too
      value = -1.0f;
   // Maps -1..1 onto 0..1. Zero falls halfway between two codes and does not survive exactly: at 8
   // bits it returns as about 0.004.
   writeFloat((std::min(value, 1.0f) + 1.0f) * 0.5f, bitCount);
}

float BitStream::readSignedFloat(std::uint32_t bitCount)
{
   return readFloat(bitCount) * 2.0f - 1.0f;
}

bool BitStream::writeString(const char* text, std::uint32_t maxLen)
{
   maxLen = std::min<std::uint32_t>(maxLen, 255);
   const std::size_t len = text ? std::min<std::size_t>(std::strlen(text), maxLen) : 0;
   return write(std::uint8_t(len)) && write(len, text);
}

bool BitStream::readString(char* buffer, std::size_t size)
{
   if (size == 0)
      return false;
   buffer[0] = 0;
   std::uint8_t len = 0;
   if (!read(&len))
      return false;
   // Read in full before cutting, so the stream moves past the whole text even when buffer is
   // smaller. The length byte is at most 255, which fits; a size of 4 keeps 3 characters.
   char text[256];
   if (!read(len, text))
      return false;
   const std::size_t kept = std::min<std::size_t>(len, size - 1);
   std::memcpy(buffer, text, kept);
   buffer[kept] = 0;
   return true;
}

void BitStream::writePoint3F(const Point3F& p)
{
   write(p.x);
   write(p.y);
   write(p.z);
}

void BitStream::readPoint3F(Point3F* p)
{
   read(&p->x);
   read(&p->y);
   read(&p->z);
}

void BitStream::writePlaneF(const PlaneF& plane)
{
   write(plane.x);
   write(plane.y);
   write(plane.z);
   write(plane.d);
}

void BitStream::readPlaneF(PlaneF* plane)
{
   read(&plane->x);
   read(&plane->y);
   read(&plane->z);
   read(&plane->d);
}

void BitStream::writeMatrixF(const MatrixF& m)
{
   for (float v : m.m)
      write(v);
}

void BitStream::readMatrixF(MatrixF* m)
{
   for (float& v : m->m)
      read(&v);
}

void BitStream::writeAffineTransform(const MatrixF& m)
{
   writePoint3F(m.getPosition());
   // Strip any scale so the quaternion is built from a pure rotation.
   MatrixF rotation = m;
   rotation.setPosition(Point3F());
   for (int col = 0; col < 3; ++col) {
      Point3F axis(rotation(0, col), rotation(1, col), rotation(2, col));
      axis.normalize();
      rotation(0, col) = axis.x;
      rotation(1, col) = axis.y;
      rotation(2, col) = axis.z;
   }
   QuatF q(rotation);
   q.normalize();
   // q and -q turn alike: send the one with w >= 0 and rebuild w from x, y, z.
   if (q.w < 0.0f)
      q.set(-q.x, -q.y, -q.z, -q.w);
   // For q = (0, 0, -0.6, -0.8), z goes out as 0.6 and the reader finds w = sqrt(1 - 0.36) = 0.8.
   write(q.x);
   write(q.y);
   write(q.z);
}

void BitStream::readAffineTransform(MatrixF* m)
{
   Point3F pos;
   readPoint3F(&pos);
   QuatF q;
   read(&q.x);
   read(&q.y);
   read(&q.z);
   // A short stream or a non-finite value gives the identity rather than a half-read pose.
   if (!isValid() || !std::isfinite(q.x) || !std::isfinite(q.y) || !std::isfinite(q.z) || !std::isfinite(pos.x) ||
       !std::isfinite(pos.y) || !std::isfinite(pos.z)) {
      setError();
      m->identity();
      return;
   }
   // Rounding can bring the sum slightly above 1; w then becomes 0 and normalize rescales the
   // rest.
   const float ww = 1.0f - (q.x * q.x + q.y * q.y + q.z * q.z);
   q.w = ww > 0.0f ? std::sqrt(ww) : 0.0f;
   q.normalize();
   *m = q.toMatrix();
   m->setPosition(pos);
}

void BitStream::writeNormalVector(const Point3F& n, std::uint32_t bitCount)
{
   Point3F v = n;
   v.normalize();
   if (v.isZero())
      v.set(0.0f, 0.0f, 1.0f);
   // The angle is measured from +y towards +x, so (1, 0, 0) gives phi 0.5 and theta 0.5. Each
   // takes bitCount bits.
   const float phi = std::atan2(v.x, v.y) / std::numbers::pi_v<float>;                      // -1..1
   const float theta = std::acos(std::clamp(v.z, -1.0f, 1.0f)) / std::numbers::pi_v<float>; // 0..1
   writeSignedFloat(phi, bitCount);
   writeFloat(theta, bitCount);
}

void BitStream::readNormalVector(Point3F* n, std::uint32_t bitCount)
{
   const float phi = readSignedFloat(bitCount) * std::numbers::pi_v<float>;
   const float theta = readFloat(bitCount) * std::numbers::pi_v<float>;
   const float s = std::sin(theta);
   n->set(std::sin(phi) * s, std::cos(phi) * s, std::cos(theta));
}

namespace {
// Sent as a 2-bit tag before the point; the reader rejects the remaining value, 3.
enum PointKind : std::uint32_t { Small = 0, Medium = 1, Raw = 2 };
constexpr std::uint32_t kSmallBits = 16;
constexpr std::uint32_t kMediumBits = 24;
} // namespace

void BitStream::writeQuantisedPoint(const Point3F& p, const Point3F& origin, float scale)
{
   if (!(scale > 0.0f)) {
      writeInt(Raw, 2);
      writePoint3F(p);
      return;
   }
   const double inv = 1.0 / double(scale);
   double q[3];
   double largest = 0.0;
   for (int i = 0; i < 3; ++i) {
      // Offset in whole steps of scale: 12.34 at scale 0.01 is 1234 steps and fits the small form,
      // 2 + 3 * 16 = 50 bits. 400 is 40000 steps, above 32767, and takes the medium form of 74
      // bits.
      q[i] = std::round((double(p[i]) - double(origin[i])) * inv);
      // A NaN component must reach the raw form too (std::max would pass it by).
      largest = std::isnan(q[i]) ? q[i] : std::max(largest, std::fabs(q[i]));
      if (std::isnan(largest))
         break;
   }
   std::uint32_t bits = 0;
   if (!std::isfinite(largest))
      bits = 0;
   else if (largest < double(1u << (kSmallBits - 1)))
      bits = kSmallBits;
   else if (largest < double(1u << (kMediumBits - 1)))
      bits = kMediumBits;
   if (bits == 0) {
      writeInt(Raw, 2);
      writePoint3F(p);
      return;
   }
   writeInt(bits == kSmallBits ? Small : Medium, 2);
   for (double v : q)
      writeSignedInt(std::int32_t(v), bits);
}

void BitStream::readQuantisedPoint(Point3F* p, const Point3F& origin, float scale)
{
   const std::uint32_t kind = readInt(2);
   if (kind == Raw || !(scale > 0.0f)) {
      if (kind != Raw)
         setError();
      readPoint3F(p);
      return;
   }
   if (kind != Small && kind != Medium) {
      setError();
      *p = origin;
      return;
   }
   const std::uint32_t bits = kind == Small ? kSmallBits : kMediumBits;
   // When the stream has run out, the tag reads as 0, which is Small, and the steps as 0, so the
   // result is origin.
   for (int i = 0; i < 3; ++i)
      (*p)[i] = float(double(origin[i]) + double(readSignedInt(bits)) * double(scale));
}

void BitStream::writeCompressedPoint(const Point3F& p, float scale)
{
   // Reader and writer need the same mCompressionPoint at this moment, as it is not sent with the
   // point.
   writeQuantisedPoint(p, mCompressionPoint, scale);
}

void BitStream::readCompressedPoint(Point3F* p, float scale)
{
   readQuantisedPoint(p, mCompressionPoint, scale);
}

void BitStream::writePackedPoint(const Point3F& p, float scale)
{
   writeQuantisedPoint(p, Point3F(), scale);
}

void BitStream::readPackedPoint(Point3F* p, float scale)
{
   readQuantisedPoint(p, Point3F(), scale);
}
