// The script methods of every GuiControl.
#include "console/console.h"
#include "console/consoleRegistration.h"
#include "gui/core/guiCanvas.h"
#include "gui/core/guiControl.h"
#include "gui/core/guiTypes.h"

#include <cstdio>
#include <cstdlib>

namespace {

// Exposes control operations to script by turning string arguments into numbers, points and
// objects, then calling the control's C++ methods. Script arguments start at argv[2], and the two
// counts in each declaration include the two entries before it. Points go back to script as "x y"
// text. Most geometry setters go through the virtual setBounds family, while the global placement
// methods write the position directly.
const char* formatPoint(const Point2F& p)
{
   char* buf = Con::getReturnBuffer(64);
   // %g keeps six significant digits and drops trailing zeros, so (12.5, 40) becomes "12.5 40".
   std::snprintf(buf, 64, "%g %g", double(p.x), double(p.y));
   return buf;
}

float number(const char* text)
{
   // Text that does not start with a number gives 0, and trailing characters are ignored, so
   // "12px" gives 12.
   return float(std::atof(text));
}

Point2F pointOf(const char* x, const char* y)
{
   return Point2F(number(x), number(y));
}

// The centre of the control in its parent's coordinates.
Point2F centreOf(const GuiControl& c)
{
   return Point2F(c.getPosition().x + c.getExtent().x * 0.5f, c.getPosition().y + c.getExtent().y * 0.5f);
}

// Places the control's corner at a canvas point without resizing or marking a redraw.
void placeGlobal(GuiControl& c, const Point2F& globalCorner)
{
   Point2F local;
   // The local result is the distance from the control's present corner, so adding it to the
   // parent-relative position moves the corner onto the target. With the corner at global (110,
   // 60), position (10, 10) and target (200, 100), the offset is (90, 40) and the new position
   // (100, 50).
   c.globalToLocalCoord(local, globalCorner);
   c.setPositionDirect(c.getPosition() + local);
}

} // namespace

ConsoleMethod(GuiControl, setCanSave, void, 3, 3, "")
{
   object->setCanSave(Con::readBool(argv[2]));
}

ConsoleMethod(GuiControl, pointInControl, bool, 4, 4, "")
{
   return object->containsPoint(pointOf(argv[2], argv[3]));
}

ConsoleMethod(GuiControl, addGuiControl, void, 3, 3, "")
{
   // A path that finds nothing, or finds an object that is not a control, is ignored.
   if (auto* child = dynamic_cast<GuiControl*>(Sim::findObjectByPath(argv[2])))
      object->addObject(child);
}

ConsoleMethod(GuiControl, reorderChild, void, 4, 4, "")
{
   // Both children are given by numeric id; a name converts to 0 instead of being looked up.
   auto* a = dynamic_cast<GuiControl*>(Sim::findObjectById(SimObjectId(std::atoi(argv[2]))));
   auto* b = dynamic_cast<GuiControl*>(Sim::findObjectById(SimObjectId(std::atoi(argv[3]))));
   if (a && b)
      object->reorderObject(a, b);
}

ConsoleMethod(GuiControl, getParent, std::int32_t, 2, 2, "")
{
   const GuiControl* parent = object->getParentControl();
   // 0 stands for no parent control.
   return parent ? std::int32_t(parent->getId()) : 0;
}

ConsoleMethod(GuiControl, setValue, void, 3, 3, "")
{
   object->setScriptValue(argv[2]);
}

ConsoleMethod(GuiControl, getValue, const char*, 2, 2, "")
{
   const char* value = object->getScriptValue();
   // The base control returns null for its value, which script receives as an empty string.
   return value ? value : "";
}

ConsoleMethod(GuiControl, setActive, void, 3, 3, "")
{
   object->setActiveState(Con::readBool(argv[2]));
}

ConsoleMethod(GuiControl, isActive, bool, 2, 2, "")
{
   return object->isActive();
}

ConsoleMethod(GuiControl, setVisible, void, 3, 4, "")
{
   // Without the second argument the change is not recursive, the opposite of setOpacity's
   // default.
   object->setVisibility(Con::readBool(argv[2]), argc > 3 && Con::readBool(argv[3]));
}

ConsoleMethod(GuiControl, setOpacity, void, 3, 4, "")
{
   // Children are included unless the script passes false.
   object->applyOpacity(number(argv[2]), argc > 3 ? Con::readBool(argv[3]) : true);
}

ConsoleMethod(GuiControl, getOpacity, float, 2, 2, "")
{
   return object->getOpacity();
}

ConsoleMethod(GuiControl, makeFirstResponder, void, 3, 3, "")
{
   object->setFirstResponderState(Con::readBool(argv[2]));
}

ConsoleMethod(GuiControl, isVisible, bool, 2, 2, "")
{
   return object->isVisible();
}

ConsoleMethod(GuiControl, isAwake, bool, 2, 2, "")
{
   return object->isAwake();
}

