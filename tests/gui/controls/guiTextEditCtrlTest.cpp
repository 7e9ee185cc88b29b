// The text entry box inside a real canvas with keys, mouse and the game clock injected: the key
// table, numbers-only typing, ignored characters, the length limit with typing and pasting,
// a history of three, undo as a swap, password mode, mouse selection, the blink and scrolling.
#include "controlsFixture.h"

#include "gui/controls/guiTextEditCtrl.h"
#include "platformSDL/inputCodes.h"
#include "platformSDL/platform.h"
#include "platformSDL/platformServices.h"

#include <string>
#include <vector>

namespace {

using namespace controlstest;
using namespace InputEventCodes;

constexpr std::uint16_t kShift = ModShift, kCtrl = ModCtrl;

std::uint8_t letter(char c)
{
   return std::uint8_t(KEY_A + (c - 'A'));
}

// Every printable character 6 wide with an advance of 7.
std::vector<std::pair<std::string, Bytes>> monoFont()
{
   using namespace surfacetest;
   std::vector<GlyphLine> glyphs;
   for (int c = 32; c < 127; ++c)
      glyphs.push_back({c, 0, 0, 6, 10, 0, 2, 7});
   return {{"fonts/Mono 14.fnt", bytesOf(descriptorText("Mono", 14, {"sheet.png"}, glyphs))}};
}

struct Key {
   std::uint8_t code;
   std::uint16_t modifier = 0;
   char ascii = 0;
};

class GuiTextEditCtrlTest : public ControlsTest {
protected:
   GuiTextEditCtrl* edit(const std::string& fields = "", const std::string& profile = "")
   {
      startCanvas(monoFont());
      eval("new GuiControlProfile(EditProfile : GuiDefaultProfile) { fontType = \"Mono\"; canKeyFocus = true;"
           " cursorColor = \"255 0 0 255\"; " + profile + " };");
      show("new GuiTextEditCtrl(Edit) { profile = EditProfile; position = \"100 100\"; extent = \"200 20\"; " + fields +
           " };");
      auto* e = named<GuiTextEditCtrl>("Edit");
      e->setFirstResponderState(true);
      return e;
   }
   static void press(const Key& k)
   {
      InputEvent e;
      e.deviceType = 2;
      e.objInst = k.code;
      e.action = 1;
      e.modifier = k.modifier;
      e.ascii = std::uint16_t(static_cast<unsigned char>(k.ascii));
      gCanvas->processInputEvent(e);
      e.action = 2;
      gCanvas->processInputEvent(e);
   }
   static void type(const std::string& text)
   {
      for (char c : text)
         press({c >= 'a' && c <= 'z' ? letter(char(c - 32)) : std::uint8_t(0), 0, c});
   }
   // Direct key handling, for the handled flag.
   static bool keyDown(GuiTextEditCtrl* e, std::uint8_t code, char ascii = 0, std::uint16_t modifier = 0)
   {
      GuiEvent ev;
      ev.keyCode = code;
      ev.ascii = std::uint16_t(ascii);
      ev.modifier = modifier;
      return e->onKeyDown(ev);
   }
   static std::string text(GuiTextEditCtrl* e) { return e->getEditText(); }
};

TEST_F(GuiTextEditCtrlTest, TheKeyTable)
{
   struct Case {
      const char* name;
      const char* start;
      int cursor;
      std::vector<Key> keys;
      const char* text;
      int cursorAfter, blockStart, blockEnd;
   };
   const Case cases[] = {
       {"backspace", "ABCD", 2, {{KEY_BACKSPACE}}, "ACD", 1, 0, 0},
       {"backspace at 0", "AB", 0, {{KEY_BACKSPACE}}, "AB", 0, 0, 0},
       {"shift left twice", "ABCD", 4, {{KEY_LEFT, kShift}, {KEY_LEFT, kShift}}, "ABCD", 2, 2, 4},
       {"shift left then right", "ABCD", 4, {{KEY_LEFT, kShift}, {KEY_RIGHT, kShift}}, "ABCD", 4, 0, 0},
       {"shift right twice", "ABCD", 1, {{KEY_RIGHT, kShift}, {KEY_RIGHT, kShift}}, "ABCD", 3, 1, 3},
       {"shift home", "ABCD", 2, {{KEY_HOME, kShift}}, "ABCD", 0, 0, 2},
       {"shift end", "ABCD", 1, {{KEY_END, kShift}}, "ABCD", 4, 1, 4},
       {"shift end at the end, shift left", "ABCD", 4, {{KEY_END, kShift}, {KEY_LEFT, kShift}}, "ABCD", 3, 3, 4},
       {"ctrl a, f, d", "ABCD", 3, {{letter('A'), kCtrl}, {letter('F'), kCtrl}, {letter('D'), kCtrl}}, "ACD", 1, 0, 0},
       {"ctrl e, b", "ABCD", 0, {{letter('E'), kCtrl}, {letter('B'), kCtrl}}, "ABCD", 3, 0, 0},
       {"ctrl u clears", "ABCD", 2, {{letter('U'), kCtrl}}, "", 0, 0, 0},
       {"ctrl delete clears", "ABCD", 2, {{KEY_DELETE, kCtrl}}, "", 0, 0, 0},
       {"delete", "ABC", 1, {{KEY_DELETE}}, "AC", 1, 0, 0},
       {"delete at end", "ABC", 3, {{KEY_DELETE}}, "ABC", 3, 0, 0},
       {"home end left right", "ABCD", 2, {{KEY_HOME}, {KEY_RIGHT}, {KEY_RIGHT}, {KEY_END}, {KEY_LEFT}}, "ABCD", 3, 0, 0},
       {"overwrite", "AB", 0, {{KEY_INSERT}, {0, 0, 'x'}}, "xB", 1, 0, 0},
       {"typing replaces the block", "ABCD", 4, {{KEY_HOME, kShift}, {0, 0, 'z'}}, "z", 1, 0, 0},
       {"undo swaps", "AB", 2, {{0, 0, 'C'}, {letter('Z'), kCtrl}}, "AB", 2, 0, 0},
       {"undo twice redoes", "AB", 2, {{0, 0, 'C'}, {letter('Z'), kCtrl}, {letter('Z'), kCtrl}}, "ABC", 3, 0, 0},
       {"shift letter types", "", 0, {{letter('Q'), kShift, 'Q'}}, "Q", 1, 0, 0},
   };
   GuiTextEditCtrl* e = edit();
   for (const Case& c : cases) {
      e->setText(c.start);
      e->setCursorPos(c.cursor);
      for (const Key& k : c.keys)
         press(k);
      EXPECT_EQ(text(e), c.text) << c.name;
      EXPECT_EQ(e->getCursorPos(), c.cursorAfter) << c.name;
      EXPECT_EQ(e->getBlockStart(), c.blockStart) << c.name;
      EXPECT_EQ(e->getBlockEnd(), c.blockEnd) << c.name;
   }
   // Backspace at 0 calls "onBackspace" but runs no console callback.
   eval("$back = 0; $cb = 0; function Edit::onBackspace(%this) { $back++; } Edit.command = \"$cb++;\";");
   e->setText("A");
   e->setCursorPos(0);
   press({KEY_BACKSPACE});
   EXPECT_EQ(Con::getIntVariable("$back"), 1);
   EXPECT_EQ(Con::getIntVariable("$cb"), 0);
   press({KEY_END});
   press({KEY_BACKSPACE});
   EXPECT_EQ(Con::getIntVariable("$cb"), 1);
}

TEST_F(GuiTextEditCtrlTest, NumbersOnlyIgnoredCharactersAndTheLengthLimit)
{
   struct Case {
      const char* profile;
      const char* fields;
      const char* typed;
      const char* text;
      int callbacks;
   };
   const Case cases[] = {
       // The minus only at the start; letters refused without a callback.
       {"numbersOnly = true;", "", "-1-a2", "-12", 3},
       {"", "ignoreCharacters = \" <\";", "A B<C", "ABC", 3},
       // Past the limit nothing is typed, but the callback still runs.
       {"", "maxLength = 5;", "ABCDEFG", "ABCDE", 7},
   };
   for (const Case& c : cases) {
      GuiTextEditCtrl* e = edit(std::string("command = \"$cb++;\"; ") + c.fields, c.profile);
      eval("$cb = 0;");
      type(c.typed);
      EXPECT_EQ(text(e), c.text) << c.typed;
      EXPECT_EQ(Con::getIntVariable("$cb"), c.callbacks) << c.typed;
      TearDown();
   }
   // A second minus at the start in insert mode is refused (consumed); in overwrite mode it
   // replaces the first.
   GuiTextEditCtrl* e = edit("", "numbersOnly = true;");
   type("-5");
   press({KEY_HOME});
   EXPECT_TRUE(keyDown(e, 0, '-'));
   EXPECT_EQ(text(e), "-5");
   press({KEY_INSERT});
   type("-");
   EXPECT_EQ(text(e), "-5");
   EXPECT_EQ(e->getCursorPos(), 1);
   // An ignored character goes to the parent unless every key is sunk.
   eval("Edit.ignoreCharacters = \" \";");
   EXPECT_FALSE(keyDown(e, 0, ' '));
   eval("Edit.sinkAllKeyEvents = true;");
   EXPECT_TRUE(keyDown(e, 0, ' '));
   EXPECT_EQ(text(e), "-5");
}

TEST_F(GuiTextEditCtrlTest, PastesAreStrippedCutToSixtyThreeAndToTheLimit)
{
   GuiTextEditCtrl* e = edit("maxLength = 200;");
   eval("$pastes = 0; function Edit::onPaste(%this) { $pastes++; }");
   Platform::setClipboard(std::string(100, 'P').c_str());
   press({letter('V'), kCtrl});
   EXPECT_EQ(text(e), std::string(63, 'P'));
   e->setText("");
   Platform::setClipboard("AB\nCD");
   press({letter('V'), kCtrl});
   EXPECT_EQ(text(e), "ABCD");
   EXPECT_EQ(Con::getIntVariable("$pastes"), 2);
   // Nothing left after stripping: nothing happens.
   Platform::setClipboard("\n\t");
   press({letter('V'), kCtrl});
   EXPECT_EQ(Con::getIntVariable("$pastes"), 2);

   // maxLength 5 with three typed: two of five go in; a full box pastes nothing (no negative room).
   eval("Edit.maxLength = 5;");
   e->setText("");
   type("ABC");
   Platform::setClipboard("DEFGH");
   press({letter('V'), kCtrl});
   EXPECT_EQ(text(e), "ABCDE");
   eval("Edit.maxLength = 3;");
   press({letter('V'), kCtrl});
   EXPECT_EQ(text(e), "ABCDE");

   // Copy and cut; none in password mode.
   press({KEY_HOME, kShift});
   press({letter('X'), kCtrl});
   EXPECT_EQ(std::string(Platform::getClipboard()), "ABCDE");
   EXPECT_EQ(text(e), "");
   type("XY");
   eval("Edit.password = true;");
   press({KEY_HOME, kShift});
   press({letter('C'), kCtrl});
   press({letter('X'), kCtrl});
   EXPECT_EQ(std::string(Platform::getClipboard()), "ABCDE");
   EXPECT_EQ(text(e), "XY");
}

TEST_F(GuiTextEditCtrlTest, AHistoryOfThreeAndPasswordsKeepNone)
{
   GuiTextEditCtrl* e = edit("historySize = 3;");
   eval("$returns = 0; function Edit::onReturn(%this) { $returns++; } Edit.altCommand = \"$alt = $ThisControl;\";");
   for (const char* line : {"ONE", "TWO", "THREE", "FOUR"}) {
      e->setText("");
      type(line);
      press({KEY_RETURN});
   }
   EXPECT_EQ(Con::getIntVariable("$returns"), 4);
   EXPECT_EQ(Con::getIntVariable("$alt"), e->getId());
   const char* upwards[] = {"FOUR", "THREE", "TWO", "TWO"};
   for (const char* expected : upwards) {
      press({KEY_UP});
      EXPECT_EQ(text(e), expected);
   }
   press({KEY_DOWN});
   EXPECT_EQ(text(e), "THREE");
   press({KEY_DOWN});
   press({KEY_DOWN});
   EXPECT_EQ(text(e), "");

   // A remembered line keeps 1024 units, never half of a pair.
   const std::string longLine = std::string(1023, 'A') + "\xF0\x9F\x98\x80" + "AA";
   e->setText(longLine.c_str());
   press({KEY_RETURN});
   e->setText("");
   press({KEY_UP});
   EXPECT_EQ(text(e), std::string(1023, 'A'));

   // A password box remembers nothing and its value never enters the string table.
   GuiTextEditCtrl* p = edit("historySize = 3; password = true; passwordMask = \"#\";");
   const std::string secret = "SECRETWORD";
   type(secret);
   press({KEY_RETURN});
   press({KEY_UP});
   EXPECT_EQ(text(p), secret);
   EXPECT_EQ(std::string(p->getScriptValue()), secret);
   EXPECT_EQ(StringTable::find(secret.c_str()), nullptr);
   EXPECT_EQ(evalText("return Edit.getText();"), secret);
}

TEST_F(GuiTextEditCtrlTest, LeavingValidatesAndShiftTabValidatesTwice)
{
   // Two boxes in tab order; Shift+Tab from the second: the canvas's move to the first tells
   // the second it lost the focus, and the backward walk tells it again.
   GuiTextEditCtrl* e = edit("validate = \"$validated++;\";", "tab = true;");
   eval("new GuiTextEditCtrl(First) { profile = EditProfile; position = \"100 50\"; extent = \"200 20\"; };"
        "Screen.add(First); Screen.bringToFront(First);");
   auto* first = named<GuiTextEditCtrl>("First");
   ASSERT_TRUE(first->isAwake());
   e->setFirstResponderState(true);
   eval("$validated = 0; $onValidate = 0; function Edit::onValidate(%this) { $onValidate++; }");
   press({KEY_TAB, kShift, '\t'});
   EXPECT_TRUE(first->isFirstResponder());
   EXPECT_EQ(Con::getIntVariable("$validated"), 2);
   EXPECT_EQ(Con::getIntVariable("$onValidate"), 2);
   // Return without returnTab validates once and keeps the focus.
   e->setFirstResponderState(true);
   eval("$validated = 0;");
   press({KEY_RETURN});
   EXPECT_EQ(Con::getIntVariable("$validated"), 1);
   EXPECT_TRUE(e->isFirstResponder());
}

TEST_F(GuiTextEditCtrlTest, MouseSelectsAndUndoWaitsForTheDragToEnd)
{
   GuiTextEditCtrl* e = edit();
   e->setText("ABCDEFGH");
   // The text starts 3 in (the inset); each character advances 7.
   moveTo(100 + 3 + 7 * 2 + 1, 110);
   mouseButton(true);
   EXPECT_EQ(e->getCursorPos(), 2);
   moveTo(100 + 3 + 7 * 5 + 1, 110);
   EXPECT_EQ(e->getBlockStart(), 2);
   EXPECT_EQ(e->getBlockEnd(), 5);
   e->setText("XX"); // an undo state to swap back to
   e->setCursorPos(0);
   press({0, 0, 'Q'});
   press({letter('Z'), kCtrl}); // held drag: nothing
   EXPECT_EQ(text(e), "QXX");
   mouseButton(false);
   press({letter('Z'), kCtrl});
   EXPECT_EQ(text(e), "XX");

   // A double click selects everything, also after typing.
   type("MORE");
   moveTo(105, 110);
   mouseButton(true);
   mouseButton(false);
   mouseButton(true);
   mouseButton(false);
   EXPECT_EQ(e->getBlockStart(), 0);
   EXPECT_EQ(e->getBlockEnd(), 6);
   // Past the right edge: the end.
   moveTo(320, 110);
   mouseButton(true);
   mouseButton(false);
}

TEST_F(GuiTextEditCtrlTest, TheCursorBlinksAndLongTextScrollsToIt)
{
   GuiTextEditCtrl* e = edit();
   e->setText(std::string(40, 'A').c_str()); // 280 wide in a 200 box
   auto frame = [&](std::uint32_t ms) {
      Platform::advanceGameTime(ms);
      gCanvas->renderFrame(false, false);
   };
   frame(0);
   // The cursor at the end stays inside the box: the start moved left.
   EXPECT_LT(e->getTextStart(), 0.0f);
   EXPECT_GE(e->getTextStart() + 280, 200 - 3 - 7);
   press({KEY_HOME});
   frame(0);
   EXPECT_EQ(e->getTextStart(), 3.0f);

   // The blink: more than half a second and more than three frames since the last flip.
   bool lit = e->isCursorLit();
   for (int i = 0; i < 8 && e->isCursorLit() == lit; ++i)
      frame(1000);
   ASSERT_NE(e->isCursorLit(), lit);
   lit = e->isCursorLit();
   struct Step {
      std::uint32_t ms;
      int flips;
   };
   const Step steps[] = {{600, 0}, {0, 0}, {0, 0}, {0, 1}, {100, 1}, {0, 1}, {0, 1}, {0, 1}, {400, 1}, {1, 2}};
   int i = 0, flips = 0;
   for (const Step& s : steps) {
      const bool before = e->isCursorLit();
      frame(s.ms);
      flips += e->isCursorLit() != before;
      EXPECT_EQ(flips, s.flips) << "frame " << i++;
   }
}

} // namespace
