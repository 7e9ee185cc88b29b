/*
 * Turns the arguments into a CommandLine in one pass from left to right, and builds the help and
 * version texts; printing and ending are left to the caller. The table kOptions feeds the help
 * text only, while read recognises options through its own chain of comparisons, so a new option
 * has to be entered in both. Options that other code acts on are matched in read just to keep them
 * out of the unknown list.
 */
#include "platformSDL/programOptions.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#ifndef MW_VERSION
// Used when the build does not define a version.
#define MW_VERSION "unknown"
#endif

namespace {

struct Option {
   const char* name;
   const char* value; // the value's name, or null when the option takes none
   const char* help;
};

// The program's own options, then the sample's (its main.cs reads those).
constexpr Option kOptions[] = {
    {"-h, --help", nullptr, "print these options and end"},
    {"--version", nullptr, "print the version and end"},
    {"-nouserdir", nullptr, "keep the user folder (console.log, preferences, compiled scripts) in the working folder"},
    {"-quitafter", "MS", "end the run after MS milliseconds, even while a script is stuck in a loop"},
    {"-usingtorsion", nullptr, "accepted; has no effect"},
    {"-headless", nullptr, "sample: run the scripts and the loop without a window (no display needed)"},
    {"-play", nullptr, "sample: start in the 3-D view (no title card, no menu)"},
    {"-notitle", nullptr, "sample: start at the main menu (no title card and movie)"},
    {"-autofight", nullptr, "sample: walk the party to the enemy once the view is live and fight by script"},
    {"-autoflee", nullptr, "sample: as -autofight, but the party flees at its first turn"},
    {"-load", "FILE", "sample: load the saved game FILE before the scene is built"},
    {"-story", nullptr, "sample: play the short story (splash screens, level intro, conversation, cell transition)"},
};

bool same(const char* a, const char* b)
{
   // Case is ignored for the single-dash options; -h, --help and --version are compared exactly in
   // read.
   return strcasecmp(a, b) == 0;
}

} // namespace

namespace ProgramOptions {

CommandLine read(int argc, const char* const* argv)
{
   CommandLine line;
   // Starts behind the program's name; a null argv leaves the defaults.
   for (int i = 1; argv && i < argc; ++i) {
      const char* arg = argv[i];
      if (!arg || arg[0] != '-')
         continue;
      if (std::strcmp(arg, "-h") == 0 || std::strcmp(arg, "--help") == 0)
         line.help = true;
      else if (std::strcmp(arg, "--version") == 0)
         line.version = true;
      else if (same(arg, "-nouserdir") || same(arg, "-usingtorsion") || same(arg, "-headless") || same(arg, "-play") ||
               same(arg, "-notitle") || same(arg, "-autofight") || same(arg, "-autoflee") ||
               same(arg, "-story"))
         continue;
      else if (same(arg, "-load")) {
         if (i + 1 >= argc) {
            line.error = "-load takes a saved game's file name";
            // The first error ends the reading: later arguments are not looked at, and values
            // found earlier stay in the result.
            return line;
         }
         // Steps over the file name, so that a name starting with "-" is not taken for an option.
         // The name itself is not stored.
         ++i;
      }
      else if (same(arg, "-quitafter")) {
         const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
         char* end = nullptr;
         errno = 0;
         const long ms = value ? std::strtol(value, &end, 10) : 0;
         // The missing value is tested first, because end is still null then and must not be
         // dereferenced. After that, "abc" fails as it has no digits, "5s" for its trailing
         // character, a number too large for long through errno, and 2147483648 because it would
         // not fit quitAfterMs.
         if (!value || end == value || *end != '\0' || errno != 0 || ms <= 0 || ms > 2147483647L) {
            line.error = std::string("-quitafter takes a time in milliseconds above 0, not ") +
                         (value ? "'" + std::string(value) + "'" : std::string("nothing"));
            return line;
         }
         line.quitAfterMs = std::int32_t(ms);
         ++i;
      }
      else
         line.unknown.emplace_back(arg);
   }
   return line;
}

std::string helpText()
{
   std::string text = "usage: mirewatch [OPTION]...\n"
                      "Runs the compiled entry script main.cs.dso of the working folder.\n\n";
   for (const Option& o : kOptions) {
      std::string left = std::string("  ") + o.name + (o.value ? std::string(" ") + o.value : std::string());
      // Aligns the help column: "  -quitafter MS" has 15 characters and is padded to 20. A left
      // part above 18 would still get two spaces and push its help to the right.
      left.resize(std::max<std::size_t>(left.size() + 2, 20), ' ');
      text += left + o.help + "\n";
   }
   text += "\nThe user folder is $XDG_DATA_HOME/VelmoraGames/MirewatchEp2 ($HOME/.local/share when\n"
           "XDG_DATA_HOME is not set). Ctrl+C (SIGINT) or SIGTERM ends the run cleanly.\n";
   return text;
}

std::string versionText()
{
   return std::string("mirewatch ") + MW_VERSION;
}

} // namespace ProgramOptions
