#pragma once
// Small services of the desktop: the clipboard and the default web browser. Main thread only.
//
// The clipboard is the X11 CLIPBOARD selection when SDL has a window on an X display;
// without one (no video yet, tests) an in-process clipboard stands in. While the program owns
// the selection, processClipboardEvents answers other programs' paste requests; the event
// pump calls it once per pass. A peer that does not answer a paste within half a second gives
// an empty text.

namespace Platform {

// The clipboard's plain text, in a console return buffer (valid until the next console call
// that uses one); "" when it holds no text or cannot be read.
const char* getClipboard();
// Puts a copy of text on the clipboard; false for null text or when the clipboard cannot be
// taken.
bool setClipboard(const char* text);
// Answers pending paste requests for the text this program put on the clipboard.
void processClipboardEvents();

// Opens address in the desktop's default browser ("xdg-open", started directly with the
// address as its one argument; no shell) without waiting for it. False, with a console
// error, for an empty address, one starting with "-" or holding control characters, or when
// the opener cannot be started.
bool openWebBrowser(const char* address);
// Test hook: the program started in place of "xdg-open" (null puts it back).
void setWebBrowserOpener(const char* program);

} // namespace Platform
