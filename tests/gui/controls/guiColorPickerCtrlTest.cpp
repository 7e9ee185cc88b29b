// The colour picker on the recorder: what each display mode draws, the byte wrap of scaled
// channels, the selector's clamp, the selector placed from PickColor, the script face and
// "ColorIScale".
#include "controlsFixture.h"

#include "gui/controls/guiColorPickerCtrl.h"

namespace {

using namespace controlstest;

// Reads the first three words as numbers and the fourth as text, so the channels have a tolerance
// of 1e-4 while the alpha must be spelled exactly "1.0". A failed ASSERT here leaves only this
// helper; the calling test carries on.
void expectColour(const std::string& text, float r, float g, float b)
{
   float got[3] = {-1, -1, -1};
   // Seven characters and the terminator, the most that "%7s" writes.
   char tail[8] = {};
   ASSERT_EQ(std::sscanf(text.c_str(), "%f %f %f %7s", &got[0], &got[1], &got[2], tail), 4) << text;
   EXPECT_NEAR(got[0], r, 1e-4) << text;
   EXPECT_NEAR(got[1], g, 1e-4) << text;
   EXPECT_NEAR(got[2], b, 1e-4) << text;
   EXPECT_STREQ(tail, "1.0") << text;
}

class GuiColorPickerCtrlTest : public ControlsTest {
protected:
   // Puts a new picker named P on a new screen. A pointer from an earlier call must not be used
   // after the next one, because the old screen is deleted first; that also keeps the name P
   // unique.
   GuiColorPickerCtrl* picker(const std::string& fields)
   {
      if (named("Screen"))
         eval("Screen.delete();");
      show("new GuiColorPickerCtrl(P) { position = \"100 100\"; " + fields + " };");
      return named<GuiColorPickerCtrl>("P");
   }
   static void render(GuiColorPickerCtrl* p)
   {
      // Emptied first, so draws()[0] is the first draw of this render and not one left from
      // before.
      draws().clear();
      p->onRender(Point2F(100, 100), RectF(0, 0, 1280, 800));
   }
};

TEST_F(GuiColorPickerCtrlTest, EachModeDrawsItsPicture)
{
   startCanvas();
   struct Case {
      const char* fields;
      std::size_t pictureVertices; // of the first draw; 0: nothing drawn at all
   };
   // The counts are four vertices for each rectangle: 7 * 4 is seven bands. "HorizColor" needs one
   // band fewer when inverted, because the solid band checked below the loop belongs only to the
   // plain form.
   const Case cases[] = {
      {"DisplayMode = \"Pallet\";", 4},
      {"DisplayMode = \"HorizColor\";", 7 * 4},
      {"DisplayMode = \"HorizColor\"; Invert = true;", 6 * 4},
      {"DisplayMode = \"VertColor\";", 6 * 4},
      {"DisplayMode = \"HorizBrightnessColor\";", 9 * 4},
      {"DisplayMode = \"VertBrightnessColor\";", 9 * 4},
      {"DisplayMode = \"BlendColor\";", 4},
      {"DisplayMode = \"HorizAlpha\";", 4},
      {"DisplayMode = \"VertAlpha\";", 4},
      {"DisplayMode = \"Dropper\";", 0},
      {"DisplayMode = \"VertSaturation\";", 4},
      {"DisplayMode = \"VertValue\";", 4},
      {"DisplayMode = \"HorizSaturation\";", 4},
      {"DisplayMode = \"HorizValue\";", 4},
      {"DisplayMode = \"VertTwoColor\";", 4},
      {"DisplayMode = \"HorizTwoColor\";", 4},
      {"DisplayMode = \"VertBlendHSV\";", 7 * 4},
      {"DisplayMode = \"HorizBlendHSV\";", 6 * 4},
   };
   for (const Case& c : cases) {
      GuiColorPickerCtrl* p = picker(c.fields);
      render(p);
      if (c.pictureVertices == 0) {
         EXPECT_TRUE(draws().empty()) << c.fields;
         continue;
      }
      // Stops the test before draws()[0] is read from an empty recording.
      ASSERT_FALSE(draws().empty()) << c.fields;
      EXPECT_EQ(draws()[0].vertices.size(), c.pictureVertices) << c.fields;
   }

   // "HorizColor" ends in a solid red band.
   render(picker("DisplayMode = \"HorizColor\";"));
   // Of the 28 vertices, indices 24 to 27 are the seventh band.
   const auto& bands = draws()[0].vertices;
   for (std::size_t i = bands.size() - 4; i < bands.size(); ++i) {
      EXPECT_EQ(bands[i].color.red, 255);
      EXPECT_EQ(bands[i].color.blue, 0);
   }
}

TEST_F(GuiColorPickerCtrlTest, BlendCornersTakeTheirColoursAndScaledChannelsWrap)
{
   startCanvas();
   render(picker("DisplayMode = \"BlendColor\"; BaseColor = \"1 0 0.5 1\";"));
   // Refers into the recording, which the next render clears, so v is read only up to that point.
   const auto& v = draws()[0].vertices;
   ASSERT_EQ(v.size(), 4u);
   EXPECT_EQ(v[0].color.red, 255); // white, base, black, black
   EXPECT_EQ(v[0].color.green, 255);
   EXPECT_EQ(v[1].color.red, 255);
   EXPECT_EQ(v[1].color.green, 0);
   // 0.5 * 255 is 127.5, and the fraction is cut off, not rounded up.
   EXPECT_EQ(v[1].color.blue, 127);
   EXPECT_EQ(v[2].color.red, 0);
   EXPECT_EQ(v[3].color.red, 0);

   // Twice white is 510, whose low byte is 254.
   render(picker("DisplayMode = \"BlendColor\"; ColorScale = 2;"));
   EXPECT_EQ(draws()[0].vertices[0].color.red, 254);
   // "HorizAlpha" is never inverted.
   render(picker("DisplayMode = \"HorizAlpha\"; Invert = true;"));
   // Black at vertex 0 and white at vertex 1, although Invert is set.
   EXPECT_EQ(draws()[0].vertices[0].color.red, 0);
   EXPECT_EQ(draws()[0].vertices[1].color.red, 255);
}

TEST_F(GuiColorPickerCtrlTest, TheSelectorClampsAndFollowsPickColor)
{
   startCanvas();
   GuiColorPickerCtrl* p = picker("DisplayMode = \"BlendColor\";");
   struct Case {
      const char* to;
      const char* at;
   };
   // The picker is 140 by 30, so the selector stays within 0 to 139 and 0 to 29. "140 30" lies one
   // past the end on both axes and comes back as "139 29".
   for (const Case c : {Case{"50 10", "50 10"}, Case{"500 10", "139 10"}, Case{"-20 45", "0 29"},
                        Case{"140 30", "139 29"}}) {
      eval(std::string("P.setSelectorPos(\"") + c.to + "\");");
      EXPECT_EQ(evalText("return P.getSelectorPos();"), c.at) << c.to;
   }
   // Dragged past the right edge: 139.
   moveTo(150, 110);
   // The press is at 50, 10 inside the picker, which sits at 100, 100. The move to 400 would be
   // 300 inside it and is held at 139.
   mouseButton(true);
   moveTo(400, 110);
   mouseButton(false);
   EXPECT_EQ(p->getSelectorPosition().x, 139.0f);

   eval("P.DisplayMode = \"VertColor\"; P.PickColor = \"0 1 0 1\";");
   // The call matters for its side effect as well: besides returning the colour found, it moves
   // the selector that the next two lines read.
   expectColour(evalText("return P.calculateSelectorPos();"), 0, 1, 0);
   EXPECT_NEAR(p->getSelectorPosition().y, 30.0f * 2.0f / 3.0f, 1e-3);
   // A vertical strip varies only in y, so x is set to the middle: 140 / 2.
   EXPECT_EQ(p->getSelectorPosition().x, 70.0f);
   eval("P.DisplayMode = \"BlendColor\"; P.PickColor = \"0.5 0.25 0.25 1\";");
   expectColour(evalText("return P.calculateSelectorPos();"), 0.5f, 0.25f, 0.25f);
   // The colour 0.5 0.25 0.25 has saturation (0.5 - 0.25) / 0.5 = 0.5 and value 0.5, which puts
   // the selector halfway on both axes, at 70 and 15.
   EXPECT_NEAR(p->getSelectorPosition().x, 140.0f * 0.5f, 1e-3);
   EXPECT_NEAR(p->getSelectorPosition().y, 30.0f * 0.5f, 1e-3);

   // In "Pallet" mode the selector never moves.
   GuiColorPickerCtrl* pallet = picker("DisplayMode = \"Pallet\";");
   // Falls at 50, 10 inside the picker, a spot that moves the selector in "BlendColor" mode.
   moveTo(150, 110);
   mouseButton(true);
   mouseButton(false);
   EXPECT_EQ(pallet->getSelectorPosition().x, 0.0f);
   EXPECT_EQ(evalText("return P.getValue();"), "1.000000 0.000000 1.000000 1.000000");
}

TEST_F(GuiColorPickerCtrlTest, ColorIScaleKeepsTheLowByteOfEachScaledChannel)
{
   startCanvas();
   // 200 * 2 is 400, and 400 - 256 leaves 144; 200 and 100 still fit in a byte. The fourth number
   // is copied unscaled, as the 40 in the next call shows.
   EXPECT_EQ(evalText("return ColorIScale(\"200 100 50 255\", 2);"), "144 200 100 255");
   EXPECT_EQ(evalText("return ColorIScale(\"10 20 30 40\", 0.5);"), "5 10 15 40");
}

TEST_F(GuiColorPickerCtrlTest, TheReadBackTakesThePixelUnderTheSelectorInBottomUpRows)
{
   startCanvas();
   // Each pixel tells where it was read: x and y in their low bytes, their high bytes in blue.
   mGL->setPixelSource([](std::int32_t x, std::int32_t y, std::int32_t, std::int32_t, std::uint8_t* out) {
      out[0] = std::uint8_t(x & 0xFF);
      out[1] = std::uint8_t(y & 0xFF);
      // The upper four bits carry the high part of x and the lower four that of y, so coordinates
      // up to 4095 can be told apart. For x = 300 red is 44 and the upper half of blue is 1.
      out[2] = std::uint8_t(((x >> 8) << 4) | (y >> 8));
      out[3] = 255;
   });
   eval("function setColorInfo(%r, %g, %b, %a) { $info = %r SPC %g SPC %b SPC %a; $infoCalls++; }"
        "$infoCalls = 0;");
   GuiColorPickerCtrl* p = picker("DisplayMode = \"BlendColor\"; ActionOnMove = true; command = \"$moved++;\";");
   eval("$moved = 0;");
   for (const Point2F at : {Point2F(50, 10), Point2F(0, 0), Point2F(139, 29)}) {
      SCOPED_TRACE(std::to_string(at.x) + " " + std::to_string(at.y));
      p->setSelectorPosition(at);
      // Moving the selector only requests a read; the render performs it, so the counter is taken
      // between the two and must rise by exactly one.
      const int before = Con::getIntVariable("$infoCalls");
      render(p);
      ASSERT_EQ(Con::getIntVariable("$infoCalls"), before + 1);
      float r = 0, g = 0, b = 0, a = 0;
      ASSERT_EQ(std::sscanf(Con::getVariable("$info"), "%f %f %f %f", &r, &g, &b, &a), 4);
      // The script receives channels as fractions of 255; rounding restores the exact bytes, which
      // the next line joins into x and y again.
      const int red = int(std::lround(r * 255)), green = int(std::lround(g * 255)), blue = int(std::lround(b * 255));
      const int x = red | ((blue >> 4) << 8), y = green | ((blue & 15) << 8);
      Point2F window;
      globalToScreenPoint(window, Point2F(100 + at.x, 100 + at.y));
      EXPECT_EQ(x, int(window.x));
      // In a window 800 high, y = 110 counted from the top is row 800 - 110 - 1 = 689 counted from
      // the bottom.
      EXPECT_EQ(y, guiWindowSize().second - int(window.y) - 1) << "rows count from the bottom";
      EXPECT_FLOAT_EQ(a, 1.0f);
      EXPECT_NEAR(std::stof(evalText("return getWord(P.PickColor, 0);")), r, 1e-4) << "kept as the pick colour";
   }
   EXPECT_EQ(Con::getIntVariable("$moved"), 3) << "each read-back acts when ActionOnMove is set";
   // Without a move nothing is read again.
   render(p);
   EXPECT_EQ(Con::getIntVariable("$infoCalls"), 3);
}

} // namespace
