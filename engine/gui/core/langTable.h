#pragma once
// Language tables: the strings a module's controls show, by numeric id. Scripts load a module's
// table with "loadLanguageTable(module, file)"; the module "default" is the table controls
// fall back to. A table file is text read through the archives: one "<id> <text>" per line
// (id a decimal number, one blank, the rest of the line the text); blank lines and lines
// starting with "//" are skipped; any other line without a number prints a warning naming the
// file and line and is skipped. A later line with the same id replaces the earlier one.
//
// Lifetimes: tables live until the program ends; loading a module again refills its table in
// place, so a table pointer stays valid. Main thread only.

#include "console/stringTable.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

class LangTable {
public:
   // The string of id; null when the table has none.
   const char* getString(std::int32_t id) const;
   std::size_t size() const { return mStrings.size(); }

   // Reads table text; fileName only names the source in warnings.
   static LangTable parse(std::string_view text, const char* fileName);
   // The module's table, or null.
   static LangTable* find(StringTableEntry module);
   // The table of the module "default", or null.
   static LangTable* getDefault();
   // Loads file as the module's table; false (console error) when the file cannot be opened.
   static bool load(const char* module, const char* file);

private:
   std::unordered_map<std::int32_t, std::string> mStrings;
};
