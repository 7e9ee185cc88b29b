#include "platformSDL/gameEvent.h"

#include "console/console.h"
#include "console/script/stringEscape.h"

#include <algorithm>
#include <cstring>
#include <string>

void ConsoleEvent::setText(const char* text)
{
   const std::size_t n = text ? std::min(std::strlen(text), kMaxLine - 1) : 0;
   std::memcpy(data, text ? text : "", n);
   data[n] = '\0';
   size = std::uint16_t(4 + n + 1);
}

bool ScriptCallEvent::setText(const char* text)
{
   const std::size_t n = text ? std::strlen(text) : 0;
   if (n >= kTextSize) {
      Con::printError("Script call refused: its text has %zu characters, at most %zu fit.", n, kTextSize - 1);
      return false;
   }
   std::memcpy(data, text ? text : "", n);
   data[n] = '\0';
   return true;
}

bool ScriptCallEvent::setCall(const char* functionName, int argc, const char* const* argv)
{
   if (!functionName || !*functionName) {
      Con::printError("Script call refused: no function name.");
      return false;
   }
   std::string call = functionName;
   call += '(';
   for (int i = 0; i < argc; ++i) {
      call += '"';
      call += Con::expandEscape(argv[i] ? argv[i] : "");
      call += i + 1 < argc ? "\"," : "\"";
   }
   call += ");";
   if (call.size() >= kTextSize) {
      Con::printError("Script call to %s refused: it needs %zu characters, at most %zu fit.", functionName, call.size(),
                      kTextSize - 1);
      return false;
   }
   std::memcpy(data, call.c_str(), call.size() + 1);
   return true;
}
