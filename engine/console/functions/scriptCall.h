#pragma once
// The text of a script-call game event (platformSDL/gameEvent.h): taken as it is, or built as a
// call whose arguments arrive exactly as given. Texts that do not fit are refused with a console
// error, so nothing is posted. Any thread (console errors go through the print path).

#include "platformSDL/gameEvent.h"

namespace ScriptCall {

// Takes text as it is. False (and a console error) when it is longer than 511 characters.
bool setText(ScriptCallEvent& event, const char* text);
// Builds "name();" or "name("a","b");" with every argument in the console's escapes, so that
// the called function receives exactly the given texts. False (and a console error) when the
// call does not fit 511 characters.
bool setCall(ScriptCallEvent& event, const char* functionName, int argc, const char* const* argv);

} // namespace ScriptCall
