// The inspector's drawing on the GL recorder: a group's bar, content area, caption and
// indicator in the profile's colours (the indicator's two colours swap when shut), a row's
// two cells, and the dynamic group's turned "Add Field".
#include "inspectorFixture.h"

#include "dgl/font/gFont.h"

#include <algorithm>

namespace {

using namespace inspecttest;

struct Box {
   float x0, y0, x1, y1;
   ColorI color;
   bool textured;
};

Box boxOf(const Draw& d)
{
   Box b{1e9f, 1e9f, -1e9f, -1e9f, d.vertices.empty() ? ColorI() : d.vertices[0].color, false};
   for (const auto& v : d.vertices) {
      b.x0 = std::min(b.x0, v.x);
      b.y0 = std::min(b.y0, v.y);
      b.x1 = std::max(b.x1, v.x);
      b.y1 = std::max(b.y1, v.y);
      b.textured = b.textured || v.u != 0.0f || v.v != 0.0f;
   }
   return b;
}

class InspectorRenderTest : public InspectorTest {
protected:
   std::vector<Box> render(GuiControl* control)
   {
      GSurface::setClipRect(RectF(0, 0, 1280, 800));
      draws().clear();
      control->onRender(Point2F(0, 0), RectF(0, 0, 1280, 800));
      std::vector<Box> out;
      for (const Draw& d : draws())
         out.push_back(boxOf(d));
      return out;
   }
   // "x,y,w,h@red" of the untextured boxes.
   static std::string fills(const std::vector<Box>& boxes, std::size_t count)
   {
      std::string out;
      for (const Box& b : boxes) {
         if (b.textured)
            continue;
         if (count-- == 0)
            break;
         out += (out.empty() ? "" : " ") + std::to_string(int(b.x0)) + "," + std::to_string(int(b.y0)) + "," +
                std::to_string(int(b.x1 - b.x0)) + "," + std::to_string(int(b.y1 - b.y0)) + "@" +
                std::to_string(b.color.red);
      }
      return out;
   }
   void colourProfiles()
   {
      eval("GuiDefaultProfile.borderColor = \"11 0 0 255\"; GuiDefaultProfile.fillColor = \"12 0 0 255\";"
           "GuiDefaultProfile.borderColorNA = \"13 0 0 255\"; GuiDefaultProfile.fillColorNA = \"14 0 0 255\";");
   }
};

TEST_F(InspectorRenderTest, AGroupDrawsItsBarContentCaptionAndIndicator)
{
   GuiInspector* insp = makeInspector();
   colourProfiles();
   eval("new InspectTarget(T); Insp.inspect(T);");
   // The test font draws only "A": a group of that caption beside the inspector's own.
   auto* look = new GuiInspectorGroup(named<SimObject>("T"), "AAA", insp);
   look->setBounds(Point2F(0, 0), Point2F(300, 20));
   ASSERT_TRUE(look->registerObject());
   insp->addObject(look);
   look->setHeight(100.0f);
   const int h = int(look->getExtent().y);
   const GFont* font = look->getControlProfile()->getFont();
   ASSERT_NE(font, nullptr);
   const int inset = int((18.0f - font->getHeight()) / 2.0f);
   const int side = 18 - 2 * inset - 2;
   const std::string box = std::to_string(inset + 1) + "," + std::to_string(inset + 1) + "," + std::to_string(side) +
                           "," + std::to_string(side);
   const std::string inner = std::to_string(inset + 2) + "," + std::to_string(inset + 2) + "," +
                             std::to_string(side - 2) + "," + std::to_string(side - 2);
   std::vector<Box> open = render(look);
   EXPECT_EQ(fills(open, 5), "0,0,300," + std::to_string(h) + "@11 1,1,298," + std::to_string(h - 2) +
                                 "@12 18,18,281," + std::to_string(h - 19) + "@255 " + box + "@13 " + inner + "@14");
   // The caption in the font colour after the bar, before the indicator.
   const auto caption = std::find_if(open.begin(), open.end(), [](const Box& b) { return b.textured; });
   ASSERT_NE(caption, open.end());
   EXPECT_GE(caption->x0, 18.0f);
   EXPECT_LT(caption->y1, 18.0f + 1.0f);
   EXPECT_EQ(caption->color, ColorI(10, 20, 30, 255));

   // Shut: no content area, the indicator's colours swapped.
   look->startRollTo(18);
   while (look->isRolling())
      look->processTick();
   EXPECT_EQ(fills(render(look), 4), "0,0,300,18@11 1,1,298,16@12 " + box + "@14 " + inner + "@13");
}

TEST_F(InspectorRenderTest, ARowDrawsItsTwoCellsAndTheDynamicGroupItsTurnedLabel)
{
   GuiInspector* insp = makeInspector();
   colourProfiles();
   eval("new InspectTarget(T); Insp.inspect(T);");
   // A row for a field named in the one letter the test font draws.
   AbstractClassRep::Field record;
   record.name = StringTable::insert("AA");
   record.type = TypeString;
   GuiInspectorGroup* general = insp->findGroup("General");
   auto* plain = new GuiInspectorField(general, named<SimObject>("T"), &record);
   plain->setBounds(Point2F(0, 0), Point2F(300, 20));
   ASSERT_TRUE(plain->registerObject());
   general->getStack()->addObject(plain);
   plain->setWidth(300.0f);
   std::vector<Box> cells = render(plain);
   // Caption cell and value cell in the row profile's border and fill colours.
   EXPECT_EQ(fills(cells, 4), "0,0,105,20@1 1,1,103,18@4 106,0,190,20@1 107,1,188,18@4");
   const auto caption = std::find_if(cells.begin(), cells.end(), [](const Box& b) { return b.textured; });
   ASSERT_NE(caption, cells.end());
   EXPECT_GE(caption->x0, 6.0f);
   EXPECT_EQ(caption->color, ColorI(7, 8, 9, 255));

   GuiInspectorGroup* dynamic = insp->findGroup("Dynamic Fields");
   const float fontHeight = dynamic->getControlProfile()->getFont()->getHeight();
   std::vector<Box> label = render(dynamic);
   float x0 = 1e9f, x1 = -1e9f, y0 = 1e9f, y1 = -1e9f;
   int glyphs = 0;
   for (const Box& b : label) {
      if (!b.textured)
         continue;
      if (b.y0 < 18.0f) // the caption
         continue;
      ++glyphs;
      x0 = std::min(x0, b.x0), x1 = std::max(x1, b.x1), y0 = std::min(y0, b.y0), y1 = std::max(y1, b.y1);
   }
   ASSERT_EQ(glyphs, 1);
   // Turned: a column one font height wide within the bar, running down from y 22.
   const float c = std::floor((18.0f - fontHeight) / 2.0f);
   EXPECT_GE(x0, c - 1.0f);
   EXPECT_LE(x1, c + fontHeight + 1.0f);
   EXPECT_GE(y0, 22.0f - 1.0f);
   // The "A" lies on its side: as wide as the glyph is tall, as tall as it is wide.
   EXPECT_EQ(x1 - x0, 10.0f);
   EXPECT_EQ(y1 - y0, 6.0f);
}

} // namespace
