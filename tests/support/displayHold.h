#pragma once
// Keeps one X connection open from before the first test to after the last, so the X server
// does not reset between the windows of a run (see displayHold.cpp). A test folder that opens
// windows calls it once at static initialisation:
//    [[maybe_unused]] const bool held = TestSupport::holdDisplayForTheRun();

namespace TestSupport {
// Registers the hold with the test framework once, and the leak suppressions of the window
// libraries with it; later calls do nothing. True.
bool holdDisplayForTheRun();
// Keeps Mesa's software driver loaded to the end (windowLeakSuppressions.cpp).
void keepWindowDriverLoaded();
} // namespace TestSupport
