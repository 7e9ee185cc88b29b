// The text label on the recorder: the 1024-character limit, the blink of its highlight on game
// time and frames, a bound variable followed every frame, language ids and self-sizing.
#include "../core/guiFixture.h"

#include "gui/controls/guiTextCtrl.h"
#include "platformSDL/platform.h"

#include <cstring>

namespace {

using namespace guitest;

// Tests a text label without a canvas: the label is woken by hand and its onPreRender and onRender
// are called directly, so each test decides when a frame happens. The empty SetUp leaves the start
// to begin, which must come first because it loads the fonts together with the test's own files
// and defines the default profile. wakeLabel then declares a label, which has to be named Label,
// and wakes it. drawnColour renders exactly one frame, which also counts towards the blink.
class GuiTextCtrlTest : public GuiTest {
protected:
   void SetUp() override {}
   void begin(std::vector<std::pair<std::string, Bytes>> more)
   {
      auto files = arialFiles();
      files.insert(files.end(), more.begin(), more.end());
      start(files);
      // The normal and highlight colours differ in every channel but alpha, so one glyph vertex is
      // enough to tell which was used.
      eval("new GuiControlProfile(GuiDefaultProfile) { fontType = \"Arial\"; fontSize = 14;"
           "  fontColor = \"10 20 30 255\"; fontColorHL = \"200 210 220 255\"; };");
   }
   GuiTextCtrl* wakeLabel(const std::string& declaration)
   {
      eval(declaration);
      auto* label = named<GuiTextCtrl>("Label");
      // This check does not stop the test, so the pointer still has to be tested before awaken.
      EXPECT_NE(label, nullptr) << declaration;
      if (label)
         label->awaken();
      return label;
   }
   // The colour of the label's glyphs in one drawn frame.
   static ColorI drawnColour(GuiTextCtrl* label)
   {
      // Draws left from an earlier frame would otherwise be read as this one's when the label
      // draws nothing.
      draws().clear();
      label->onRender(Point2F(0, 0), RectF(Point2F(0, 0), label->getExtent()));
      // Nothing drawn gives a colour with alpha 0, which no text in these profiles has, so callers
      // can tell a missing text from a coloured one.
      return draws().empty() || draws().back().vertices.empty() ? ColorI(0, 0, 0, 0) : draws().back().vertices[0].color;
   }
};

TEST_F(GuiTextCtrlTest, ALongTextShowsItsFirst1024CharactersAndSetsTheBoundVariable)
{
   begin({});
   GuiTextCtrl* label = wakeLabel("new GuiTextCtrl(Label) { variable = \"$labelText\"; };");
   const std::string longText(2000, 'A');
   label->setText(longText.c_str());
   EXPECT_EQ(std::strlen(label->getText()), 1024u);
   // The variable receives the cut text, not the 2000 characters passed in.
   EXPECT_EQ(std::string(Con::getVariable("$labelText")), longText.substr(0, 1024));
   label->setText(nullptr); // keeps the text
   EXPECT_EQ(std::strlen(label->getText()), 1024u);
   eval("Label.setText(\"short\");");
   EXPECT_EQ(std::string(Con::evaluate("return Label.getText();", false, "test")), "short");
}

TEST_F(GuiTextCtrlTest, TheCutNeverSplitsACharacter)
{
   begin({});
   GuiTextCtrl* label = wakeLabel("new GuiTextCtrl(Label) { };");
   const std::string text = std::string(1023, 'a') + "\xC3\xA9tail"; // the 1024th byte starts a pair
   label->setText(text.c_str());
   // The pair needs bytes 1024 and 1025, one more than fits, so it is dropped whole and 1023 bytes
   // remain.
   EXPECT_EQ(std::string(label->getText()), std::string(1023, 'a'));
}

TEST_F(GuiTextCtrlTest, TheDeclaredTextShowsOnceTheLabelWakes)
{
   begin({});
   // The default profile is chosen at the first wake, after the declaration set the text.
   GuiTextCtrl* label = wakeLabel("new GuiTextCtrl(Label) { text = \"AA\"; };");
   EXPECT_STREQ(label->getText(), "AA");
   EXPECT_NE(drawnColour(label).alpha, 0);
}

TEST_F(GuiTextCtrlTest, TheHighlightBlinksAfterHalfASecondAndFourFrames)
{
   begin({});
   GuiTextCtrl* label = wakeLabel("new GuiTextCtrl(Label) { text = \"A\"; extent = \"50 20\"; };");
   const ColorI normal(10, 20, 30, 255), lit(200, 210, 220, 255);
   EXPECT_EQ(drawnColour(label), normal);
   eval("Label.setHighlight(1);");
   struct Frame {
      std::uint32_t advanceMs;
      ColorI colour;
   };
   // A toggle needs both more than 500 ms and a fourth frame since the last one. The first 600 ms
   // are enough time, but the colour waits for frame four. Then both counts start again: 500 + 1 =
   // 501 ms have passed by the second frame, and the change again comes with the fourth.
   const Frame frames[] = {
       {0, lit},      {600, lit}, {0, lit},   // three frames: too few to toggle
       {0, normal},                           // the fourth after half a second toggles
       {500, normal}, {1, normal}, {0, normal}, // half a second exactly is not enough
       {0, lit},
   };
   int i = 0;
   for (const Frame& f : frames) {
      // The clock moves before the frame is drawn, so advanceMs is the time since the frame
      // before.
      Platform::advanceGameTime(f.advanceMs);
      EXPECT_EQ(drawnColour(label), f.colour) << "frame " << i;
      ++i;
   }
   eval("Label.setHighlight(0);");
   // Switching the highlight off brings the normal colour back at once, without waiting for a
   // toggle.
   EXPECT_EQ(drawnColour(label), normal);
}

TEST_F(GuiTextCtrlTest, ABoundVariableIsFollowedEveryFrameButNotForCaseAlone)
{
   begin({});
   eval("$labelText = \"abcdef\";");
   GuiTextCtrl* label = wakeLabel("new GuiTextCtrl(Label) { variable = \"$labelText\"; maxLength = 3; };");
   // At wake the value is cut to maxLength and written back.
   EXPECT_STREQ(label->getText(), "abc");
   EXPECT_STREQ(Con::getVariable("$labelText"), "abc");

   struct Case {
      const char* value;
      const char* shown;
   };
   // Rows build on one another: HELLO differs from the shown hello only in case and an empty value
   // is ignored, so both keep hello. The five letters also show that maxLength = 3, which cut the
   // text at wake, does not cut a value followed later.
   for (const Case c : {Case{"hello", "hello"}, Case{"HELLO", "hello"}, Case{"", "hello"}, Case{"bye", "bye"}}) {
      Con::setVariable("$labelText", c.value);
      // The label picks up the variable in onPreRender; setting the variable alone changes nothing
      // on it.
      label->onPreRender();
      EXPECT_STREQ(label->getText(), c.shown) << c.value;
   }
}

TEST_F(GuiTextCtrlTest, TextIdsComeFromTheLanguageTableByNumberOrByVariable)
{
   begin({{"lang/default.lang", surfacetest::bytesOf("7 Seven\n8 Eight\n")}});
   eval("loadLanguageTable(\"default\", \"lang/default.lang\");"
        "$seven = 7; $unset = \"\"; $minus = -1;");
   GuiTextCtrl* label = wakeLabel("new GuiTextCtrl(Label) { text = \"plain\"; };");
   eval("Label.setTextID(8);");
   EXPECT_STREQ(label->getText(), "Eight");
   struct Case {
      const char* variable;
      std::int32_t result;
      const char* shown;
   };
   // An empty or negative value returns -1 and leaves Eight from the call above on show. Only the
   // valid 7 replaces it, which is why that row comes last.
   for (const Case c : {Case{"$unset", -1, "Eight"}, Case{"$minus", -1, "Eight"}, Case{"$seven", 7, "Seven"}}) {
      EXPECT_EQ(label->setTextIDByName(c.variable), c.result) << c.variable;
      EXPECT_STREQ(label->getText(), c.shown) << c.variable;
   }
   // A declared textID wins over the text.
   eval("new GuiTextCtrl(Named) { text = \"plain\"; textID = \"$seven\"; };");
   auto* named7 = named<GuiTextCtrl>("Named");
   // The declaration names a variable, and by the time the label has woken its value 7 has been
   // looked up in the language table.
   named7->awaken();
   EXPECT_STREQ(named7->getText(), "Seven");
}

TEST_F(GuiTextCtrlTest, AutoSizingFitsTheTextWidthPlusEightAndTheFontHeightPlusFour)
{
   begin({});
   // The two profiles separate the flags: the first fits both directions, the second only the
   // height.
   eval("new GuiControlProfile(SizedProfile : GuiDefaultProfile) { autoSizeWidth = true; autoSizeHeight = true; };"
        "new GuiControlProfile(TallProfile : GuiDefaultProfile) { autoSizeHeight = true; };");
   GuiTextCtrl* label = wakeLabel("new GuiTextCtrl(Label) { profile = SizedProfile; extent = \"300 50\"; text = \"AA\"; };");
   GuiControlProfile* profile = label->getControlProfile();
   // The expected sizes come from the profile's own font, so they hold whatever the metrics of the
   // loaded Arial are.
   const float fontHeight = profile->getFont()->getHeight();
   EXPECT_EQ(label->getExtent(), Point2F(profile->getTextWidth("AA") + 8.0f, fontHeight + 4.0f));
   eval("Label.setText(\"AAAA\");");
   // An awake label is fitted again by setText itself, with no frame drawn in between.
   EXPECT_EQ(label->getExtent(), Point2F(profile->getTextWidth("AAAA") + 8.0f, fontHeight + 4.0f));
   eval("new GuiTextCtrl(Tall) { profile = TallProfile; extent = \"300 50\"; text = \"AA\"; };");
   auto* tall = named<GuiTextCtrl>("Tall");
   tall->awaken();
   // Without autoSizeWidth the declared 300 stays, however short the text is.
   EXPECT_EQ(tall->getExtent(), Point2F(300.0f, fontHeight + 4.0f));
}

} // namespace
