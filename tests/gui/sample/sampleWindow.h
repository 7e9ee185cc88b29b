#pragma once
// The sample's window in whole-program tests: commands and tools, the captured window as a
// PPM, the letterboxed GUI's place in the window, named points compared with a tolerance,
// and waits on the console log. Captures of a failing run are kept in
// MW_BINARY_DIR/test-captures.
#include "support/programRunner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace SampleWindow {

namespace fs = std::filesystem;

using Clock = std::chrono::steady_clock;

// Runs a command line made by this test (no outside text in it) and hands back its stdout.
inline std::string commandOutput(const std::string& command)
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

inline bool haveTool(const char* name)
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

inline std::optional<Capture> captureWindow(const std::string& window)
{
   return Capture::parse(commandOutput("import -silent -window " + window + " -depth 8 ppm:- 2>/dev/null"));
}

inline bool near(const Rgb& a, const Rgb& b, int tolerance = 12)
{
   return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

inline std::string show(const Rgb& c)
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

// Pixels of the GUI rectangle (x0, y0)-(x1, y1) for which test holds.
inline int countInGuiRect(const Capture& capture, float x0, float y0, float x1, float y1,
                          const std::function<bool(const Rgb&)>& test)
{
   const Layout layout(capture);
   const WindowPoint from = layout.fromGui(x0, y0), to = layout.fromGui(x1, y1);
   int n = 0;
   for (int y = std::max(from.y, 0); y <= to.y && y < capture.h; ++y)
      for (int x = std::max(from.x, 0); x <= to.x && x < capture.w; ++x)
         n += test(capture.at(x, y)) ? 1 : 0;
   return n;
}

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
      return waitUntil(
          [&point](const Capture& c) {
             const WindowPoint at = point.in(Layout(c));
             return c.w > at.x && c.h > at.y && near(c.at(at.x, at.y), point.expected);
          },
          stage, limit);
   }

   // Captures until one satisfies shows, at most for the given time; the last capture is kept
   // under its stage name when none does.
   std::optional<Capture> waitUntil(const std::function<bool(const Capture&)>& shows, const char* stage,
                                    std::chrono::seconds limit)
   {
      const auto deadline = Clock::now() + limit;
      std::optional<Capture> last;
      while (Clock::now() < deadline) {
         last = captureWindow(mWindow);
         if (last && shows(*last))
            return last;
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
            ADD_FAILURE() << stage << ": " << p.name << " lies outside the " << capture.w << " x " << capture.h
                          << " window";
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

inline bool waitForLog(const fs::path& folder, const std::string& text, std::chrono::seconds limit)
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

// The title card that opens a run without "-play": waits until it has faded in, then passes
// it with a key press (the main menu follows).
inline void passTitleCard(SampleScreen& screen, const fs::path& folder)
{
   ASSERT_TRUE(screen.findWindow(std::chrono::seconds(20))) << "no window named Mirewatch";
   screen.xdotool("windowfocus --sync " + screen.window());
   const NamedPoint card{"title card", 160, 120, Rgb{150, 90, 40}};
   ASSERT_TRUE(screen.waitFor(card, "title card", std::chrono::seconds(20))) << "the title card never showed";
   // The pointer may still lie where an earlier run left it (over a menu button, say).
   screen.xdotool("mousemove --window " + screen.window() + " 2 2");
   screen.xdotool("key --window " + screen.window() + " space");
   ASSERT_TRUE(waitForLog(folder, "title click", std::chrono::seconds(10)));
}

// Runs the sample windowed from a copy of the built game (plus `extraCopies`) and, once the
// console prints `startedText`, drives it; a drive that stopped before sending the quit ends
// the program rather than leaving it to the time-out. By default the sample starts in its 3-D
// view ("-play"); the main menu's tests pass "-notitle" (the menu without the title movie first).
inline ProgramRun runSampleWindow(SampleScreen& screen, const char* startedText,
                                  const std::function<void(const fs::path& folder)>& drive,
                                  std::vector<std::pair<fs::path, std::string>> extraCopies = {},
                                  std::vector<std::string> args = {"-play"})
{
   ProgramOptions options;
   options.args = std::move(args);
   options.copies = {{MW_BINARY_DIR "/game", "."}};
   options.copies.insert(options.copies.end(), extraCopies.begin(), extraCopies.end());
   options.windowed = true;
   options.timeoutSeconds = 90.0;
   options.whileRunningOnText = startedText;
   options.whileRunning = [&screen, &drive](pid_t pid, const fs::path& folder) {
      drive(folder);
      if (!screen.quitSent())
         kill(pid, SIGKILL);
   };
   return runProgram(options);
}

} // namespace SampleWindow
