// The fading label on the recorder: the faded alpha over frame time, hiding when the fade ends
// (at once for a fade time of 0 or less, which draws nothing), the cut at 1024 bytes on a
// character boundary, plain-width sizing and "setTextID" by variable name.
#include "../core/guiFixture.h"

#include "gui/controls/guiTextFadeCtrl.h"

#include <cstring>

namespace {

using namespace guitest;

class GuiTextFadeCtrlTest : public GuiTest {
protected:
   GuiTextFadeCtrl* wakeLabel(const std::string& declaration,
                              std::vector<std::pair<std::string, Bytes>> more = {})
   {
      auto files = arialFiles();
      files.insert(files.end(), more.begin(), more.end());
      start(files);
      eval("new GuiControlProfile(GuiDefaultProfile) { fontType = \"Arial\"; fontSize = 14;"
           "  fontColor = \"10 20 30 255\"; };");
      eval(declaration);
      auto* label = named<GuiTextFadeCtrl>("Fade");
      EXPECT_NE(label, nullptr) << declaration;
      if (label)
         label->awaken();
      return label;
   }
   // The alpha of the glyphs drawn in one frame; -1 when nothing was drawn.
   static int drawnAlpha(GuiTextFadeCtrl* label)
   {
      draws().clear();
      label->onRender(Point2F(0, 0), RectF(Point2F(0, 0), label->getExtent()));
      return draws().empty() || draws().back().vertices.empty() ? -1 : draws().back().vertices[0].color.alpha;
   }
};

TEST_F(GuiTextFadeCtrlTest, TheTextFadesOverTheFadeTimeThenTheLabelHides)
{
   GuiTextFadeCtrl* label = wakeLabel("new GuiTextFadeCtrl(Fade) { text = \"AA\"; extent = \"60 20\"; };");
   eval("Fade.setVisible(0); Fade.setFadeTime(2);");
   EXPECT_TRUE(label->isVisible());
   struct Step {
      float seconds;
      int alpha;
      bool visible;
   };
   const Step steps[] = {{0, 255, true}, {1, 127, true}, {0.5f, 63, true}, {0.5f, 0, true}, {0.01f, 0, false}};
   for (const Step& s : steps) {
      label->advanceTime(s.seconds);
      EXPECT_EQ(drawnAlpha(label), s.alpha) << label->getElapsed();
      EXPECT_EQ(label->isVisible(), s.visible) << label->getElapsed();
   }
   EXPECT_EQ(label->getElapsed(), 2.0f);

   // No fade time: nothing drawn, hidden at the next advance (even one of no time).
   eval("Fade.setFadeTime(0);");
   EXPECT_EQ(drawnAlpha(label), -1);
   label->advanceTime(0);
   EXPECT_FALSE(label->isVisible());
   eval("Fade.setFadeTime(-1);");
   EXPECT_EQ(drawnAlpha(label), -1);
   label->advanceTime(0.1f);
   EXPECT_FALSE(label->isVisible());
}

TEST_F(GuiTextFadeCtrlTest, TextCutsSizesAndTextIdsByVariableName)
{
   GuiTextFadeCtrl* label = wakeLabel("new GuiControlProfile(SizedProfile : GuiDefaultProfile) { autoSizeWidth = true; };"
                                      "new GuiTextFadeCtrl(Fade) { profile = SizedProfile; extent = \"10 20\"; };",
                                      {{"lang/default.lang", surfacetest::bytesOf("7 Seven\n")}});
   const std::string longText = std::string(1023, 'A') + "\xC3\xA9" + std::string(900, 'A');
   label->setText(longText.c_str());
   EXPECT_EQ(std::string(label->getText()), std::string(1023, 'A'));
   eval("Fade.setText(\"AA\");");
   EXPECT_EQ(label->getExtent().x, 15); // the plain width of "AA" (7 + 7 + 1), nothing added
   EXPECT_EQ(label->getExtent().y, 20);
   eval("loadLanguageTable(\"default\", \"lang/default.lang\"); $seven = 7; Fade.setTextID(\"$seven\");");
   EXPECT_EQ(std::string(Con::evaluate("return Fade.getText();", false, "test")), "Seven");
   eval("Fade.setTextID(7);"); // a number is not a variable name
   EXPECT_STREQ(label->getText(), "Seven");
}

} // namespace
