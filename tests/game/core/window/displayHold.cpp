// These tests open windows: one X connection stays open for the whole run.
#include "support/displayHold.h"

namespace {
[[maybe_unused]] const bool gDisplayHeld = TestSupport::holdDisplayForTheRun();
}
