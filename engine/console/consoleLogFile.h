#pragma once
// The file behind "console.log". All file access of the console log goes through this one
// class, so the file layer behind it can change in one place. Relative names resolve in
// the log folder (the user data folder; tests may point it elsewhere). Failures are
// silent: a file that does not open or write is skipped and the caller goes on printing.
// The console calls it under its print lock only.

#include <cstddef>
#include <cstdio>
#include <string>

class ConsoleLogFile {
public:
   ConsoleLogFile() = default;
   ~ConsoleLogFile() { close(); }
   ConsoleLogFile(const ConsoleLogFile&) = delete;
   ConsoleLogFile& operator=(const ConsoleLogFile&) = delete;

   // Opens "console.log" for appending, creating it and its folders when missing.
   bool openAppend();
   // Opens "console.log" emptied (created when missing).
   bool openTruncate();
   bool isOpen() const { return mFile != nullptr; }
   // False when the file is closed or the write failed.
   bool write(const char* data, std::size_t size);
   bool write(const char* text);
   void flush();
   void close();

   // The full path of the log file.
   static std::string path();
   // Folder the log is written into; "" is the process's current folder.
   static void setFolder(const std::string& folder);

private:
   bool open(const char* mode);
   std::FILE* mFile = nullptr;
};
