/*
 * Turns script calls into XML-like text appended to a dated file. The console functions build each
 * record with withName or stamped and pass it to write, which drops it unless the switch is on.
 * Nothing tracks which elements are open, so scripts must pair their begin and end calls for the
 * tags to nest. init has to run first, since it binds the switch and names the file.
 */
#include "tools/playtestLog.h"

#include "console/console.h"
#include "console/consoleRegistration.h"
#include "console/consoleTypes.h"

#include <cstdio>

void PlaytestLog::init()
{
   Con::bindVariable("korub::playtestLog", TypeBool, &mOn);
   Platform::LocalTime time;
   Platform::getLocalTime(time);
   mFile.name("playtest", time);
   Con::printMessage("Adding playtestlog var");
}

void PlaytestLog::write(std::string_view record)
{
   if (mOn)
      mFile.append(record);
}

void PlaytestLog::writeEnd()
{
   write(PlaytestRecord::stamped("\t<endtime>", "</endtime>") + "\r\n</playtest>");
}

namespace PlaytestRecord {

std::string escape(std::string_view text)
{
   std::string out;
   out.reserve(text.size());
   for (const char c : text) {
      switch (c) {
      case '&':
         out += "&amp;";
         break;
      case '<':
         out += "&lt;";
         break;
      case '>':
         out += "&gt;";
         break;
      case '"':
         out += "&quot;";
         break;
      case '\'':
         out += "&apos;";
         break;
      default:
         // char may be signed; without the cast, bytes from 0x80 up would be negative and pass for
         // control characters. They go through unchanged, while a tab becomes "&#9;".
         if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
            char ref[8];
            std::snprintf(ref, sizeof ref, "&#%d;", int(static_cast<unsigned char>(c)));
            out += ref;
         }
         else {
            out += c;
         }
      }
   }
   return out;
}

std::string withName(std::string_view prefix, std::string_view name, std::string_view suffix)
{
   std::string escaped = escape(name);
   const std::size_t fixed = prefix.size() + suffix.size();
   // Sizes are unsigned, so the test keeps the subtraction from wrapping to a huge room when
   // prefix and suffix alone exceed the limit.
   const std::size_t room = fixed < PlaytestLog::kMaxLine ? PlaytestLog::kMaxLine - fixed : 0;
   if (escaped.size() > room) {
      std::size_t cut = room;
      // A reference that would be cut goes whole.
      const std::size_t amp = escaped.rfind('&', cut == 0 ? 0 : cut - 1);
      // With room 10 and "abcdefgh&amp;", the '&' is at 8 and its ';' at 12, so the cut moves back
      // to 8 and just the letters remain.
      if (amp != std::string::npos && amp < cut && escaped.find(';', amp) >= cut)
         cut = amp;
      escaped.resize(cut);
   }
   return std::string(prefix) + escaped + std::string(suffix);
}

std::string stamped(std::string_view open, std::string_view close)
{
   const ToolLog::DateParts d = ToolLog::now();
   char time[64];
   std::snprintf(time, sizeof time, "%d/%d/%d %02d:%02d:%02d", d.month, d.day, d.year, d.hour, d.minute, d.second);
   return std::string(open) + time + std::string(close);
}

} // namespace PlaytestRecord

PlaytestLog& getPlaytestLog()
{
   static PlaytestLog log;
   return log;
}

void initPlaytestLog()
{
   getPlaytestLog().init();
}

void writePlaytestEnd()
{
   getPlaytestLog().writeEnd();
}

//------------------------------------------------------------------------------ script functions

namespace {

using PlaytestRecord::stamped;
using PlaytestRecord::withName;

void record(std::string_view text)
{
   getPlaytestLog().write(text);
}

// Shared by the normal and the failed end, so a lost fight differs only by the combatfailed line
// before it.
void combatEnd()
{
   record(stamped("\t<end>", " </end>"));
   record("</combat>");
}

} // namespace

ConsoleFunction(PlaytestBegin, void, 1, 1, "")
{
   record("<!-- Playtest Log d -->\r\n<playtest>\r\n" + stamped("\t<starttime>", "</starttime>") + "\r\n");
}

ConsoleFunction(PlaytestEnd, void, 1, 1, "")
{
   getPlaytestLog().writeEnd();
}

ConsoleFunction(PlaytestBeginDialog, void, 2, 2, "")
{
   // The suffix is left empty, so the element stays open until PlaytestEndDialog writes its
   // closing tag.
   record(withName("\t<dialog>", argv[1]));
   record(stamped("\t\t<start>", "</start>"));
}

ConsoleFunction(PlaytestEndDialog, void, 1, 1, "")
{
   record(stamped("\t\t<end>", "</end>"));
   record("\t</dialog>");
}

ConsoleFunction(PlaytestCombatBegin, void, 2, 2, "")
{
   record(withName("<combat>", argv[1]));
   record(stamped("\t<start>", "</start>"));
}

ConsoleFunction(PlaytestCombatEnd, void, 1, 1, "")
{
   combatEnd();
}

ConsoleFunction(PlaytestCombatFailed, void, 1, 1, "")
{
   record("\t<combatfailed>true</combatfailed>");
   combatEnd();
}

ConsoleFunction(PlaytestSuccessfulBlock, void, 1, 1, "")
{
   record("\t<block>true</block>");
}

ConsoleFunction(PlaytestMissedBlock, void, 1, 1, "")
{
   record("\t<failedblock>true</failedblock>");
}

ConsoleFunction(PlaytestPartialBlock, void, 1, 1, "")
{
   record("\t<partialblock>true</partialblock>");
}

ConsoleFunction(PlaytestCounterAttack, void, 1, 1, "")
{
   record("\t<counterattack>true</counterattack>");
}

ConsoleFunction(PlaytestSpecialAttackFullDmg, void, 1, 1, "")
{
   record("\t<specialattackfulldmg>true</specialattackfulldmg>");
}

ConsoleFunction(PlaytestSpecialAttackPartialDmg, void, 1, 1, "")
{
   record("\t<specialattackpartialdmg>true</specialattackpartialdmg>");
}

ConsoleFunction(PlaytestAttack, void, 2, 2, "")
{
   // PlaytestAttackEnd closes this element and the special one alike; records written in between
   // land inside it.
   record(withName("\t<Attack>", argv[1]));
}

ConsoleFunction(PlaytestSpecialAttack, void, 2, 2, "")
{
   record(withName("\t<Attack special=\"true\">", argv[1]));
}

ConsoleFunction(PlaytestAttackEnd, void, 1, 1, "")
{
   record("\t</Attack>");
}

ConsoleFunction(PlaytestCombatItemUsed, void, 2, 2, "")
{
   // The closing tag counts toward the limit: 11 characters on each side leave 105 for the escaped
   // name.
   record(withName("\t<itemused>", argv[1], "</itemused>"));
}
