// The object browser's selection and editing inside a real canvas: callbacks in order for
// clicks with and without modifiers, drops above, onto and below rows moving objects between
// and within sets, cancelled drops, Delete on a root and on a child, and the arrow keys.
#include "treeFixture.h"

namespace {

using namespace treetest;
using namespace InputEventCodes;

class GuiTreeViewSelectionTest : public TreeTest {
protected:
   // The scene opened: rows 0 Scene, 1 Party, 2 Hero, 3 Dog, 4 Rock, 5 Cell (items 1, 2, 5,
   // 6, 3, 4).
   GuiTreeViewCtrl* openScene(const std::string& fields = "")
   {
      GuiTreeViewCtrl* t = makeTree(fields);
      makeScene();
      eval("T.open(Scene);");
      log();
      return t;
   }
   static constexpr int kLevel[] = {0, 1, 2, 2, 1, 1};
   Point2F at(const GuiTreeViewCtrl* t, int row) const { return rowPoint(t, row, kLevel[row]); }
};

TEST_F(GuiTreeViewSelectionTest, ClicksRaiseTheSelectionCallbacksInOrder)
{
   GuiTreeViewCtrl* t = openScene();
   const std::string party = idOf("Party"), hero = idOf("Hero"), dog = idOf("Dog"), rock = idOf("Rock");
   struct Step {
      int row;
      std::uint16_t modifier;
      std::string log;
   };
   const Step steps[] = {
      // A plain press selects: a parent raises no onInspect.
      {1, 0, "onClearSelection: onAddSelection:2 onSelect:" + party + " "},
      // Ctrl adds and removes; an inspector item's callback comes again with the object id.
      {2, 0x04, "onAddSelection:5 onAddSelection:" + hero + " "},
      {2, 0x04, "onRemoveSelection:5 onRemoveSelection:" + hero + " "},
      // A plain press on another row clears the others first (last selected first).
      {3, 0, "onUnSelect:" + party + " onClearSelection: onAddSelection:6 onSelect:" + dog + " onInspect:" + dog + " "},
      // Shift from row 3 to row 1 adds rows 1 and 2, in row order.
      {1, 0x01, "onAddSelection:2 onAddSelection:" + party + " onAddSelection:5 onAddSelection:" + hero + " "},
   };
   for (const Step& s : steps) {
      click(at(t, s.row), s.modifier);
      EXPECT_EQ(log(), s.log) << "row " << s.row << " modifier " << s.modifier;
   }
   EXPECT_EQ(evalText("return T.getSelectedItemsCount();"), "3");
   EXPECT_EQ(evalText("return T.getSelectedObject();"), dog);
   // Shift from row 0 to row 4 adds the rows strictly between and the clicked one.
   eval("T.clearSelection();");
   click(at(t, 0));
   log();
   click(at(t, 4), 0x01);
   EXPECT_EQ(log(), "onAddSelection:2 onAddSelection:" + party + " onAddSelection:5 onAddSelection:" + hero +
                       " onAddSelection:6 onAddSelection:" + dog + " onAddSelection:3 onAddSelection:" + rock + " ");

   // Alt chooses the instant group (a group only) without touching the selection.
   click(at(t, 1), 0x10);
   EXPECT_EQ(log(), "onInstantGroupSelected:" + party + " ");
   EXPECT_EQ(Con::getVariable("instantGroup"), party);
   EXPECT_EQ(t->getInstantGroupItem(), 2);
   click(at(t, 4), 0x10);
   EXPECT_EQ(log(), "");
   EXPECT_EQ(Con::getVariable("instantGroup"), party);
   EXPECT_EQ(t->getInstantGroupItem(), 3);

   // A right press names the item, the point and the object.
   const Point2F p = at(t, 2);
   moveTo(p.x, p.y);
   InputEvent right;
   right.deviceType = 1;
   right.objType = 2;
   right.objInst = 0x101;
   right.action = 1;
   gCanvas->processInputEvent(right);
   char point[64];
   std::snprintf(point, sizeof point, "%g %g", double(p.x), double(p.y));
   EXPECT_EQ(log(), "onRightMouseDown:5," + std::string(point) + "," + hero + " ");
}

TEST_F(GuiTreeViewSelectionTest, SelectionOperationsFromScript)
{
   GuiTreeViewCtrl* t = openScene("MultipleSelections = false;");
   // Without multiple selections a second addition replaces the first.
   eval("T.addSelection(2); T.addSelection(5);");
   EXPECT_EQ(log(), "onClearSelection: onAddSelection:2 onUnSelect:" + idOf("Party") + " onClearSelection: onAddSelection:5 ");
   ASSERT_EQ(t->getSelectedItems().size(), 1u);
   EXPECT_EQ(t->getSelectedItems()[0]->id, 5);
   // By value (any case): an inspector item's value is its object id; script items their own.
   eval("T.clearSelection(); T.MultipleSelections = true; T.addChildSelectionByValue(2, " + idOf("Dog") + ");");
   EXPECT_EQ(evalText("return T.getSelectedItemList();"), "6 ");
   eval("T.removeChildSelectionByValue(2, " + idOf("Dog") + ");");
   EXPECT_EQ(evalText("return T.getSelectedItemsCount() @ \"|\" @ T.getSelectedItemList();"), "0|");
   // Selection ids survive a rebuild and mark their rows again.
   eval("T.selectItem(3); T.buildVisibleTree(0);");
   EXPECT_TRUE(t->getItem(3)->is(GuiTreeViewCtrl::Selected));
   EXPECT_EQ(evalText("return T.getSelectedItem() SPC T.getSelectedObject();"), "3 " + idOf("Rock"));
   // lockSelection writes the objects' "locked" field.
   eval("T.lockSelection();");
   EXPECT_EQ(evalText("return Rock.locked;"), "1");
   eval("T.lockSelection(0);");
   EXPECT_EQ(evalText("return Rock.locked;"), "");
}

TEST_F(GuiTreeViewSelectionTest, DropsMoveItemsAndTheirObjects)
{
   GuiTreeViewCtrl* t = openScene();
   EXPECT_EQ(members("Party"), "Hero Dog");
   // Dog above Hero: the set follows the tree's order; one onTreeModified.
   click(at(t, 3));
   log();
   drag(at(t, 3), rowPoint(t, 2, 2, 2));
   EXPECT_EQ(log(), "onTreeModified: ");
   EXPECT_EQ(members("Party"), "Dog Hero");
   EXPECT_EQ(rows(t).find(idOf("Dog") + ": ScriptObject - Dog|" + idOf("Hero")) != std::string::npos, true);

   // Party onto its own child Hero: cancelled, nothing moves.
   click(at(t, 1));
   log();
   drag(at(t, 1), at(t, 3));
   EXPECT_EQ(log(), "");
   EXPECT_EQ(members("Scene"), "Party Rock Cell");

   // Onto the first row: nothing is dropped (the drop row starts at 0).
   click(at(t, 4));
   log();
   drag(at(t, 4), at(t, 0));
   EXPECT_EQ(log(), "");
   EXPECT_EQ(members("Scene"), "Party Rock Cell");

   // Rock onto Party: its first child, moved from Scene's group into Party's.
   drag(at(t, 4), at(t, 1));
   EXPECT_EQ(log(), "onTreeModified: ");
   EXPECT_EQ(members("Party"), "Rock Dog Hero");
   EXPECT_EQ(members("Scene"), "Party Cell");
   EXPECT_EQ(Sim::findObjectByName(StringTable::insert("Rock"))->getGroup(),
             Sim::findObjectByName(StringTable::insert("Party")));

   // Hero below Cell, the last root child: last in the set too (rows: Scene, Party, Rock, Dog,
   // Hero, Cell).
   click(rowPoint(t, 4, 2));
   log();
   drag(rowPoint(t, 4, 2), rowPoint(t, 5, 1, kRow - 3));
   EXPECT_EQ(log(), "onTreeModified: ");
   EXPECT_EQ(members("Scene"), "Party Cell Hero");
   EXPECT_EQ(members("Party"), "Rock Dog");
   EXPECT_EQ(t->getItem(5)->parent, t->getItem(1));
   EXPECT_EQ(t->getItem(5)->previous, t->getItem(4));

   // Onto a group whose rows were never built: first among its members in the set too (rows:
   // Scene, Party, Rock, Dog, Cell, Hero, Bag).
   eval("Scene.add(new SimGroup(Bag) { new ScriptObject(Pin); new ScriptObject(Nut); }); T.buildVisibleTree(0);");
   ASSERT_EQ(t->getVisibleItems().size(), 7u);
   drag(at(t, 5), rowPoint(t, 6, 1));
   EXPECT_EQ(log(), "onTreeModified: ");
   EXPECT_EQ(members("Bag"), "Hero Pin Nut");
}

TEST_F(GuiTreeViewSelectionTest, AnObjectDroppedIntoAPlainSetKeepsItsOwningGroup)
{
   GuiTreeViewCtrl* t = makeTree();
   makeScene();
   // Rows: 0 Top, 1 Party, 2 Hero, 3 Dog, 4 Shelf (a set that only references its members).
   eval("new SimSet(Top) { }; Top.add(Party); new SimSet(Shelf) { }; Top.add(Shelf);");
   for (const char* name : {"Top", "Shelf"})
      Sim::findObjectByName(StringTable::insert(name))->setExpanded(true);
   eval("T.open(Top);");
   ASSERT_EQ(t->getVisibleItems().size(), 5u);
   click(rowPoint(t, 2, 2));
   log();
   drag(rowPoint(t, 2, 2), rowPoint(t, 4, 1));
   EXPECT_EQ(log(), "onTreeModified: ");
   EXPECT_EQ(members("Shelf"), "Hero");
   SimObject* hero = Sim::findObjectByName(StringTable::insert("Hero"));
   EXPECT_EQ(hero->getGroup(), Sim::findObjectByName(StringTable::insert("Party"))) << "never left without an owner";
}

TEST_F(GuiTreeViewSelectionTest, DragsNeedEditingAndStopAtLockedTargets)
{
   GuiTreeViewCtrl* t = openScene();
   eval("T.open(Scene, 0);"); // not editable
   click(at(t, 4));
   log();
   drag(at(t, 4), at(t, 1));
   EXPECT_EQ(log(), "");
   EXPECT_EQ(members("Scene"), "Party Rock Cell");

   eval("T.open(Scene); Party.locked = 1;");
   click(at(t, 4));
   log();
   drag(at(t, 4), at(t, 1));
   EXPECT_EQ(log(), "");
   EXPECT_EQ(members("Party"), "Hero Dog");
   // Without DragToItemAllowed a row without children hands the drop to its parent.
   eval("Party.locked = 0; T.DragToItemAllowed = 0;");
   drag(at(t, 4), at(t, 2));
   EXPECT_EQ(log(), "onTreeModified: ");
   EXPECT_EQ(members("Party"), "Rock Hero Dog");
}

TEST_F(GuiTreeViewSelectionTest, DeleteKeepsARootAndDeletesAChild)
{
   GuiTreeViewCtrl* t = openScene();
   click(at(t, 0));
   log();
   press(KEY_DELETE);
   EXPECT_EQ(log(), "onDeleteSelection: onObjectDeleteCompleted: onDeletion: ");
   EXPECT_NE(Sim::findObjectByName(StringTable::insert("Scene")), nullptr);
   EXPECT_FALSE(t->getItem(1)->is(GuiTreeViewCtrl::Selected));
   EXPECT_EQ(t->getVisibleItems().size(), 6u);

   click(at(t, 2));
   log();
   press(KEY_DELETE);
   EXPECT_EQ(log(), "onDeleteSelection: onObjectDeleteCompleted: onDeletion: ");
   EXPECT_EQ(Sim::findObjectByName(StringTable::insert("Hero")), nullptr);
   EXPECT_EQ(t->getItem(5), nullptr);
   EXPECT_EQ(members("Party"), "Dog");
   EXPECT_EQ(t->getVisibleItems().size(), 5u);
   // Nothing selected: Delete does nothing.
   press(KEY_DELETE);
   EXPECT_EQ(log(), "");

   // Without DeleteObjectAllowed the key deletes nothing.
   eval("T.DeleteObjectAllowed = 0;");
   click(at(t, 2));
   log();
   press(KEY_DELETE);
   EXPECT_NE(Sim::findObjectByName(StringTable::insert("Dog")), nullptr);
}

TEST_F(GuiTreeViewSelectionTest, ArrowsNavigateAndAltArrowsMove)
{
   GuiTreeViewCtrl* t = openScene();
   click(at(t, 2)); // Hero
   struct Key {
      std::uint8_t code;
      std::uint16_t modifier;
      std::int32_t selected; // item id after the key
   };
   const Key keys[] = {
      {KEY_DOWN, 0, 6},  // Hero -> Dog
      {KEY_DOWN, 0, 3},  // Dog -> Rock (Party's next sibling)
      {KEY_UP, 0, 6},    // Rock -> Dog (the last visible row of Party)
      {KEY_LEFT, 0, 2},  // Dog -> Party
      {KEY_LEFT, 0, 2},  // Party collapses
      {KEY_RIGHT, 0, 2}, // Party expands
      {KEY_RIGHT, 0, 5}, // to its first child
      {KEY_UP, 0, 2},    // Hero -> its parent
   };
   for (const Key& k : keys) {
      press(k.code, k.modifier);
      ASSERT_EQ(t->getSelectedItems().size(), 1u) << int(k.code);
      EXPECT_EQ(t->getSelectedItems()[0]->id, k.selected) << int(k.code);
   }
   EXPECT_EQ(t->getVisibleItems().size(), 6u);

   // Alt+Right makes Rock the last child of Party; alt+Left takes it out again after Party;
   // alt+Up and alt+Down reorder within the set.
   eval("T.clearSelection(); T.selectItem(3);");
   struct Move {
      std::uint8_t code;
      const char* scene;
      const char* party;
   };
   const Move moves[] = {
      {KEY_RIGHT, "Party Cell", "Hero Dog Rock"},
      {KEY_UP, "Party Cell", "Hero Rock Dog"},
      {KEY_DOWN, "Party Cell", "Hero Dog Rock"},
      {KEY_LEFT, "Party Rock Cell", "Hero Dog"},
   };
   for (const Move& m : moves) {
      press(m.code, 0x10);
      EXPECT_EQ(members("Scene"), m.scene) << int(m.code);
      EXPECT_EQ(members("Party"), m.party) << int(m.code);
   }
   // Other keys are handed to script with the modifiers and the key code.
   log();
   press(KEY_A);
   EXPECT_EQ(log(), "");
   eval("function T::onKeyDown(%this, %m, %k) { $log = $log @ \"onKeyDown:\" @ %m @ \",\" @ %k @ \" \"; }");
   press(KEY_A);
   EXPECT_EQ(log(), "onKeyDown:0," + std::to_string(int(KEY_A)) + " ");
}

} // namespace