ConsoleMethod(GuiControl, setProfile, void, 3, 3, "")
{
   // An unknown profile name leaves the current profile in place.
   if (GuiControlProfile* profile = findGuiProfile(argv[2]))
      object->setControlProfile(profile);
}

ConsoleMethod(GuiControl, resize, void, 6, 6, "")
{
   // Arguments are x, y, width, height.
   object->setBounds(pointOf(argv[2], argv[3]), pointOf(argv[4], argv[5]));
}

ConsoleMethod(GuiControl, forceResize, void, 2, 2, "")
{
   const GuiControl* parent = object->getParentControl();
   // Passing the same extent as old and new runs the sizing rules again with no change in parent
   // size. A control without a parent uses its own extent.
   const Point2F extent = parent ? parent->getExtent() : object->getExtent();
   object->onParentResized(extent, extent);
}

ConsoleMethod(GuiControl, setPosition, void, 4, 4, "")
{
   object->moveTo(pointOf(argv[2], argv[3]));
}

ConsoleMethod(GuiControl, getPosition, const char*, 2, 2, "")
{
   return formatPoint(object->getPosition());
}

ConsoleMethod(GuiControl, getScreenPosition, const char*, 2, 2, "")
{
   return formatPoint(object->computeGlobalPosition());
}

ConsoleMethod(GuiControl, getCenter, const char*, 2, 2, "")
{
   return formatPoint(centreOf(*object));
}

ConsoleMethod(GuiControl, setCenter, void, 4, 4, "")
{
   const Point2F& e = object->getExtent();
   // The corner is half the extent away from the centre: centre x 100 with width 64 puts the left
   // edge at 68.
   object->moveTo(Point2F(number(argv[2]) - e.x * 0.5f, number(argv[3]) - e.y * 0.5f));
}

ConsoleMethod(GuiControl, getGlobalCenter, const char*, 2, 2, "")
{
   const Point2F g = object->computeGlobalPosition();
   const Point2F& e = object->getExtent();
   return formatPoint(Point2F(g.x + e.x * 0.5f, g.y + e.y * 0.5f));
}

ConsoleMethod(GuiControl, setGlobalCenter, void, 4, 4, "")
{
   const Point2F& e = object->getExtent();
   // Unlike setCenter this bypasses setBounds, so overrides of it do not run and no redraw is
   // marked.
   placeGlobal(*object, Point2F(number(argv[2]) - e.x * 0.5f, number(argv[3]) - e.y * 0.5f));
}

ConsoleMethod(GuiControl, getGlobalPosition, const char*, 2, 2, "")
{
   return formatPoint(object->computeGlobalPosition());
}

ConsoleMethod(GuiControl, setPositionGlobal, void, 4, 4, "")
{
   // Takes the corner, not the centre, and also skips setBounds.
   placeGlobal(*object, pointOf(argv[2], argv[3]));
}

ConsoleMethod(GuiControl, getExtent, const char*, 2, 2, "")
{
   return formatPoint(object->getExtent());
}

ConsoleMethod(GuiControl, setExtent, void, 4, 4, "")
{
   object->resizeTo(pointOf(argv[2], argv[3]));
}

ConsoleMethod(GuiControl, getMinExtent, const char*, 2, 2, "")
{
   return formatPoint(object->getMinExtent());
}

ConsoleMethod(GuiControl, setFirstResponder, void, 2, 2, "")
{
   object->takeFirstResponder();
}

ConsoleMethod(GuiControl, setCursor, void, 3, 3, "")
{
   // When no cursor is found, null is passed on to setCursor.
   object->setCursor(dynamic_cast<GuiCursor*>(Sim::findObjectByPath(argv[2])));
}

ConsoleMethod(GuiControl, evalConsoleFields, void, 2, 2, "")
{
   object->resolveNavigationElements();
}

// -1 also while no canvas exists.
ConsoleMethod(GuiControl, findFirstFocusableControl, std::int32_t, 2, 2, "")
{
   if (!gCanvas)
      return -1;
   // Hidden controls are left out of the search.
   GuiControl* found = object->findFocusableChild(false);
   return found ? std::int32_t(found->getId()) : -1;
}

ConsoleMethod(GuiControl, setAdjacent, bool, 4, 4, "")
{
   const std::int32_t direction = std::atoi(argv[2]);
   // The direction indexes a fixed array without a further check, so it must be tested here. Text
   // that is not a number converts to 0, which is kUp.
   if (direction < 0 || direction >= GuiControl::kDirectionCount) {
      Con::printError("setAdjacent - adjacencyID is out of range!");
      return false;
   }
   auto* target = dynamic_cast<GuiControl*>(Sim::findObjectById(SimObjectId(std::atoi(argv[3]))));
   // An id that finds no control keeps the old neighbour, so a link cannot be cleared through this
   // method.
   if (!target)
      return false;
   // The link is one-way; the target's own neighbours are unchanged. A filled slot also takes
   // precedence over the neighbour name during navigation.
   object->setNeighbour(GuiControl::Direction(direction), target);
   return true;
}
