/*
 * Runs one console function by name for a test, starting the console first and reporting a missing
 * name as a test failure.
 */
#include "support/consoleCall.h"

#include "console/console.h"
#include "console/consoleNamespace.h"
#include "console/stringTable.h"

#include <gtest/gtest.h>

namespace TestSupport {

std::string callScript(std::vector<const char*> argv)
{
   if (argv.empty() || !argv[0]) {
      ADD_FAILURE() << "callScript needs a function name";
      return "";
   }
   Con::init();
   const StringTableEntry name = StringTable::find(argv[0]);
   // Checked before the call, so a misspelt name cannot pass as an empty result.
   if (!name || !Namespace::global()->lookup(name)) {
      ADD_FAILURE() << "no script function " << argv[0];
      return "";
   }
   return Con::executeArgv(int(argv.size()), argv.data());
}

} // namespace TestSupport
