/*
 * Folds, hashes, splits and compares resource paths byte by byte, with one shared folding so that
 * paths equal without case also hash alike.
 */
#include "core/resourcePath.h"

namespace {
inline int foldByte(char c)
{
   // The signed cast gives bytes from 0x80 up the same negative value on every platform, whatever
   // the signedness of char.
   const int v = static_cast<signed char>(c);
   return (v >= 'A' && v <= 'Z') ? v + 32 : v;
}
} // namespace

std::uint32_t hashPath(std::string_view text)
{
   // "Ab" folds to 97 and 98, giving 97 * 31 + 98 = 3105, the same as "ab".
   std::uint32_t h = 0;
   for (const char c : text)
      h = h * 31u + static_cast<std::uint32_t>(foldByte(c));
   return h;
}

std::uint32_t hashPath(const char* text)
{
   return text ? hashPath(std::string_view(text)) : 0;
}

SplitPath splitPath(std::string_view path)
{
   if (path.size() > kMaxResourcePath)
      path = path.substr(0, kMaxResourcePath);
   const std::size_t slash = path.rfind('/');
   if (slash == std::string_view::npos)
      return {std::string_view(), path};
   return {path.substr(0, slash), path.substr(slash + 1)};
}

bool equalsNoCase(std::string_view a, std::string_view b)
{
   if (a.size() != b.size())
      return false;
   for (std::size_t i = 0; i < a.size(); ++i)
      if (foldByte(a[i]) != foldByte(b[i]))
         return false;
   return true;
}
