// The pop-up menu through the real console and inside a real canvas: its methods and
// callbacks, the enumeration import and its warnings, the list's placement below, above in
// reverse or scrolling with the row mapping back to entries, closing by click, keys and the
// background, and the temporary controls deleted only after the closing event.
#include "controlsFixture.h"

#include "gui/containers/guiScrollCtrl.h"
#include "gui/controls/guiPopUpMenuCtrl.h"
#include "platformSDL/inputCodes.h"

#include <string>

namespace {

using namespace controlstest;
using namespace InputEventCodes;

class GuiPopUpMenuCtrlTest : public ControlsTest {
protected:
   GuiPopUpMenuCtrl* menu(float y, int entries, const std::string& fields = "")
   {
      startCanvas();
      eval("new GuiControlProfile(MenuProfile : GuiDefaultProfile) { canKeyFocus = true; border = 1; opaque = true; };");
      show("new GuiPopUpMenuCtrl(Menu) { profile = MenuProfile; position = \"100 " + std::to_string(y) +
           "\"; extent = \"120 20\"; " + fields + " };");
      eval("$picked = \"\"; $cancels = 0; $commands = 0; Menu.command = \"$commands++;\";"
           "function Menu::onSelect(%this, %id, %text) { $picked = $picked @ %id @ \":\" @ %text @ \";\"; }"
           "function Menu::onCancel(%this) { $cancels++; }"
           "for (%i = 0; %i < " + std::to_string(entries) + "; %i++) Menu.add(\"A\" @ %i, 10 + %i);");
      return named<GuiPopUpMenuCtrl>("Menu");
   }
   static void clickAt(float x, float y)
   {
      moveTo(x, y);
      mouseButton(true);
      mouseButton(false);
   }
   static void press(std::uint8_t code, std::uint16_t modifier = 0)
   {
      key(code, true, modifier);
      key(code, false, modifier);
   }
   // Runs the simulation's due events (the deferred deletions).
   static void afterEvent() { Sim::advanceToTime(Sim::getCurrentTime()); }
};

TEST_F(GuiPopUpMenuCtrlTest, MethodsAndCallbacksThroughTheConsole)
{
   menu(100, 3);
   struct Case {
      const char* script;
      const char* result;
   };
   const Case cases[] = {
       {"return Menu.size() SPC Menu.getSelected() SPC Menu.getTextById(11) @ \"|\" @ Menu.getTextById(99);", "3 0 A1|"},
       {"return Menu.findText(\"a2\") SPC Menu.findText(\"none\");", "12 -1"},
       // No entry with the id: empty text, a cancel, then the command.
       {"Menu.setSelected(99); return Menu.getText() @ \"|\" @ $cancels SPC $commands SPC Menu.getSelected();", "|1 1 0"},
       {"Menu.setSelected(11); return Menu.getText() SPC $picked SPC $commands;", "A1 11:A1; 1"},
       // Two equal texts: both fire, the later stays.
       {"$picked = \"\"; Menu.add(\"Twin\", 20); Menu.add(\"twin\", 21); Menu.setSelectedByText(\"TWIN\");"
        "return $picked SPC Menu.getSelected();",
        "20:Twin;21:twin; 21"},
       {"Menu.setSelectedByText(\"nothing\"); return Menu.getSelected();", "21"},
       {"Menu.add(\"Go ~West\", 30); return Menu.getTextById(30);", "Go ~West"},
       {"Menu.sort(); return Menu.getTextById(10) SPC Menu.size();", "A0 6"},
       {"Menu.clear(); return Menu.size() SPC Menu.getSelected() @ \"|\" @ Menu.getText();", "0 0|"},
   };
   for (const Case& c : cases)
      EXPECT_EQ(evalText(c.script), c.result) << c.script;
   auto* m = named<GuiPopUpMenuCtrl>("Menu");
   eval("Menu.add(\"Go ~West\", 30);");
   EXPECT_EQ(m->getEntries().back().key, u'W');

   // Long texts cut at 255 bytes on a character boundary.
   const std::string longText = std::string(254, 'A') + "\xC3\xA9" + "tail";
   m->addEntry(longText.c_str(), 40, 0);
   EXPECT_EQ(m->getEntries().back().text, std::string(254, 'A'));

   // Schemes: id 0 is not added; an unknown scheme id falls back to the profile.
   eval("Menu.addScheme(0, \"1 2 3\", \"4 5 6\", \"7 8 9\"); Menu.addScheme(5, \"1 2\", \"4 5 6\", \"7 8 9\");"
        "Menu.add(\"S\", 50, 5); Menu.add(\"U\", 51, 0); Menu.add(\"X\", 52, 9);");
   ColorI c;
   ASSERT_TRUE(m->getEntryColor(c, 50, false, false));
   EXPECT_EQ(c, ColorI(1, 2, 0, 255));
   ASSERT_TRUE(m->getEntryColor(c, 50, false, true));
   EXPECT_EQ(c, ColorI(4, 5, 6, 255));
   ASSERT_TRUE(m->getEntryColor(c, 50, true, true));
   EXPECT_EQ(c, ColorI(7, 8, 9, 255));
   ASSERT_TRUE(m->getEntryColor(c, 52, true, false));
   EXPECT_EQ(c, ColorI(1, 2, 3, 255)); // the profile's fontColorSEL
   ASSERT_TRUE(m->getEntryColor(c, 51, false, true));
   EXPECT_EQ(c, ColorI(200, 210, 220, 255));
   EXPECT_FALSE(m->getEntryColor(c, 77, false, false));

   // replaceText 0: a choice fires but the text stays.
   eval("Menu.replaceText(0); Menu.setText(\"Keep\"); Menu.forceOnAction();");
   ASSERT_TRUE(m->isOpen());
   m->getList()->setSelectedRow(0);
   eval("$picked = \"\"; Menu.forceClose();");
   EXPECT_EQ(evalText("return Menu.getText() SPC $picked;"), "Keep 30:Go ~West;");
}

TEST_F(GuiPopUpMenuCtrlTest, EnumContentAndItsWarnings)
{
   menu(100, 0);
   mConsole.clear();
   eval("Menu.setEnumContent(\"guicontrol\", \"HORIZSIZING\");");
   auto* m = named<GuiPopUpMenuCtrl>("Menu");
   ASSERT_GE(m->size(), 4);
   EXPECT_EQ(evalText("return Menu.findText(\"width\") SPC Menu.findText(\"right\");"), "1 0");
   const int before = m->size();
   eval("Menu.setEnumContent(\"NoSuchClass\", \"x\"); Menu.setEnumContent(\"GuiControl\", \"nofield\");"
        "Menu.setEnumContent(\"GuiControl\", \"position\");");
   EXPECT_EQ(m->size(), before);
   const auto warnings = mConsole.texts(Con::ConsoleLogLevel::Warning);
   EXPECT_EQ(warnings, (std::vector<std::string>{"failed to locate class rep for 'NoSuchClass'",
                                                 "failed to locate field 'nofield' for class 'GuiControl'",
                                                 "field 'position' is not an enumeration for class 'GuiControl'"}));
}

TEST_F(GuiPopUpMenuCtrlTest, PlacementBelowAboveReversedOrScrollingAndTheRowMapping)
{
   struct Case {
      float y;
      int entries;
      bool below, reversed, scrolling;
   };
   const Case cases[] = {
       {100, 4, true, false, false},
       {740, 4, false, true, false},
       // Too tall for either side with more room above: reversed and scrolling from the top.
       {600, 60, false, true, true},
       // More room below, still too tall: scrolling below.
       {60, 60, true, false, true},
   };
   for (const Case& c : cases) {
      GuiPopUpMenuCtrl* m = menu(c.y, c.entries);
      eval("Menu.setSelected(12);");
      eval("$picked = \"\";");
      clickAt(150, c.y + 10);
      ASSERT_TRUE(m->isOpen()) << c.y;
      GuiScrollCtrl* scroll = m->getScroll();
      GuiPopUpTextListCtrl* list = m->getList();
      const float top = scroll->getPosition().y;
      EXPECT_EQ(top >= c.y + 20, c.below) << c.y;
      EXPECT_EQ(m->getReverseBase() != 0, c.reversed) << c.y;
      EXPECT_EQ(list->getEntry(0)->id, c.reversed ? 10 + c.entries - 1 : 10) << c.y;
      // The selected entry's row is selected and, when scrolling, in view.
      const int row = c.reversed ? c.entries - 1 - 2 : 2;
      EXPECT_EQ(list->getSelectedRow(), row) << c.y;
      if (c.scrolling) {
         EXPECT_EQ(top, c.below ? c.y + 20 : 4.0f) << c.y;
         EXPECT_GE(list->getCellSize().x, 120.0f);
         const float rowTop = list->computeGlobalPosition().y + float(row) * list->getCellSize().y;
         EXPECT_GE(rowTop, top) << c.y;
         EXPECT_LE(rowTop + list->getCellSize().y, top + scroll->getExtent().y) << c.y;
      } else {
         EXPECT_EQ(scroll->getExtent().y, list->getExtent().y + (c.below ? 7 : 2)) << c.y;
      }
      // A press on the first visible row chooses its entry.
      const Point2F listAt = list->computeGlobalPosition();
      const int firstVisible = int(std::ceil((top - listAt.y) / list->getCellSize().y));
      clickAt(150, listAt.y + (float(firstVisible) + 0.5f) * list->getCellSize().y);
      EXPECT_FALSE(m->isOpen());
      const int entry = c.reversed ? c.entries - 1 - firstVisible : firstVisible;
      EXPECT_EQ(m->getSelectedIndex(), entry) << c.y;
      EXPECT_EQ(Con::getVariable("$picked"), std::to_string(10 + entry) + ":A" + std::to_string(entry) + ";") << c.y;
      afterEvent();
      TearDown();
   }
}

TEST_F(GuiPopUpMenuCtrlTest, KeysAndClosingAndTheDeferredDeletion)
{
   GuiPopUpMenuCtrl* m = menu(100, 4);
   m->setFirstResponderState(true);
   eval("Menu.setSelected(11);");
   press(KEY_UP);
   EXPECT_EQ(m->getSelectedId(), 10);
   press(KEY_UP); // the first: nothing
   EXPECT_EQ(m->getSelectedId(), 10);
   press(KEY_DOWN);
   press(KEY_RIGHT);
   EXPECT_EQ(m->getSelectedId(), 12);

   // Return opens; Down then Return in the list chooses.
   press(KEY_RETURN);
   ASSERT_TRUE(m->isOpen());
   SimObjectPtr<GuiControl> list = m->getList();
   SimObjectPtr<GuiControl> scroll = m->getScroll();
   press(KEY_DOWN);
   press(KEY_RETURN);
   EXPECT_FALSE(m->isOpen());
   EXPECT_EQ(m->getSelectedId(), 13);
   EXPECT_TRUE(m->isFirstResponder());
   // Unlinked and hidden at once, deleted after the event.
   ASSERT_TRUE(list);
   EXPECT_EQ(list->getRoot(), nullptr);
   EXPECT_FALSE(list->isVisibleInTree());
   afterEvent();
   EXPECT_FALSE(list);
   EXPECT_FALSE(scroll);

   // Escape in the list cancels; so does a click on the background.
   eval("$cancels = 0; $commands = 0;");
   press(KEY_RETURN);
   press(KEY_ESCAPE);
   EXPECT_FALSE(m->isOpen());
   clickAt(150, 110);
   ASSERT_TRUE(m->isOpen());
   clickAt(900, 700);
   EXPECT_FALSE(m->isOpen());
   EXPECT_EQ(Con::getIntVariable("$cancels"), 2);
   EXPECT_EQ(Con::getIntVariable("$commands"), 2);
   EXPECT_EQ(m->getSelectedIndex(), -1);

   // Going to sleep closes an open list; the control's deletion leaves nothing behind.
   clickAt(150, 110);
   ASSERT_TRUE(m->isOpen());
   list = m->getList();
   eval("Menu.delete();");
   afterEvent();
   EXPECT_FALSE(list);
   gCanvas->renderFrame(false, false);
}

} // namespace
