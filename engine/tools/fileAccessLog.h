#pragma once
// FileAccessLog: while $korub::logFileAccess is true, every compiled script the program reads
// is listed, one path per line, in "access<date-time>.xml" in the user data folder, below a
// header dated when the first line of the run is written. Off by default; a run that never
// turns it on creates no file. Main thread only.

#include "tools/toolLogFile.h"

class FileAccessLog {
public:
   // Binds $korub::logFileAccess and names the file from the local time now. Creates no file.
   // Compiled-script reads reach record through the development-tools subsystem.
   void init();
   // Lists path when the log is on; nothing for a null path.
   void record(const char* path);
   bool isOn() const { return mOn; }
   const std::string& fileName() const { return mFile.fileName(); }

private:
   bool mOn = false;
   ToolLogFile mFile;
};

// The program's one file-access log.
FileAccessLog& getFileAccessLog();

// The start-up hook's entry: getFileAccessLog().init().
void initFileAccessLog();
// The compiled-script reader's entry: getFileAccessLog().record(path).
void recordFileAccess(const char* path);
