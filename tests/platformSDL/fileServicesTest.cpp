/*
 * Checks small platform services: script functions found through the console registration list,
 * the clipboard, and handing an address to an external opener program. The script tests call the
 * registered entries directly, without starting the console. The opener setting outlives a single
 * test, so the browser tests put it back to null when they are done with it.
 */
#include "console/consoleRegistration.h"
#include "platformSDL/platformServices.h"
#include "support/tempFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>

namespace {

// Entries with a class name are skipped, so a method of the same name cannot be returned for a
// plain function. Gives null when nothing matches.
const ConsoleRegistration* findFunction(const char* name)
{
   for (const ConsoleRegistration* r = ConsoleRegistration::first(); r; r = r->next)
      if (!r->className && std::strcmp(r->functionName, name) == 0)
         return r;
   return nullptr;
}

TEST(FileScriptFunctions, SaveGameStubsAndFilenameCharacters)
{
   const ConsoleRegistration* chars = findFunction("InvalidFilenameCharacters");
   ASSERT_NE(chars, nullptr);
   const char* argv[] = {"x", "0", "name"};
   EXPECT_STREQ(chars->sc(nullptr, 1, argv), "\\/:*?\"<>|");

   struct Case {
      const char* name;
      bool result;
      int minArgs, maxArgs;
   };
   for (const Case c : {Case{"SaveGameIsError", false, 2, 2}, Case{"SaveGameMount", true, 2, 2},
                        Case{"SaveGameUnMount", true, 2, 2}, Case{"SaveGameIsPresent", true, 2, 3}}) {
      const ConsoleRegistration* r = findFunction(c.name);
      ASSERT_NE(r, nullptr) << c.name;
      EXPECT_EQ(r->bc(nullptr, 2, argv), c.result) << c.name;
      EXPECT_EQ(r->minArgs, c.minArgs) << c.name;
      EXPECT_EQ(r->maxArgs, c.maxArgs) << c.name;
   }
   const ConsoleRegistration* count = findFunction("SaveGameGetCount");
   ASSERT_NE(count, nullptr);
   EXPECT_EQ(count->ic(nullptr, 2, argv), 1);
}

TEST(FileClipboard, InProcessFallbackKeepsText)
{
   EXPECT_FALSE(Platform::setClipboard(nullptr));
   ASSERT_TRUE(Platform::setClipboard("h\xC3\xA9llo world"));
   EXPECT_STREQ(Platform::getClipboard(), "h\xC3\xA9llo world");
   ASSERT_TRUE(Platform::setClipboard(""));
   EXPECT_STREQ(Platform::getClipboard(), "");
}

TEST(FileBrowser, RefusesUnsafeAddresses)
{
   // A path that cannot start keeps a real browser from opening during the test.
   Platform::setWebBrowserOpener("/nonexistent/opener");
   for (const char* address : {"", "-x", "--help", "http://a\nb", "http://a\tb", "http://a\x7f"})
      EXPECT_FALSE(Platform::openWebBrowser(address)) << address;
   EXPECT_FALSE(Platform::openWebBrowser(nullptr));
   EXPECT_FALSE(Platform::openWebBrowser("http://example.com/")) << "an opener that cannot start";
   Platform::setWebBrowserOpener(nullptr);
}

TEST(FileBrowser, AddressReachesTheOpenerAsOneArgument)
{
   TestSupport::TempFolder folder("mwBrowser");
   // With an empty path the address would name a file directly under the root.
   ASSERT_FALSE(folder.path().empty());
   const std::string pattern = folder.path().string();
   // Through a shell these characters would split the address or run a second command.
   const std::string address = pattern + "/a b;touch $(echo pwned)&'x'";
   // touch creates a file named after its argument, so the file's name shows exactly what the
   // opener received.
   Platform::setWebBrowserOpener("touch");
   EXPECT_TRUE(Platform::openWebBrowser(address.c_str()));
   Platform::setWebBrowserOpener(nullptr);
   // The opener runs on its own; wait for its file to appear.
   for (int i = 0; i < 500 && !std::filesystem::exists(address); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
   EXPECT_TRUE(std::filesystem::exists(address));
   // An address passed on whole makes a single entry here; {} is the end iterator.
   EXPECT_EQ(std::distance(std::filesystem::directory_iterator(pattern), {}), 1);
   EXPECT_FALSE(std::filesystem::exists("pwned"));
}

} // namespace
