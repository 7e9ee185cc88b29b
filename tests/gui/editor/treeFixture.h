#pragma once
// The tree view inside a real canvas: a profile whose bitmap array has 13 entries of 16 x 20
// (each its own colour), generated icons under the default names, a scroll control around
// the tree, a scene of nested groups to inspect, and every script callback logged in order
// into $log as "name:arg,arg " pieces.
#include "../controls/controlsFixture.h"

#include "gui/containers/guiScrollCtrl.h"
#include "gui/editor/guiTreeViewCtrl.h"
#include "platformSDL/inputCodes.h"

#include <string>
#include <vector>

namespace treetest {

using namespace controlstest;

constexpr int kRow = 20;  // item height
constexpr int kTab = 16;  // tab size
constexpr int kBox = 16;  // width of every bitmap-array entry
constexpr int kIcon = 16; // icons are 16 x 16

inline ColorI entryColor(int index)
{
   return ColorI(std::uint8_t(10 * index + 5), 40, 50, 255);
}

inline ColorI iconColor(int index)
{
   return ColorI(60, std::uint8_t(5 * index + 3), 70, 255);
}

struct Callback {
   const char* name;
   int args;
};
constexpr Callback kCallbacks[] = {
   {"onAddSelection", 1}, {"onRemoveSelection", 1}, {"onUnSelect", 1},  {"onClearSelection", 0},
   {"onSelect", 1},       {"onInspect", 1},         {"onInstantGroupSelected", 1},
   {"onRightMouseDown", 3}, {"onDeleteSelection", 0}, {"onDeletion", 0}, {"onObjectDeleteCompleted", 0},
   {"onTreeModified", 0}, {"onWake", 0},
};

class TreeTest : public ControlsTest {
protected:
   static std::vector<std::pair<std::string, Bytes>> files()
   {
      std::vector<Piece> row;
      for (int i = 0; i < 13; ++i)
         row.push_back(Piece{kBox, kRow, entryColor(i)});
      std::vector<std::pair<std::string, Bytes>> out{{"ui/tree.png", bitmapArrayPng({row})}};
      const std::vector<std::string> names = TreeIcons::splitList(TreeIcons::defaultList());
      // The lock mark's name repeats its folder: no art is shipped under it.
      for (std::size_t i = 0; i < names.size(); ++i)
         if (i != std::size_t(TreeIcons::kLocked))
            out.emplace_back(names[i] + ".png", flatPng(kIcon, kIcon, iconColor(int(i))));
      return out;
   }

   // A canvas with the tree "T" (extra fields) in the scroll control "Scroll", or in a plain
   // control when inScroll is false.
   GuiTreeViewCtrl* makeTree(const std::string& fields = "", bool inScroll = true)
   {
      startCanvas(files());
      eval("new GuiControlProfile(TreeProfile : GuiDefaultProfile) { bitmap = \"ui/tree\"; canKeyFocus = true;"
           "  fillColorHL = \"0 0 200 255\"; };");
      const std::string tree = "new GuiTreeViewCtrl(T) { profile = TreeProfile; extent = \"300 20\"; " + fields + " };";
      if (inScroll)
         show("new GuiScrollCtrl(Scroll) { position = \"100 100\"; extent = \"400 300\"; hScrollBar = \"alwaysOff\";"
              " vScrollBar = \"alwaysOn\"; " + tree + " };");
      else
         show("new GuiControl(Plain) { position = \"100 100\"; extent = \"400 300\"; " + tree + " };");
      std::string log = "$log = \"\";";
      for (const Callback& c : kCallbacks) {
         log += std::string("function T::") + c.name + "(%this, %a, %b, %c) { $log = $log @ \"" + c.name + ":\"";
         if (c.args > 0)
            log += " @ %a";
         if (c.args > 1)
            log += " @ \",\" @ %b";
         if (c.args > 2)
            log += " @ \",\" @ %c";
         log += " @ \" \"; }";
      }
      eval(log);
      return named<GuiTreeViewCtrl>("T");
   }

   // Scene: Party (Hero, Dog), Rock, Cell; every group expanded.
   static void makeScene()
   {
      eval("new SimGroup(Scene) { new SimGroup(Party) { new ScriptObject(Hero); new ScriptObject(Dog); };"
           "  new ScriptObject(Rock); new CellGroup(Cell) { fileName = \"cells/swamp.mis\"; }; };");
      for (const char* name : {"Scene", "Party"})
         Sim::findObjectByName(StringTable::insert(name))->setExpanded(true);
   }
   static std::string idOf(const char* name)
   {
      const SimObject* o = Sim::findObjectByName(StringTable::insert(name));
      return o ? std::to_string(o->getId()) : "none";
   }
   static std::string log()
   {
      const std::string text = Con::getVariable("$log");
      Con::setVariable("$log", "");
      return text;
   }
   // The display texts of the rows, joined by "|".
   static std::string rows(const GuiTreeViewCtrl* t)
   {
      std::string out;
      for (const GuiTreeViewCtrl::Item* item : t->getVisibleItems())
         out += (out.empty() ? "" : "|") + item->displayText();
      return out;
   }
   // The names of a set's members in order, joined by " ".
   static std::string members(const char* set)
   {
      std::string out;
      for (SimObject* o : *dynamic_cast<SimSet*>(Sim::findObjectByName(StringTable::insert(set))))
         out += (out.empty() ? "" : " ") + std::string(o->getName() ? o->getName() : "?");
      return out;
   }
   // A point on a row: on its text (x past indent, box and offset) or at an x of its own.
   static Point2F rowPoint(const GuiTreeViewCtrl* t, int row, int tabLevel, float dy = kRow / 2.0f)
   {
      const Point2F top = t->computeGlobalPosition();
      return Point2F(top.x + float(tabLevel * kTab + kBox + 6), top.y + float(row * kRow) + dy);
   }
   static void button(bool down, std::uint16_t modifier)
   {
      InputEvent e;
      e.deviceType = 1;
      e.objType = 2;
      e.objInst = 0x100; // the left button
      e.action = down ? 1 : 2;
      e.modifier = modifier;
      gCanvas->processInputEvent(e);
   }
   static void click(const Point2F& at, std::uint16_t modifier = 0)
   {
      moveTo(at.x, at.y);
      button(true, modifier);
      button(false, modifier);
   }
   // Press at from, move to to in two steps, release there.
   static void drag(const Point2F& from, const Point2F& to)
   {
      moveTo(from.x, from.y);
      mouseButton(true);
      moveTo((from.x + to.x) / 2, (from.y + to.y) / 2);
      moveTo(to.x, to.y);
      mouseButton(false);
   }
   static void press(std::uint8_t code, std::uint16_t modifier = 0)
   {
      key(code, true, modifier);
      key(code, false, modifier);
   }
};

} // namespace treetest
