/*
 * Copies a markup text into a console return buffer while leaving out recognised tags and control
 * bytes. The copy loop moves forward once through the input and asks tagLength at each '<' how
 * many bytes to skip; an answer of 0 makes the '<' ordinary text. Because removed tags are never
 * rescanned, text joined across a removed tag cannot form a new one.
 */
#include "gui/controls/guiMLTextStrip.h"

#include "console/consoleRegistration.h"

#include <cstddef>
#include <cstring>
#include <strings.h>

namespace {

// 63 bytes of text plus the terminator.
constexpr std::size_t kBufferSize = 64;

bool stopsArgument(char c)
{
   // The zero byte must be among the stops, as it is what keeps argument() inside the string.
   return c == 0 || c == '\n' || c == ':' || c == '>';
}

// The length of the argument at s up to want; 0 when the scan stops elsewhere or it is empty.
std::size_t argument(const char* s, char want)
{
   std::size_t i = 0;
   while (!stopsArgument(s[i]))
      ++i;
   return s[i] == want ? i : 0;
}

bool hasPrefix(const char* s, const char* prefix)
{
   return strncasecmp(s, prefix, std::strlen(prefix)) == 0;
}

// The length of a tag the stripper removes at s (which points at '<'), else 0.
std::size_t tagLength(const char* s)
{
   const char* at = s + 1;
   static const char* const kBare[] = {"spush>", "spop>", "sbreak>", "just:left>", "just:right>",
                                       "just:center>", "/a>", "/clip>"};
   for (const char* bare : kBare)
      if (hasPrefix(at, bare))
         return 1 + std::strlen(bare);
   // The one tag with two arguments: "<font:Arial:14>" gives face 5 and size 2, so 1 + 5 + 5 + 1 +
   // 2 + 1 = 15 bytes.
   if (hasPrefix(at, "font:")) {
      const std::size_t face = argument(at + 5, ':');
      if (!face)
         return 0;
      const std::size_t size = argument(at + 5 + face + 1, '>');
      return size ? 1 + 5 + face + 1 + size + 1 : 0;
   }
   if (hasPrefix(at, "color:")) {
      const std::size_t n = argument(at + 6, '>');
      // Exactly six bytes are required, but they are not checked to be hex digits.
      return n == 6 ? 1 + 6 + n + 1 : 0;
   }
   static const char* const kOneArgument[] = {"tag:", "bitmap:", "a:", "lmargin%:", "lmargin:", "rmargin%:",
                                              "rmargin:", "clip:", "div:", "tab:"};
   for (const char* prefix : kOneArgument) {
      if (!hasPrefix(at, prefix))
         continue;
      const std::size_t p = std::strlen(prefix);
      const std::size_t n = argument(at + p, '>');
      // The first matching prefix decides. An empty argument, or one holding a second ':' or a
      // newline, leaves the tag as text.
      return n ? 1 + p + n + 1 : 0;
   }
   return 0;
}

} // namespace

const char* stripMLControlChars(const char* text)
{
   if (!text)
      return nullptr;
   char* out = Con::getReturnBuffer(kBufferSize);
   std::size_t written = 0;
   for (const char* s = text; *s && written < kBufferSize - 1;) {
      const unsigned char c = static_cast<unsigned char>(*s);
      if (c < 32) {
         ++s;
         continue;
      }
      if (c == '<') {
         if (const std::size_t n = tagLength(s)) {
            s += n;
            continue;
         }
      }
      // A character is kept whole or not at all.
      const std::size_t need = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
      // With 62 bytes written, a two-byte character would need 64, so copying ends here, even if a
      // shorter character follows.
      if (written + need > kBufferSize - 1)
         break;
      out[written++] = *s++;
      // Checking each continuation byte keeps a cut-off sequence from carrying the read past the
      // terminator.
      for (std::size_t k = 1; k < need && (static_cast<unsigned char>(*s) & 0xC0) == 0x80; ++k)
         out[written++] = *s++;
   }
   out[written] = '\0';
   return out;
}

ConsoleFunction(StripMLControlChars, const char*, 2, 2, "")
{
   return stripMLControlChars(argv[1]);
}
