#pragma once
// The print path below the console. Core, the platform and the script language print their
// lines here; the console installs itself as the sink before main (console.cpp), so a line
// reaches its consumers, backlog and "console.log" exactly as a Con:: print of the same level
// does, in the order printed.
//
// Until a sink is installed (during static start-up, or in a program without the console) a
// line goes to stderr and is also kept, and the next sink takes the kept lines first, in order.
//
// Threads: any thread may print; the sink is called on the printing thread and serialises the
// lines itself. Installing a sink is for start-up and tests (a print racing an install reaches
// one of the two sinks, or stderr and the kept lines).
// Failures: none. Format strings are always the caller's own; outside text goes through "%s".

#include <cstdarg>
#include <cstdint>

enum class PrintLevel : std::uint8_t { Normal = 0, Warning = 1, Error = 2 };

// Takes one line (it may hold line ends) of a printf format and its arguments.
using PrintSink = void (*)(PrintLevel level, const char* fmt, va_list args);

namespace Print {

void message(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void warning(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void error(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void formatted(PrintLevel level, const char* fmt, va_list args) __attribute__((format(printf, 2, 0)));

// Installs sink (null: none, lines go to stderr and are kept) and hands it the kept lines;
// gives the previous sink.
PrintSink setSink(PrintSink sink);
// The installed sink; null when none.
PrintSink sink();

} // namespace Print

// A layer's installation of its sink before main (a namespace-scope constant).
class PrintSinkRegistration {
public:
   explicit PrintSinkRegistration(PrintSink sink) { Print::setSink(sink); }
};
