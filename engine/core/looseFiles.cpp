/*
 * Replaces a file's content by writing a temporary beside it, named with the process id, and
 * renaming that over the target.
 */
#include "core/looseFiles.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace LooseFiles {

bool writeWhole(const char* path, std::string_view text)
{
   if (!path || !*path)
      return false;
   const std::string temp = std::string(path) + ".tmp" + std::to_string(::getpid());
   std::FILE* f = std::fopen(temp.c_str(), "wb");
   if (!f)
      return false;
   bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
   // fclose stands first so the handle is closed even after a short write.
   ok = std::fclose(f) == 0 && ok;
   std::error_code ec;
   if (ok)
      std::filesystem::rename(temp, path, ec);
   if (!ok || ec) {
      std::filesystem::remove(temp, ec);
      return false;
   }
   return true;
}

} // namespace LooseFiles
