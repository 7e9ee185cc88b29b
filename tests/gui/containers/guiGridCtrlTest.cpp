// The grid and the radial array: the layout cases, hidden children and "refreshGrid", the
// floor at a parent strip's inner extent, backgrounds and cells on the recorder, the ring.
#include "../controls/controlsFixture.h"

#include "gui/containers/guiGridCtrl.h"
#include "gui/containers/guiPanCtrl.h"

#include <cmath>
#include <string>

namespace {

using namespace controlstest;

class GuiGridCtrlTest : public ControlsTest {
protected:
   static std::string children(int n, const char* prefix = "C")
   {
      std::string out;
      for (int i = 0; i < n; ++i)
         out += std::string("new GuiControl(") + prefix + std::to_string(i) + ") { extent = \"10 10\"; };";
      return out;
   }
   static Point2F at(const char* name) { return named(name)->getPosition(); }
};

TEST_F(GuiGridCtrlTest, TheLayoutCasesPlaceAndSizeAsTheirRulesSay)
{
   startCanvas();
   // Columns fixed, rows as needed: seven children in three columns of 300 / 3.
   show("new GuiGridCtrl(Cols) { gridSize = \"3 -1\"; extent = \"150 50\"; cellSize = \"32 16\"; " + children(7) +
        " };");
   eval("Cols.resize(0, 0, 300, 50);");
   auto* cols = named<GuiGridCtrl>("Cols");
   EXPECT_EQ(cols->getCellSize(), Point2F(100, 50)); // the old 2 : 1 aspect
   EXPECT_EQ(cols->getExtent(), Point2F(300, 150));  // three rows
   EXPECT_EQ(at("C4"), Point2F(100, 50));
   EXPECT_EQ(at("C6"), Point2F(0, 100));

   // Rows fixed, columns as needed, filled left to right: sized for ceil(5 / 2) columns, but
   // the 4096 limit keeps every child in the first row.
   eval("Screen.delete();");
   show("new GuiGridCtrl(Rows) { gridSize = \"-1 2\"; extent = \"100 100\"; cellSize = \"10 10\"; " + children(5) +
        " };");
   eval("Rows.refreshGrid();");
   EXPECT_EQ(named("Rows")->getExtent(), Point2F(150, 100));
   for (int i = 0; i < 5; ++i)
      EXPECT_EQ(at(("C" + std::to_string(i)).c_str()), Point2F(50.0f * float(i), 0)) << i;

   // 2 x 2 with six children: the fifth and sixth share the spot one row below the grid.
   eval("Screen.delete();");
   show("new GuiGridCtrl(Full) { gridSize = \"2 2\"; extent = \"100 100\"; border = \"5 5\"; " + children(6) + " };");
   EXPECT_EQ(named<GuiGridCtrl>("Full")->getCellSize(), Point2F(45, 45));
   EXPECT_EQ(at("C3"), Point2F(50, 50));
   EXPECT_EQ(at("C4"), Point2F(5, 95));
   EXPECT_EQ(at("C5"), Point2F(5, 95));

   // A hidden child takes no cell; showing it changes nothing until the next layout.
   eval("C1.setVisible(false); Full.refreshGrid();");
   EXPECT_EQ(at("C2"), Point2F(50, 5));
   eval("C1.setVisible(true);");
   EXPECT_EQ(at("C2"), Point2F(50, 5));
   eval("Full.refreshGrid();");
   EXPECT_EQ(at("C2"), Point2F(5, 50));

   // Margins scale with the size; a collapse to 0 keeps them (the minimum extent is the floor).
   eval("Full.resize(0, 0, 200, 200);");
   EXPECT_EQ(named<GuiGridCtrl>("Full")->getBorder(), Point2F(10, 10));
   eval("Full.resize(0, 0, 0, 0); Full.resize(0, 0, 200, 200);");
   EXPECT_NEAR(named<GuiGridCtrl>("Full")->getBorder().x, 10.0f, 1e-4);
   EXPECT_NEAR(named<GuiGridCtrl>("Full")->getBorder().y, 10.0f, 1e-4);
}

TEST_F(GuiGridCtrlTest, AFractionOfAColumnCountsAsOneAndAFlatCellKeepsNoAspect)
{
   startCanvas();
   // 0.5 columns would divide by zero; a zero cell height has no aspect to keep.
   show("new GuiGridCtrl(Half) { gridSize = \"0.5 -1\"; extent = \"100 100\"; cellSize = \"0 0\"; " + children(2) +
        " };");
   auto* half = named<GuiGridCtrl>("Half");
   EXPECT_EQ(half->getCellSize(), Point2F(100, 0));
   EXPECT_EQ(at("C1"), Point2F(0, 0));
   EXPECT_TRUE(std::isfinite(half->getExtent().y));
}

TEST_F(GuiGridCtrlTest, AGridInsideAStripNeverShrinksBelowItsWindow)
{
   startCanvas();
   show("new GuiPanCtrl(Strip) { extent = \"300 200\"; border = \"20 30\";"
        "  new GuiGridCtrl(Inner) { gridSize = \"-1 1\"; extent = \"10 140\"; cellSize = \"10 10\";"
        "    new GuiControl() { }; }; };");
   eval("Inner.refreshGrid();");
   EXPECT_EQ(named("Inner")->getExtent(), Point2F(260, 140)); // one 140 x 140 cell, raised to the window
}

TEST_F(GuiGridCtrlTest, BackgroundsAndCellsDrawByTheirModes)
{
   startCanvas({{"ui/edge.png", flatPng(8, 4, {255, 255, 255, 255})}});
   show("new GuiGridCtrl(G) { gridSize = \"2 1\"; extent = \"100 50\"; border = \"4 4\"; backgroundColor = \"10 20 30 255\";"
        "  cellBackgroundColor = \"0 0 0 0\"; };");
   auto* g = named<GuiGridCtrl>("G");
   auto count = [&] {
      draws().clear();
      g->onRender(Point2F(0, 0), RectF(0, 0, 100, 50));
      return draws().size();
   };
   struct Case {
      const char* script;
      std::size_t draws;
   };
   for (const Case c : {Case{"", 1},                                                   // a colour fill
                        Case{"G.backgroundImage = \"ui/edge\";", 1},                    // stretched
                        Case{"G.backgroundTileMode = \"Border\";", 5},                  // four strips and the middle
                        Case{"G.backgroundTileMode = \"Tile\";", 14 * 14},              // i < 100/8+1, j < 50/4+1
                        Case{"G.backgroundColor = \"10 20 30 0\";", 0},                 // switched off
                        Case{"G.backgroundColor = \"1 1 1 255\"; G.backgroundImage = \"\";", 1},
                        Case{"G.cellBackgroundColor = \"9 9 9 255\";", 3}}) {           // fill and two cells
      eval(c.script);
      EXPECT_EQ(count(), c.draws) << c.script;
   }
   // A tile scale of 0 (a resize to nothing) draws no tiles instead of looping for ever.
   eval("G.backgroundImage = \"ui/edge\"; G.backgroundTileMode = \"Tile\"; G.cellBackgroundColor = \"0 0 0 0\";");
   g->setMinExtent(Point2F(0, 0));
   eval("G.resize(0, 0, 0, 0); G.resize(0, 0, 100, 50);");
   EXPECT_EQ(count(), 0u);
}

TEST_F(GuiGridCtrlTest, TheRingSpreadsItsChildrenAboutTheTop)
{
   startCanvas();
   show("new GuiRadialArrayCtrl(Ring) { position = \"100 100\"; extent = \"40 40\"; angle = 30; scale = 50;"
        "  new GuiControl(One) { extent = \"10 10\"; }; };");
   // One child: straight above the centre at distance 50.
   EXPECT_EQ(at("One"), Point2F(15, -35));
   eval("Ring.add(new GuiControl(Two) { extent = \"10 10\"; }); Ring.add(new GuiControl(Three) { extent = \"10 10\"; });");
   const float s = 50.0f * std::sin(30.0f * 3.14159265f / 180.0f), c = 50.0f * std::cos(30.0f * 3.14159265f / 180.0f);
   EXPECT_NEAR(at("One").x, 15 - s, 1e-3);
   EXPECT_NEAR(at("One").y, 15 - c, 1e-3);
   EXPECT_NEAR(at("Two").x, 15, 1e-3);
   EXPECT_NEAR(at("Three").x, 15 + s, 1e-3);
   EXPECT_NEAR(at("Three").y, 15 - c, 1e-3);
}

} // namespace
