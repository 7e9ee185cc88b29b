/*
 * Converts between UTF-8 and UTF-16 in buffers the caller provides, one code point at a time. The
 * UTF-8 direction decodes a sequence and writes one unit or a surrogate pair; the other joins
 * pairs and writes one to four bytes. Bad input turns into a replacement character and conversion
 * goes on, while a full output buffer ends it between two code points.
 */
#include "core/unicodeText.h"

#include <cstdint>

namespace {

// Decodes one sequence at text[at]; sets used to the bytes taken (at least 1) and answers the
// code point, or U+FFFD for an ill-formed part.
char32_t decodeOne(std::string_view text, std::size_t at, std::size_t& used)
{
   const auto byte = [&](std::size_t i) { return std::uint8_t(text[at + i]); };
   const std::uint8_t lead = byte(0);
   // used grows only with accepted bytes, so after an ill-formed part decoding restarts at the
   // byte that broke it: E2 82 41 gives U+FFFD for the first two bytes, then "A".
   used = 1;
   if (lead < 0x80)
      return lead;
   std::size_t length = 0;
   char32_t value = 0;
   std::uint8_t low = 0x80, high = 0xBF; // allowed range of the second byte
   // C0 and C1 could only start overlong two-byte forms, so they end in the replacement branch
   // together with stray continuation bytes.
   if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
      value = lead & 0x1F;
   }
   else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      value = lead & 0x0F;
      if (lead == 0xE0)
         low = 0xA0; // overlong
      if (lead == 0xED)
         high = 0x9F; // surrogates
   }
   else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      value = lead & 0x07;
      if (lead == 0xF0)
         low = 0x90; // overlong
      if (lead == 0xF4)
         high = 0x8F; // past U+10FFFF
   }
   else {
      return kReplacementCharacter;
   }
   for (std::size_t i = 1; i < length; ++i) {
      if (at + i >= text.size())
         return kReplacementCharacter;
      const std::uint8_t c = byte(i);
      const std::uint8_t lo = i == 1 ? low : 0x80, hi = i == 1 ? high : 0xBF;
      if (c < lo || c > hi)
         return kReplacementCharacter;
      // For E2 82 AC the value runs 0x02, 0x82, 0x20AC, which is the euro sign.
      value = (value << 6) | (c & 0x3F);
      used = i + 1;
   }
   return value;
}

} // namespace

std::size_t convertUTF8toUTF16(std::string_view text, char16_t* out, std::size_t maxUnits)
{
   std::size_t written = 0;
   std::size_t at = 0;
   while (at < text.size() && text[at] != '\0' && written < maxUnits) {
      std::size_t used = 1;
      const char32_t cp = decodeOne(text, at, used);
      if (cp > 0xFFFF) {
         // A pair is written whole or not at all, so one free unit may stay unused.
         if (written + 2 > maxUnits)
            break;
         const char32_t v = cp - 0x10000;
         // U+1F600 leaves v = 0xF600, which gives D83D and DE00.
         out[written++] = char16_t(0xD800 + (v >> 10));
         out[written++] = char16_t(0xDC00 + (v & 0x3FF));
      }
      else {
         out[written++] = char16_t(cp);
      }
      at += used;
   }
   return written;
}

std::size_t lengthUTF16(const char16_t* text)
{
   std::size_t n = 0;
   if (text)
      while (text[n])
         ++n;
   return n;
}

std::size_t convertUTF16toUTF8(const char16_t* text, std::size_t n, char* out, std::size_t capacity)
{
   if (!out || capacity == 0)
      return 0;
   std::size_t written = 0;
   for (std::size_t i = 0; text && i < n && text[i]; ++i) {
      char32_t cp = text[i];
      // The i + 1 < n test keeps the look-ahead inside the given units; a high surrogate in the
      // last place counts as a lone one.
      if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < n && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
         cp = 0x10000 + ((cp - 0xD800) << 10) + (char32_t(text[i + 1]) - 0xDC00);
         ++i;
      } else if (cp >= 0xD800 && cp <= 0xDFFF) {
         cp = kReplacementCharacter;
      }
      char bytes[4];
      std::size_t count = 0;
      if (cp < 0x80) {
         bytes[count++] = char(cp);
      } else if (cp < 0x800) {
         bytes[count++] = char(0xC0 | (cp >> 6));
         bytes[count++] = char(0x80 | (cp & 0x3F));
      } else if (cp < 0x10000) {
         bytes[count++] = char(0xE0 | (cp >> 12));
         bytes[count++] = char(0x80 | ((cp >> 6) & 0x3F));
         bytes[count++] = char(0x80 | (cp & 0x3F));
      } else {
         bytes[count++] = char(0xF0 | (cp >> 18));
         bytes[count++] = char(0x80 | ((cp >> 12) & 0x3F));
         bytes[count++] = char(0x80 | ((cp >> 6) & 0x3F));
         bytes[count++] = char(0x80 | (cp & 0x3F));
      }
      // The extra 1 keeps room for the terminator. Stopping here, not skipping, makes the output a
      // true prefix of the text.
      if (written + count + 1 > capacity)
         break;
      for (std::size_t k = 0; k < count; ++k)
         out[written++] = bytes[k];
   }
   out[written] = '\0';
   return written;
}
