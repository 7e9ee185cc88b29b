#pragma once
// Runs the real program headless on a script of the test's own: makes a temporary working
// folder, compiles the script into "main.cs.dso" there with the game's compiler, starts
// build/mirewatch with "-nouserdir" (so console.log lands in that folder), waits at most the
// time-out and hands back the exit code, console.log and the program's stderr. A run that
// does not end in time is killed and reported as timedOut.
//
// The program finds no display (SDL's headless driver) unless the run is windowed, and its
// dialogs print to stderr instead of waiting. The folder is removed when the ProgramRun goes.

#include <filesystem>
#include <functional>
#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

struct ProgramRun {
   int exitCode = -1; // the program's exit code; -1 when it died of a signal or timed out
   int signal = 0;    // the signal that ended it, 0 when none
   bool timedOut = false;
   std::string consoleLog; // console.log of the run ("" when none was written)
   std::string errorText;  // stderr
   std::filesystem::path folder;

   ProgramRun() = default;
   ProgramRun(ProgramRun&&) = default;
   ProgramRun& operator=(ProgramRun&&) = default;
   ~ProgramRun();

   // True when console.log holds line (as a whole line, time stamps aside).
   bool hasLine(const std::string& line) const;
   // Position of the first line that contains text, or npos.
   std::size_t find(const std::string& text) const { return consoleLog.find(text); }
};

struct ProgramOptions {
   std::string script;            // the entry script's text; empty: no main.cs.dso at all
   std::string entryBytes;        // when set: written as main.cs.dso as it is (script unused)
   std::vector<std::string> args; // after "-nouserdir"
   double timeoutSeconds = 30.0;
   // When set: one SIGINT (Ctrl+C) is sent as soon as console.log holds this text.
   std::string interruptOnText;
   std::string programPath; // empty: MW_BINARY_DIR/mirewatch
   // Set in the program's environment after the headless defaults (so they may replace them).
   std::vector<std::pair<std::string, std::string>> environment;
   // Removed from the program's environment after that (DISPLAY and SDL_VIDEODRIVER: no display).
   std::vector<std::string> unsetEnvironment;
   // False: no "-nouserdir" in front of args (the run takes its user folder from the
   // environment; give it a temporary XDG_DATA_HOME).
   bool noUserDir = true;
   // True: the program keeps the test's DISPLAY and opens its window there (under Xvfb).
   // False: no display; a run of a copied entry script (no script of the test's own) also
   // gets "-headless", so the sample opens no window.
   bool windowed = false;
   // Called once, on the test's thread, as soon as console.log holds whileRunningOnText, with
   // the program's process id and working folder; it drives the running program (real input,
   // captures) and must bound its own waits. The time-out counts on after it returns.
   std::string whileRunningOnText;
   std::function<void(pid_t pid, const std::filesystem::path& folder)> whileRunning;
   // Copied into the working folder before the start, as (folder to copy, place inside the
   // working folder) pairs; the test's own entry script, when given, replaces a copied one.
   std::vector<std::pair<std::filesystem::path, std::string>> copies;
};

// Runs the program as described above. A script that does not compile fails the test.
ProgramRun runProgram(const ProgramOptions& options);
