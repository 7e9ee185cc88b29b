#pragma once
// PlaytestLog: while $korub::playtestLog is true, the game scripts' play-test calls (dialogues,
// fights, blocks, attacks, items used) are written as an XML-like record to
// "playtest<date-time>.xml" in the user data folder, one record per call, each line ended by
// CR LF. Names that scripts pass are escaped, so no text breaks a record. Off by default; a run
// that never turns it on creates no file. Main thread only.

#include "tools/toolLogFile.h"

#include <string>
#include <string_view>

class PlaytestLog {
public:
   // The longest line a record may hold; a longer name is cut to fit.
   static constexpr std::size_t kMaxLine = 127;

   // Binds $korub::playtestLog, names the file from the local time now and prints
   // "Adding playtestlog var". Creates no file.
   void init();
   bool isOn() const { return mOn; }
   const std::string& fileName() const { return mFile.fileName(); }
   // Writes one record (its lines joined by CR LF) when the log is on.
   void write(std::string_view record);
   // The closing record: the end time and "</playtest>".
   void writeEnd();

private:
   bool mOn = false;
   ToolLogFile mFile;
};

namespace PlaytestRecord {
// text with "&", "<", ">", '"', "'" and control characters written as character references.
std::string escape(std::string_view text);
// prefix + the escaped name + suffix, the name cut (never inside a reference) so that the
// line holds at most PlaytestLog::kMaxLine characters.
std::string withName(std::string_view prefix, std::string_view name, std::string_view suffix = {});
// open + "M/D/YYYY hh:mm:ss" of the local time now + close.
std::string stamped(std::string_view open, std::string_view close);
} // namespace PlaytestRecord

// The program's one play-test log.
PlaytestLog& getPlaytestLog();

// The start-up hook's entry: getPlaytestLog().init().
void initPlaytestLog();
// The shutdown hook's entry, run first: getPlaytestLog().writeEnd().
void writePlaytestEnd();
