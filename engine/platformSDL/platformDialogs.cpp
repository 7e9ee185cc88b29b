// The Platform dialog functions: the frame around every box (full screen left, cursor shown)
// and the text rules; the boxes come from the installed back end.
#include "platformSDL/platformDialogs.h"

#include "platformSDL/platform.h"

#include <SDL/SDL.h>

#include <algorithm>
#include <cstring>
#include <string>

DialogBackend& fltkDialogBackend();

namespace {

DialogBackend* gBackend = nullptr;
void (*gLeaveFullScreen)() = nullptr;

// Full screen is left by the display layer, which knows its modes; with no video up there
// is no cursor to show either.
class DialogScope {
public:
   DialogScope()
   {
      if (gLeaveFullScreen)
         gLeaveFullScreen();
      if (SDL_WasInit(SDL_INIT_VIDEO)) {
         SDL_ShowCursor(SDL_ENABLE);
         mCursorShown = true;
      }
   }
   ~DialogScope()
   {
      if (mCursorShown)
         SDL_ShowCursor(SDL_DISABLE);
   }
   DialogScope(const DialogScope&) = delete;
   DialogScope& operator=(const DialogScope&) = delete;

private:
   bool mCursorShown = false;
};

std::string boxText(const char* title, const char* message)
{
   std::string text = title ? title : "";
   text += ": ";
   text += message ? message : "";
   return text;
}

bool chooseFileInto(const char* title, const char* filter, char* buffer, std::size_t size)
{
   if (!buffer || size == 0)
      return false;
   DialogScope scope;
   std::string chosen;
   const std::string start(buffer, strnlen(buffer, size));
   if (!Platform::getDialogBackend().chooseFile(title, filter ? filter : "", start.c_str(), chosen))
      return false;
   const std::size_t n = std::min(chosen.size(), size - 1);
   std::memcpy(buffer, chosen.data(), n);
   buffer[n] = '\0';
   return true;
}

} // namespace

namespace Platform {

DialogBackend* setDialogBackend(DialogBackend* backend)
{
   DialogBackend* previous = gBackend ? gBackend : &fltkDialogBackend();
   gBackend = backend;
   return previous;
}

DialogBackend& getDialogBackend()
{
   return gBackend ? *gBackend : fltkDialogBackend();
}

void setLeaveFullScreenHook(void (*hook)())
{
   gLeaveFullScreen = hook;
}

void showMessageBox(const char* title, const char* message)
{
   DialogScope scope;
   getDialogBackend().alert(boxText(title, message).c_str());
}

bool askOKCancel(const char* title, const char* message)
{
   DialogScope scope;
   return getDialogBackend().choice(boxText(title, message).c_str(), "Cancel", "OK") == 0;
}

bool chooseLoadFile(const char* filter, char* buffer, std::size_t size)
{
   return chooseFileInto("Load file.", filter, buffer, size);
}

bool chooseSaveFile(const char* filter, char* buffer, std::size_t size)
{
   return chooseFileInto("Save file.", filter, buffer, size);
}

} // namespace Platform
