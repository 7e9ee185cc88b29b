#pragma once
// Interned script names (functions, namespaces, variables, fields, packages). Names compare
// without regard to case: every spelling of a name gives the same pointer, which keeps the
// first spelling seen. Entries live until the program ends. Main-thread only.

#include <string_view>

namespace Script {

using Name = const char*;

// The interned pointer for text; never null (the empty text has its own entry).
Name intern(std::string_view text);
// The interned pointer when the name was ever interned, else null.
Name findName(std::string_view text);

} // namespace Script
