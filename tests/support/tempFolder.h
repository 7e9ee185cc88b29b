#pragma once
// TempFolder: a fresh folder below the system's temporary folder for one test, removed with
// everything in it when the TempFolder goes. Its name is unique (mkdtemp), so test programs
// running side by side never share one. When it cannot be made the test fails and path()
// is empty.
//
// It can stand in for the files layer's base folders (user data folder and working folder)
// while it lives; the computed folders come back when it goes. Main thread only.

#include <filesystem>
#include <string>
#include <string_view>

namespace TestSupport {

class TempFolder {
public:
   // prefix starts the folder's name, e.g. "mw_audio".
   explicit TempFolder(std::string_view prefix = "mw");
   ~TempFolder();
   TempFolder(const TempFolder&) = delete;
   TempFolder& operator=(const TempFolder&) = delete;

   const std::filesystem::path& path() const { return mPath; }
   // The path with a trailing "/".
   std::string str() const { return mPath.string() + "/"; }
   // The path of rel inside the folder.
   std::string operator/(std::string_view rel) const { return (mPath / rel).string(); }

   // Installs userSub and workSub (inside the folder; empty: the folder itself) as the user
   // data and working folders until this TempFolder goes. The working folder is created; the
   // user data folder appears with the first file written, as the files layer does it.
   void useAsBaseFolders(std::string_view userSub = {}, std::string_view workSub = {});

private:
   std::filesystem::path mPath;
   bool mBaseFolders = false;
};

} // namespace TestSupport
