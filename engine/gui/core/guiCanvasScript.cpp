// The canvas's script methods and functions, "createCanvas" and the canvas subsystem.
#include "console/console.h"
#include "console/consoleRegistration.h"
#include "services/scriptNumbers.h"
#include "gui/core/guiCanvas.h"
#include "platformSDL/gameEvent.h"
#include "platformSDL/platformAssert.h"
#include "platformSDL/video.h"
#include "services/subsystems.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

bool zelnaCrapHack = false;

bool truth(const char* text)
{
   return Con::readBool(text);
}

// Holds a colour channel to 0 through 1, so 300 / 255 = 1.18 becomes 1. std::clamp hands a NaN
// straight through, which is why the cursor methods run finiteArguments first.
float unit(double value)
{
   return std::clamp(float(value), 0.0f, 1.0f);
}

// False, with a warning, when an argument from first on is no finite number.
bool finiteArguments(const char* method, int argc, const char** argv, int first)
{
   for (int i = first; i < argc; ++i) {
      float a = 0.0f, b = 0.0f;
      // Two numbers are read because setCursorPos may get "x y" in a single argument. Text without
      // a number gives n below 1 and passes: the test is for infinities and NaN, not for spelling.
      const int n = std::sscanf(argv[i], "%f %f", &a, &b);
      if ((n >= 1 && !std::isfinite(a)) || (n == 2 && !std::isfinite(b))) {
         // Arguments are numbered from the script's side: argv[2] is reported as argument 1.
         Con::printWarning("GuiCanvas::%s: argument %d (\"%s\") is not a finite number; ignored.", method, i - 1,
                           argv[i]);
         return false;
      }
   }
   return true;
}

// The control a script names; prints "method(): Invalid control: name" when there is none.
GuiControl* namedControl(const char* method, const char* name, const char* message = "Invalid control")
{
   // An object of another type counts as missing, since the cast then gives null just as for an
   // unknown name.
   auto* control = dynamic_cast<GuiControl*>(Sim::findObjectByPath(name));
   if (!control)
      Con::printMessage("%s(): %s: %s", method, message, name);
   return control;
}

// The caller picks the value for "no object": getContent and getFocus answer -1, getMouseControl
// answers 0.
std::int32_t idOr(const SimObject* object, std::int32_t none)
{
   return object ? std::int32_t(object->getId()) : none;
}

// Passes the engine's frame, input and viewport calls on to gCanvas. The system does not depend on
// createCanvas having run, so the pointer is tested at each call: without a canvas, drawing and
// repaint do nothing, and processInput and computeGuiViewport return false.
class GuiCanvasSystem final : public CanvasSystem {
public:
   bool canvasExists() override { return gCanvas != nullptr; }
   void renderFrame(bool preRenderOnly, bool swapBuffers) override
   {
      if (gCanvas)
         gCanvas->renderFrame(preRenderOnly, swapBuffers);
   }
   bool processInput(const InputEvent& event) override { return gCanvas && gCanvas->processInputEvent(event); }
   void processMouseMove(const MouseMoveEvent& event) override
   {
      if (gCanvas)
         gCanvas->processMouseMoveEvent(event);
   }
   void repaint() override
   {
      if (gCanvas)
         gCanvas->resetUpdateRegions();
   }
   bool computeGuiViewport(float viewport[4]) override
   {
      if (!gCanvas)
         return false;
      // The call below needs its leading ::, because inside this class the plain name finds the
      // member that takes a float array. That array is filled as x, y, width, height and stays
      // untouched when there is no canvas.
      RectF v;
      ::computeGuiViewport(v);
      viewport[0] = v.point.x;
      viewport[1] = v.point.y;
      viewport[2] = v.extent.x;
      viewport[3] = v.extent.y;
      return true;
   }
};

const SubsystemRegistration<CanvasSystem> kRegistration{[]() -> std::unique_ptr<CanvasSystem> {
   return std::make_unique<GuiCanvasSystem>();
}};

} // namespace

bool isZelnaCrapHackEnabled()
{
   return zelnaCrapHack;
}

//------------------------------------------------------------------------------ functions

ConsoleFunction(createCanvas, bool, 2, 2, "")
{
   // A second canvas would orphan the first and start video again: keep the one there is.
   if (gCanvas) {
      Con::printError("CreateCanvas: canvas has already been instantiated");
      return false;
   }
   // Order matters: video is set up first, then the device, then the canvas, and a failure at one
   // step returns before the later ones run.
   if (!Platform::initVideo(800, 600, argv[1]))
      return false;
   if (!Video::activateDevice())
      return false;
   auto* canvas = new GuiCanvas;
   // Until registration succeeds the object belongs to this function, which must delete it.
   // gCanvas is assigned here only afterwards, so a failed attempt does not trip the check at the
   // top on a later call.
   if (!canvas->registerObjectWithName("Canvas")) {
      delete canvas;
      return false;
   }
   gCanvas = canvas;
   Sim::getGuiGroup()->addObject(canvas);
   return true;
}

