/*
 * Sets up a canvas holding one inspector and gives tests short ways to read it back. makeInspector
 * starts the canvas, zeroes the hook counters, defines the field profile and shows the controls,
 * so it has to run before a test looks at the inspector. The remaining helpers are static and keep
 * no state: they flatten groups and rows into comma-joined strings, find a single row, or read
 * values through the console.
 */
#pragma once
// The inspector inside a real canvas: "Insp" in the scroll control "Scroll" (320 wide with
// its 16-pixel bar, so the inspector is 300 wide), a target class with a field outside
// every group, a group named twice in different case, an array, every typed row and a
// deprecated field, and data-block classes with a derived one. Hook calls are counted.
#include "../controls/controlsFixture.h"

#include "console/sim/dataBlockTypes.h"
#include "game/world/contextDatablock.h"
#include "gui/containers/guiScrollCtrl.h"
#include "gui/core/guiTypes.h"
#include "gui/editor/guiInspector.h"
#include "gui/editor/guiInspectorTypes.h"

#include <string>
#include <vector>

class InspectBlock : public SimDataBlock {
   typedef SimDataBlock Parent;

public:
   DECLARE_CONOBJECT(InspectBlock);
};

class InspectBlockBig : public InspectBlock {
   typedef InspectBlock Parent;

public:
   DECLARE_CONOBJECT(InspectBlockBig);
};

DeclareConsoleType(TypeInspectBlockPtr)

class InspectTarget : public SimObject {
   typedef SimObject Parent;

public:
   DECLARE_CONOBJECT(InspectTarget);
   static void initPersistFields();
   void onInspectApplying() override { ++applying; }
   void onInspectApplied() override { ++applied; }

   // Static, so the counts cover all targets together and outlive a test; makeInspector sets them
   // back to zero.
   static inline int applying = 0;
   static inline int applied = 0;

   StringTableEntry plain = StringTable::empty();
   std::int32_t kind = 0;
   bool shown = false;
   StringTableEntry art = StringTable::empty();
   ColorI tint{1, 2, 3, 4};
   ColorF glow{0, 0, 0, 1};
   GuiControlProfile* style = nullptr;
   std::int32_t slots[4] = {};
   std::int32_t extra = 0;
   InspectBlock* block = nullptr;
   ContextDatablock* contexts[4] = {};
};

namespace inspecttest {

using namespace controlstest;

class InspectorTest : public ControlsTest {
protected:
   GuiInspector* makeInspector()
   {
      startCanvas();
      // Has to happen for each inspector, since counts left by an earlier test in the same process
      // would add to this one's.
      InspectTarget::applying = InspectTarget::applied = 0;
      // Evaluated before the controls are shown, so the profile already exists when the inspector
      // is built. Its three colours share no component, so a mixed-up colour shows in a
      // comparison.
      eval("new GuiControlProfile(GuiInspectorFieldProfile : GuiDefaultProfile) { borderColor = \"1 2 3 255\";"
           "  fillColor = \"4 5 6 255\"; fontColor = \"7 8 9 255\"; };");
      show("new GuiScrollCtrl(Scroll) { position = \"10 10\"; extent = \"320 600\"; hScrollBar = \"alwaysOff\";"
           " vScrollBar = \"alwaysOn\"; new GuiInspector(Insp) { extent = \"300 20\"; }; };");
      auto* inspector = dynamic_cast<GuiInspector*>(Sim::findObjectByName(StringTable::insert("Insp")));
      return inspector;
   }
   static std::string captions(const GuiInspector* inspector)
   {
      std::string out;
      for (const GuiInspectorGroup* g : inspector->getGroups())
         out += (out.empty() ? "" : ",") + std::string(g->getCaption());
      return out;
   }
   static std::string rowCaptions(const GuiInspectorGroup* group)
   {
      std::string out;
      for (const GuiInspectorField* r : group->getRows())
         out += (out.empty() ? "" : ",") + std::string(r->getCaption());
      return out;
   }
   // Gives null both when the group is missing and when the group has no such row.
   static GuiInspectorField* row(const GuiInspector* inspector, const char* group, const char* name)
   {
      const GuiInspectorGroup* g = inspector->findGroup(group);
      return g ? g->findFieldControl(name) : nullptr;
   }
   static std::string field(SimObject* object, const char* name)
   {
      const char* value = object->readField(StringTable::insert(name));
      // A null value becomes "", because building a std::string from null is undefined; a test
      // therefore can't tell the two apart.
      return value ? value : "";
   }
   // Wraps the expression in a return statement, so "1 + 1" is evaluated as "return 1 + 1;" and
   // its result comes back as text.
   static std::string text(const std::string& expression)
   {
      return Con::evaluate(("return " + expression + ";").c_str(), false, "test");
   }
};

} // namespace inspecttest
