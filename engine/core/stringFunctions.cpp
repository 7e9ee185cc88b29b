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