ConsoleFunction(setCanvasTitle, void, 2, 2, "")
{
   Platform::setWindowTitle(argv[1]);
}

ConsoleFunction(screenToGlobalCoord, const char*, 2, 2, "")
{
   float x = 0.0f, y = 0.0f;
   std::sscanf(argv[1], "%g %g", &x, &y);
   Point2F out;
   screenToGlobalPoint(out, Point2F(x, y));
   // The text has to outlive this call, so it goes in a console return buffer and not in a local
   // array. Two %g numbers take at most 13 characters each, well inside 64.
   char* buf = Con::getReturnBuffer(64);
   std::snprintf(buf, 64, "%g %g", double(out.x), double(out.y));
   return buf;
}

ConsoleFunction(enableZelnaCrAPHack, void, 2, 2, "")
{
   zelnaCrapHack = truth(argv[1]);
}

//------------------------------------------------------------------------------ layers

ConsoleMethod(GuiCanvas, getContent, std::int32_t, 2, 2, "")
{
   return idOr(object->getContentControl(), -1);
}

ConsoleMethod(GuiCanvas, setContent, void, 3, 3, "")
{
   if (GuiControl* control = namedControl("setContent", argv[2]))
      object->setContentControl(control);
}

ConsoleMethod(GuiCanvas, pushDialog, void, 3, 4, "")
{
   if (GuiControl* control = namedControl("pushDialog", argv[2]))
      object->pushDialogControl(control, argc == 4 ? std::atoi(argv[3]) : 0);
}

ConsoleMethod(GuiCanvas, popDialog, void, 2, 3, "")
{
   // A given name decides the call even when it matches no control: the return below keeps a
   // misspelt name from popping whatever is on layer 0.
   if (argc == 3) {
      if (GuiControl* control = namedControl("popDialog", argv[2]))
         object->popDialogControl(control);
      return;
   }
   object->popDialogLayer(0);
}

ConsoleMethod(GuiCanvas, popLayer, void, 2, 3, "")
{
   object->popDialogLayer(argc == 3 ? std::atoi(argv[2]) : 0);
}

//------------------------------------------------------------------------------ cursor

ConsoleMethod(GuiCanvas, cursorOn, void, 2, 2, "")
{
   object->setCursorEnabled(true);
}

ConsoleMethod(GuiCanvas, cursorOff, void, 2, 2, "")
{
   object->setCursorEnabled(false);
}

ConsoleMethod(GuiCanvas, setCursor, void, 3, 3, "")
{
   // An empty name is a request to clear the cursor, so it is tested before the lookup, where a
   // miss is an error. An unknown name leaves the current cursor as it was.
   if (!*argv[2]) {
      object->setCursor(nullptr);
      return;
   }
   auto* cursor = dynamic_cast<GuiCursor*>(Sim::findObjectByPath(argv[2]));
   if (!cursor) {
      Con::printError("%s is not a valid cursor.", argv[2]);
      return;
   }
   object->setCursor(cursor);
}

ConsoleMethod(GuiCanvas, showCursorAndEnableMovement, void, 3, 3, "")
{
   object->setCursorShown(truth(argv[2]));
}

// Retired: they only say so.
ConsoleMethod(GuiCanvas, showCursor, void, 2, 2, "")
{
   Con::printError("don't use this - use showCursorAndEnableMovement");
}

ConsoleMethod(GuiCanvas, hideCursor, void, 2, 2, "")
{
   Con::printError("don't use this - use showCursorAndEnableMovement");
}

ConsoleMethod(GuiCanvas, isCursorOn, bool, 2, 2, "")
{
   return object->isCursorEnabled();
}

ConsoleMethod(GuiCanvas, isCursorShown, bool, 2, 2, "")
{
   return object->isCursorShown();
}

ConsoleMethod(GuiCanvas, repaint, void, 2, 2, "")
{
   object->repaint();
}

ConsoleMethod(GuiCanvas, reset, void, 2, 2, "")
{
   // GuiCanvasSystem::repaint makes this same call; the script's own repaint goes to
   // GuiCanvas::repaint instead.
   object->resetUpdateRegions();
}

ConsoleMethod(GuiCanvas, setClearColor, void, 6, 6, "")
{
   object->setClearColor(float(std::atof(argv[2])), float(std::atof(argv[3])), float(std::atof(argv[4])),
                         float(std::atof(argv[5])));
}

