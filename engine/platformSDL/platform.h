#pragma once
// Platform services of the SDL port: clocks, thread identity, process control and the modal
// dialogs. Everything above the platform layer calls these instead of SDL, the C runtime or
// FLTK directly.
//
// Threads: getRealTimeMs, getRealTimeMicroseconds, getThreadId and sleep may be called from
// any thread; everything else here is main-thread only. The clocks start SDL's timer on
// first use, so they work before (and without) a window. Locks live in platformMutex.h,
// memory and string helpers in platformMemory.h and platformStrings.h.

#include <cstddef>
#include <cstdint>

namespace Platform {

// Broken-down local time, as filled by getLocalTime.
struct LocalTime {
   std::uint8_t sec = 0;      // 0-60
   std::uint8_t min = 0;      // 0-59
   std::uint8_t hour = 0;     // 0-23
   std::uint8_t month = 0;    // 0-11
   std::uint8_t monthday = 0; // 1-31
   std::uint8_t weekday = 0;  // 0-6, Sunday first
   std::uint16_t year = 0;    // years since 1900
   std::uint16_t yearday = 0; // 0-365
   bool isdst = false;
};

// Milliseconds since SDL's timer started (the first clock call or SDL start-up).
std::uint32_t getRealTimeMs();
// The same clock in microseconds; 64-bit arithmetic, so it never wraps.
double getRealTimeMicroseconds();
// Game time in milliseconds: starts at 0, advanced only by advanceGameTime.
std::uint32_t getGameTimeMs();
// Moves game time on by ms (the clamped elapsed time of a time event).
void advanceGameTime(std::uint32_t ms);
// Fills out with the current local time; leaves it zeroed when the C runtime cannot tell.
void getLocalTime(LocalTime& out);

// Suspends the calling thread for about ms milliseconds.
void sleep(std::uint32_t ms);
// Ends the process at once with code (stdio buffers are flushed first). Never returns.
[[noreturn]] void forceShutdown(int code);
// Debugger output; nothing on this platform.
void outputDebugString(const char* text);
// Accepts the window title for later; always true (the window comes with the video layer).
bool initWindow(const char* title);
// Asks the main loop to end by pushing an SDL quit event; false when SDL's event queue is
// not running (no SDL video start-up yet), in which case nothing is queued.
bool postQuitRequest();
// The calling thread's SDL thread id.
std::uint32_t getThreadId();

// Modal dialogs (main thread). Each leaves full screen first, shows the mouse cursor for the
// dialog and hides it again afterwards. The box itself comes from the dialog back end
// (platformDialogs.h), which tests replace.

// An alert with the text "title: message".
void showMessageBox(const char* title, const char* message);
// A choice of "Cancel" (first) and "OK" on the text "title: message"; true when "Cancel" is
// chosen (the assertion handler breaks into the debugger then).
bool askOKCancel(const char* title, const char* message);
// File chooser "Load file." with the filter pattern; a non-empty buffer is the starting file.
// On a choice copies at most size - 1 characters plus a terminator into buffer and returns
// true; false (buffer untouched) when cancelled or when buffer/size cannot hold anything.
bool chooseLoadFile(const char* filter, char* buffer, std::size_t size);
// As chooseLoadFile, titled "Save file.".
bool chooseSaveFile(const char* filter, char* buffer, std::size_t size);

} // namespace Platform

namespace Processor {
// Prints "Processor Init:" and the recorded processor name.
void init();
// "X86 Compatible" once init has run; "" before.
const char* getName();
} // namespace Processor

namespace Math {
// Prints "Math Init:" and its one extension line. There is nothing else to set up.
void init();
} // namespace Math
