#pragma once
// The file behind "console.log". All file access of the console log goes through this one
// class. The log lives in the user data folder (resolved by the file layer's path rules on
// the main thread, by logPath); opening creates the missing folders. Failures are silent:
// a file that does not open or write is skipped and the caller goes on printing. The
// console calls it under its print lock only, so the open and write calls may come from
// any thread.

#include <cstddef>
#include <cstdio>
#include <string>

class ConsoleLogFile {
public:
   ConsoleLogFile() = default;
   ~ConsoleLogFile() { close(); }
   ConsoleLogFile(const ConsoleLogFile&) = delete;
   ConsoleLogFile& operator=(const ConsoleLogFile&) = delete;

   // Where "console.log" is written: the user data folder. Main thread only.
   static std::string logPath();

   // Opens path for appending, creating it and its folders when missing. False on failure.
   bool openAppend(const std::string& path);
   // Opens path emptied (created when missing). False on failure.
   bool openTruncate(const std::string& path);
   bool isOpen() const { return mFile != nullptr; }
   // False when the file is closed or the write failed.
   bool write(const char* data, std::size_t size);
   // Hands written bytes to the operating system (no disk sync: that would cost a
   // millisecond per printed line).
   void flush();
   void close();

private:
   bool open(const std::string& path, const char* mode);
   std::FILE* mFile = nullptr;
};
