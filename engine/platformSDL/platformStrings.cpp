/*
 * Puts the C runtime's string calls behind the platform layer's own names, mostly one call each.
 * The differences are in the results: comparisons are reduced to their sign, characters pass
 * through unsigned char before they are classified, and cut or failed formatting comes back as -1.
 * The hexadecimal functions share hexDigit and skipHexPrefix, so they agree on what a digit and a
 * prefix are.
 */
#include "platformSDL/platformStrings.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace {

int sign(int v)
{
   // Each comparison is 0 or 1: 7 gives 1 - 0, -7 gives 0 - 1, and 0 gives 0.
   return (v > 0) - (v < 0);
}

int upper(int c)
{
   // The ctype functions take only unsigned char values or EOF; a plain char above 127 can be
   // negative, hence the cast.
   return std::toupper(static_cast<unsigned char>(c));
}

int hexDigit(int c)
{
   c = upper(c);
   if (c >= '0' && c <= '9')
      return c - '0';
   if (c >= 'A' && c <= 'F')
      return c - 'A' + 10;
   return -1;
}

const char* skipHexPrefix(const char* text)
{
   // text[1] is read only after text[0] proved to be '0', so an empty text is not read past its
   // terminator.
   return (text[0] == '0' && upper(text[1]) == 'X') ? text + 2 : text;
}

} // namespace

std::size_t stringLength(const char* text)
{
   return std::strlen(text);
}

char* copyString(char* destination, const char* source)
{
   return std::strcpy(destination, source);
}

char* copyStringN(char* destination, const char* source, std::size_t n)
{
   // When source is shorter than n, strncpy fills the rest of the n characters with zeros, so
   // destination needs room for all n.
   return std::strncpy(destination, source, n);
}

char* appendString(char* destination, const char* source)
{
   return std::strcat(destination, source);
}

int compareStrings(const char* a, const char* b)
{
   return sign(std::strcmp(a, b));
}

int compareStringsN(const char* a, const char* b, std::size_t n)
{
   return sign(std::strncmp(a, b, n));
}

int compareStringsNoCase(const char* a, const char* b)
{
   return sign(strcasecmp(a, b));
}

int compareStringsNoCaseN(const char* a, const char* b, std::size_t n)
{
   return sign(strncasecmp(a, b, n));
}

const char* findChar(const char* text, int c)
{
   return std::strchr(text, c);
}

char* findChar(char* text, int c)
{
   return std::strchr(text, c);
}

const char* findLastChar(const char* text, int c)
{
   return std::strrchr(text, c);
}

char* findLastChar(char* text, int c)
{
   return std::strrchr(text, c);
}

const char* findSubstring(const char* text, const char* pattern)
{
   return std::strstr(text, pattern);
}

char* findSubstring(char* text, const char* pattern)
{
   return std::strstr(text, pattern);
}

const char* findSubstringNoCase(const char* text, const char* pattern)
{
   if (!text || !pattern || !*pattern)
      return text;
   const std::size_t n = std::strlen(pattern);
   // A tail shorter than the pattern cannot match, because the comparison stops at the terminator.
   for (const char* p = text; *p; ++p)
      if (strncasecmp(p, pattern, n) == 0)
         return p;
   return nullptr;
}

char* stringToUpper(char* text)
{
   if (text)
      for (char* p = text; *p; ++p)
         *p = char(upper(*p));
   return text;
}

char* stringToLower(char* text)
{
   if (text)
      for (char* p = text; *p; ++p)
         *p = char(std::tolower(static_cast<unsigned char>(*p)));
   return text;
}

std::size_t spanExcludingChars(const char* text, const char* set)
{
   return std::strcspn(text, set);
}

char* tokenizeString(char* text, const char* delimiters)
{
   // strtok writes terminators into text, so it must be writable and stay alive until the last
   // token is read.
   return std::strtok(text, delimiters);
}

int stringToInt(const char* text)
{
   return std::atoi(text);
}

