#include "console/script/scriptNames.h"

#include "console/stringTable.h"

namespace Script {

// Script names are the console's interned names, so namespace entries, variables and fields
// compare with them by pointer.
Name intern(std::string_view text)
{
   return StringTable::insert(text);
}

Name findName(std::string_view text)
{
   return StringTable::find(text);
}

} // namespace Script
