// The script function the video layer runs after a mode change; the tests' service log
// records it.
#include "support/videoTestSupport.h"

videotest::ServiceLog* videotest::ServiceLog::active = nullptr;

// Defined beside the log's own state, so every test program that uses the log links it in.
ConsoleFunction(resetCanvas, void, 1, 1, "resetCanvas() - test stand-in: recorded by the video tests.")
{
   if (videotest::ServiceLog* log = videotest::ServiceLog::active)
      log->calls.push_back("resetCanvas");
}
