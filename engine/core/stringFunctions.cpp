/*
 * Copies C strings, prints byte counts, keeps one list of folder names for the whole process and
 * reads hexadecimal text. The list functions share a single vector behind one accessor, so an
 * added name is found by later lookups until the list is cleared. Both hexadecimal functions use
 * the same prefix and digit helpers, so a text the check accepts is parsed to its end.
 */
#include "core/stringFunctions.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

std::vector<std::string>& skippedDirectories()
{
   static std::vector<std::string> list;
   return list;
}

} // namespace

char* duplicateString(const char* text)
{
   if (!text)
      return nullptr;
   const std::size_t size = std::strlen(text) + 1;
   char* copy = static_cast<char*>(std::malloc(size));
   if (copy)
      std::memcpy(copy, text, size);
   return copy;
}

int formatByteSize(char* buffer, std::size_t capacity, std::uint32_t bytes)
{
   if (!buffer || capacity == 0)
      return -1;
   int n;
   if (bytes >= 0x100000u)
      n = std::snprintf(buffer, capacity, "%.3fM", double(bytes) / 1048576.0);
   else if (bytes >= 1024u)
      n = std::snprintf(buffer, capacity, "%.3fK", double(bytes) / 1024.0);
   else
      n = std::snprintf(buffer, capacity, "%u", unsigned(bytes));
   // snprintf answers the length the full text needs, so a result equal to capacity has already
   // lost its last character to the terminator.
   if (n < 0 || std::size_t(n) >= capacity)
      return -1;
   return n;
}

bool directoryIsSkipped(const char* name)
{
   if (!name)
      return false;
   for (const std::string& skipped : skippedDirectories())
      if (skipped == name)
         return true;
   return false;
}

void addSkippedDirectory(const char* name)
{
   if (name)
      skippedDirectories().emplace_back(name);
}

void clearSkippedDirectories()
{
   skippedDirectories().clear();
}

namespace {

int hexDigitValue(char c)
{
   if (c >= '0' && c <= '9')
      return c - '0';
   if (c >= 'a' && c <= 'f')
      return c - 'a' + 10;
   if (c >= 'A' && c <= 'F')
      return c - 'A' + 10;
   return -1;
}

const char* skipHexPrefix(const char* text)
{
   if (text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
      return text + 2;
   return text;
}

} // namespace

bool isHexNumberText(const char* text)
{
   // Ten characters are the prefix plus the eight digits of a 32-bit value.
   if (!text || std::strlen(text) > 10)
      return false;
   for (const char* p = skipHexPrefix(text); *p; ++p)
      if (hexDigitValue(*p) < 0)
         return false;
   return true;
}

std::int32_t parseHexNumberText(const char* text)
{
   if (!text)
      return 0;
   std::uint32_t value = 0;
   for (const char* p = skipHexPrefix(text); *p; ++p) {
      const int d = hexDigitValue(*p);
      if (d < 0)
         break;
      // "1F" gives 1, then 1 * 16 + 15 = 31; beyond eight digits the highest ones are shifted out.
      value = (value << 4) | std::uint32_t(d);
   }
   return std::int32_t(value);
}
