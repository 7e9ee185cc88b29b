// The sample's first screen in the real program on the test's X display: real clicks and keys
// through xdotool, the window captured with ImageMagick's "import" and compared at named
// points. The window has the size the video layer found for it on this display; the 1280 x 800
// GUI is letterboxed (or pillarboxed) in it, and the points are placed accordingly. Captures
// of a failing run are kept in MW_BINARY_DIR/test-captures.
#include "support/programRunner.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

// Runs a command line made by this test (no outside text in it) and hands back its stdout.
std::string commandOutput(const std::string& command)
{
   std::string out;
   FILE* pipe = popen(command.c_str(), "r");
   if (!pipe)
      return out;
   char buffer[4096];
   std::size_t n;
   while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
      out.append(buffer, n);
   pclose(pipe);
   return out;
}

bool haveTool(const char* name)
{
   return std::system(("command -v " + std::string(name) + " >/dev/null 2>&1").c_str()) == 0;
}

struct Rgb {
   int r, g, b;
};

// A binary PPM (P6, maxval 255) as ImageMagick writes it.
struct Capture {
   int w = 0, h = 0;
   std::string pixels;
   std::string file; // the PPM's bytes, kept for a failure

   static std::optional<Capture> parse(const std::string& bytes)
   {
      std::istringstream in(bytes);
      std::string magic;
      Capture c;
      int maxval = 0;
      in >> magic >> c.w >> c.h >> maxval;
      if (magic != "P6" || c.w <= 0 || c.h <= 0 || maxval != 255)
         return std::nullopt;
      in.get(); // the one white space before the samples
      const std::size_t size = std::size_t(c.w) * std::size_t(c.h) * 3;
      c.pixels.resize(size);
      if (!in.read(c.pixels.data(), std::streamsize(size)))
         return std::nullopt;
      c.file = bytes;
      return c;
   }
   Rgb at(int x, int y) const
   {
      const std::size_t i = (std::size_t(y) * std::size_t(w) + std::size_t(x)) * 3;
      return {std::uint8_t(pixels[i]), std::uint8_t(pixels[i + 1]), std::uint8_t(pixels[i + 2])};
   }
};

std::optional<Capture> captureWindow(const std::string& window)
{
   return Capture::parse(commandOutput("import -silent -window " + window + " -depth 8 ppm:- 2>/dev/null"));
}

