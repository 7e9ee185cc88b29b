/*
 * Makes a folder, lends it to the files layer on request and takes both back on destruction. An
 * empty mPath marks a failed creation, after which nothing is installed or removed.
 */
#include "support/tempFolder.h"

#include "platformSDL/platformFolders.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace TestSupport {

TempFolder::TempFolder(std::string_view prefix)
{
   // mkdtemp replaces the six X's in place, so it needs a writable string.
   std::string pattern = (std::filesystem::temp_directory_path() / (std::string(prefix) + "_XXXXXX")).string();
   if (!mkdtemp(pattern.data())) {
      ADD_FAILURE() << "cannot make a temporary folder from " << pattern;
      return;
   }
   mPath = pattern;
}

TempFolder::~TempFolder()
{
   // The override goes first, so the files layer never points at a removed folder.
   if (mBaseFolders)
      Platform::overrideBaseFolders("", "");
   std::error_code ignored;
   if (!mPath.empty())
      std::filesystem::remove_all(mPath, ignored);
}

void TempFolder::useAsBaseFolders(std::string_view userSub, std::string_view workSub)
{
   if (mPath.empty())
      return; // the test has failed already
   const std::filesystem::path user = userSub.empty() ? mPath : mPath / userSub;
   const std::filesystem::path work = workSub.empty() ? mPath : mPath / workSub;
   std::error_code ignored;
   std::filesystem::create_directories(work, ignored);
   Platform::overrideBaseFolders(user.string(), work.string());
   mBaseFolders = true;
}

} // namespace TestSupport
