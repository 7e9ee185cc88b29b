// Tab completion of the console's input line: global functions, global variables and the
// fields and methods of a named object.
#include "console/console.h"

#include "console/consoleNamespace.h"
#include "console/consoleVariables.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

namespace {

enum class CompletionKind { Function, Variable, Member };

// What the last completion produced. An object is kept by id: it may be deleted between
// two presses of the key.
struct CompletionState {
   // Cleared when a completion fails, so that the next press starts afresh from the line as it
   // then stands.
   bool valid = false;
   std::string producedLine;
   int producedCursor = 0;
   CompletionKind kind = CompletionKind::Function;
   std::string head;   // the line up to the name being completed
   std::string prefix; // what the user had typed of the name
   std::string tail;   // the line after the cursor
   std::string objectName;
   std::uint32_t objectId = 0;
   bool haveObjectId = false;
   int index = 0;
};

CompletionState gState;

bool startsWithNoCase(const std::string& text, const std::string& prefix)
{
   return text.size() >= prefix.size() && strncasecmp(text.c_str(), prefix.c_str(), prefix.size()) == 0;
}

// Runs again on each press, so names added or removed since the last one are taken into account.
// An empty result makes tabComplete give up the current completion.
std::vector<std::string> gatherCandidates(CompletionState& st)
{
   std::vector<std::string> names;
   switch (st.kind) {
   case CompletionKind::Function: {
      std::vector<Namespace::Entry*> entries;
      Namespace::global()->getEntryList(entries);
      for (const Namespace::Entry* e : entries)
         names.emplace_back(e->mFunctionName);
      break;
   }
   case CompletionKind::Variable: {
      std::vector<VariableDictionary::Entry*> vars;
      Con::globalVariables().enumerate("*", vars);
      for (const VariableDictionary::Entry* v : vars)
         names.emplace_back(v->getName());
      break;
   }
   case CompletionKind::Member: {
      auto members = Con::objectHooks().getObjectMembers;
      if (!members)
         break;
      std::uint32_t id = 0;
      std::string key = st.objectName;
      // After the first success the object is asked for by its id in decimal, so later presses
      // stay with the same object. The longest id has ten digits and fits buf.
      if (st.haveObjectId) {
         char buf[16];
         std::snprintf(buf, sizeof buf, "%u", unsigned(st.objectId));
         key = buf;
      }
      if (!members(key.c_str(), names, id)) {
         names.clear();
         break;
      }
      st.objectId = id;
      st.haveObjectId = true;
      break;
   }
   }
   std::erase_if(names, [&](const std::string& n) { return !startsWithNoCase(n, st.prefix); });
   std::sort(names.begin(), names.end(),
             [](const std::string& a, const std::string& b) { return strcasecmp(a.c_str(), b.c_str()) < 0; });
   // unique drops only neighbours, so it relies on the sort above using the same case-blind order.
   // Of names that differ only in case, one remains.
   names.erase(
       std::unique(names.begin(), names.end(),
                   [](const std::string& a, const std::string& b) { return strcasecmp(a.c_str(), b.c_str()) == 0; }),
       names.end());
   return names;
}

// '$' is not a break, so it stays in the prefix, where tabComplete uses it to recognise a
// variable.
bool isNameBreak(char c)
{
   return c == ' ' || c == '(' || c == '.';
}

} // namespace

namespace Con {

int tabComplete(char* line, int cursorPos, int capacity, bool forward)
{
   if (!line || capacity <= 0)
      return cursorPos;
   capacity = std::min(capacity, 4096);
   const int len = int(strnlen(line, std::size_t(capacity)));
   cursorPos = std::clamp(cursorPos, 0, len);

   // A repeat needs both the line and the cursor exactly as the last completion left them. It
   // keeps the prefix first typed: after "ec" became "echo", the next press still searches for
   // "ec".
   const bool repeat = gState.valid && cursorPos == gState.producedCursor && gState.producedLine == line;
   if (!repeat) {
      CompletionState st;
      int start = cursorPos;
      while (start > 0 && !isNameBreak(line[start - 1]))
         --start;
      st.head.assign(line, std::size_t(start));
      st.prefix.assign(line + start, std::size_t(cursorPos - start));
      st.tail.assign(line + cursorPos);
      if (start > 0 && line[start - 1] == '.') {
         int objStart = start - 1;
         // Earlier dots do not stop this scan: in "echo(a.b.na" the object name is "a.b" and the
         // prefix "na".
         while (objStart > 0 && line[objStart - 1] != ' ' && line[objStart - 1] != '(')
            --objStart;
         st.objectName.assign(line + objStart, std::size_t(start - 1 - objStart));
         st.kind = CompletionKind::Member;
         if (st.objectName.empty())
            return cursorPos;
      }
      else if (!st.prefix.empty() && st.prefix[0] == '$') {
         st.kind = CompletionKind::Variable;
      }
      gState = std::move(st);
      gState.valid = true;
      // Chosen so that the step below lands on the first name going forward (-1 + 1 = 0) and on
      // the last going backward (0 - 1 + count).
      gState.index = forward ? -1 : 0;
   }

   const std::vector<std::string> names = gatherCandidates(gState);
   if (names.empty()) {
      gState.valid = false;
      return cursorPos;
   }
   const int count = int(names.size());
   // Adding count keeps the backward step from going negative. The modulo also brings an old index
   // back into range when the list has shrunk: index 5 with two names left goes forward to 0.
   gState.index = forward ? (gState.index + 1) % count : (gState.index - 1 + count) % count;
   const std::string& pick = names[std::size_t(gState.index)];

   const std::string produced = gState.head + pick + gState.tail;
   // The terminator needs room too. A name that does not fit leaves the line unchanged and ends
   // the cycle.
   if (int(produced.size()) + 1 > capacity) {
      gState.valid = false;
      return cursorPos;
   }
   std::memcpy(line, produced.c_str(), produced.size() + 1);
   gState.producedLine = produced;
   gState.producedCursor = int(gState.head.size() + pick.size());
   return gState.producedCursor;
}

} // namespace Con
