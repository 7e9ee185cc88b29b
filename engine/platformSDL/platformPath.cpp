/*
 * Works on the text of a path alone and never asks the file system. joinPath ends in
 * normalizePath, which asks isDrivePath how many leading characters form a root. folderOf expects
 * a result of that step, because it searches for "/" only.
 */
#include "platformSDL/platformPath.h"

namespace {

bool isSeparator(char c)
{
   return c == '/' || c == '\\';
}

} // namespace

namespace Platform {

bool isDrivePath(std::string_view path)
{
   return path.size() >= 3 && path[1] == ':' && isSeparator(path[2]);
}

bool isAbsolutePath(std::string_view path)
{
   return (!path.empty() && isSeparator(path[0])) || isDrivePath(path);
}

std::string normalizePath(std::string_view path)
{
   std::string out(path);
   for (char& c : out)
      if (c == '\\')
         c = '/';
   // A root keeps its separator: "/" without it would become the empty (relative) path.
   const std::size_t rootLength = isDrivePath(out) ? 3 : (out.size() == 1 && out[0] == '/' ? 1 : 0);
   // "X:/" is no longer than its root of 3, so it stays; "X:/a/" becomes "X:/a".
   if (out.size() > rootLength && !out.empty() && out.back() == '/')
      out.pop_back();
   return out;
}

std::string joinPath(std::string_view base, std::string_view name)
{
   if (base.empty())
      return normalizePath(name);
   std::string joined(base);
   if (!isSeparator(joined.back()))
      joined.push_back('/');
   joined.append(name);
   return normalizePath(joined);
}

std::string_view folderOf(std::string_view normalizedPath)
{
   const std::size_t slash = normalizedPath.rfind('/');
   // The view points into the caller's text and is valid only as long as that text.
   return slash == std::string_view::npos ? std::string_view{} : normalizedPath.substr(0, slash);
}

} // namespace Platform