bool near(const Rgb& a, const Rgb& b, int tolerance = 12)
{
   return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

std::string show(const Rgb& c)
{
   return std::to_string(c.r) + " " + std::to_string(c.g) + " " + std::to_string(c.b);
}

// Where the GUI lands in a window of the captured size: the largest 1.6 rectangle, centred.
struct WindowPoint {
   int x, y;
};
struct Layout {
   float x = 0, y = 0, w = 0, h = 0;
   int windowW = 0, windowH = 0;
   explicit Layout(const Capture& c) : windowW(c.w), windowH(c.h)
   {
      w = float(c.w);
      h = float(c.h);
      if (w / h > 1.6f)
         w = h * 1.6f;
      else
         h = w / 1.6f;
      x = (float(c.w) - w) * 0.5f;
      y = (float(c.h) - h) * 0.5f;
   }
   WindowPoint fromGui(float gx, float gy) const { return {int(x + gx / 1280.0f * w), int(y + gy / 800.0f * h)}; }
   // The middle of the bar before (side 0) or after (side 1) the GUI area.
   WindowPoint bar(int side) const
   {
      if (x >= 1.0f)
         return {side == 0 ? int(x * 0.5f) : int(float(windowW) - x * 0.5f), windowH / 2};
      return {windowW / 2, side == 0 ? int(y * 0.5f) : int(float(windowH) - y * 0.5f)};
   }
};

// A checked point: a GUI point, or a letterbox bar (bar 0 or 1).
struct NamedPoint {
   const char* name;
   float gx, gy;
   Rgb expected;
   int bar = -1;
   WindowPoint in(const Layout& layout) const { return bar >= 0 ? layout.bar(bar) : layout.fromGui(gx, gy); }
};

// The sample's colours (screen.cs).
constexpr Rgb kBlack{0, 0, 0};
constexpr Rgb kPanel{40, 70, 110};
constexpr Rgb kModal{120, 40, 40};
constexpr Rgb kModalSwapped{40, 120, 40};

class SampleScreen {
public:
   explicit SampleScreen(std::string keepAs) : mKeepAs(std::move(keepAs)) {}

   // Finds the game's window by its caption, at most for the given time.
   bool findWindow(std::chrono::seconds limit)
   {
      const auto deadline = Clock::now() + limit;
      while (Clock::now() < deadline) {
         std::istringstream ids(commandOutput("xdotool search --onlyvisible --name '^Mirewatch$' 2>/dev/null"));
         if (ids >> mWindow)
            return true;
         std::this_thread::sleep_for(std::chrono::milliseconds(100));
      }
      return false;
   }
   const std::string& window() const { return mWindow; }

   // Captures until the point shows the colour (the frame may not be drawn yet), at most for
   // the given time; the last capture is kept under its stage name when it never does.
   std::optional<Capture> waitFor(const NamedPoint& point, const char* stage, std::chrono::seconds limit)
   {
      const auto deadline = Clock::now() + limit;
      std::optional<Capture> last;
      while (Clock::now() < deadline) {
         last = captureWindow(mWindow);
         if (last) {
            const WindowPoint at = point.in(Layout(*last));
            if (last->w > at.x && last->h > at.y && near(last->at(at.x, at.y), point.expected))
               return last;
         }
         std::this_thread::sleep_for(std::chrono::milliseconds(100));
      }
      if (last)
         keep(*last, stage);
      return std::nullopt;
   }

   // Compares every named point; a capture with a mismatch is kept.
   void check(const Capture& capture, const std::vector<NamedPoint>& points, const char* stage)
   {
      bool ok = true;
      const Layout layout(capture);
      for (const NamedPoint& p : points) {
         const WindowPoint at = p.in(layout);
         if (at.x < 0 || at.y < 0 || at.x >= capture.w || at.y >= capture.h) {
            ADD_FAILURE() << stage << ": " << p.name << " lies outside the " << capture.w << " x " << capture.h << " window";
            ok = false;
            continue;
         }
         const Rgb got = capture.at(at.x, at.y);
         EXPECT_TRUE(near(got, p.expected)) << stage << ": " << p.name << " at " << at.x << ", " << at.y << " is "
                                            << show(got) << ", expected " << show(p.expected);
         ok = ok && near(got, p.expected);
      }
      if (!ok)
         keep(capture, stage);
   }

   void keep(const Capture& capture, const char* stage)
   {
      const fs::path folder = fs::path(MW_BINARY_DIR) / "test-captures";
      std::error_code ec;
      fs::create_directories(folder, ec);
      const fs::path file = folder / (mKeepAs + "-" + stage + ".ppm");
      std::ofstream(file, std::ios::binary) << capture.file;
      ADD_FAILURE() << "capture kept in " << file;
   }

   void xdotool(const std::string& arguments) const
   {
      EXPECT_EQ(std::system(("xdotool " + arguments + " >/dev/null 2>&1").c_str()), 0) << "xdotool " << arguments;
   }

   void markQuitSent() { mQuitSent = true; }
   bool quitSent() const { return mQuitSent; }

private:
   std::string mKeepAs;
   std::string mWindow;
   bool mQuitSent = false;
};

bool waitForLog(const fs::path& folder, const std::string& text, std::chrono::seconds limit)
{
   const auto deadline = Clock::now() + limit;
   while (Clock::now() < deadline) {
      std::ifstream in(folder / "console.log", std::ios::binary);
      std::stringstream s;
      s << in.rdbuf();
      if (s.str().find(text) != std::string::npos)
         return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
   }
   return false;
}

// Checks the first screen, clicks the modal panel, presses the accelerator and Escape. The
// modal panel (1000, 640, 240, 120) is clicked in its middle; its checked point stays clear of
// the cursor drawn there.
void driveScreen(SampleScreen& screen, const fs::path& folder)
{
   ASSERT_TRUE(screen.findWindow(std::chrono::seconds(20))) << "no window named Mirewatch";

   const NamedPoint panel{"panel", 300, 170, kPanel};
   const NamedPoint modal{"modal panel", 1020, 740, kModal};
   const std::optional<Capture> first = screen.waitFor(panel, "first", std::chrono::seconds(20));
   ASSERT_TRUE(first) << "the panel never showed";
   screen.check(*first,
                {{"letterbox bar", 0, 0, kBlack, 0},
                 {"letterbox bar, far side", 0, 0, kBlack, 1},
                 panel,
                 {"background beside the text", 585, 140, kPanel},
                 modal},
                "first");
   // The label's text: at least one lit pixel inside its extent, left of where the text ends.
   const Layout layout(*first);
   bool lit = false;
   const WindowPoint from = layout.fromGui(64, 124), to = layout.fromGui(300, 156);
   for (int y = from.y; y <= to.y && !lit; ++y)
      for (int x = from.x; x <= to.x && !lit; ++x) {
         const Rgb c = first->at(x, y);
         lit = c.r > 150 && c.g > 150 && c.b > 130;
      }
   EXPECT_TRUE(lit) << "no lit pixel of the label's text";
   if (!lit)
      screen.keep(*first, "text");

   // A real click on the modal panel swaps its profile: red turns green.
   const std::string w = screen.window();
   const WindowPoint click = layout.fromGui(1120, 700);
   screen.xdotool("windowfocus --sync " + w);
   screen.xdotool("mousemove --window " + w + " " + std::to_string(click.x) + " " + std::to_string(click.y));
   screen.xdotool("click 1");
   EXPECT_TRUE(waitForLog(folder, "Mirewatch sample: modal panel clicked", std::chrono::seconds(10)));
   const NamedPoint swapped{"modal panel after the click", modal.gx, modal.gy, kModalSwapped};
   const std::optional<Capture> after = screen.waitFor(swapped, "clicked", std::chrono::seconds(10));
   ASSERT_TRUE(after) << "the modal panel did not turn green";
   screen.check(*after, {panel, {"letterbox bar", 0, 0, kBlack, 0}}, "clicked");

   // The accelerator ("ctrl a") runs its command; Escape quits through the action map.
   screen.xdotool("key --clearmodifiers ctrl+a");
   EXPECT_TRUE(waitForLog(folder, "Mirewatch sample: accelerator ran", std::chrono::seconds(10)));
   screen.xdotool("key Escape");
   screen.markQuitSent();
}

} // namespace