ConsoleMethod(GuiCanvas, getCursorPos, const char*, 2, 2, "")
{
   const Point2F p = object->getCursorPos();
   char* buf = Con::getReturnBuffer(64);
   std::snprintf(buf, 64, "%g %g", double(p.x), double(p.y));
   return buf;
}

ConsoleMethod(GuiCanvas, setCursorPos, void, 3, 4, "")
{
   // Both argument forms are checked before anything is converted, so an infinite or NaN value
   // leaves the cursor where it is.
   if (!finiteArguments("setCursorPos", argc, argv, 2))
      return;
   Point2F p(0.0f, 0.0f);
   // Two arguments are read as whole numbers, while one argument holding "10.5 20" is read as
   // floats and keeps its fraction.
   if (argc == 4) {
      p.set(float(ScriptNumbers::textToInt32(argv[2])), float(ScriptNumbers::textToInt32(argv[3])));
   } else {
      // A lone number is x with y 0.
      float x = 0.0f, y = 0.0f;
      std::sscanf(argv[2], "%f %f", &x, &y);
      // Held inside what the pointer warp can take as whole pixels.
      constexpr float limit = 2147483520.0f;
      // The limit is the largest float below 2 to the 31st; the next float up, 2147483648, no
      // longer fits a signed 32-bit integer.
      p.set(std::clamp(x, -limit, limit), std::clamp(y, -limit, limit));
   }
   object->setCursorPos(p);
}

ConsoleMethod(GuiCanvas, setCursorColor, void, 5, 6, "")
{
   if (!finiteArguments("setCursorColor", argc, argv, 2))
      return;
   // Channels come in as 0 to 255 and are scaled to 0 to 1: 51 becomes 0.2. A missing alpha means
   // fully opaque.
   object->setCursorColor(unit(std::atof(argv[2]) / 255.0), unit(std::atof(argv[3]) / 255.0),
                          unit(std::atof(argv[4]) / 255.0), argc == 6 ? unit(std::atof(argv[5]) / 255.0) : 1.0f);
}

ConsoleMethod(GuiCanvas, setCursorColorf, void, 5, 6, "")
{
   if (!finiteArguments("setCursorColorf", argc, argv, 2))
      return;
   // The channels are already on the 0 to 1 scale, so 51 would clamp to 1 here.
   object->setCursorColor(unit(std::atof(argv[2])), unit(std::atof(argv[3])), unit(std::atof(argv[4])),
                          argc == 6 ? unit(std::atof(argv[5])) : 1.0f);
}

ConsoleMethod(GuiCanvas, setCursorAlpha, void, 3, 3, "")
{
   if (!finiteArguments("setCursorAlpha", argc, argv, 2))
      return;
   object->setCursorAlpha(unit(std::atof(argv[2]) / 255.0));
}

ConsoleMethod(GuiCanvas, setCursorAlphaf, void, 3, 3, "")
{
   if (!finiteArguments("setCursorAlphaf", argc, argv, 2))
      return;
   object->setCursorAlpha(unit(std::atof(argv[2])));
}

//------------------------------------------------------------------------------ focus and input

ConsoleMethod(GuiCanvas, setFocus, void, 3, 3, "")
{
   // An empty name is ignored quietly; other names that match no control print a message and leave
   // the focus alone.
   if (!*argv[2])
      return;
   if (GuiControl* control = namedControl("setFocus", argv[2], "Invalid Control"))
      object->changeFocus(control, false);
}

ConsoleMethod(GuiCanvas, getFocus, std::int32_t, 2, 2, "")
{
   return idOr(object->getFocusControl(), -1);
}

ConsoleMethod(GuiCanvas, setDefaultFocusForGui, void, 3, 4, "")
{
   if (!*argv[2])
      return;
   if (GuiControl* control = namedControl("setDefaultFocusForGui", argv[2]))
      object->setDefaultFocus(control, argc == 4 && truth(argv[3]));
}

ConsoleMethod(GuiCanvas, filterHiddenCursorEvents, void, 3, 3, "")
{
   object->setFilterHiddenCursorEvents(truth(argv[2]));
}

ConsoleMethod(GuiCanvas, isMouseButtonDown, bool, 2, 2, "")
{
   return object->isMouseButtonDown();
}

ConsoleMethod(GuiCanvas, getMouseControl, std::int32_t, 2, 2, "")
{
   return idOr(object->getMouseControl(), 0);
}

ConsoleMethod(GuiCanvas, enableLogicalInterface, void, 3, 3, "")
{
   object->setLogicalInterfaceEnabled(truth(argv[2]));
}

ConsoleMethod(GuiCanvas, isLogicalInterfaceEnabled, bool, 2, 2, "")
{
   return object->isLogicalInterfaceEnabled();
}
