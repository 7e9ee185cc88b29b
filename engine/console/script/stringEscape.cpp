/*
 * Converts text to and from the console's backslash escapes, in one pass over the input each way.
 * expandEscape replaces special bytes with sequences, and collapseEscape reads sequences back into
 * bytes. Both use the same colour table, so a colour digit means the same byte in either
 * direction.
 */
#include "console/script/stringEscape.h"

#include <cstdio>

namespace {

// The position is the digit after \c, so \c7 stands for byte 11. Bytes 9, 10 and 13 are left out
// because \t, \n and \r cover them.
constexpr char kColourBytes[10] = {1, 2, 3, 4, 5, 6, 7, 11, 12, 14};

int hexValue(char c)
{
   if (c >= '0' && c <= '9')
      return c - '0';
   if (c >= 'a' && c <= 'f')
      return c - 'a' + 10;
   if (c >= 'A' && c <= 'F')
      return c - 'A' + 10;
   return -1;
}

} // namespace

namespace Con {

std::string expandEscape(std::string_view raw)
{
   std::string out;
   out.reserve(raw.size() + 8);
   for (const char ch : raw) {
      // Where char is signed, a byte of 128 or more would be negative and pass the c < 32 test
      // below.
      const unsigned char c = static_cast<unsigned char>(ch);
      switch (c) {
      case '\n': out += "\\n"; continue;
      case '\r': out += "\\r"; continue;
      case '\t': out += "\\t"; continue;
      case '\\': out += "\\\\"; continue;
      case '"': out += "\\\""; continue;
      case '\'': out += "\\'"; continue;
      case 15: out += "\\cr"; continue;
      case 16: out += "\\cp"; continue;
      case 17: out += "\\co"; continue;
      default: break;
      }
      bool colour = false;
      for (int i = 0; i < 10; ++i)
         if (c == static_cast<unsigned char>(kColourBytes[i])) {
            out += "\\c";
            out += char('0' + i);
            colour = true;
            break;
         }
      if (colour)
         continue;
      // Always two digits: collapseEscape reads at most two, so a hex digit that follows in the
      // text is not absorbed. Byte 8 before "5" gives \x085.
      if (c < 32) {
         char buf[8];
         std::snprintf(buf, sizeof buf, "\\x%02x", c);
         out += buf;
         continue;
      }
      out += ch;
   }
   return out;
}

std::string collapseEscape(std::string_view in)
{
   std::string out;
   out.reserve(in.size());
   for (std::size_t i = 0; i < in.size(); ++i) {
      const char c = in[i];
      // A lone backslash at the end of the input has nothing to escape and is kept.
      if (c != '\\' || i + 1 >= in.size()) {
         out += c;
         continue;
      }
      const char e = in[++i];
      switch (e) {
      case 'n': out += '\n'; break;
      case 'r': out += '\r'; break;
      case 't': out += '\t'; break;
      case 'x': {
         int value = 0, digits = 0;
         while (digits < 2 && i + 1 < in.size() && hexValue(in[i + 1]) >= 0) {
            value = value * 16 + hexValue(in[++i]);
            ++digits;
         }
         if (digits == 0)
            out += 'x';
         else if (value != 0)
            out += char(value);
         break;
      }
      case 'c':
         if (i + 1 < in.size()) {
            const char k = in[i + 1];
            if (k >= '0' && k <= '9') {
               out += kColourBytes[k - '0'];
               ++i;
               break;
            }
            if (k == 'r' || k == 'p' || k == 'o') {
               out += char(k == 'r' ? 15 : k == 'p' ? 16 : 17);
               ++i;
               break;
            }
         }
         out += 'c';
         break;
      default: out += e; break;
      }
   }
   return out;
}

} // namespace Con
