// The list box through the real console and inside a real canvas: its methods and messages,
// sizing in a scroll control or to the widest text, the swatch and comment drawing of the
// visible rows only, and clicks with Ctrl, Shift and double clicks (also after the last
// clicked item was deleted).
#include "controlsFixture.h"

#include "gui/containers/guiScrollCtrl.h"
#include "gui/controls/guiListBoxCtrl.h"
#include "platformSDL/inputCodes.h"
#include "platformSDL/platform.h"

#include <string>

namespace {

using namespace controlstest;
using namespace InputEventCodes;

class GuiListBoxCtrlTest : public ControlsTest {
protected:
   // Starts the canvas and puts a list named List into a scroll control or, without inScroll, into
   // a plain control of the same place and size. The fields are pasted into the script as they
   // are, so each must end in a semicolon.
   GuiListBoxCtrl* listBox(const std::string& fields = "", bool inScroll = true)
   {
      startCanvas();
      // The blue fill differs from the text colour and from the red swatch that the drawing test
      // counts, so a background is not mistaken for either.
      eval("new GuiControlProfile(ListProfile : GuiDefaultProfile) { fillColor = \"0 0 200 255\"; };");
      const std::string list = "new GuiListBoxCtrl(List) { profile = ListProfile; " + fields + " };";
      if (inScroll)
         show("new GuiScrollCtrl(Scroll) { position = \"100 100\"; extent = \"216 200\"; hScrollBar = \"alwaysOff\";"
              " vScrollBar = \"alwaysOn\"; " + list + " };");
      else
         show("new GuiControl(Holder) { position = \"100 100\"; extent = \"216 200\"; " + list + " };");
      return named<GuiListBoxCtrl>("List");
   }
   // Joins the error lines into one string, so a single comparison checks their wording, order and
   // number.
   std::string errors() const
   {
      std::string out;
      for (const std::string& line : mConsole.texts(Con::ConsoleLogLevel::Error))
         out += line + "\n";
      return out;
   }
   // Sends one click straight to the canvas, because the event has to carry the modifier keys. No
   // game time passes here, so two calls in a row on one row count as a double click unless the
   // test advances the clock between them.
   static void clickRow(GuiListBoxCtrl* l, int row, std::uint16_t modifier = 0)
   {
      const Point2F at = l->computeGlobalPosition();
      // 10 across and 2 down lies just inside the row, whatever its height.
      moveTo(at.x + 10, at.y + float(row) * l->getItemSize().y + 2);
      InputEvent e;
      e.deviceType = 1;
      e.objType = 2;
      e.objInst = 0x100;
      e.modifier = modifier;
      // The click is the same event sent twice, with only the action changed in between, so the
      // modifier applies to both halves.
      e.action = 1;
      gCanvas->processInputEvent(e);
      e.action = 2;
      gCanvas->processInputEvent(e);
   }
};

TEST_F(GuiListBoxCtrlTest, MethodsAndMessagesThroughTheConsole)
{
   listBox();
   // Both handlers append index, text and ";" to a log, so the order of the callbacks can be
   // checked as well as their number.
   eval("$sel = \"\"; $unsel = \"\";"
        "function List::onSelect(%this, %i, %t) { $sel = $sel @ %i @ %t @ \";\"; }"
        "function List::onUnSelect(%this, %i, %t) { $unsel = $unsel @ %i @ %t @ \";\"; }"
        "for (%i = 0; %i < 6; %i++) List.addItem(\"Item\" @ %i);");
   struct Case {
      const char* script;
      const char* result;
   };
   // The cases run on one list, each starting from the selection and items the one before left, so
   // they cannot be reordered. Several selected items are listed with a space after each ("2 5 "),
   // a single one without ("2"), and none as "-1". A range without an end runs to the last item,
   // and one given backwards, 4 to 1, is turned round. An item whose colour has too few numbers is
   // not added, so the count stays at 7.
   const Case cases[] = {
       {"return List.getSelectedItems();", "-1"},
       {"List.setSelected(2); return List.getSelectedItems();", "2"},
       {"List.setSelected(5); return List.getSelectedItems();", "2 5 "},
       {"return List.getSelCount() SPC List.getSelectedItem();", "2 2"},
       {"List.setSelected(2, false); return List.getSelectedItems() SPC $unsel;", "5 2Item2;"},
       {"List.setCurSel(-1); return List.getSelectedItems();", "-1"},
       {"List.setCurSelRange(2); return List.getSelectedItems();", "2 3 4 5 "},
       {"List.clearSelection(); List.setCurSelRange(4, 1); return List.getSelectedItems();", "1 2 3 4 "},
       {"return List.findItemText(\"item3\") SPC List.findItemText(\"item3\", true) SPC List.findItemText(\"Item3\", true);",
        "3 -1 3"},
       // Deleting a selected item leaves the selection without a callback.
       {"$unsel = \"\"; List.deleteItem(1); return List.getSelCount() SPC List.getItemCount() SPC $unsel;", "3 5 "},
       {"List.insertItem(\"First\", -4); return List.getItemText(0);", "First"},
       {"List.setItemComment(0, \"note\"); List.setItemText(0, \"Renamed\"); return List.getItemText(0);", "Renamed"},
       {"List.addItem(\"Red\", \"1 0 0\"); List.addItem(\"Bad\", \"1 0\"); return List.getItemCount();", "7"},
       {"List.clearItems(); return List.getItemCount() SPC List.getSelCount() SPC List.getSelectedItems();", "0 0 -1"},
   };
   for (const Case& c : cases)
      EXPECT_EQ(evalText(c.script), c.result) << c.script;
   // The first two entries come from setSelected, the next four from the open range and the last
   // four from the reversed one, which calls back in ascending order too.
   EXPECT_EQ(Con::getVariable("$sel"), std::string("2Item2;5Item5;2Item2;3Item3;4Item4;5Item5;1Item1;2Item2;3Item3;4Item4;"));

   // Drops what the cases above logged.
   mConsole.clear();
   // The list holds only "A", so index 9 is out of range in each call. The expected messages
   // follow the order of these calls; some carry another method's name, as setItemText reports
   // through getItemText.
   eval("List.addItem(\"A\"); List.setCurSel(3); List.getItemText(9); List.setItemText(9, \"x\");"
        "List.setItemComment(9, \"x\"); List.setItemColor(9, \"1 1 1\"); List.setItemColor(0, \"1\");"
        "List.clearItemColor(9); List.deleteItem(9); List.setSelected(9); List.setSelected(9, 0); List.findItemText(\"\");");
   EXPECT_EQ(errors(), "GuiListBoxCtrl::setCurSel - index out of range!\n"
                       "GuiListBoxCtrl::getItemText - index out of range!\n"
                       "GuiListBoxCtrl::getItemText - index out of range!\n"
                       "GuiListBoxCtrl::getItemComment - index out of range!\n"
                       "GuiListBoxCtrl::setItemColor - invalid index\n"
                       "GuiListBoxCtrl::addItem() - Invalid number of parameters for the color!\n"
                       "GuiListBoxCtrl::setItemColor - invalid index\n"
                       "GuiListBoxCtrl::deleteItem - index out of range!\n"
                       "GuiListBoxCtrl::addSelection- index out of range!\n"
                       "GuiListBoxCtrl::removeSelection - index out of range!\n"
                       "GuiListBoxCtrl::findItemText - No Text Specified!\n");
}

TEST_F(GuiListBoxCtrlTest, SizesToTheScrollContentOrTheWidestTextAndDrawsVisibleRows)
{
   GuiListBoxCtrl* l = listBox();
   auto* scroll = named<GuiScrollCtrl>("Scroll");
   // 41 rows, with the swatch on row 1 and the comment on row 2, so both lie within the three rows
   // drawn below.
   eval("for (%i = 0; %i < 40; %i++) List.addItem(\"AA\");"
        "List.addItem(\"AAAA\"); List.setItemColor(1, \"1 0 0\"); List.setItemComment(2, \"A\");");
   const float rowHeight = l->getItemSize().y;
   EXPECT_EQ(l->getExtent().x, scroll->getContentExtent().x);
   EXPECT_EQ(l->getExtent().y, 41 * rowHeight);

   // Only the rows inside the update rectangle draw: rows 0 to 2 here.
   draws().clear();
   // The rectangle ends exactly where row 3 begins, so a row that only touches its edge must not
   // draw.
   l->onRender(Point2F(0, 0), RectF(0, 0, 200, rowHeight * 3));
   int glyphRuns = 0, swatchRed = 0;
   for (const Draw& d : draws()) {
      if (d.vertices.empty())
         continue;
      const ColorI c = d.vertices[0].color;
      // Each draw is classed by the colour of its first vertex; the comparison adds 1 when it
      // matches the text colour.
      glyphRuns += c.red == 10 && c.green == 20 && c.blue == 30;
      swatchRed += c.red == 255 && c.green == 0 && c.blue == 0;
   }
   EXPECT_EQ(glyphRuns, 4); // three texts and one comment
   EXPECT_GT(swatchRed, 0);

   // Ends the first canvas by hand, because listBox starts another one. The test framework calls
   // TearDown again after the test, for the second canvas. The old l is replaced on the next line
   // and must not be used in between.
   TearDown();
   l = listBox("FitParentWidth = false;", false);
   eval("List.addItem(\"AA\"); List.addItem(\"AAAA\");");
   EXPECT_EQ(l->getExtent().x, 29 + 6); // the widest text (7 * 4 + 1) + 6
}

TEST_F(GuiListBoxCtrlTest, ClicksWithCtrlShiftAndDoubleClicks)
{
   GuiListBoxCtrl* l = listBox();
   eval("$double = 0; $unsel = 0; $alt = 0; function List::onDoubleClick(%this) { $double++; }"
        "function List::onUnSelect(%this) { $unsel++; } List.altCommand = \"$alt++;\";"
        "for (%i = 0; %i < 8; %i++) List.addItem(\"AA\");");
   auto selected = [&] { return evalText("return List.getSelectedItems();"); };

   // A plain click makes row 1 the anchor from which the Shift click extends to row 4.
   clickRow(l, 1);
   clickRow(l, 4, ModShift);
   EXPECT_EQ(selected(), "1 2 3 4 ");
   clickRow(l, 3, ModCtrl); // unselects, no double click even as a second click
   EXPECT_EQ(selected(), "1 2 4 ");
   EXPECT_EQ(Con::getIntVariable("$unsel"), 1);
   // The row comes back between 2 and 4: the selection is listed by index, not in the order of the
   // clicks.
   clickRow(l, 3, ModCtrl);
   EXPECT_EQ(selected(), "1 2 3 4 ");
   EXPECT_EQ(Con::getIntVariable("$double"), 0);
   clickRow(l, 6);
   EXPECT_EQ(selected(), "6");

   // The last clicked item deleted: a Shift click has no anchor and adds only its own row.
   EXPECT_EQ(l->getLastClickedIndex(), 6);
   eval("List.deleteItem(6);");
   EXPECT_EQ(l->getLastClickedIndex(), -1);
   // Enough time that the next click is not taken as the second half of a double click.
   Platform::advanceGameTime(2000);
   clickRow(l, 2, ModShift);
   // The deleted item was the only one selected and there is no anchor, so row 2 stands alone.
   EXPECT_EQ(selected(), "2");
   eval("List.clearItems(); for (%i = 0; %i < 8; %i++) List.addItem(\"AA\");");
   // New items with the same texts do not bring back the click on row 2 that clearItems forgot.
   EXPECT_EQ(l->getLastClickedIndex(), -1);

   // Single selection: a quick second click on item 3 double-clicks once and runs AltCommand.
   eval("List.setMultipleSelection(false);");
   Platform::advanceGameTime(2000);
   clickRow(l, 3);
   clickRow(l, 3);
   EXPECT_EQ(Con::getIntVariable("$double"), 1);
   EXPECT_EQ(Con::getIntVariable("$alt"), 1);
   // Equally quick, but on another row, so it only moves the single selection.
   clickRow(l, 5);
   EXPECT_EQ(selected(), "5");

   // Callbacks that empty the list during a click (ASan): nothing is read afterwards.
   eval("function List::onSelect(%this) { %this.clearItems(); }"
        "function List::onUnSelect(%this) { %this.clearItems(); }");
   Platform::advanceGameTime(2000);
   // Item 5 is still selected, so this click has both to unselect it and to select row 2, and
   // either callback empties the list while the click is being handled.
   clickRow(l, 2);
   EXPECT_EQ(l->getItemCount(), 0);
   EXPECT_EQ(l->getLastClickedIndex(), -1);
   eval("List.setMultipleSelection(true); for (%i = 0; %i < 4; %i++) List.addItem(\"AA\");"
        "List.setSelected(1, true);"); // clears the list again through onSelect
   eval("for (%i = 0; %i < 4; %i++) List.addItem(\"AA\");");
   // Selects with Ctrl in an unselected list, so onSelect clears it.
   clickRow(l, 1, ModCtrl);
   EXPECT_EQ(l->getItemCount(), 0);
   // An onSelect that does nothing lets the next click leave row 1 selected, which the Ctrl click
   // after it needs in order to reach onUnSelect.
   eval("for (%i = 0; %i < 4; %i++) List.addItem(\"AA\"); function List::onSelect(%this) {}");
   clickRow(l, 1);
   eval("function List::onUnSelect(%this) { %this.clearItems(); }");
   clickRow(l, 1, ModCtrl);
   EXPECT_EQ(l->getItemCount(), 0);
   EXPECT_EQ(l->getLastClickedIndex(), -1);
}

} // namespace
