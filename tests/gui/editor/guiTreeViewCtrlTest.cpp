// The tree view's items and rows through the real console: ids that are never reused, the
// invalid-id messages, text to the root, moves, icons and display texts of inspected objects,
// the periodic rebuild, scrolling outside a scroll control, and destroying the tree without
// deleting any object.
#include "treeFixture.h"

#include "tools/cellGroup.h"

namespace {

using namespace treetest;

class GuiTreeViewCtrlTest : public TreeTest {};

TEST_F(GuiTreeViewCtrlTest, ScriptItemsKeepTheirIdsAndReportBadOnes)
{
   makeTree();
   struct Step {
      const char* script;
      const char* result;
      const char* error; // the console line it prints, or ""
   };
   const Step steps[] = {
      {"T.insertItem(0, \"a\");", "1", ""},
      {"T.insertItem(1, \"b\", \"vb\");", "2", ""},
      {"T.insertItem(2, \"c\");", "3", ""},
      {"T.insertItem(0, \"d\");", "4", ""},
      {"T.getTextToRoot(3, \"/\");", "a/b/c", ""},
      {"T.insertItem(5, \"x\");", "0", "GuiTreeViewCtrl::insertItem: invalid parent id!"},
      {"T.insertItem(-1, \"x\");", "0", "GuiTreeViewCtrl::insertItem: invalid parent id!"},
      {"T.removeItem(4);", "1", ""},
      {"T.insertItem(0, \"e\");", "5", ""},
      {"T.getItemText(4);", "", "GuiTreeViewCtrl::getItemText: invalid item id!"},
      {"T.insertItem(4, \"x\");", "0", "GuiTreeViewCtrl::insertItem: parent item invalid!"},
      {"T.getChild(4);", "0", "GuiTreeViewCtrl::getChild: invalid item id!"},
      {"T.getParent(9);", "0", "GuiTreeViewCtrl::getParent: invalid item id!"},
      {"T.getNextSibling(0);", "0", "GuiTreeViewCtrl::getNextSibling: invalid item id!"},
      {"T.getPrevSibling(4);", "0", "GuiTreeViewCtrl::getPrevSibling: invalid item id!"},
      {"T.getItemValue(4);", "", "GuiTreeViewCtrl::getItemValue: invalid item id!"},
      {"T.editItem(4, \"x\", \"y\");", "0", "GuiTreeViewCtrl::editItem: invalid item id!"},
      {"T.expandItem(4);", "0", "GuiTreeViewCtrl::setItemExpanded: invalid item id!"},
      {"T.moveItemUp(4);", "", "GuiTreeViewCtrl::moveItemUp: invalid item id!"},
      {"T.moveItemDown(4);", "", "GuiTreeViewCtrl::moveItemDown: invalid item id!"},
      {"T.getTextToRoot(4, \"/\");", "", "GuiTreeViewCtrl::getTextToRoot: invalid start item id!"},
      {"T.moveItemDown(3);", "", "GuiTreeViewCtrl::moveItemDown: no next sibling?"},
      {"T.moveItemUp(1);", "", "GuiTreeViewCtrl::moveItemUp: Unable to move item up, bad data!"},
      {"T.getChild(1);", "2", ""},
      {"T.getNextSibling(1);", "5", ""},
      {"T.getPrevSibling(5);", "1", ""},
      {"T.getParent(3);", "2", ""},
      {"T.getFirstRootItem();", "1", ""},
      {"T.getItemCount();", "4", ""},
      {"T.getItemValue(2);", "vb", ""},
      {"T.editItem(2, \"B\", \"vB\");", "1", ""},
      {"T.getItemText(2) @ T.getItemValue(2);", "BvB", ""},
      {"T.findItemByName(\"c\");", "3", ""},
      {"T.findItemByName(\"C\");", "0", ""},
      {"T.findItemByObjectId(1);", "-1", ""},
      {"T.removeItem(99);", "0", ""},
   };
   for (const Step& s : steps) {
      mConsole.clear();
      EXPECT_EQ(evalText(std::string("return ") + s.script), s.result) << s.script;
      if (*s.error)
         EXPECT_TRUE(mConsole.containsLine(Con::ConsoleLogLevel::Error, s.error)) << s.script;
      else
         EXPECT_TRUE(mConsole.texts(Con::ConsoleLogLevel::Error).empty()) << s.script;
   }
   // Moves among siblings; removeItem(0) clears and ids start again.
   eval("T.insertItem(2, \"c2\"); T.moveItemUp(6);");
   EXPECT_EQ(evalText("return T.getChild(2);"), "6");
   eval("T.moveItemDown(6);");
   EXPECT_EQ(evalText("return T.getChild(2) SPC T.getNextSibling(3);"), "3 6");
   eval("T.removeItem(0);");
   EXPECT_EQ(evalText("return T.getItemCount() SPC T.getFirstRootItem() SPC T.insertItem(0, \"z\");"), "0 0 1");
}

TEST_F(GuiTreeViewCtrlTest, TextToRootIsCutAndRefusedForInspectorItems)
{
   makeTree();
   const std::string longText(300, 'x');
   eval("T.insertItem(0, \"" + longText + "\"); T.insertItem(1, \"leaf\");");
   // Each ancestor's text is cut to 127 characters.
   EXPECT_EQ(evalText("return T.getTextToRoot(2, \"::\");"), std::string(127, 'x') + "::leaf");
   makeScene();
   eval("T.open(Scene);");
   mConsole.clear();
   EXPECT_EQ(evalText("return T.getTextToRoot(1, \"/\");"), "");
   EXPECT_TRUE(mConsole.containsLine(Con::ConsoleLogLevel::Error,
                                     "GuiTreeViewCtrl::getTextToRoot: cannot get text to root of inspector data items"));
   EXPECT_EQ(evalText("return T.getItemText(1);"), "");
   EXPECT_TRUE(mConsole.containsLine(Con::ConsoleLogLevel::Error,
                                     "Tried to get the text for item 1, which is InspectorData!"));
   EXPECT_EQ(evalText("return T.editItem(1, \"a\", \"b\");"), "0");
   EXPECT_TRUE(mConsole.containsLine(Con::ConsoleLogLevel::Error,
                                     "GuiTreeViewCtrl::editItem: item 1 is inspector data and may not be modified!"));
}

TEST_F(GuiTreeViewCtrlTest, InspectedObjectsShowTheirClassIconsAndTexts)
{
   struct Icon {
      const char* className;
      std::int32_t icon;
   };
   for (const Icon& c : {Icon{"SimGroup", 1}, Icon{"CellGroup", 26}, Icon{"TerrainBlock", 26}, Icon{"Marker", 19},
                         Icon{"WaterBlock", 28}, Icon{"simgroup", 29}, Icon{"ScriptObject", 29}, Icon{"", 29}})
      EXPECT_EQ(GuiTreeViewCtrl::getIcon(c.className), c.icon) << c.className;

   GuiTreeViewCtrl* t = makeTree();
   makeScene();
   eval("Scene.add(new ScriptObject() { internalName = \"inner\"; }); $anon = new ScriptObject(); Scene.add($anon);");
   eval("T.open(Scene);");
   const std::string anon = Con::getVariable("$anon");
   const std::string inner = std::to_string(std::stoi(anon) - 1);
   EXPECT_EQ(rows(t), idOf("Scene") + ": SimGroup - Scene|" + idOf("Party") + ": SimGroup - Party|" + idOf("Hero") +
                         ": ScriptObject - Hero|" + idOf("Dog") + ": ScriptObject - Dog|" + idOf("Rock") +
                         ": ScriptObject - Rock|" + idOf("Cell") + ": CellGroup - Cell|" + inner +
                         ": ScriptObject [inner]|" + anon + ": ScriptObject");
   const GuiTreeViewCtrl::Item* cell = t->getVisibleItems()[5];
   EXPECT_EQ(cell->icon, 26);
   EXPECT_FALSE(cell->isParent());
   EXPECT_FALSE(cell->is(GuiTreeViewCtrl::VirtualParent));
   EXPECT_EQ(evalText("return T.getItemValue(" + std::to_string(cell->id) + ");"), idOf("Cell"));
   EXPECT_EQ(evalText("return T.findItemByObjectId(" + idOf("Cell") + ");"), std::to_string(cell->id));
   // The default icons loaded into their slots but for the lock mark, whose name repeats the folder.
   for (int i = 0; i < 30; ++i)
      EXPECT_EQ(bool(t->getIconTexture(i)), i != 14) << i;

   // Any fifth argument of open shows names only.
   eval("T.open(Scene, 1, 0);");
   EXPECT_EQ(rows(t).substr(0, 16), "Scene|Party|Hero");
   // A name that is not a set opens the root group.
   eval("T.open(Rock);");
   EXPECT_EQ(evalText("return T.getItemValue(T.getFirstRootItem());"), evalText("return RootGroup.getId();"));
   EXPECT_EQ(t->getVisibleItems().size(), 1u);
}

TEST_F(GuiTreeViewCtrlTest, RowsFollowTheSetEveryThirtyFirstFrame)
{
   GuiTreeViewCtrl* t = makeTree();
   makeScene();
   eval("T.open(Scene);");
   ASSERT_EQ(t->getVisibleItems().size(), 6u);
   eval("Party.add(new ScriptObject(Cat));");
   for (int frame = 1; frame <= 30; ++frame) {
      t->onPreRender();
      ASSERT_EQ(t->getVisibleItems().size(), 6u) << frame;
   }
   t->onPreRender();
   EXPECT_EQ(t->getVisibleItems().size(), 7u);
   EXPECT_EQ(t->getExtent().y, 7 * kRow);
   // An object deleted elsewhere loses its row at the next refresh; nothing else goes.
   eval("Cat.delete();");
   for (int frame = 1; frame <= 31; ++frame)
      t->onPreRender();
   EXPECT_EQ(t->getVisibleItems().size(), 6u);
   // The widest row: text + (level + 1) x (tab + row height) + the first entry's width.
   std::int32_t widest = 0;
   for (const GuiTreeViewCtrl::Item* item : t->getVisibleItems())
      widest = std::max(widest, item->textWidth + (item->tabLevel + 1) * (kTab + kRow) + kBox);
   EXPECT_EQ(t->getMaxWidth(), widest);
   EXPECT_EQ(t->getCellSize().x, float(widest + 1));
}

TEST_F(GuiTreeViewCtrlTest, ExpandAllTouchesRootsOnlyAndAnInactiveTreeTakesEveryKey)
{
   GuiTreeViewCtrl* t = makeTree();
   // Virtual script roots (an icon name makes no difference) through the native insert.
   eval("T.insertItem(0, \"a\"); T.insertItem(1, \"b\"); T.insertItem(2, \"c\");");
   t->getItem(1)->set(GuiTreeViewCtrl::VirtualParent, true);
   t->getItem(2)->set(GuiTreeViewCtrl::VirtualParent, true);
   eval("T.expandAll();");
   EXPECT_TRUE(t->getItem(1)->isExpanded());
   EXPECT_FALSE(t->getItem(2)->isExpanded()) << "only roots";
   EXPECT_EQ(t->getVisibleItems().size(), 1u) << "no rebuild";
   eval("T.buildVisibleTree(0);");
   EXPECT_EQ(t->getVisibleItems().size(), 2u);

   // An inactive tree consumes every key without acting on it.
   eval("T.selectItem(2); T.setActive(false);");
   GuiEvent e;
   e.keyCode = InputEventCodes::KEY_DELETE;
   EXPECT_TRUE(t->onKeyDown(e));
   e.keyCode = InputEventCodes::KEY_TAB;
   EXPECT_TRUE(t->onKeyDown(e));
   EXPECT_NE(t->getItem(2), nullptr);

   // A selected item that is removed leaves the selection with it.
   eval("T.setActive(true); T.removeItem(2);");
   EXPECT_EQ(evalText("return T.getSelectedItemsCount();"), "0");
   eval("T.clearSelection();");
   EXPECT_EQ(t->getItemCount(), 1);
}

TEST_F(GuiTreeViewCtrlTest, ScrollVisibleNeedsAScrollControl)
{
   makeTree("", false);
   eval("T.insertItem(0, \"a\"); T.insertItem(1, \"b\");");
   mConsole.clear();
   EXPECT_EQ(evalText("return T.scrollVisible(2);"), "0");
   EXPECT_TRUE(mConsole.containsLine(Con::ConsoleLogLevel::Warning,
                                     "GuiTreeViewCtrl::scrollVisible - parent control is not a GuiScrollCtrl!"));
}

TEST_F(GuiTreeViewCtrlTest, ScrollVisibleExpandsTheAncestorsAndScrollsTheRowIn)
{
   GuiTreeViewCtrl* t = makeTree();
   eval("T.insertItem(0, \"root\");");
   for (int i = 0; i < 30; ++i)
      eval("T.insertItem(1, \"Arow" + std::to_string(i) + "\");");
   EXPECT_EQ(t->getVisibleItems().size(), 1u); // the root is collapsed
   EXPECT_EQ(evalText("return T.scrollVisible(31);"), "1");
   EXPECT_EQ(t->getVisibleItems().size(), 31u);
   auto* scroll = named<GuiScrollCtrl>("Scroll");
   const float bottom = scroll->getScrollPosition().y + scroll->getContentExtent().y;
   EXPECT_GE(bottom, 31.0f * kRow);
   EXPECT_LT(scroll->getScrollPosition().y, 30.0f * kRow);
}

TEST_F(GuiTreeViewCtrlTest, DestroyingTheTreeDeletesNoObject)
{
   GuiTreeViewCtrl* t = makeTree();
   makeScene();
   eval("new SimSet(Loose) { }; Loose.add(Hero); Loose.add(Rock);");
   Sim::findObjectByName(StringTable::insert("Loose"))->setExpanded(true);
   const char* names[] = {"Scene", "Party", "Hero", "Dog", "Rock", "Cell"};
   auto allThere = [&] {
      for (const char* n : names)
         if (!Sim::findObjectByName(StringTable::insert(n)))
            return std::string(n) + " is gone";
      return std::string("all there");
   };
   const char* closers[] = {"T.clear();", "T.removeItem(0);", "T.open(Party);", "Canvas.setContent(Plain0);"};
   eval("new GuiControl(Plain0);");
   for (const char* closer : closers) {
      eval("Canvas.setContent(Screen); T.open(Scene);");
      ASSERT_EQ(t->getVisibleItems().size(), 6u) << closer;
      eval(closer);
      EXPECT_EQ(allThere(), "all there") << closer;
   }
   // A deleted set's members keep living; their items go at the next rebuild.
   eval("Canvas.setContent(Screen); T.open(Loose);");
   ASSERT_EQ(t->getVisibleItems().size(), 3u);
   eval("Loose.delete(); T.buildVisibleTree(0);");
   EXPECT_EQ(t->getItemCount(), 0);
   EXPECT_EQ(allThere(), "all there");

   // Item ids and object ids stay apart: the tree's item 3 never deletes object 3.
   auto* three = new SimObject;
   ASSERT_TRUE(three->registerObjectWithId(3));
   eval("T.clear(); T.insertItem(0, \"a\"); T.insertItem(0, \"b\"); T.insertItem(0, \"c\"); T.addSelection(3);");
   EXPECT_EQ(evalText("return T.getSelectedItemList();"), "3 ");
   eval("T.clear(); T.deleteSelection();");
   EXPECT_NE(Sim::findObjectById(3), nullptr);
   // An id that names nothing is not selected, so it cannot delete an object made later.
   EXPECT_EQ(evalText("return T.selectItem(3);"), "0");
   EXPECT_EQ(evalText("return T.getSelectedItemList();"), "");
   eval("T.deleteSelection();");
   EXPECT_NE(Sim::findObjectById(3), nullptr);
   // An object selected by its id is what deleteSelection deletes without selected items.
   eval("T.addSelection(" + idOf("Dog") + "); T.deleteSelection();");
   EXPECT_EQ(Sim::findObjectByName(StringTable::insert("Dog")), nullptr);
   EXPECT_NE(Sim::findObjectById(3), nullptr);
   three->deleteObject();
}

} // namespace
