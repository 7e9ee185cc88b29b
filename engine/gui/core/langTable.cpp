/*
 * Keeps one table of numbered strings per module in a function-local map. load reads a file
 * through the archives into one text, has parse turn it into a table and stores that in the
 * module's slot; find and getDefault look a slot up, and getString answers from the table found.
 * The map compares key pointers, so a module name has to pass through StringTable::insert before
 * it is used as a key.
 */
#include "gui/core/langTable.h"

#include "console/console.h"
#include "console/consoleRegistration.h"
#include "core/archiveMgr.h"
#include "core/stream.h"

#include <charconv>
#include <map>
#include <memory>

namespace {

// Keyed by the interned module name.
std::map<StringTableEntry, std::unique_ptr<LangTable>>& tables()
{
   static std::map<StringTableEntry, std::unique_ptr<LangTable>> t;
   return t;
}

} // namespace

const char* LangTable::getString(std::int32_t id) const
{
   const auto it = mStrings.find(id);
   // The pointer leads into the stored string, so it holds only until the module is loaded again.
   return it == mStrings.end() ? nullptr : it->second.c_str();
}

LangTable LangTable::parse(std::string_view text, const char* fileName)
{
   LangTable table;
   std::uint32_t lineNumber = 0;
   while (!text.empty()) {
      const std::size_t end = text.find('\n');
      std::string_view line = text.substr(0, end);
      // A last line without a newline gives npos; emptying text then ends the loop.
      text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
      ++lineNumber;
      if (!line.empty() && line.back() == '\r')
         line.remove_suffix(1);
      if (line.empty() || line.starts_with("//"))
         continue;
      std::int32_t id = 0;
      const auto [next, ec] = std::from_chars(line.data(), line.data() + line.size(), id);
      // "12 Open" stops at the blank and passes, "12" alone passes with an empty text, while
      // "12abc" and a number too large for 32 bits get the warning.
      if (ec != std::errc() || (next != line.data() + line.size() && *next != ' ')) {
         Con::printWarning("%s (%u): language line without an id", fileName, lineNumber);
         continue;
      }
      // For "7 Save" next is at offset 1 and the text starts at 2; for "7" it starts at 1, the
      // line's size, where substr still gives "".
      const std::size_t textStart = std::size_t(next - line.data()) + (next != line.data() + line.size() ? 1 : 0);
      table.mStrings[id] = std::string(line.substr(textStart));
   }
   return table;
}

LangTable* LangTable::find(StringTableEntry module)
{
   if (!module || !*module)
      return nullptr;
   const auto it = tables().find(StringTable::insert(module));
   return it == tables().end() ? nullptr : it->second.get();
}

LangTable* LangTable::getDefault()
{
   return find(StringTable::insert("default"));
}

bool LangTable::load(const char* module, const char* file)
{
   std::unique_ptr<Stream> stream = ArchiveMgr::getShared()->OpenStream(file);
   // Leaving before the map is touched keeps a table loaded earlier for this module.
   if (!stream) {
      Con::printError("loadLanguageTable: cannot open %s", file);
      return false;
   }
   std::string text, line;
   while (stream->readLine(line)) {
      text += line;
      text += '\n';
   }
   // Reloading fills the same table, so controls that cached it see the new strings.
   std::unique_ptr<LangTable>& slot = tables()[StringTable::insert(module)];
   if (!slot)
      slot = std::make_unique<LangTable>();
   *slot = parse(text, file);
   return true;
}

ConsoleFunction(loadLanguageTable, bool, 3, 3, "")
{
   return LangTable::load(argv[1], argv[2]);
}
