/*
 * Exchanges text with other X11 programs through the CLIPBOARD selection, and falls back to
 * gOwnText alone when there is no X connection. X keeps no copy of the text: setClipboard only
 * claims ownership, and a paste elsewhere arrives as a request that waits until
 * processClipboardEvents is called. getClipboard works the other way, asking the current owner and
 * waiting for the reply while it answers incoming requests. Both go through connect, which opens
 * the connection on first use.
 */
#include "platformSDL/platformServices.h"

#include "services/consoleRegistration.h"
#include "services/print.h"

#include <SDL/SDL.h>
#include <SDL/SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <poll.h>

#include <chrono>
#include <cstring>
#include <string>

namespace {

constexpr int kPasteTimeoutMs = 500;

// The program's own connection to SDL's X display, with a hidden window that owns the
// selection. Kept apart from SDL's connection so that SDL's pump never eats our replies.
struct X11Clipboard {
   Display* display = nullptr;
   Window window = 0;
   Atom clipboard = 0, utf8 = 0, targets = 0, text = 0, property = 0;
   bool tried = false;
};

// What this program last put on the clipboard; also the whole clipboard without X.
std::string gOwnText;

X11Clipboard& x11()
{
   static X11Clipboard state;
   return state;
}

// The X connection, made on first use once SDL has a window on an X display; null otherwise.
X11Clipboard* connect()
{
   X11Clipboard& x = x11();
   if (x.display)
      return &x;
   if (x.tried || !SDL_WasInit(SDL_INIT_VIDEO))
      return nullptr;
   SDL_SysWMinfo info;
   SDL_VERSION(&info.version);
   if (SDL_GetWMInfo(&info) != 1 || info.subsystem != SDL_SYSWM_X11 || !info.info.x11.display)
      return nullptr;
   // Marked only here, so calls made before SDL has its window may try again, while a failed
   // XOpenDisplay is final and warns once.
   x.tried = true;
   // SDL's display may be used only between its lock functions; the name is copied so that it can
   // be used after unlocking.
   info.info.x11.lock_func();
   const std::string name = DisplayString(info.info.x11.display);
   info.info.x11.unlock_func();
   x.display = XOpenDisplay(name.c_str());
   if (!x.display) {
      Print::warning("Platform - cannot reach the X display for the clipboard; it stays inside the program");
      return nullptr;
   }
   // Never mapped, so it stays invisible; X needs a window to own the selection and to receive
   // replies.
   x.window = XCreateSimpleWindow(x.display, DefaultRootWindow(x.display), 0, 0, 1, 1, 0, 0, 0);
   x.clipboard = XInternAtom(x.display, "CLIPBOARD", False);
   x.utf8 = XInternAtom(x.display, "UTF8_STRING", False);
   x.targets = XInternAtom(x.display, "TARGETS", False);
   x.text = XInternAtom(x.display, "TEXT", False);
   x.property = XInternAtom(x.display, "MW_CLIPBOARD", False);
   return &x;
}

void answerRequest(X11Clipboard& x, const XSelectionRequestEvent& request)
{
   XSelectionEvent reply{};
   reply.type = SelectionNotify;
   reply.display = request.display;
   reply.requestor = request.requestor;
   reply.selection = request.selection;
   reply.target = request.target;
   reply.time = request.time;
   // None tells the requester that it was refused, and it stays so for another selection or a
   // target not handled below.
   reply.property = None;
   // Old clients may name no property; by convention the target then serves as the property.
   const Atom property = request.property != None ? request.property : request.target;
   if (request.selection == x.clipboard) {
      if (request.target == x.targets) {
         const Atom offered[] = {x.targets, x.utf8, XA_STRING, x.text};
         XChangeProperty(x.display, request.requestor, property, XA_ATOM, 32, PropModeReplace,
                         reinterpret_cast<const unsigned char*>(offered), int(std::size(offered)));
         reply.property = property;
      }
      else if (request.target == x.utf8 || request.target == XA_STRING || request.target == x.text) {
         // TEXT leaves the encoding to the owner, so that reply is labelled UTF8_STRING; the other
         // targets are labelled as asked.
         XChangeProperty(x.display, request.requestor, property, request.target == x.text ? x.utf8 : request.target, 8,
                         PropModeReplace, reinterpret_cast<const unsigned char*>(gOwnText.data()),
                         int(gOwnText.size()));
         reply.property = property;
      }
   }
   // This only queues the reply. The callers loop on XPending, which flushes the output once no
   // events are left.
   XSendEvent(x.display, request.requestor, False, 0, reinterpret_cast<XEvent*>(&reply));
}

void handleEvent(X11Clipboard& x, const XEvent& event)
{
   if (event.type == SelectionRequest)
      answerRequest(x, event.xselectionrequest);
}

// Waits for the reply to a paste request, answering requests made to us meanwhile.
bool awaitReply(X11Clipboard& x, XSelectionEvent& out)
{
   const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kPasteTimeoutMs);
   for (;;) {
      while (XPending(x.display)) {
         XEvent event;
         XNextEvent(x.display, &event);
         if (event.type == SelectionNotify && event.xselection.requestor == x.window) {
            out = event.xselection;
            return true;
         }
         handleEvent(x, event);
      }
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0)
         return false;
      pollfd fd{ConnectionNumber(x.display), POLLIN, 0};
      // The result is not needed: after input, a signal or a time-out, the loop looks at the queue
      // and the deadline again.
      poll(&fd, 1, int(left.count()));
   }
}

