#pragma once
// ToolLogFile: one of the optional test logs (file accesses, play-tests). Each record opens
// the file, adds its text at the end and closes it again; the first record of a run creates
// or truncates the file. The file's name carries the local date and time at which the log
// was set up, and is relative, so it lands in the user data folder.
//
// Failure: a file that does not open takes nothing and prints nothing; the next record tries
// again, still as the first. Main thread only.

#include "platformSDL/platform.h"

#include <string>
#include <string_view>

class ToolLogFile {
public:
   // Names the file "<prefix>M-D-YYYY-hh-mm-ss.xml" from time; the next record is the first.
   void name(std::string_view prefix, const Platform::LocalTime& time);
   // The file's name; "" before name.
   const std::string& fileName() const { return mFileName; }

   // Adds text and CR LF at the end of the file; the first record of the run truncates the file
   // and starts with firstHeader (when not empty) and CR LF. False when the file did not open.
   bool append(std::string_view text, std::string_view firstHeader = {});

private:
   std::string mFileName;
   bool mFirstRecord = true;
};

namespace ToolLog {
// printf-style arguments of a local time: month 1..12, day, four-digit year, hour, minute, second.
struct DateParts {
   int month, day, year, hour, minute, second;
};
DateParts datePartsOf(const Platform::LocalTime& time);
// The local time now, as datePartsOf gives it.
DateParts now();
} // namespace ToolLog
