#include "platformSDL/scriptFileGate.h"

#include "platformSDL/platformFolders.h"
#include "platformSDL/platformPath.h"
#include "services/print.h"

#include <filesystem>
#include <string>

namespace {

// True when path (lexically normal) names something below folder, not folder itself.
bool liesBelow(const std::filesystem::path& path, const char* folder)
{
   const std::filesystem::path base = std::filesystem::path(Platform::normalizePath(folder)).lexically_normal();
   const std::filesystem::path rest = path.lexically_relative(base);
   return !rest.empty() && rest != "." && *rest.begin() != "..";
}

bool allowed(const std::string& normal, Platform::ScriptFileChange change)
{
   if (Platform::isDrivePath(normal))
      return false;
   const std::filesystem::path path = std::filesystem::path(normal).lexically_normal();
   if (!Platform::isAbsolutePath(normal)) {
      // Relative paths are looked up below a base folder; they must not climb out of it.
      return !path.empty() && path != "." && *path.begin() != "..";
   }
   if (liesBelow(path, Platform::getUserDataDirectory()))
      return true;
   return change == Platform::ScriptFileChange::Delete && liesBelow(path, Platform::getCurrentDirectory());
}

} // namespace

namespace Platform {

bool allowScriptFileChange(const char* function, const char* path, ScriptFileChange change)
{
   if (!path || !*path)
      return true;
   if (allowed(normalizePath(path), change))
      return true;
   Print::error("%s: refused to %s %s: outside the user data folder", function ? function : "",
                change == ScriptFileChange::Delete ? "delete" : "write", path);
   return false;
}

} // namespace Platform