TEST(SampleScreenProgram, ShowsTheLetterboxedScreenAndAnswersRealClicksAndKeys)
{
   const char* display = std::getenv("DISPLAY");
   if (!display || !*display)
      GTEST_SKIP() << "needs an X display (run under xvfb-run)";
   for (const char* tool : {"xdotool", "import"})
      ASSERT_TRUE(haveTool(tool)) << tool << " is missing (scripts/deps.sh installs it)";

   SampleScreen screen("sampleScreen");
   ProgramOptions options;
   options.copies = {{MW_BINARY_DIR "/game", "."}};
   options.windowed = true;
   options.timeoutSeconds = 90.0;
   options.whileRunningOnText = "Mirewatch sample: first screen shown";
   options.whileRunning = [&screen](pid_t pid, const fs::path& folder) {
      driveScreen(screen, folder);
      // A run that stopped half way is ended here rather than by the time-out.
      if (!screen.quitSent())
         kill(pid, SIGKILL);
   };
   const ProgramRun run = runProgram(options);
   ASSERT_FALSE(run.timedOut) << run.errorText << run.consoleLog;
   EXPECT_EQ(run.signal, 0) << run.errorText;
   EXPECT_EQ(run.exitCode, 0) << run.errorText;
   for (const char* line : {"Mirewatch sample: first screen shown", "Mirewatch sample: modal panel clicked",
                            "Mirewatch sample: accelerator ran", "Mirewatch sample: escape pressed",
                            "Mirewatch sample: shutting down"})
      EXPECT_TRUE(run.hasLine(line)) << line << "\n" << run.consoleLog;
}
