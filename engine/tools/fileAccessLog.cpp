/*
 * Lists paths in a dated file while a script variable is on. init binds the switch and names the
 * file; record checks the switch on each call, so a change takes effect at once. The free
 * functions forward to one shared log.
 */
#include "tools/fileAccessLog.h"

#include "console/console.h"
#include "console/consoleTypes.h"

#include <cstdio>

void FileAccessLog::init()
{
   Con::bindVariable("korub::logFileAccess", TypeBool, &mOn);
   Platform::LocalTime time;
   Platform::getLocalTime(time);
   mFile.name("access", time);
}

void FileAccessLog::record(const char* path)
{
   if (!mOn || !path)
      return;
   const ToolLog::DateParts d = ToolLog::now();
   char header[128];
   std::snprintf(header, sizeof header, "//-File Access Log------------------------- %d/%d/%d -- %02d:%02d:%02d -----",
                 d.month, d.day, d.year, d.hour, d.minute, d.second);
   mFile.append(path, header);
}

FileAccessLog& getFileAccessLog()
{
   static FileAccessLog log;
   return log;
}

void initFileAccessLog()
{
   getFileAccessLog().init();
}

void recordFileAccess(const char* path)
{
   getFileAccessLog().record(path);
}
