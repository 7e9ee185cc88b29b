#pragma once
// BitReader: bounds-checked reads of SWF fields from a byte block the caller keeps alive.
// A read past the end yields zeros and sets the failed flag, which stays set; callers test
// ok() after a record instead of after each field.

#include "swf/swfKit.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace gameswf {

class BitReader {
public:
   BitReader(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}

   bool ok() const { return !m_failed; }
   void fail() { m_failed = true; }
   std::size_t position() const { return m_pos; }
   std::size_t size() const { return m_size; }
   std::size_t remaining() const { return m_pos < m_size ? m_size - m_pos : 0; }
   const std::uint8_t* here() const { return m_data + m_pos; }
   // Moves to a byte offset within the block; past the end fails.
   void seek(std::size_t pos);
   void skip(std::size_t bytes) { seek(m_pos + bytes); }
   void align() { m_bitCount = 0; }

   std::uint8_t u8();
   std::uint16_t u16();
   std::uint32_t u32();
   std::int16_t s16() { return std::int16_t(u16()); }
   float f32();
   double f64(); // ActionScript's word-swapped double
   // Unsigned and signed bit fields of up to 32 bits (a longer one gives its low 32); a field
   // running past the end fails, uses up what was left and reads 0.
   std::uint32_t ubits(int bits)
   {
      if (bits <= 0)
         return 0;
      if (std::size_t(bits) > std::size_t(m_bitCount) + 8 * remaining()) {
         failBits();
         return 0;
      }
      if (bits > 32)
         return ubitsLong(bits);
      // The field's bytes, at most five, straight from the block.
      const std::size_t bitPos = m_pos * 8 - std::size_t(m_bitCount);
      const std::size_t end = (bitPos + std::size_t(bits) + 7) / 8;
      std::uint64_t acc = 0;
      for (std::size_t i = bitPos / 8; i < end; ++i)
         acc = (acc << 8) | m_data[i];
      const int unused = int(end * 8 - (bitPos + std::size_t(bits)));
      m_pos = end;
      m_bitCount = unused;
      return std::uint32_t((acc >> unused) & ((std::uint64_t(1) << bits) - 1));
   }
   std::int32_t sbits(int bits);
   // 16.16 fixed point in bits.
   float fbits(int bits) { return float(sbits(bits)) / 65536.0f; }
   bool flag() { return ubits(1) != 0; }
   // A NUL-terminated text; an unterminated one fails.
   std::string cstring();
   // A text of one length byte.
   std::string pstring();

   rect read_rect();
   matrix read_matrix();
   // with_alpha: the CXFORMWITHALPHA of PlaceObject2.
   cxform read_cxform(bool with_alpha);
   rgba read_rgb();
   rgba read_rgba();

private:
   std::uint32_t ubitsLong(int bits);
   void failBits();

   const std::uint8_t* m_data;
   std::size_t m_size;
   std::size_t m_pos = 0; // past the byte whose last m_bitCount bits are unread
   int m_bitCount = 0;
   bool m_failed = false;
};

} // namespace gameswf
