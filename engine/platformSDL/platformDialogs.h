#pragma once
// The dialog back end behind Platform::showMessageBox, askOKCancel, chooseLoadFile and
// chooseSaveFile (platform.h). The default back end shows FLTK boxes; tests install their own
// so that no test ever waits on a modal box. Main thread only. The back end must outlive its
// installation; installing null restores the FLTK back end.

#include <string>

class DialogBackend {
public:
   virtual ~DialogBackend() = default;
   // Shows text until the user dismisses it.
   virtual void alert(const char* text) = 0;
   // Offers two buttons; returns the index (0 or 1) of the chosen one. A box closed without
   // a choice counts as button 0.
   virtual int choice(const char* text, const char* button0, const char* button1) = 0;
   // A file chooser; true and the chosen path in out, or false when cancelled.
   // startFile is "" when there is none.
   virtual bool chooseFile(const char* title, const char* filter, const char* startFile, std::string& out) = 0;
};

namespace Platform {
// Installs backend (null: the FLTK one); returns the one installed before.
DialogBackend* setDialogBackend(DialogBackend* backend);
// The back end in use; never null.
DialogBackend& getDialogBackend();
// The display layer's step that leaves full screen before a box is shown; null: none.
void setLeaveFullScreenHook(void (*hook)());
} // namespace Platform
