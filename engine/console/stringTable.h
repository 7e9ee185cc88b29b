#pragma once
// The string table interns texts once so that names can be compared by pointer. Identity
// ignores case: inserting "Foo" and then "foo" gives the same pointer, spelled the way it was
// first seen. A case-sensitive insert gives a pointer whose text matches exactly (it may be
// the same pointer). Interned texts live until the program ends; the table is safe to use
// from any thread. A null text interns as the empty text.

#include <cstddef>
#include <string_view>

using StringTableEntry = const char*;

class StringTable {
public:
   // The interned text; never null.
   static StringTableEntry insert(std::string_view text, bool caseSensitive = false);
   static StringTableEntry insert(const char* text, bool caseSensitive = false);
   // The interned text, or null when it was never inserted (nothing is added).
   static StringTableEntry find(std::string_view text, bool caseSensitive = false);
   static StringTableEntry find(const char* text, bool caseSensitive = false);
   // The interned empty text.
   static StringTableEntry empty();
   // Number of distinct interned texts (exact spellings).
   static std::size_t size();
};

namespace Con {
// Case-insensitive ASCII comparison helpers shared by the console's tables.
bool equalsNoCase(std::string_view a, std::string_view b);
std::size_t hashNoCase(std::string_view text);
} // namespace Con
