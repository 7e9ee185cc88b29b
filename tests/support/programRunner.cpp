/*
 * Starts the program as a child process in a fresh folder and polls it about every 10 ms until it
 * ends or the deadline passes. The folder is filled before the fork, copies first and the entry
 * script after them, so the script wins over a copied one. The child's output goes to files there,
 * which are read back once it has ended; console.log is also read while it runs, to trigger the
 * callback or the interrupt. The returned ProgramRun owns the folder, so its files last until that
 * object is destroyed.
 */
#include "support/programRunner.h"

#include "console/script/codeBlock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <random>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

std::string readFile(const fs::path& p)
{
   // A file that does not exist yet gives "", so the polling loop can look for console.log before
   // the program has created it.
   std::ifstream in(p, std::ios::binary);
   std::stringstream s;
   s << in.rdbuf();
   return s.str();
}

std::string defaultProgram()
{
   if (const char* dir = std::getenv("MW_BINARY_DIR"))
      return std::string(dir) + "/mirewatch";
   // Test programs live in BUILD/tests; the game in BUILD.
   std::error_code ec;
   // From BUILD/tests/x the two parent steps lead to BUILD, giving BUILD/mirewatch.
   const fs::path self = fs::read_symlink("/proc/self/exe", ec);
   return ec ? std::string("mirewatch") : (self.parent_path().parent_path() / "mirewatch").string();
}

fs::path makeFolder()
{
   std::random_device rd;
   for (int i = 0; i < 100; ++i) {
      fs::path p = fs::temp_directory_path() / ("mwrun-" + std::to_string(rd()));
      std::error_code ec;
      // create_directory returns false for a name already taken, so the loop draws another number;
      // after 100 failures the empty path tells the caller.
      if (fs::create_directory(p, ec))
         return p;
   }
   return {};
}

} // namespace

ProgramRun::~ProgramRun()
{
   if (!folder.empty()) {
      std::error_code ec;
      fs::remove_all(folder, ec);
   }
}

bool ProgramRun::hasLine(const std::string& line) const
{
   // "12.34.56  Ready" matches both "Ready" (the text from index 10) and the full stamped line,
   // but not "Read".
   std::istringstream in(consoleLog);
   std::string l;
   while (std::getline(in, l)) {
      if (!l.empty() && l.back() == '\r')
         l.pop_back();
      // A time stamp "HH.MM.SS  " may stand in front.
      if (l.size() >= 10 && l[2] == '.' && l[5] == '.' && l.compare(8, 2, "  ") == 0 && l.substr(10) == line)
         return true;
      if (l == line)
         return true;
   }
   return false;
}

ProgramRun runProgram(const ProgramOptions& options)
{
   ProgramRun run;
   run.folder = makeFolder();
   EXPECT_FALSE(run.folder.empty()) << "no temporary folder";
   if (run.folder.empty())
      return run;

   for (const auto& [from, to] : options.copies) {
      std::error_code ec;
      const fs::path target = run.folder / to;
      fs::create_directories(target, ec);
      fs::copy(from, target, fs::copy_options::recursive | fs::copy_options::overwrite_existing, ec);
      EXPECT_FALSE(ec) << "copying " << from << ": " << ec.message();
   }
   if (!options.entryBytes.empty()) {
      std::ofstream(run.folder / "main.cs.dso", std::ios::binary) << options.entryBytes;
   }
   else if (!options.script.empty()) {
      CodeBlock block;
      const std::string out = (run.folder / "main.cs.dso").string();
      EXPECT_TRUE(block.compile(out.c_str(), "main.cs", options.script)) << "the test script does not compile";
   }

   const std::string program = options.programPath.empty() ? defaultProgram() : options.programPath;
   const fs::path errPath = run.folder / "stderr.txt";

   const pid_t pid = fork();
   if (pid == 0) {
      if (chdir(run.folder.c_str()) != 0)
         _exit(126);
      const int fd = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (fd >= 0) {
         // Both streams share one open file and thus one write position, so neither overwrites the
         // other and errorText holds stdout too.
         dup2(fd, 2);
         dup2(fd, 1);
         close(fd);
      }
      if (!options.windowed) {
         setenv("SDL_VIDEODRIVER", "dummy", 1);
         unsetenv("DISPLAY");
      }
      setenv("SDL_AUDIODRIVER", "disk", 1);
      setenv("SDL_DISKAUDIOFILE", "/dev/null", 1);
      setenv("MIREWATCH_DIALOGS", "stderr", 1);
      for (const auto& [name, value] : options.environment)
         setenv(name.c_str(), value.c_str(), 1);
      for (const std::string& name : options.unsetEnvironment)
         unsetenv(name.c_str());
      std::vector<const char*> argv{program.c_str()};
      if (options.noUserDir)
         argv.push_back("-nouserdir");
      for (const std::string& a : options.args)
         argv.push_back(a.c_str());
      // A test's own entry script sees exactly its arguments.
      if (!options.windowed && options.script.empty() && options.entryBytes.empty())
         argv.push_back("-headless");
      argv.push_back(nullptr);
      execv(program.c_str(), const_cast<char* const*>(argv.data()));
      // _exit keeps the forked copy from running the test program's exit handlers or flushing its
      // inherited buffers; the parent sees 127 as the exit code.
      _exit(127);
   }
   EXPECT_GT(pid, 0) << "fork failed";
   if (pid <= 0)
      return run;

   const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(options.timeoutSeconds);
   int status = 0;
   // A trigger that is not wanted counts as already done, which spares reading the log on each
   // pass.
   bool interrupted = options.interruptOnText.empty();
   bool driven = !options.whileRunning || options.whileRunningOnText.empty();
   for (;;) {
      const pid_t r = waitpid(pid, &status, WNOHANG);
      if (r == pid)
         break;
      if (!driven && readFile(run.folder / "console.log").find(options.whileRunningOnText) != std::string::npos) {
         driven = true;
         options.whileRunning(pid, run.folder);
         // Back to waitpid first: a program that ended during the callback keeps its real status
         // even if the deadline has passed meanwhile.
         continue;
      }
      if (!interrupted && readFile(run.folder / "console.log").find(options.interruptOnText) != std::string::npos) {
         kill(pid, SIGINT);
         interrupted = true;
      }
      if (std::chrono::steady_clock::now() > deadline) {
         kill(pid, SIGKILL);
         // This wait blocks until the killed child is reaped; timedOut then skips the decoding
         // below, so signal stays 0 and exitCode -1.
         waitpid(pid, &status, 0);
         run.timedOut = true;
         break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
   }
   if (!run.timedOut) {
      if (WIFEXITED(status))
         run.exitCode = WEXITSTATUS(status);
      else if (WIFSIGNALED(status))
         run.signal = WTERMSIG(status);
   }
   run.consoleLog = readFile(run.folder / "console.log");
   run.errorText = readFile(errPath);
   return run;
}
