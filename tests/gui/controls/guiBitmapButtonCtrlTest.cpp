// Bitmap buttons and the multi-state button on the recorder: the state textures and their
// fallbacks, locked textures over sleep, the text button's colours, the hover zoom, the resize
// factors, the template copy and the hit test that keeps the mouse from the children.
#include "controlsFixture.h"

#include "gui/controls/guiBitmapButtonCtrl.h"
#include "gui/controls/guiButtonExCtrl.h"

#include <string>

namespace {

using namespace controlstest;

class GuiBitmapButtonCtrlTest : public ControlsTest {};

std::uint32_t widthOf(const TextureRef& t)
{
   return t ? t->bitmapWidth : 0;
}

TEST_F(GuiBitmapButtonCtrlTest, StateTexturesFallBackAlongTheirChain)
{
   // Widths tell the images apart: 4 the base, 5 "_n", 6 "_h", 7 "_d", 8 "_i".
   startCanvas({{"ui/nd_n.png", flatPng(5, 2, {255, 255, 255, 255})},
                {"ui/nd_d.png", flatPng(7, 2, {255, 255, 255, 255})},
                {"ui/all.png", flatPng(4, 2, {255, 255, 255, 255})},
                {"ui/all_h.png", flatPng(6, 2, {255, 255, 255, 255})},
                {"ui/all_d.png", flatPng(7, 2, {255, 255, 255, 255})},
                {"ui/all_i.png", flatPng(8, 2, {255, 255, 255, 255})},
                {"ui/solo.png", flatPng(4, 2, {255, 255, 255, 255})}});
   show("new GuiBitmapButtonCtrl(Btn) { position = \"100 100\"; };");
   auto* b = named<GuiBitmapButtonCtrl>("Btn");
   using S = GuiBitmapButtonCtrl;
   struct Case {
      const char* base;
      std::uint32_t normal, hilight, depressed, inactive;
   };
   for (const Case c : {Case{"ui/nd", 5, 5, 7, 5}, Case{"ui/all", 4, 6, 7, 8}, Case{"ui/solo", 4, 4, 4, 4},
                        Case{"ui/none", 0, 0, 0, 0}}) {
      b->setBitmap(c.base);
      EXPECT_STREQ(b->getBitmapName(), c.base);
      EXPECT_EQ(widthOf(b->textureFor(S::NORMAL)), c.normal) << c.base;
      EXPECT_EQ(widthOf(b->textureFor(S::HILIGHT)), c.hilight) << c.base;
      EXPECT_EQ(widthOf(b->textureFor(S::DEPRESSED)), c.depressed) << c.base;
      EXPECT_EQ(widthOf(b->textureFor(S::INACTIVE)), c.inactive) << c.base;
   }
   // Too long a base name loads nothing new.
   b->setBitmap("ui/all");
   const std::string huge(1022, 'x');
   b->setBitmap(huge.c_str());
   EXPECT_EQ(widthOf(b->textureFor(S::NORMAL)), 4u);

   // Without a texture the plain button look: its caption only (no border, no theme).
   b->setBitmap("");
   draws().clear();
   b->onRender(Point2F(0, 0), RectF(0, 0, 140, 30));
   for (const Draw& d : draws())
      EXPECT_NE(d.state.texture0, 0u); // the glyph sheet, never a state texture
}

TEST_F(GuiBitmapButtonCtrlTest, LockedTexturesSurviveSleepAndTheTextButtonTintsItsCaption)
{
   startCanvas({{"ui/all.png", flatPng(4, 2, {255, 255, 255, 255})},
                {"ui/all_i.png", flatPng(8, 2, {255, 255, 255, 255})}});
   show("new GuiBitmapButtonCtrl(Locked) { lockTextures = 1; position = \"100 100\"; };"
        "new GuiBitmapButtonCtrl(Loose) { bitmap = \"ui/all\"; position = \"100 200\"; };"
        "new GuiBitmapButtonTextCtrl(Txt) { bitmap = \"ui/all\"; text = \"A\"; position = \"100 300\"; };");
   auto* locked = named<GuiBitmapButtonCtrl>("Locked");
   auto* loose = named<GuiBitmapButtonCtrl>("Loose");
   EXPECT_FALSE(locked->stateTexture(GuiBitmapButtonCtrl::NORMAL)); // never set: the plain look
   eval("Locked.setBitmap(\"ui/all\");");
   eval("Canvas.setContent(new GuiControl());");
   EXPECT_TRUE(locked->stateTexture(GuiBitmapButtonCtrl::NORMAL));
   EXPECT_FALSE(loose->stateTexture(GuiBitmapButtonCtrl::NORMAL));
   EXPECT_TRUE(loose->stateTexture(GuiBitmapButtonCtrl::INACTIVE)); // kept over sleep
   eval("Canvas.setContent(Screen);");
   EXPECT_TRUE(loose->stateTexture(GuiBitmapButtonCtrl::NORMAL));

   auto* txt = named<GuiBitmapButtonCtrl>("Txt");
   struct Case {
      const char* script;
      ColorI caption;
   };
   for (const Case c : {Case{"", {10, 20, 30, 255}}, Case{"Txt.setHighlight(1);", {200, 210, 220, 255}},
                        Case{"Txt.setHighlight(0); Txt.setActive(0);", {90, 90, 90, 255}}}) {
      eval(c.script);
      draws().clear();
      txt->onRender(Point2F(0, 0), RectF(0, 0, 140, 30));
      ASSERT_GE(draws().size(), 2u) << c.script;
      EXPECT_EQ(draws().back().vertices[0].color, c.caption) << c.script;
   }
}

TEST_F(GuiBitmapButtonCtrlTest, TheMultiStateButtonZoomsOnHoverScalesWithResizeAndKeepsTheMouse)
{
   startCanvas({{"ui/multi.png", flatPng(128, 384, {255, 255, 255, 255})}});
   eval("new GuiButtonExTemplate(MultiTemplate : GuiDefaultProfile) { bitmap = \"ui/multi\"; hoverOffset = \"0 0 8\";"
        "  activeOffset = \"2 3 0\"; highlightDrawOrder = \"AfterChildren\"; };");
   show("new GuiButtonExCtrl(Multi) { profile = MultiTemplate; position = \"100 100\"; extent = \"100 50\";"
        "  new GuiButtonCtrl(Inside) { position = \"10 10\"; extent = \"20 20\"; }; };");
   auto* multi = named<GuiButtonExCtrl>("Multi");
   // The template's record was copied at wake.
   EXPECT_EQ(multi->settings().hoverOffset, Point3F(0, 0, 8));
   EXPECT_EQ(multi->settings().highlightDrawOrder, ButtonExSettings::AfterChildren);
   EXPECT_FLOAT_EQ(multi->zoom(), 1.0f);
   moveTo(120, 120); // over the child: the button still takes the mouse
   EXPECT_TRUE(multi->isMouseOver());
   EXPECT_FLOAT_EQ(multi->zoom(), 1.16f);

   // Draw order: background, the child (it draws nothing), then highlight and foreground.
   GSurface::setClipRect(RectF(0, 0, 1280, 800), true);
   draws().clear();
   multi->onRender(Point2F(100, 100), RectF(100, 100, 100, 50));
   ASSERT_EQ(draws().size(), 3u);
   const float vBackground = draws().front().vertices[0].v;
   const float vForeground = draws().back().vertices[0].v;
   EXPECT_LT(vBackground, 64.0f / 512.0f + 1e-4f);
   EXPECT_GT(vForeground, 64.0f / 512.0f);
   EXPECT_LE(vForeground, 128.0f / 512.0f + 1e-4f);
   EXPECT_EQ(GSurface::getClipRect().extent, Point2F(1280, 800)); // restored

   // Twice as wide, same height: x factor 2, z factor 1.5.
   eval("Multi.resize(100, 100, 200, 50);");
   EXPECT_EQ(multi->resizeFactors(), Point3F(2.0f, 1.0f, 1.5f));
   EXPECT_FLOAT_EQ(multi->zoom(), (2.0f * 12.0f + 200.0f) / 200.0f);
   mouseButton(true);
   EXPECT_TRUE(multi->isDepressed());
   EXPECT_EQ(multi->scaledOffset(), Point3F(4.0f, 3.0f, 0.0f));
   mouseButton(false);
}

} // namespace