std::string pasteAs(X11Clipboard& x, Atom target)
{
   XConvertSelection(x.display, x.clipboard, target, x.property, x.window, CurrentTime);
   XFlush(x.display);
   XSelectionEvent reply{};
   // A reply without a property means that the owner cannot give this target.
   if (!awaitReply(x, reply) || reply.property == None)
      return {};
   Atom type = None;
   int format = 0;
   unsigned long count = 0, after = 0;
   unsigned char* data = nullptr;
   std::string text;
   // Large transfers (INCR) are not followed: a paste bigger than 16 MiB gives nothing.
   if (XGetWindowProperty(x.display, x.window, x.property, 0, 1L << 22, True, AnyPropertyType, &type, &format, &count,
                          &after, &data) == Success &&
       data && format == 8 && (type == x.utf8 || type == XA_STRING))
      text.assign(reinterpret_cast<const char*>(data), count);
   // The buffer can be set even when its type or format was turned down above, so it is freed in
   // either case.
   if (data)
      XFree(data);
   return text;
}

} // namespace

namespace Platform {

const char* getClipboard()
{
   std::string text = gOwnText;
   if (X11Clipboard* x = connect()) {
      // No owner means an empty clipboard, even if gOwnText still holds older text. When our own
      // window is the owner, gOwnText is current and no request is needed.
      const Window owner = XGetSelectionOwner(x->display, x->clipboard);
      if (owner == None)
         text.clear();
      else if (owner != x->window) {
         text = pasteAs(*x, x->utf8);
         // Some programs offer only STRING. Each try can wait 500 ms, so an owner that does not
         // answer holds the caller for about a second.
         if (text.empty())
            text = pasteAs(*x, XA_STRING);
      }
   }
   // Plain text ends at its terminator.
   text.resize(std::strlen(text.c_str()));
   return Con::returnString(text);
}

bool setClipboard(const char* text)
{
   if (!text)
      return false;
   gOwnText = text;
   if (X11Clipboard* x = connect()) {
      XSetSelectionOwner(x->display, x->clipboard, x->window, CurrentTime);
      XFlush(x->display);
      // XSetSelectionOwner does not report whether the claim succeeded, so the owner is asked for
      // again.
      if (XGetSelectionOwner(x->display, x->clipboard) != x->window)
         return false;
   }
   return true;
}

void processClipboardEvents()
{
   X11Clipboard& x = x11();
   if (!x.display)
      return;
   while (XPending(x.display)) {
      XEvent event;
      XNextEvent(x.display, &event);
      handleEvent(x, event);
   }
}

} // namespace Platform
