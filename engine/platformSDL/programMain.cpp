// The program entry: reads the start-up switches, then hands over to the game object.
#include "console/console.h"
#include "game/core/demoGame.h"
#include "platformSDL/platformDialogs.h"
#include "platformSDL/platformFolders.h"
#include "platformSDL/platformInit.h"
#include "platformSDL/programOptions.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// The program's one game object, built before the entry runs.
DemoGame gDemoGame;

// A box that never waits: its text goes to stderr and the first button is taken. Chosen
// with MIREWATCH_DIALOGS=stderr, for automated runs that must not block on a modal box.
class StderrDialogs final : public DialogBackend {
public:
   void alert(const char* text) override { std::fprintf(stderr, "[dialog] %s\n", text); }
   int choice(const char* text, const char* b0, const char* b1) override
   {
      std::fprintf(stderr, "[dialog] %s [%s/%s]\n", text, b0, b1);
      return 0;
   }
   bool chooseFile(const char* title, const char*, const char*, std::string&) override
   {
      std::fprintf(stderr, "[dialog] %s (cancelled)\n", title);
      return false;
   }
};

// Console lines also reach the terminal the game was started from.
void printToTerminal(Con::ConsoleLogLevel, const char* text)
{
   std::fputs(text, stdout);
   std::fputc('\n', stdout);
}

} // namespace

int programMain(int argc, const char** argv)
{
   const CommandLine line = ProgramOptions::read(argc, argv);
   if (!line.error.empty()) {
      std::fprintf(stderr, "mirewatch: %s\n%s", line.error.c_str(), ProgramOptions::helpText().c_str());
      return 2;
   }
   if (line.help || line.version) {
      std::fputs(line.help ? ProgramOptions::helpText().c_str() : (ProgramOptions::versionText() + "\n").c_str(), stdout);
      return 0;
   }
   if (line.quitAfterMs > 0)
      Platform::quitAfter(line.quitAfterMs);

   // "-nouserdir" or a ".tmp" argument makes the working folder the user data folder;
   // "-usingtorsion" is accepted and has no effect.
   Platform::setUserDirectoryArguments(argc, argv);

   static StderrDialogs stderrDialogs;
   if (const char* mode = std::getenv("MIREWATCH_DIALOGS"); mode && std::strcmp(mode, "stderr") == 0)
      Platform::setDialogBackend(&stderrDialogs);

   Con::addOutputConsumer(&printToTerminal, Con::ConsumerThreads::Any);
   for (const std::string& option : line.unknown)
      Con::printWarning("Unknown option %s ignored (mirewatch --help lists the options).", option.c_str());
   const int code = gDemoGame.main(argc, argv);
   Con::removeOutputConsumer(&printToTerminal);
   std::fflush(stdout);
   return code;
}

int main(int argc, char** argv)
{
   return programMain(argc, const_cast<const char**>(argv));
}
