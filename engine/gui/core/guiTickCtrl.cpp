/*
 * Registers the control class and passes a script's on/off value to setTickProcessing.
 */
#include "gui/core/guiTickCtrl.h"

#include "console/console.h"
#include "console/consoleRegistration.h"

IMPLEMENT_CONOBJECT(GuiTickCtrl);

ConsoleMethod(GuiTickCtrl, setProcessTicks, void, 3, 3, "")
{
   object->setTickProcessing(Con::readBool(argv[2]));
}
