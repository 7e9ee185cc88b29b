// The sample's swamp (marsh, mist, fireflies and the lit lantern's flame and glow, with the rest
// of the sample's world) as the player sees it: the real program on its bundled game folder, in a
// 1280 x 800 window on the X display (Mesa's software rasteriser, llvmpipe, under Xvfb). Timing
// the real program's own loop, not a copy of its scene, keeps every cost of a frame in the
// figure: the tick lists, ghost updates, particle advance and the GL draw. A preferences file
// lights the lantern, lets the mist build up for three seconds and counts the 3-D view's frames
// over the next five; each iteration is one run, reported as the mean frame time. The window's
// size is read with xdotool while the frames are counted; a run at another size is an error.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr int kMeasureMs = 5000;

const char* const kPrefs = R"(
function swampBenchStart()
{
   if (!isObject(SwampLantern) || !isObject(Canvas))
   {
      schedule(100, 0, "swampBenchStart");
      return;
   }
   // A window asks for the desktop's mode nearest to its size and keeps its mode when that is
   // unchanged; passing through full screen makes the window take the size asked for.
   setScreenMode(1280, 800, 32, true);
   setScreenMode(1280, 800, 32, false);
   SwampLantern.stateName = "lit";
   schedule(3000, 0, "swampBenchMeasure");
}
function swampBenchMeasure()
{
   $swampBenchFrames = $TSControl::frameCount;
   $swampBenchStart = getRealTime();
   echo("swamp bench: measuring");
   schedule(MEASURE_MS, 0, "swampBenchEnd");
}
function swampBenchEnd()
{
   echo("swamp bench: " @ ($TSControl::frameCount - $swampBenchFrames) @ " frames in " @
        (getRealTime() - $swampBenchStart) @ " ms");
   quit();
}
schedule(100, 0, "swampBenchStart");
)";

struct RunResult {
   bool ok = false;
   std::string why;
   double frames = 0, ms = 0;
   std::string windowSize;
};

std::string readText(const fs::path& path)
{
   std::ifstream in(path, std::ios::binary);
   std::stringstream s;
   s << in.rdbuf();
   return s.str();
}

// "WxH" of the program's window (xdotool), empty when it cannot be read.
std::string windowGeometry()
{
   std::string out;
   if (FILE* pipe = popen("xdotool search --onlyvisible --name '^Mirewatch$' getwindowgeometry 2>/dev/null", "r")) {
      char buffer[512];
      std::size_t n;
      while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
         out.append(buffer, n);
      pclose(pipe);
   }
   const std::size_t at = out.find("Geometry: ");
   if (at == std::string::npos)
      return "unknown";
   std::istringstream words(out.substr(at + 10));
   std::string size;
   words >> size;
   return size;
}

RunResult runOnce(const fs::path& folder)
{
   RunResult result;
   const fs::path game = fs::path(MW_BINARY_DIR) / "game";
   std::error_code ec;
   fs::remove_all(folder, ec);
   fs::copy(game, folder, fs::copy_options::recursive, ec);
   if (ec)
      return result.why = "copying the game folder: " + ec.message(), result;
   std::string prefs = kPrefs;
   prefs.replace(prefs.find("MEASURE_MS"), 10, std::to_string(kMeasureMs));
   std::ofstream(folder / "prefs.cs") << prefs;

   const std::string program = std::string(MW_BINARY_DIR) + "/mirewatch";
   const pid_t pid = fork();
   if (pid == 0) {
      if (chdir(folder.c_str()) != 0)
         _exit(126);
      const int fd = open("stderr.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (fd >= 0) {
         dup2(fd, 1);
         dup2(fd, 2);
         close(fd);
      }
      setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
      setenv("GALLIUM_DRIVER", "llvmpipe", 1);
      setenv("SDL_AUDIODRIVER", "disk", 1);
      setenv("SDL_DISKAUDIOFILE", "/dev/null", 1);
      setenv("MIREWATCH_DIALOGS", "stderr", 1);
      const char* argv[] = {program.c_str(), "-nouserdir", nullptr};
      execv(program.c_str(), const_cast<char* const*>(argv));
      _exit(127);
   }
   if (pid < 0)
      return result.why = "fork failed", result;
   const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
   int status = 0;
   bool measuring = false;
   while (waitpid(pid, &status, WNOHANG) == 0) {
      // The window's real size, read once while the frames are counted.
      if (!measuring && readText(folder / "console.log").find("swamp bench: measuring") != std::string::npos) {
         measuring = true;
         result.windowSize = windowGeometry();
      }
      if (std::chrono::steady_clock::now() > deadline) {
         kill(pid, SIGKILL);
         waitpid(pid, &status, 0);
         return result.why = "the program ran past a minute", result;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
   }
   const std::string log = readText(folder / "console.log");
   const std::size_t at = log.find("swamp bench: ", log.find("swamp bench: measuring") + 1);
   if (at == std::string::npos)
      return result.why = "no frame count in console.log: " + readText(folder / "stderr.txt"), result;
   std::istringstream words(log.substr(at + 13));
   std::string framesWord, inWord;
   if (!(words >> result.frames >> framesWord >> inWord >> result.ms) || result.frames <= 0 || result.ms <= 0)
      return result.why = "an unreadable frame count", result;
   if (result.windowSize != "1280x800")
      return result.why = "the window was " + result.windowSize + ", not 1280x800", result;
   result.ok = true;
   return result;
}

void BM_SwampFrame(benchmark::State& state)
{
   if (!std::getenv("DISPLAY")) {
      state.SkipWithError("needs an X display (run under xvfb-run)");
      return;
   }
   if (!fs::exists(fs::path(MW_BINARY_DIR) / "game" / "main.cs.dso")) {
      state.SkipWithError("the sample game folder is not built");
      return;
   }
   const fs::path folder = fs::temp_directory_path() / ("mw-swamp-bench-" + std::to_string(getpid()));
   double frames = 0, ms = 0;
   std::string windowSize;
   for (auto _ : state) {
      const RunResult run = runOnce(folder);
      if (!run.ok) {
         state.SkipWithError(run.why.c_str());
         break;
      }
      state.SetIterationTime(run.ms / 1000.0 / run.frames);
      frames += run.frames;
      ms += run.ms;
      windowSize = run.windowSize;
   }
   std::error_code ec;
   fs::remove_all(folder, ec);
   if (frames > 0) {
      state.counters["fps"] = frames * 1000.0 / ms;
      state.counters["frameMs"] = ms / frames;
      state.SetLabel(windowSize);
   }
}
BENCHMARK(BM_SwampFrame)->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
