/*
 * Fills the fixed-size text of a script-call event, either with a given text or with a call
 * assembled from a name and quoted arguments. Both ways measure before they write, so a refused
 * text leaves event.data as it was.
 */
#include "console/functions/scriptCall.h"

#include "console/console.h"
#include "console/script/stringEscape.h"

#include <cstring>
#include <string>

namespace ScriptCall {

bool setText(ScriptCallEvent& event, const char* text)
{
   const std::size_t n = text ? std::strlen(text) : 0;
   if (n >= ScriptCallEvent::kTextSize) {
      Con::printError("Script call refused: its text has %zu characters, at most %zu fit.", n, ScriptCallEvent::kTextSize - 1);
      return false;
   }
   std::memcpy(event.data, text ? text : "", n);
   event.data[n] = '\0';
   return true;
}

bool setCall(ScriptCallEvent& event, const char* functionName, int argc, const char* const* argv)
{
   if (!functionName || !*functionName) {
      Con::printError("Script call refused: no function name.");
      return false;
   }
   std::string call = functionName;
   call += '(';
   for (int i = 0; i < argc; ++i) {
      call += '"';
      // An unescaped quote in an argument would end its string early. A null argument is passed as
      // an empty text.
      call += Con::expandEscape(argv[i] ? argv[i] : "");
      call += i + 1 < argc ? "\"," : "\"";
   }
   call += ");";
   if (call.size() >= ScriptCallEvent::kTextSize) {
      Con::printError("Script call to %s refused: it needs %zu characters, at most %zu fit.", functionName, call.size(),
                      ScriptCallEvent::kTextSize - 1);
      return false;
   }
   // The extra byte copies the terminator, for which the size test left room.
   std::memcpy(event.data, call.c_str(), call.size() + 1);
   return true;
}

} // namespace ScriptCall
