/*
 * Names a log file after a local time and adds records to it, opening and closing the file for
 * each one; name must come before append, which refuses an empty file name.
 */
#include "tools/toolLogFile.h"

#include "core/fileStream.h"

#include <cstdio>

namespace ToolLog {

DateParts datePartsOf(const Platform::LocalTime& time)
{
   // LocalTime counts months from 0 and years from 1900, so month 0 of year 99 becomes 1 and 1999.
   return {time.month + 1, time.monthday, time.year + 1900, time.hour, time.min, time.sec};
}

DateParts now()
{
   Platform::LocalTime time;
   Platform::getLocalTime(time);
   return datePartsOf(time);
}

} // namespace ToolLog

void ToolLogFile::name(std::string_view prefix, const Platform::LocalTime& time)
{
   const ToolLog::DateParts d = ToolLog::datePartsOf(time);
   char name[128];
   std::snprintf(name, sizeof name, "%.*s%d-%d-%d-%02d-%02d-%02d.xml", int(prefix.size()), prefix.data(), d.month,
                 d.day, d.year, d.hour, d.minute, d.second);
   mFileName = name;
   mFirstRecord = true;
}

bool ToolLogFile::append(std::string_view text, std::string_view firstHeader)
{
   if (mFileName.empty())
      return false;
   FileStream file;
   // Write mode starts the file anew for the first record, while ReadWrite keeps the earlier ones.
   if (!file.open(mFileName.c_str(), mFirstRecord ? File::Write : File::ReadWrite))
      return false;
   if (file.getStatus() != Stream::Ok && file.getStatus() != Stream::EOS) {
      file.close();
      return false;
   }
   file.setPosition(file.getStreamSize());
   if (mFirstRecord) {
      file.setPosition(0);
      // The flag falls only after a successful open, so a failed first record is retried as the
      // first.
      mFirstRecord = false;
      if (!firstHeader.empty())
         file.writeText(std::string(firstHeader) + "\r\n");
   }
   file.writeText(std::string(text) + "\r\n");
   file.close();
   return true;
}
