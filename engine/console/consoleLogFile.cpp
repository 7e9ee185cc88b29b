/*
 * Holds one log file over C stdio; both ways of opening go through open, which lets go of a file
 * already held.
 */
#include "console/consoleLogFile.h"

#include "platformSDL/platformFolders.h"

#include <filesystem>
#include <system_error>
#include <vector>

std::string ConsoleLogFile::logPath()
{
   // Writes go to the first candidate: the user data folder.
   const std::vector<std::string> candidates = Platform::lookupCandidates("console.log");
   return candidates.empty() ? std::string("console.log") : candidates.front();
}

bool ConsoleLogFile::open(const std::string& path, const char* mode)
{
   close();
   const std::filesystem::path parent = std::filesystem::path(path).parent_path();
   if (!parent.empty()) {
      // With an error_code nothing is thrown; if the folders can't be made, fopen below fails and
      // the caller gets false.
      std::error_code ec;
      std::filesystem::create_directories(parent, ec);
   }
   mFile = std::fopen(path.c_str(), mode);
   return mFile != nullptr;
}

bool ConsoleLogFile::openAppend(const std::string& path)
{
   return open(path, "ab");
}

bool ConsoleLogFile::openTruncate(const std::string& path)
{
   return open(path, "wb");
}

bool ConsoleLogFile::write(const char* data, std::size_t size)
{
   // A short write counts as failure.
   return mFile && std::fwrite(data, 1, size, mFile) == size;
}

void ConsoleLogFile::flush()
{
   if (mFile)
      std::fflush(mFile);
}

void ConsoleLogFile::close()
{
   if (mFile) {
      std::fclose(mFile);
      // Null marks the file as closed, so a further close, as from the destructor, does nothing.
      mFile = nullptr;
   }
}
