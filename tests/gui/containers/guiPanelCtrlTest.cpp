// The nine-slice panel on the recorder: its draw lists under opacity, the frame's draw orders,
// the template copy at wake and a panel narrower than two corners.
#include "../controls/controlsFixture.h"

#include "gui/containers/guiPanelCtrl.h"

namespace {

using namespace controlstest;

class GuiPanelCtrlTest : public ControlsTest {
protected:
   std::vector<Draw> drawn(const char* name)
   {
      draws().clear();
      auto* p = named<GuiPanelCtrl>(name);
      p->onRender(p->getPosition(), RectF(p->getPosition(), p->getExtent()));
      return draws();
   }
};

TEST_F(GuiPanelCtrlTest, OpacityOrdersAndTheTemplateShapeTheDrawList)
{
   startCanvas({{"ui/frame.png", flatPng(64, 64, {255, 255, 255, 255})}});
   show("new GuiPanelCtrl(P) { bitmap = \"ui/frame\"; position = \"10 10\"; extent = \"100 80\";"
        "  backgroundColor = \"10 20 30 255\"; edgeColor = \"200 100 50 255\";"
        "  new GuiControl(Child) { profile = Filled; extent = \"20 20\"; }; };"
        "new GuiPanelCtrl(Bare) { extent = \"50 50\"; backgroundColor = \"7 8 9 255\"; opacity = 0; };");
   eval("new GuiControlProfile(Filled : GuiDefaultProfile) { opaque = true; fillColor = \"1 2 3 255\"; };"
        "Child.setProfile(Filled);");
   // Background, eight frame pieces, then the child's fill.
   std::vector<Draw> d = drawn("P");
   ASSERT_EQ(d.size(), 10u);
   EXPECT_EQ(d[0].vertices[0].color, ColorI(10, 20, 30, 255));
   EXPECT_EQ(d[1].vertices[0].color, ColorI(200, 100, 50, 255));
   EXPECT_EQ(d.back().vertices[0].color, ColorI(1, 2, 3, 255));
   // The top edge spans between the corners: x 26..94 at y 10, 16 high.
   float x0 = 1e9f, x1 = -1e9f;
   for (const auto& v : d[1].vertices) {
      x0 = std::min(x0, v.x);
      x1 = std::max(x1, v.x);
   }
   EXPECT_EQ(std::make_pair(x0, x1), std::make_pair(26.0f, 94.0f));

   eval("P.foregroundDrawOrder = \"AfterChildren\";");
   d = drawn("P");
   ASSERT_EQ(d.size(), 10u);
   EXPECT_EQ(d[1].vertices[0].color, ColorI(1, 2, 3, 255));
   eval("P.foregroundDrawOrder = \"Off\";");
   EXPECT_EQ(drawn("P").size(), 2u);

   eval("P.foregroundDrawOrder = \"BeforeChildren\";");
   eval("P.opacity = 0.5;");
   d = drawn("P");
   ASSERT_EQ(d.size(), 10u);
   EXPECT_EQ(d[0].vertices[0].color.alpha, 127);
   eval("P.opacity = 0;");
   EXPECT_EQ(drawn("P").size(), 1u); // only the child
   // Without a texture the background fills at full colour whatever the opacity.
   d = drawn("Bare");
   ASSERT_EQ(d.size(), 1u);
   EXPECT_EQ(d[0].vertices[0].color, ColorI(7, 8, 9, 255));

   // Narrower than two corners: the horizontal edges have no width and are skipped.
   eval("P.opacity = 1; P.resize(10, 10, 20, 80);");
   EXPECT_EQ(drawn("P").size(), 1u + 6u + 1u);
}

TEST_F(GuiPanelCtrlTest, ATemplateReplacesThePanelsOwnSettingsAtWake)
{
   startCanvas({{"ui/frame.png", flatPng(64, 64, {255, 255, 255, 255})}});
   eval("new GuiPanelTemplate(FrameTemplate) { bitmap = \"ui/frame\"; edgeSize = \"4 6\"; cornerSize = \"8 8\";"
        "  edgeColor = \"9 9 9 255\"; foregroundDrawOrder = \"AfterChildren\"; };");
   show("new GuiPanelCtrl(P) { profile = FrameTemplate; edgeSize = \"30 30\"; extent = \"100 80\"; };");
   auto* p = named<GuiPanelCtrl>("P");
   EXPECT_EQ(p->getEdgeSize(), Point2F(4, 6));
   EXPECT_EQ(p->settings().foregroundDrawOrder, PanelSettings::AfterChildren);
   EXPECT_TRUE(p->getTexture());
   // Later edits of the template show at the next wake.
   eval("FrameTemplate.edgeSize = \"2 2\";");
   EXPECT_EQ(p->getEdgeSize(), Point2F(4, 6));
   eval("Canvas.setContent(new GuiControl()); Canvas.setContent(Screen);");
   EXPECT_EQ(p->getEdgeSize(), Point2F(2, 2));
   p->setCornerSize(Point2F(3, 5));
   EXPECT_EQ(p->getCornerSize(), Point2F(3, 5));
}

} // namespace
