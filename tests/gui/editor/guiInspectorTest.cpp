// The inspector through the real console: groups by the class's markers, rows by type, the
// commands the rows run, re-inspection, rolling, layout, the dynamic fields and their warnings.
#include "inspectorFixture.h"

#include "gui/controls/guiButtonCtrl.h"
#include "gui/controls/guiPopUpMenuCtrl.h"
#include "gui/controls/guiTextEditCtrl.h"

namespace {

using namespace inspecttest;

// Drives an inspector by script text and compares what its groups, rows and edit controls hold
// with the target's fields. Inspecting an object builds groups of rows; a row's edit, popup or
// button carries a command that names the row by id, and running it writes back to the target. The
// tests run these commands as text or click through the canvas, then read the target again through
// the console. Some commands inspect the target again, so groups and rows are looked up afresh
// after them.
TEST_F(InspectorTest, GroupsFollowTheFirstStartMarkersWithoutCase)
{
   GuiInspector* insp = makeInspector();
   ASSERT_NE(insp, nullptr);
   eval("new InspectTarget(T); new GuiControl(C); Insp.inspect(T);");
   EXPECT_EQ(captions(insp), "General,SimBase,Look,Context,Dynamic Fields");
   // Outside every group only "plain" (the deprecated field has no row); "look" joins "Look".
   EXPECT_EQ(rowCaptions(insp->findGroup("General")), "plain");
   // An array field gives one row for each element, captioned with the name and the index: slots
   // becomes slots0 to slots3.
   EXPECT_EQ(rowCaptions(insp->findGroup("Look")),
             "kind,shown,art,tint,glow,style,slots0,slots1,slots2,slots3,block,extra");
   EXPECT_EQ(rowCaptions(insp->findGroup("Context")), "Contexts0,Contexts1,Contexts2,Contexts3");
   // Every field of a control lies in a group: no "General"; no dynamic fields: bar + 60.
   eval("Insp.inspect(C);");
   EXPECT_EQ(captions(insp), "SimBase,Parent,UI_Navigation,ToolTip,I18N,Dynamic Fields");
   // Looked up after the second inspect, since the groups now belong to C and no longer to T.
   const GuiInspectorGroup* dynamic = insp->findGroup("Dynamic Fields");
   // The bar is 18 high, so an empty dynamic group opens to 18 + 60 = 78.
   EXPECT_EQ(dynamic->openHeight(), 78);
   // The extent has its open height without any tick, so a new group starts open and does not roll
   // into place.
   EXPECT_EQ(dynamic->getExtent().y, 78.0f);
   EXPECT_EQ(text("Insp.getInspectObject()"), text("C.getId()"));
}

// Checks which row class each field type gets, then follows a write from a row to one element of
// an array.
TEST_F(InspectorTest, RowsBindTheirTypesAndWriteThroughApply)
{
   GuiInspector* insp = makeInspector();
   eval("new InspectTarget(T) { plain = \"hello\"; };  Insp.inspect(T);");
   struct Case {
      const char* group;
      const char* row;
      const char* rowClass;
   };
   // The row class follows the field's type, and an array element such as slots2 gets the row of
   // its element type. The two datablock cases differ: one in the context group has a row class of
   // its own.
   const Case cases[] = {
      {"General", "plain", "GuiInspectorField"},          {"Look", "kind", "GuiInspectorTypeEnum"},
      {"Look", "shown", "GuiInspectorTypeCheckBox"},      {"Look", "art", "GuiInspectorTypeFileName"},
      {"Look", "tint", "GuiInspectorTypeColorI"},         {"Look", "glow", "GuiInspectorTypeColorF"},
      {"Look", "style", "GuiInspectorTypeGuiProfile"},    {"Look", "slots2", "GuiInspectorField"},
      {"Look", "block", "GuiInspectorDatablockField"},    {"Context", "Contexts2", "GuiInspectorContextDatablockField"},
   };
   for (const Case& c : cases) {
      GuiInspectorField* r = row(insp, c.group, c.row);
      // A fatal check, because the next lines use the pointer; the row name in the message tells
      // which case failed.
      ASSERT_NE(r, nullptr) << c.row;
      EXPECT_STREQ(r->getClassName(), c.rowClass) << c.row;
      ASSERT_NE(r->getEditControl(), nullptr) << c.row;
   }
   // A text row shows the value, and its edit is named for its class and the target.
   GuiInspectorField* plain = row(insp, "General", "plain");
   auto* edit = dynamic_cast<GuiTextEditCtrl*>(plain->getEditControl());
   ASSERT_NE(edit, nullptr);
   EXPECT_EQ(std::string(edit->getText()), "hello");
   EXPECT_EQ(std::string(edit->getName()), "IE_GuiTextEditCtrl_" + text("T.getId()") + "_Field");
   // Object ids are given at run time, so the expected command is built from them. With row 1500
   // and edit 1501 it would read "1500.apply(1501.getText());".
   const std::string id = std::to_string(plain->getId()), editId = std::to_string(edit->getId());
   EXPECT_EQ(field(edit, "AltCommand"), id + ".apply(" + editId + ".getText());");

   // Each element of an array writes its own index, with the hooks around the write.
   eval(std::to_string(row(insp, "Look", "slots2")->getId()) + ".apply(42);");
   EXPECT_EQ(text("T.slots[2]"), "42");
   // The neighbour keeps 0, which shows that the row used its own index and did not write the
   // whole array or element 0.
   EXPECT_EQ(text("T.slots[1]"), "0");
   EXPECT_EQ(InspectTarget::applying, 1);
   EXPECT_EQ(InspectTarget::applied, 1);
   EXPECT_EQ(text(std::to_string(row(insp, "Look", "slots2")->getId()) + ".getData()"), "42");
}

// A second inspect of the same object must reuse the rows, show new values and leave the keyboard
// focus where it was.
TEST_F(InspectorTest, InspectingTwiceRefreshesValuesKeepsRowsAndFocus)
{
   GuiInspector* insp = makeInspector();
   // The other edit needs a profile with canKeyFocus to hold the focus, and it must be on the
   // canvas before it asks for it.
   eval("new GuiControlProfile(FocusProfile : GuiDefaultProfile) { canKeyFocus = true; };"
        "new GuiTextEditCtrl(Other) { profile = FocusProfile; position = \"600 10\"; extent = \"100 20\"; };"
        "Screen.add(Other); Other.makeFirstResponder(1);");
   eval("new InspectTarget(T) { plain = \"a\"; }; Insp.inspect(T);");
   GuiControl* focus = gCanvas->getFirstResponder();
   ASSERT_NE(focus, nullptr);
   GuiInspectorField* before = row(insp, "General", "plain");
   eval("T.plain = \"b\"; Insp.inspect(T);");
   // The same pointer proves that the row was kept and refreshed, not deleted and built again.
   EXPECT_EQ(row(insp, "General", "plain"), before);
   EXPECT_EQ(std::string(static_cast<GuiTextEditCtrl*>(before->getEditControl())->getText()), "b");
   // The test runs no row command, yet each hook has been called once by the two inspections and
   // the script's assignment together.
   EXPECT_EQ(InspectTarget::applying, 1);
   EXPECT_EQ(InspectTarget::applied, 1);
   EXPECT_EQ(gCanvas->getFirstResponder(), focus);
}

TEST_F(InspectorTest, AnInvalidObjectRemovesTheGroupsButKeepsTheTarget)
{
   GuiInspector* insp = makeInspector();
   eval("new InspectTarget(T); Insp.inspect(T);");
   // A number that matches no object gives a warning, while an unknown name is dropped silently.
   // Both remove the groups.
   struct Case {
      const char* argument;
      bool warns;
   };
   for (const Case c : {Case{"987654", true}, Case{"NoSuchThing", false}}) {
      // Brings the groups back before each case; otherwise the second would find them already
      // empty and prove nothing.
      eval("Insp.inspect(T);");
      // Cleared after the valid inspect, so that only output from the bad argument is examined.
      mConsole.clear();
      eval(std::string("Insp.inspect(\"") + c.argument + "\");");
      EXPECT_EQ(mConsole.contains(std::string("inspect(): invalid object: ") + c.argument), c.warns);
      EXPECT_TRUE(insp->getGroups().empty());
      EXPECT_EQ(text("Insp.getInspectObject()"), text("T.getId()"));
   }
   // Unlike a failed inspect, this also forgets the target.
   eval("Insp.uninspect();");
   EXPECT_EQ(text("Insp.getInspectObject()"), "");
}

// Follows a roll tick by tick, first open by a direct call and then shut by a mouse press.
TEST_F(InspectorTest, AGroupRollsInHalfStepsAndAPressOnTheBarShutsIt)
{
   GuiInspector* insp = makeInspector();
   eval("new InspectTarget(T); Insp.inspect(T);");
   GuiInspectorGroup* look = insp->findGroup("Look");
   // Sets a known start height, so that the steps below can be worked out.
   look->setHeight(18.0f);
   look->startRollTo(118);
   std::vector<int> heights;
   for (int i = 0; i < 3; ++i) {
      look->processTick();
      heights.push_back(int(look->getExtent().y));
   }
   // The way from 18 to 118 is 100, and each tick moves half of the whole distance: 68, then 118.
   // Half of what remained would give 93 at the second tick. The third tick changes nothing, as
   // the roll has ended.
   EXPECT_EQ(heights, (std::vector<int>{68, 118, 118}));
   EXPECT_FALSE(look->isRolling());
   EXPECT_TRUE(look->isOpen());

   // A press on the bar rolls it shut; the inspector re-stacks the groups below.
   const float open = look->getExtent().y;
   GuiInspectorGroup* context = insp->findGroup("Context");
   // Both heights are read before the press, as the roll changes them.
   const float contextTop = context->getPosition().y;
   const Point2F bar = look->computeGlobalPosition() + Point2F(40.0f, 5.0f);
   moveTo(bar.x, bar.y);
   mouseButton(true);
   mouseButton(false);
   EXPECT_TRUE(look->isRolling());
   // The tick limit makes a roll that never ends fail the checks below instead of hanging the
   // test.
   for (int i = 0; i < 4 && look->isRolling(); ++i)
      look->processTick();
   EXPECT_FALSE(look->isOpen());
   EXPECT_EQ(look->getExtent().y, 18.0f);
   // Look shrinks from 118 to 18, so the group below moves up by 100.
   EXPECT_EQ(context->getPosition().y, contextTop - (open - 18.0f));
}

TEST_F(InspectorTest, RowsAt300WideLeaveTheCaptionCellAndTheButtonColumn)
{
   GuiInspector* insp = makeInspector();
   eval("new InspectTarget(T); Insp.inspect(T);");
   EXPECT_EQ(insp->getExtent().x, 300.0f);
   // Sets the width directly, so the numbers below do not depend on how the groups laid the rows
   // out.
   for (GuiInspectorField* r : {row(insp, "General", "plain"), row(insp, "Look", "art")})
      r->setWidth(300.0f);
   const GuiControl* plain = row(insp, "General", "plain")->getEditControl();
   EXPECT_EQ(GuiInspectorField::captionWidth(300.0f), 105.0f);
   // The edit starts one pixel after the 105 wide caption cell and ends at 106 + 190 = 296, four
   // pixels short of the row's edge.
   EXPECT_EQ(plain->getPosition().x, 106.0f);
   EXPECT_EQ(plain->getExtent().x, 190.0f);
   auto* art = static_cast<GuiInspectorTypeFileName*>(row(insp, "Look", "art"));
   EXPECT_EQ(art->getEditControl()->getPosition().x, 104.0f);
   // The edit runs from 104 to 276 to leave room for the button, which takes 274 to 294.
   EXPECT_EQ(art->getEditControl()->getExtent().x, 172.0f);
   ASSERT_NE(art->getButton(), nullptr);
   EXPECT_EQ(art->getButton()->getPosition().x, 274.0f);
   EXPECT_EQ(art->getButton()->getExtent(), Point2F(20.0f, 16.0f));
}

TEST_F(InspectorTest, PopupRowsListSortedDescendingAndTheirCommandsReinspect)
{
   GuiInspector* insp = makeInspector();
   // The mixed case of the names matters: a sort by character code would put "bosk" before "Gorse"
   // in descending order. The setContext function only records its arguments, so the context row's
   // command can be checked.
   eval("datablock InspectBlock(Ambra) {}; datablock InspectBlockBig(bosk) {}; datablock InspectBlock(Gorse) {};"
        "datablock SimDataBlock(Plain) {}; datablock ContextDatablock(CtxA) {}; datablock ContextDatablock(CtxB) {};"
        "new InspectTarget(T); Insp.inspect(T);"
        "function InspectTarget::setContext(%this, %i, %n) { $ctx = %i SPC %n; }");
   // Finds the row on every call, so it also works after a command has inspected the target again.
   auto entries = [&](const char* group, const char* name) {
      std::string out;
      for (const auto& e : static_cast<GuiPopUpMenuCtrl*>(row(insp, group, name)->getEditControl())->getEntries())
         out += (out.empty() ? "" : ",") + e.text;
      return out;
   };
   // A derived class is listed, the base class is not.
   EXPECT_EQ(entries("Look", "block"), "Gorse,bosk,Ambra");
   EXPECT_EQ(entries("Look", "kind"), "Small,Large,Huge");
   EXPECT_EQ(entries("Context", "Contexts2"), "CtxB,CtxA");
   // Other profiles may be listed too, so only these two neighbours are searched for.
   EXPECT_NE(entries("Look", "style").find("GuiInspectorFieldProfile,GuiDefaultProfile"), std::string::npos);

   // Choosing an entry runs the popup's command: the enum writes and re-inspects.
   auto choose = [&](const char* group, const char* name, const char* value) {
      auto* popup = static_cast<GuiPopUpMenuCtrl*>(row(insp, group, name)->getEditControl());
      // The text must be set before the command runs, since the command reads the chosen entry
      // from the popup.
      popup->setText(value);
      eval(popup->getCommand());
   };
   choose("Look", "kind", "Large");
   EXPECT_EQ(text("T.kind"), "Large");
   EXPECT_EQ(std::string(static_cast<GuiPopUpMenuCtrl*>(row(insp, "Look", "kind")->getEditControl())->getText()), "Large");
   choose("Look", "block", "bosk");
   EXPECT_EQ(text("T.block"), "bosk");
   // The third context row names its slot.
   choose("Context", "Contexts2", "CtxB");
   // Slots count from zero, so the third row passes 2 along with the name.
   EXPECT_EQ(text("$ctx"), "2 CtxB");
}

TEST_F(InspectorTest, ButtonCommandsNameTheRowAndEscapeTheValue)
{
   GuiInspector* insp = makeInspector();
   // The field holds a"b.png. Its quote tests that the value stays a single argument once it is
   // placed inside a command.
   eval("new InspectTarget(T) { art = \"a\\\"b.png\"; }; Insp.inspect(T);");
   auto* art = static_cast<GuiInspectorTypeFileName*>(row(insp, "Look", "art"));
   const std::string id = std::to_string(art->getId());
   EXPECT_EQ(std::string(art->getButton()->getCommand()),
             "getLoadFilename(\"*.*\", \"" + id + ".apply\", \"a\\\"b.png\");");
   // The colour row hands its edit's text and its apply method twice to the picker.
   eval("function getColorHSVI(%text, %a, %b) { $picked = %text @ \"|\" @ %a @ \"|\" @ %b; }");
   // The picker is replaced by a function that records its arguments, so running the command opens
   // no dialog.
   auto* tint = static_cast<GuiInspectorTypeColorI*>(row(insp, "Look", "tint"));
   eval(tint->getButton()->getCommand());
   const std::string tintId = std::to_string(tint->getId());
   EXPECT_EQ(text("$picked"), "1 2 3 4|" + tintId + ".apply|" + tintId + ".apply");

   // The check box writes its value through apply; a re-inspect leaves the box alone.
   auto* shown = static_cast<GuiCheckBoxCtrl*>(row(insp, "Look", "shown")->getEditControl());
   EXPECT_EQ(shown->getIndent(), 4.0f);
   shown->setScriptValue("1");
   eval(shown->getCommand());
   EXPECT_EQ(text("T.shown"), "1");
   eval("T.shown = 0; Insp.inspect(T);");
   // The field is 0 again while the box still shows 1, so the box does not tell the field's value
   // after a change made elsewhere.
   EXPECT_EQ(std::string(shown->getScriptValue()), "1");
}

// Takes one dynamic field through its life: added, added again, renamed, edited and deleted.
TEST_F(InspectorTest, DynamicFieldsAddRenameAndDelete)
{
   GuiInspector* insp = makeInspector();
   eval("new InspectTarget(T); Insp.inspect(T);");
   GuiInspectorGroup* dynamic = insp->findGroup("Dynamic Fields");
   const std::string group = std::to_string(dynamic->getId());
   // Script sees the plain group's class name here, though the warning below names the dynamic
   // group's own class.
   EXPECT_EQ(text(group + ".getClassName()"), "GuiInspectorGroup");
   eval(group + ".addDynamicField();");
   EXPECT_EQ(text("T.NewDynamicField"), "Default Value");
   ASSERT_EQ(dynamic->getRows().size(), 1u);
   mConsole.clear();
   eval("T.NewDynamicField = \"changed\";" + group + ".addDynamicField();");
   EXPECT_TRUE(mConsole.contains(
       "GuiInspectorDynamicGroup::addDynamicField - Dynamic Field already exists with name (NewDynamicField)"));
   // Adding a name that exists warns and keeps the single row, but still puts the default value
   // back over "changed".
   EXPECT_EQ(text("T.NewDynamicField"), "Default Value");
   EXPECT_EQ(dynamic->getRows().size(), 1u);

   auto* dynRow = static_cast<GuiInspectorDynamicField*>(dynamic->getRows()[0]);
   const std::string rowId = std::to_string(dynRow->getId());
   struct Case {
      const char* name;
      const char* warning; // null: none
      const char* fieldAfter;
   };
   // The cases share one row, so each starts from the name the last one left; the real rename must
   // come last. A space, a leading digit or a semicolon is refused. A name that differs only in
   // case passes without a warning and leaves the old spelling.
   const Case cases[] = {
      {"a b", "Invalid field name specified!", "NewDynamicField"},
      {"9lives", "Invalid field name specified!", "NewDynamicField"},
      {"x;quit();", "Invalid field name specified!", "NewDynamicField"},
      {"newdynamicfield", nullptr, "NewDynamicField"},
      {"Renamed_1", nullptr, "Renamed_1"},
   };
   for (const Case& c : cases) {
      mConsole.clear();
      // The name sits inside quotes, so "x;quit();" reaches renameField as text and is not run.
      eval(rowId + ".renameField(\"" + c.name + "\");");
      if (c.warning) {
         EXPECT_TRUE(mConsole.contains(c.warning)) << c.name;
      }
      EXPECT_STREQ(dynRow->fieldName(), c.fieldAfter) << c.name;
      EXPECT_EQ(text(std::string("T.") + c.fieldAfter), "Default Value") << c.name;
   }
   EXPECT_EQ(text("T.NewDynamicField"), "");
   const std::string edit = std::to_string(dynRow->getEditControl()->getId());
   // After a rename the edit's command must name the new field, or the next edit would bring the
   // old one back.
   EXPECT_EQ(field(dynRow->getEditControl(), "AltCommand"), text("T.getId()") + ".Renamed_1 = " + edit + ".getText();");

   // The row stores its edit's text, escapes collapsed.
   eval(edit + ".setText(\"tab\\\\there\");" + rowId + ".apply(\"ignored\");");
   // The doubled escapes leave a backslash and a "t" in the edit; apply collapses them into one
   // tab. The argument "ignored" has no effect, since this row reads its own edit.
   EXPECT_EQ(text("T.Renamed_1"), "tab\there");

   // The delete button empties the field and re-inspects; after a rename it names the new
   // field (not yet re-inspected here, so the row is the renamed one).
   dynamic = insp->findGroup("Dynamic Fields");
   ASSERT_EQ(dynamic->getRows().size(), 1u);
   GuiControl* remove = nullptr;
   // The row gives no direct access to its delete button here, so the button is found among the
   // children by class name.
   for (SimObject* child : *dynamic->getRows()[0])
      if (std::string(child->getClassName()) == "GuiBitmapButtonCtrl")
         remove = static_cast<GuiControl*>(child);
   ASSERT_NE(remove, nullptr);
   const Point2F at = remove->computeGlobalPosition() + Point2F(8.0f, 8.0f);
   moveTo(at.x, at.y);
   mouseButton(true);
   mouseButton(false);
   EXPECT_EQ(text("T.Renamed_1"), "");
   // The click inspects the target again, so the group is looked up anew and the older pointer is
   // not used.
   EXPECT_TRUE(insp->findGroup("Dynamic Fields")->getRows().empty());
}

} // namespace
