#pragma once
// ConsoleCapture: collects the console lines printed while it lives, for tests.
//
// Lifetime and threads: make and destroy captures on the main thread; several may live at
// once and each sees every line. A MainOnly capture gets lines printed on other threads at the
// main thread's next print or Con::flushPending(); an Any capture gets them at once, on the
// printing thread. Reading a capture is safe from any thread.

#include "console/console.h"

#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace TestSupport {

struct CapturedLine {
   Con::ConsoleLogLevel level;
   std::string text;
};

// A list of console lines, safe to fill and read from any thread.
class CapturedLines {
public:
   void add(Con::ConsoleLogLevel level, const char* text);
   // The lines so far, oldest first.
   std::vector<CapturedLine> lines() const;
   // Their texts only.
   std::vector<std::string> texts() const;
   // The texts of the lines of one level.
   std::vector<std::string> texts(Con::ConsoleLogLevel level) const;
   // The lines so far; the list starts empty again.
   std::vector<CapturedLine> take();
   void clear();
   // True when some line holds part.
   bool contains(std::string_view part) const;
   // True when some line of that level is exactly text.
   bool containsLine(Con::ConsoleLogLevel level, std::string_view text) const;

private:
   mutable std::mutex mLock;
   std::vector<CapturedLine> mLines;
};

// Collects every console line printed while it lives.
class ConsoleCapture : public CapturedLines {
public:
   explicit ConsoleCapture(Con::ConsumerThreads threads = Con::ConsumerThreads::MainOnly);
   ~ConsoleCapture();
   ConsoleCapture(const ConsoleCapture&) = delete;
   ConsoleCapture& operator=(const ConsoleCapture&) = delete;

private:
   const Con::ConsumerThreads mThreads;
};

} // namespace TestSupport
