#include "console/consoleLogFile.h"

#include <cstring>
#include <filesystem>
#include <system_error>

namespace {
std::string& logFolder()
{
   static std::string sFolder;
   return sFolder;
}
} // namespace

std::string ConsoleLogFile::path()
{
   const std::string& folder = logFolder();
   if (folder.empty())
      return "console.log";
   return folder.back() == '/' ? folder + "console.log" : folder + "/console.log";
}

void ConsoleLogFile::setFolder(const std::string& folder)
{
   logFolder() = folder;
}

bool ConsoleLogFile::open(const char* mode)
{
   close();
   const std::string file = path();
   const std::filesystem::path parent = std::filesystem::path(file).parent_path();
   if (!parent.empty()) {
      std::error_code ec;
      std::filesystem::create_directories(parent, ec);
   }
   mFile = std::fopen(file.c_str(), mode);
   return mFile != nullptr;
}

bool ConsoleLogFile::openAppend()
{
   return open("ab");
}

bool ConsoleLogFile::openTruncate()
{
   return open("wb");
}

bool ConsoleLogFile::write(const char* data, std::size_t size)
{
   return mFile && std::fwrite(data, 1, size, mFile) == size;
}

bool ConsoleLogFile::write(const char* text)
{
   return write(text, std::strlen(text));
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
      mFile = nullptr;
   }
}
