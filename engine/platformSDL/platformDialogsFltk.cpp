// The FLTK dialog back end. Without an X display the boxes become lines on standard error
// with the default answers (OK, no file).
#include "platformSDL/platformDialogs.h"

#include "platformSDL/platformInit.h"

#include <FL/Fl.H>
#include <FL/Fl_File_Chooser.H>
#include <FL/Fl_Window.H>
#include <FL/fl_ask.H>
#include <FL/x.H>

#include <X11/Xlib.h>

#include <cstdio>

namespace {

// FLTK ends the program when it cannot open the display, so try it first.
bool haveDisplay()
{
   if (fl_display)
      return true;
   Display* display = XOpenDisplay(nullptr);
   if (!display)
      return false;
   XCloseDisplay(display);
   return true;
}

// SIGINT and SIGTERM close the box that is up, so the program can end through its usual path.
void closeOnQuitSignal(void*)
{
   if (Platform::quitSignalled()) {
      while (Fl_Window* window = Fl::first_window())
         window->hide();
      return;
   }
   Fl::repeat_timeout(0.1, &closeOnQuitSignal);
}

class QuitSignalWatch {
public:
   QuitSignalWatch() { Fl::add_timeout(0.1, &closeOnQuitSignal); }
   ~QuitSignalWatch() { Fl::remove_timeout(&closeOnQuitSignal); }
   QuitSignalWatch(const QuitSignalWatch&) = delete;
   QuitSignalWatch& operator=(const QuitSignalWatch&) = delete;
};

class FltkDialogBackend final : public DialogBackend {
public:
   void alert(const char* text) override
   {
      if (!haveDisplay()) {
         std::fprintf(stderr, "%s\n", text);
         return;
      }
      const QuitSignalWatch watch;
      fl_alert("%s", text);
      Fl::flush();
   }

   int choice(const char* text, const char* button0, const char* button1) override
   {
      if (!haveDisplay()) {
         std::fprintf(stderr, "%s [%s]\n", text, button1);
         return 1;
      }
      const QuitSignalWatch watch;
      const int chosen = fl_choice("%s", button0, button1, nullptr, text);
      Fl::flush();
      return chosen == 1 ? 1 : 0;
   }

   bool chooseFile(const char* title, const char* filter, const char* startFile, std::string& out) override
   {
      if (!haveDisplay())
         return false;
      const QuitSignalWatch watch;
      const char* chosen = fl_file_chooser(title, filter, *startFile ? startFile : nullptr, 0);
      Fl::flush();
      if (!chosen)
         return false;
      out = chosen;
      return true;
   }
};

} // namespace

DialogBackend& fltkDialogBackend()
{
   static FltkDialogBackend backend;
   return backend;
}
