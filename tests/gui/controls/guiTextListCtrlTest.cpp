// The array control and the text list inside a real canvas: sizing by rows, presses and arrow
// keys selecting, "noDuplicates", a row scrolled into view in a scroll control, and a frame
// drawing only the rows inside the update rectangle.
#include "controlsFixture.h"

#include "gui/containers/guiScrollCtrl.h"
#include "gui/controls/guiTextListCtrl.h"
#include "platformSDL/inputCodes.h"

#include <string>

namespace {

using namespace controlstest;
using namespace InputEventCodes;

class GuiTextListCtrlTest : public ControlsTest {
protected:
   GuiTextListCtrl* list(int rows)
   {
      startCanvas();
      eval("new GuiControlProfile(ListProfile : GuiDefaultProfile) { canKeyFocus = true; fillColorHL = \"0 0 200 255\"; };");
      show("new GuiScrollCtrl(Scroll) { position = \"100 100\"; extent = \"200 116\"; hScrollBar = \"alwaysOff\";"
           " vScrollBar = \"alwaysOn\"; new GuiTextListCtrl(L) { profile = ListProfile; extent = \"180 10\"; }; };");
      auto* l = named<GuiTextListCtrl>("L");
      l->setCellSize(Point2F(180, 16));
      for (int i = 0; i < rows; ++i)
         l->addEntry(i * 10, ("Arow" + std::to_string(i)).c_str());
      return l;
   }
};

TEST_F(GuiTextListCtrlTest, RowsSizeTheListAndPressesAndArrowsSelect)
{
   GuiTextListCtrl* l = list(20);
   EXPECT_EQ(l->getExtent().y, 20 * 16);
   EXPECT_EQ(l->getSelectedRow(), -1);
   EXPECT_EQ(l->getSelectedId(), -1);
   eval("function L::onSelect(%this, %id, %text) { $picked = %id SPC %text; }");

   const Point2F top = l->computeGlobalPosition();
   moveTo(top.x + 20, top.y + 16 * 2 + 3);
   mouseButton(true);
   mouseButton(false);
   EXPECT_EQ(l->getSelectedRow(), 2);
   EXPECT_EQ(Con::getVariable("$picked"), std::string("20 Arow2"));

   struct Key {
      std::uint8_t code;
      int row;
   };
   const Key keys[] = {{KEY_UP, 1}, {KEY_UP, 0}, {KEY_UP, 0}, {KEY_DOWN, 1}};
   for (const Key& k : keys) {
      key(k.code, true);
      key(k.code, false);
      EXPECT_EQ(l->getSelectedRow(), k.row);
   }
   // Removing rows above keeps the selection on its entry; removing it clears it.
   l->removeEntryByIndex(0);
   EXPECT_EQ(l->getSelectedId(), 10);
   l->removeEntry(10);
   EXPECT_EQ(l->getSelectedRow(), -1);
   EXPECT_EQ(l->getExtent().y, 18 * 16);
   l->clear();
   EXPECT_EQ(l->getRowCount(), 0);
   EXPECT_EQ(l->getExtent().y, l->getMinExtent().y);
}

TEST_F(GuiTextListCtrlTest, NoDuplicatesRefusesEqualTextsOnlyWhenSet)
{
   GuiTextListCtrl* l = list(2);
   EXPECT_TRUE(l->addEntry(7, "Arow0"));
   eval("L.noDuplicates = true;");
   EXPECT_FALSE(l->addEntry(8, "Arow1"));
   EXPECT_EQ(evalText("return L.addRow(9, \"fresh\", 0);"), "0");
   eval("L.noDuplicates = \"false\";");
   EXPECT_TRUE(l->addEntry(8, "Arow1"));
   EXPECT_EQ(l->getRowCount(), 5);
   EXPECT_EQ(evalText("return L.getRowText(0) SPC L.getRowId(0) SPC L.findTextIndex(\"Arow1\") SPC L.rowCount();"),
             "fresh 9 2 5");
}

TEST_F(GuiTextListCtrlTest, ARowScrollsIntoViewAndOnlyVisibleRowsDraw)
{
   GuiTextListCtrl* l = list(40);
   auto* scroll = named<GuiScrollCtrl>("Scroll");
   gCanvas->renderFrame(false, false);
   l->setSelectedRow(30);
   const float shown = scroll->getContentExtent().y;
   EXPECT_GE(scroll->getScrollPosition().y + shown, 31 * 16);
   EXPECT_LE(scroll->getScrollPosition().y, 30 * 16);

   // A frame draws the rows inside the scroll window, not all forty.
   draws().clear();
   l->onRender(Point2F(0, 0), RectF(0, 0, 180, 48));
   int texts = 0;
   for (const Draw& d : draws())
      texts += !d.vertices.empty();
   EXPECT_GE(texts, 3);
   EXPECT_LE(texts, 4);
}

} // namespace