float stringToFloat(const char* text)
{
   return float(std::atof(text));
}

bool stringToBool(const char* text)
{
   if (!text)
      return false;
   // "TRUE" and "0.5" are true; "0" and "abc" both read as 0.0 and are false.
   return strcasecmp(text, "true") == 0 || std::atof(text) != 0.0;
}

std::uint32_t hexToInt(const char* text)
{
   if (!text)
      return 0;
   std::uint32_t value = 0;
   // The terminator is no digit and ends the loop. "0x1F" gives 1, then 1 * 16 + 15 = 31. Beyond
   // eight digits the unsigned value wraps and keeps the last eight.
   for (const char* p = skipHexPrefix(text); hexDigit(*p) >= 0; ++p)
      value = value * 16u + std::uint32_t(hexDigit(*p));
   return value;
}

bool isHexString(const char* text)
{
   // The limit counts the prefix: "0x" and eight digits make 10, enough for a 32-bit value.
   if (!text || std::strlen(text) > 10)
      return false;
   for (const char* p = skipHexPrefix(text); *p; ++p)
      if (hexDigit(*p) < 0)
         return false;
   return true;
}

bool isDigitChar(int c)
{
   return std::isdigit(static_cast<unsigned char>(c)) != 0;
}

bool isAlphaChar(int c)
{
   return std::isalpha(static_cast<unsigned char>(c)) != 0;
}

bool isAlphaNumChar(int c)
{
   return std::isalnum(static_cast<unsigned char>(c)) != 0;
}

bool isSpaceChar(int c)
{
   return std::isspace(static_cast<unsigned char>(c)) != 0;
}

int formatStringV(char* buffer, std::size_t size, const char* format, va_list args)
{
   if (!buffer || size == 0)
      return -1;
   const int n = std::vsnprintf(buffer, size, format, args);
   // After a failed format the buffer's content is not specified, so it is made an empty text.
   if (n < 0) {
      buffer[0] = '\0';
      return -1;
   }
   // vsnprintf returns the length the whole text needs without its terminator. With size 8, 7
   // fits, while 8 already means that a character was cut.
   return std::size_t(n) < size ? n : -1;
}

int formatString(char* buffer, std::size_t size, const char* format, ...)
{
   va_list args;
   va_start(args, format);
   const int n = formatStringV(buffer, size, format, args);
   va_end(args);
   return n;
}

int printToStdout(const char* format, ...)
{
   va_list args;
   va_start(args, format);
   const int n = std::vprintf(format, args);
   va_end(args);
   return n;
}

std::size_t copyStringList(char* buffer, std::size_t size, ...)
{
   if (!buffer || size == 0)
      return 0;
   std::size_t used = 0;
   va_list args;
   va_start(args, size);
   while (const char* text = va_arg(args, const char*)) {
      // One byte is held back for the terminator. With size 8 and 5 used, at most 2 more fit; used
      // never passes size - 1, so the subtraction cannot wrap.
      const std::size_t n = std::min(std::strlen(text), size - 1 - used);
      std::memcpy(buffer + used, text, n);
      used += n;
   }
   va_end(args);
   buffer[used] = '\0';
   return used;
}

void sortArray(void* base, std::size_t count, std::size_t elementSize, int (*compare)(const void*, const void*))
{
   if (count > 1)
      std::qsort(base, count, elementSize, compare);
}

int scanString(const char* text, const char* format, ...)
{
   int conversions = 0;
   // Each character is looked at alone, so "%%" counts one less than its signs and suppressed
   // conversions such as "%*d" count too.
   for (const char* p = format; *p; ++p)
      if (p[0] == '%' && p[1] != '%')
         ++conversions;
   if (conversions == 0 || conversions > 20)
      return 0;
   va_list args;
   va_start(args, format);
   const int r = std::vsscanf(text, format, args);
   va_end(args);
   return r;
}

float randomUnitFloat()
{
   return float(double(std::rand()) / double(RAND_MAX));
}
