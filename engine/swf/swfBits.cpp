/*
 * Decodes numbers, strings, rectangles, matrices and colours from a little-endian byte block. Byte
 * reads go through u8(), which drops any unread bits of the current byte, while bit fields go
 * through ubits() and continue from m_bitCount. The rect, matrix and cxform readers align before
 * and after, so byte reads can follow them directly. Errors only set the sticky failed flag, which
 * the caller checks after a record.
 */
#include "swf/swfBits.h"

#include <cstring>

namespace gameswf {

void BitReader::seek(std::size_t pos)
{
   m_bitCount = 0;
   if (pos > m_size) {
      m_pos = m_size;
      m_failed = true;
      return;
   }
   m_pos = pos;
}

std::uint8_t BitReader::u8()
{
   m_bitCount = 0;
   if (m_pos >= m_size) {
      m_failed = true;
      return 0;
   }
   return m_data[m_pos++];
}

std::uint16_t BitReader::u16()
{
   const std::uint16_t lo = u8();
   return std::uint16_t(lo | (std::uint16_t(u8()) << 8));
}

std::uint32_t BitReader::u32()
{
   const std::uint32_t lo = u16();
   return lo | (std::uint32_t(u16()) << 16);
}

float BitReader::f32()
{
   const std::uint32_t u = u32();
   float f;
   std::memcpy(&f, &u, 4);
   return f;
}

double BitReader::f64()
{
   // The high word comes first, each word little-endian: bytes 00 00 F0 3F 00 00 00 00 give hi
   // 0x3FF00000 and lo 0, which is 1.0.
   const std::uint64_t hi = u32();
   const std::uint64_t lo = u32();
   const std::uint64_t u = (hi << 32) | lo;
   double d;
   std::memcpy(&d, &u, 8);
   return d;
}

std::uint32_t BitReader::ubitsLong(int bits)
{
   // A field longer than 32 bits keeps its low 32.
   ubits(bits - 32);
   return ubits(32);
}

void BitReader::failBits()
{
   // All that was left is used up, as a bit-by-bit read would.
   m_pos = m_size;
   m_bitCount = 0;
   m_failed = true;
}

std::int32_t BitReader::sbits(int bits)
{
   if (bits <= 0)
      return 0;
   std::uint32_t v = ubits(bits);
   // Sign extension: a 5-bit 11110 reads as 30, has bit 4 set and becomes 0xFFFFFFFE, or -2. At 32
   // bits the shift would be undefined, and v already holds its sign.
   if (bits < 32 && (v & (1u << (bits - 1))))
      v |= ~0u << bits;
   return std::int32_t(v);
}

std::string BitReader::cstring()
{
   m_bitCount = 0;
   const std::size_t start = m_pos;
   while (m_pos < m_size && m_data[m_pos] != 0)
      ++m_pos;
   if (m_pos >= m_size) {
      m_failed = true;
      return {};
   }
   std::string s(reinterpret_cast<const char*>(m_data + start), m_pos - start);
   ++m_pos;
   return s;
}

std::string BitReader::pstring()
{
   const std::size_t n = u8();
   // Checked before the string is built, so a length byte larger than the rest cannot read beyond
   // the block.
   if (n > remaining()) {
      m_failed = true;
      m_pos = m_size;
      return {};
   }
   std::string s(reinterpret_cast<const char*>(m_data + m_pos), n);
   m_pos += n;
   return s;
}

rect BitReader::read_rect()
{
   align();
   const int n = int(ubits(5));
   rect r;
   r.x_min = float(sbits(n));
   r.x_max = float(sbits(n));
   r.y_min = float(sbits(n));
   r.y_max = float(sbits(n));
   align();
   return r;
}

matrix BitReader::read_matrix()
{
   align();
   matrix m;
   if (flag()) {
      const int n = int(ubits(5));
      m.m[0][0] = fbits(n);
      m.m[1][1] = fbits(n);
   }
   if (flag()) {
      const int n = int(ubits(5));
      m.m[1][0] = fbits(n);
      m.m[0][1] = fbits(n);
   }
   const int n = int(ubits(5));
   m.m[0][2] = float(sbits(n));
   m.m[1][2] = float(sbits(n));
   align();
   return m;
}

cxform BitReader::read_cxform(bool with_alpha)
{
   align();
   cxform cx;
   const bool has_add = flag();
   const bool has_mult = flag();
   const int n = int(ubits(4));
   const int channels = with_alpha ? 4 : 3;
   // Multipliers precede addends in the data although has_add is the first flag; a stored 256 is a
   // factor of 1.0.
   if (has_mult)
      for (int i = 0; i < channels; ++i)
         cx.m[i][0] = float(sbits(n)) / 256.0f;
   if (has_add)
      for (int i = 0; i < channels; ++i)
         cx.m[i][1] = float(sbits(n));
   align();
   return cx;
}

rgba BitReader::read_rgb()
{
   rgba c;
   c.r = u8();
   c.g = u8();
   c.b = u8();
   c.a = 255;
   return c;
}

rgba BitReader::read_rgba()
{
   rgba c = read_rgb();
   c.a = u8();
   return c;
}

} // namespace gameswf
