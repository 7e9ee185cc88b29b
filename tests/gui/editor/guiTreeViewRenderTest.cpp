// The tree's rows on the GL recorder: each row's tree line, expand box, icon, highlight and
// text at their indents and in their colours, and the drop line with its marker while an
// item is dragged between rows.
#include "treeFixture.h"

#include <algorithm>

namespace {

using namespace treetest;

// One recorded draw reduced to its box, its first texture coordinate and its colour.
struct Quad {
   float x0, y0, x1, y1, u0;
   ColorI color;
   GLenum mode;
   std::size_t count;
};

Quad quadOf(const Draw& d)
{
   Quad q{1e9f, 1e9f, -1e9f, -1e9f, 1e9f, d.vertices.empty() ? ColorI() : d.vertices[0].color, d.mode,
          d.vertices.size()};
   for (const auto& v : d.vertices) {
      q.x0 = std::min(q.x0, v.x);
      q.y0 = std::min(q.y0, v.y);
      q.x1 = std::max(q.x1, v.x);
      q.y1 = std::max(q.y1, v.y);
      q.u0 = std::min(q.u0, v.u);
   }
   return q;
}

class GuiTreeViewRenderTest : public TreeTest {
protected:
   // The draws of one row of a frame drawn at the origin.
   std::vector<Quad> drawRow(GuiTreeViewCtrl* t, int row)
   {
      draws().clear();
      t->onRender(Point2F(0, 0), RectF(0, 0, 1280, 800));
      std::vector<Quad> out;
      for (const Draw& d : draws()) {
         const Quad q = quadOf(d);
         if (q.y0 >= float(row * kRow) - 1.5f && q.y0 < float((row + 1) * kRow) - 1.5f)
            out.push_back(q);
      }
      return out;
   }
   // The bitmap-array entry a quad shows, by its texture column; -1 for none.
   int entryOf(const GuiTreeViewCtrl* t, const Quad& q) const
   {
      const GuiControlProfile* p = t->getControlProfile();
      const float width = float(p->getTexture()->texWidth);
      const auto& rects = p->getBitmapArrayRects();
      if (q.x1 - q.x0 != float(kBox) || q.y1 - q.y0 != float(kRow))
         return -1;
      for (std::size_t i = 0; i < rects.size(); ++i)
         if (std::abs(rects[i].point.x / width - q.u0) < 1e-4f)
            return int(i);
      return -1;
   }
   // "entry@x" for bitmap-array quads, "icon@x,y" for 16 x 16 quads, "fill@x,w" for
   // untextured rectangles and "text@x" for the glyphs, in drawing order.
   std::string describe(const GuiTreeViewCtrl* t, const std::vector<Quad>& quads, int row) const
   {
      std::string out;
      const float top = float(row * kRow);
      for (const Quad& q : quads) {
         std::string piece;
         if (const int e = entryOf(t, q); e >= 0)
            piece = std::to_string(e) + "@" + std::to_string(int(q.x0));
         else if (q.x1 - q.x0 == float(kIcon) && q.y1 - q.y0 == float(kIcon))
            piece = "icon@" + std::to_string(int(q.x0)) + "," + std::to_string(int(q.y0 - top));
         else if (q.u0 == 0.0f && q.y1 - q.y0 == float(kRow))
            piece = "fill@" + std::to_string(int(q.x0)) + "," + std::to_string(int(q.x1 - q.x0));
         else
            piece = "text@" + std::to_string(int(q.x0));
         out += (out.empty() ? "" : " ") + piece;
      }
      return out;
   }
};

TEST_F(GuiTreeViewRenderTest, RowsDrawLinesBoxesIconsAndTextInTheirColours)
{
   GuiTreeViewCtrl* t = makeTree();
   // The scene's shape under names the test font can draw, shown by name.
   eval("new SimGroup(A) { new SimGroup(AA) { new ScriptObject(AAA); new ScriptObject(AAAA); };"
        "  new ScriptObject(AAAAA); new CellGroup(AAAAAA); };");
   for (const char* name : {"A", "AA"})
      Sim::findObjectByName(StringTable::insert(name))->setExpanded(true);
   eval("T.open(A, 1, 1);");
   const GFont* font = t->getControlProfile()->getFont();
   ASSERT_NE(font, nullptr);
   const int textY = int((kRow - font->getHeight()) / 2);

   // Hero (level 2, a next sibling, no children): Party's line (Party has a next sibling), the
   // connector 2, the default icon 29 after it, and the text after the box.
   std::vector<Quad> hero = drawRow(t, 2);
   EXPECT_EQ(describe(t, hero, 2).substr(0, 23), "11@16 2@32 icon@48,2 te");
   const Quad& glyphs = hero.back();
   EXPECT_GE(int(glyphs.x0), 2 * kTab + kIcon + kBox + 2 + 2);
   EXPECT_GE(glyphs.y0, float(2 * kRow + textY)); // centred in the row
   EXPECT_LE(glyphs.y1, float(3 * kRow));
   EXPECT_EQ(glyphs.color, ColorI(10, 20, 30, 255));
   for (std::size_t i = 0; i + 1 < hero.size(); ++i)
      EXPECT_EQ(hero[i].color, ColorI(255, 255, 255, 255)) << "pieces draw untinted";

   // Party (level 1, expanded, a parent and a next sibling): box 3 + 2 + 1, the open group icon.
   EXPECT_EQ(describe(t, drawRow(t, 1), 1).substr(0, 16), "6@16 icon@32,2 t");
   // Dog: the last child draws the end connector 1; Cell (last root child) too, with no line.
   EXPECT_EQ(describe(t, drawRow(t, 3), 3).substr(0, 21), "11@16 1@32 icon@48,2 ");
   EXPECT_EQ(describe(t, drawRow(t, 5), 5).substr(0, 15), "1@16 icon@32,2 ");

   // Selected: the highlight behind the text in fillColorHL, the text in fontColorSEL.
   eval("T.selectItem(5);");
   hero = drawRow(t, 2);
   const GuiTreeViewCtrl::Item* item = t->getItem(5);
   const std::string fill = "fill@" + std::to_string(2 * kTab + kIcon + kBox + 2) + "," +
                            std::to_string(item->textWidth + 4);
   EXPECT_NE(describe(t, hero, 2).find(fill), std::string::npos) << describe(t, hero, 2);
   const auto highlight = std::find_if(hero.begin(), hero.end(), [](const Quad& q) { return q.u0 == 0.0f && q.y1 - q.y0 == float(kRow) && q.color.blue == 200; });
   ASSERT_NE(highlight, hero.end());
   EXPECT_EQ(highlight->color, ColorI(0, 0, 200, 255));
   EXPECT_EQ(hero.back().color, ColorI(1, 2, 3, 255));

   // Collapsed Party: box 7 + 2 + 1 and the closed group icon; its children's rows go.
   eval("T.expandItem(2, 0); T.buildVisibleTree(0);");
   EXPECT_EQ(t->getVisibleItems().size(), 4u);
   EXPECT_EQ(describe(t, drawRow(t, 1), 1).substr(0, 17), "10@16 icon@32,2 t");
   EXPECT_EQ(t->getItem(2)->icon, TreeIcons::kGroupClosed);
   // The instant group's icon and the highlight colour of its text.
   const Point2F p = rowPoint(t, 1, 1);
   click(p, 0x10);
   std::vector<Quad> party = drawRow(t, 1);
   EXPECT_EQ(t->getItem(2)->icon, TreeIcons::kInstantClosed);
   EXPECT_EQ(party.back().color, ColorI(200, 210, 220, 255));
   // A locked, hidden object draws the hidden mark before its icon (the lock mark has no art).
   eval("AAAAA.locked = 1; AAAAA.hidden = 1;");
   EXPECT_EQ(describe(t, drawRow(t, 2), 2).substr(0, 25), "2@16 icon@32,2 icon@48,2 ");
}

TEST_F(GuiTreeViewRenderTest, DraggingBetweenRowsDrawsTheDropLineAndMarker)
{
   GuiTreeViewCtrl* t = makeTree();
   makeScene();
   eval("T.open(Scene);");
   const Point2F from = rowPoint(t, 4, 1);
   click(from);
   moveTo(from.x, from.y);
   mouseButton(true);
   // Near the top of row 2: above it.
   const Point2F above = rowPoint(t, 2, 2, 2);
   moveTo(above.x, above.y - 2);
   moveTo(above.x, above.y);
   ASSERT_TRUE(t->isDragging());
   ASSERT_EQ(t->getDragPosition(), GuiTreeViewCtrl::AboveItem);
   draws().clear();
   t->onRender(Point2F(0, 0), RectF(0, 0, 1280, 800));
   ASSERT_GE(draws().size(), 2u);
   const Quad line = quadOf(draws()[draws().size() - 2]);
   const Quad marker = quadOf(draws().back());
   EXPECT_EQ(line.color, ColorI(128, 128, 128, 255));
   EXPECT_FLOAT_EQ(line.x0, 0.0f);
   EXPECT_FLOAT_EQ(line.x1, 250.0f);
   EXPECT_FLOAT_EQ(line.y1 - line.y0, 2.0f);
   EXPECT_FLOAT_EQ((line.y0 + line.y1) / 2, 2.0f * kRow);
   EXPECT_EQ(marker.mode, GLenum(GL_TRIANGLE_FAN));
   EXPECT_EQ(marker.count, 4u);
   EXPECT_NEAR(marker.x0, 125.0f - 3.0f, 1e-3);
   EXPECT_NEAR(marker.x1, 125.0f + 3.0f, 1e-3);
   EXPECT_NEAR(marker.y0, 2.0f * kRow - 3.0f, 1e-3);

   // Below row 2: the line moves to its bottom edge; onto the row: no line.
   const Point2F below = rowPoint(t, 2, 2, kRow - 2);
   moveTo(below.x, below.y);
   ASSERT_EQ(t->getDragPosition(), GuiTreeViewCtrl::BelowItem);
   draws().clear();
   t->onRender(Point2F(0, 0), RectF(0, 0, 1280, 800));
   EXPECT_FLOAT_EQ((quadOf(draws()[draws().size() - 2]).y0 + quadOf(draws()[draws().size() - 2]).y1) / 2,
                   3.0f * kRow);
   const Point2F onto = rowPoint(t, 2, 2);
   moveTo(onto.x, onto.y);
   ASSERT_EQ(t->getDragPosition(), GuiTreeViewCtrl::OnItem);
   draws().clear();
   t->onRender(Point2F(0, 0), RectF(0, 0, 1280, 800));
   for (const Draw& d : draws())
      EXPECT_NE(d.mode, GLenum(GL_TRIANGLE_FAN));
   mouseButton(false);
   EXPECT_FALSE(t->isDragging());
}

} // namespace
