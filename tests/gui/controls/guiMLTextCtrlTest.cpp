// The markup text control on the recorder with a font of known metrics ("Mono": every
// character advances 10, lines 16 high with baseline 12; "Mono Bold": 12, 24 and 18): each tag
// and its failures, wrapping, the dropped word, clipping, tab stops, margins, justification,
// bitmaps, line heights, drawing (selection, shadows, strikes, alpha), links, selection by
// dragging with Ctrl+C, hover modes and the script methods.
#include "controlsFixture.h"

#include "core/unicodeText.h"
#include "gui/containers/guiScrollCtrl.h"
#include "gui/controls/guiMLTextCtrl.h"
#include "platformSDL/inputCodes.h"
#include "platformSDL/platformServices.h"

namespace {

using namespace controlstest;
using surfacetest::GlyphLine;

// Glyphs for the printable ASCII characters, 32 to 126, all with the same advance. The space gets
// no width to draw but still moves the text on, so positions can be worked out by counting
// characters.
std::vector<GlyphLine> monoGlyphs(int advance)
{
   std::vector<GlyphLine> glyphs;
   for (int c = 32; c < 127; ++c)
      glyphs.push_back({c, 0, 0, c == ' ' ? 0 : advance - 1, 10, 0, 2, advance});
   return glyphs;
}

// The files handed to the canvas, as path and contents. The portrait, 30 by 20, fits beside text
// in a control 100 wide; the 130 of the wide picture does not.
std::vector<std::pair<std::string, Bytes>> monoFiles()
{
   using namespace surfacetest;
   return {{"fonts/Mono 10.fnt", bytesOf(descriptorText("Mono", 10, {"sheet.png"}, monoGlyphs(10)))},
           {"fonts/Mono Bold 10.fnt", bytesOf(descriptorText("Mono", 10, {"sheet.png"}, monoGlyphs(12), 24, 18, true))},
           {"art/portrait.png", flatPng(30, 20, ColorI(200, 40, 40, 255))},
           {"art/wide.png", flatPng(130, 20, ColorI(0, 200, 0, 255))}};
}

class GuiMLTextCtrlTest : public ControlsTest {
protected:
   // A 100-wide markup text on the canvas, laid out.
   GuiMLTextCtrl* text(const std::string& markup, const std::string& fields = "", float width = 100)
   {
      // The profile doubles as the sign that begin() has run. A test that must define script
      // functions before the first text calls begin() itself, and the canvas is not started twice.
      if (!named<SimObject>("MLProfile"))
         begin();
      // Each call replaces the control, so the name Text stays unique and settings such as alpha
      // do not carry over. Pointers to atoms or lines of the earlier layout are dead after this.
      if (auto* old = named<GuiMLTextCtrl>("Text"))
         old->deleteObject();
      mTextCtrl = new GuiMLTextCtrl;
      mTextCtrl->setFieldFromString("profile", "MLProfile");
      mTextCtrl->setFieldFromString("extent", (std::to_string(width) + " 20").c_str());
      mTextCtrl->setFieldFromString("position", "0 0");
      Con::evaluate(("$mlFields = \"\";" + fields).c_str(), false, "test");
      EXPECT_TRUE(mTextCtrl->registerObjectWithName("Text"));
      named("Screen")->addObject(mTextCtrl);
      mTextCtrl->setText(markup.c_str(), markup.size());
      // Lays the text out at once, so a test can read lines and atoms without rendering first.
      mTextCtrl->reflow();
      return mTextCtrl;
   }
   void begin()
   {
      startCanvas(monoFiles());
      // Each role has a colour of its own, so a recorded colour tells whether plain text, selected
      // text, a link or the selection fill was drawn.
      eval("new GuiControlProfile(MLProfile) { modal = true; canHaveFocus = true; canKeyFocus = true; fontType = \"Mono\"; fontSize = 10;"
           "  fontColor = \"10 20 30 255\"; fontColorHL = \"200 210 220 255\"; fontColorLink = \"0 0 255 255\";"
           "  fontColorLinkHL = \"255 0 255 255\"; fillColorHL = \"50 60 70 255\"; };");
      show("");
   }
   // Each line's atoms as "text@x" joined by " ", lines joined by " / ".
   std::string layoutText() const
   {
      std::string out;
      // One unit more than the text, kept at zero, so the buffer is not empty even for an empty
      // text.
      std::vector<char16_t> all(mTextCtrl->getTextLength() + 1, 0);
      mTextCtrl->getText(all.data(), mTextCtrl->getTextLength());
      const auto piece = [&](std::uint32_t start, std::uint32_t length) {
         // A UTF-16 unit takes at most three bytes in UTF-8, and one more is left for the
         // terminator. The string is then cut to the length the conversion returns.
         std::string utf8(length * 3 + 1, '\0');
         utf8.resize(convertUTF16toUTF8(all.data() + start, length, utf8.data(), utf8.size()));
         return utf8;
      };
      for (const MLText::Line* l = mTextCtrl->getLayout().getLines(); l; l = l->next) {
         // The separator is added only once something has been written, so an empty first line
         // leaves no trace: an empty line followed by x reads "x@0". Tests that care about such a
         // line check the line list itself.
         if (!out.empty())
            out += " / ";
         std::string line;
         for (const MLText::Atom* a = l->atoms; a; a = a->next) {
            if (!line.empty())
               line += " ";
            // The position is cut to a whole number, so 189.5 shows as 189.
            line += piece(a->start, a->length) + (a->clipped ? "..." : "") + "@" + std::to_string(int(a->x));
         }
         out += line;
      }
      return out;
   }
   // Passes over lines without atoms; null when the layout has none at all.
   const MLText::Atom* firstAtom() const
   {
      for (const MLText::Line* l = mTextCtrl->getLayout().getLines(); l; l = l->next)
         if (l->atoms)
            return l->atoms;
      return nullptr;
   }
   // The colours of the drawn vertices (first vertex of each draw).
   std::vector<ColorI> drawnColours()
   {
      draws().clear();
      // Renders the current control at the origin with a rectangle the size of the screen, so no
      // line is left out for lying outside it.
      mTextCtrl->onRender(Point2F(0, 0), RectF(0, 0, 1280, 800));
      std::vector<ColorI> out;
      for (const Draw& d : draws())
         if (!d.vertices.empty())
            out.push_back(d.vertices[0].color);
      return out;
   }
   static bool has(const std::vector<ColorI>& colours, ColorI c)
   {
      return std::find(colours.begin(), colours.end(), c) != colours.end();
   }
   // With two equal points this is a click, with different ones a drag that ends where the button
   // is released.
   void click(float x, float y, float toX, float toY)
   {
      moveTo(x, y);
      mouseButton(true);
      moveTo(toX, toY);
      mouseButton(false);
   }

   // The control made by the last call of text(); the helpers above read it, so text() has to run
   // before them.
   GuiMLTextCtrl* mTextCtrl = nullptr;
};

TEST_F(GuiMLTextCtrlTest, EachTagTakesEffectAndMalformedTagsShowAsText)
{
   struct Case {
      const char* markup;
      const char* layout;
   };
   // An atom is one unit wider than its advances, so "ab" is 21 wide. In 400 that puts it at (400
   // - 21) / 2 = 189 when centred and at 400 - 21 = 379 when set to the right, and a style change
   // after "a" starts the next atom at 11. A malformed tag stays in the text with all its
   // characters. In the last case the literal is split so that the 0 does not become part of the
   // hex escape.
   const Case cases[] = {
       {"ab", "ab@0"},
       {"<color:ff0000>ab", "ab@0"},
       {"<color:ff00001>ab", "<color:ff00001>ab@0"},     // 7 digits
       {"<color:ff000080>ab", "ab@0"},                   // 8 digits
       {"<font:Mono:0>x", "<font:Mono:0>x@0"},           // size 0
       {"<font:Mono:65>x", "<font:Mono:65>x@0"},         // size 65
       {"<font:Mono:64>x", "x@0"},                       // size 64: accepted
       {"<a:http://x>go</a>", "<a:http://x>go@0"},       // ":" in a link target
       {"<a:gamelink 1>go</a>", "go@0"},
       {"<spop>ab", "ab@0"},                             // a bare pop
       {"<strikecolor:ff00>ab", "<strikecolor:ff00>ab@0"}, // fewer than six characters
       {"<strikecolor:ff0000>ab", "ab@0"},
       {"<just:center>ab", "ab@189"},
       {"<just:right>ab", "ab@379"},
       {"<lmargin:20>ab", "ab@20"},
       {"<lmargin%:50>ab", "ab@200"},
       {"a<br>b", "a@0 / b@0"},
       {"<shadow:1:2>a<shadowcolor:010203>b", "a@0 b@11"},
       {"<bogus>a", "<bogus>a@0"},
       {"<div:1>a\nb", "a@0 / b@0"},
       {"<tag:3>a<tag:4>b", "a@0 b@11"},
       {"<color:ff00\xC3\xA9" "0>ab", "ab@0"},         // six characters, one not ASCII
   };
   for (const Case& c : cases) {
      // 400 is wide enough that tags shown as text stay on one line.
      text(c.markup, "", 400);
      EXPECT_EQ(layoutText(), c.layout) << c.markup;
   }
   text("<color:ff000080>ab");
   // The last two digits are the alpha: 80 in hex is 128. With six digits, as in the next text, it
   // is 255.
   EXPECT_EQ(firstAtom()->style->color, ColorI(255, 0, 0, 128));
   text("<color:00ff00>ab");
   EXPECT_EQ(firstAtom()->style->color, ColorI(0, 255, 0, 255));
   text("<a:gamelink 1>go</a> <a:page>x</a>");
   EXPECT_TRUE(firstAtom()->url->gameLink);
   // The atoms are "go", the space and "x", so the second link is two steps on.
   EXPECT_FALSE(firstAtom()->next->next->url->gameLink);
   text("<div:1>a\nb");
   EXPECT_EQ(mTextCtrl->getLayout().getLines()->div, 1);
   // The div belongs to the line it stands on and is not carried past the newline.
   EXPECT_EQ(mTextCtrl->getLayout().getLines()->next->div, 0);
}

TEST_F(GuiMLTextCtrlTest, WrappingDropsAnOverLongWordWithItsRunAndClippingEndsInAnEllipsis)
{
   // With 10 for each character and 1 for the atom, the widths decide each case. "<clip:50>" keeps
   // "a...", 41 wide, as "ab..." would be 51; "<clip:60>" has room for those 51, and the atom
   // after it remains with no text at 51. Margins of 20 and 80 leave 60, too little for the 71 of
   // "abc def". A space at a break stays with the line it ends.
   const std::pair<const char*, const char*> cases[] = {
       {"aaaa bbbb cccc", "aaaa bbbb @0 / cccc@0"},
       {"ab cdefghijklmnopq rs", "ab @0 / "},             // the long word and its run are dropped
       {"ab <sb>x", "ab @0 x@31"},
       {"<clip:50>abcdefghij</clip>", "a...@0"},
       {"<clip:60>abcde<color:ff0000>fghij</clip>", "ab...@0 @51"}, // the last whole atom ends in "..."
       {"<rmargin:50>abcd efgh", "abcd @0 / efgh@0"},
       {"<lmargin:20><rmargin:80>abc def", "abc @20 / def@20"},
   };
   for (const auto& [markup, layout] : cases) {
      text(markup);
      EXPECT_EQ(layoutText(), layout) << markup;
   }
}

TEST_F(GuiMLTextCtrlTest, TabStopsMoveTheTextAndANewLineStartsAtTheFirstStopAgain)
{
   text("<tab:100,200>a\tb\tc\td\ne\tf", "", 400);
   // a and b move to the stops at 100 and 200. No stop is left after c, so d follows directly, at
   // 200 + 11.
   EXPECT_EQ(layoutText(), "a@0 b@100 c@200 d@211 / e@0 f@100");
   text("a\tb"); // no stops: a tab has no width
   EXPECT_EQ(layoutText(), "a@0 b@11");
}

TEST_F(GuiMLTextCtrlTest, BitmapsBlockTextAndBreaksMoveBelowThem)
{
   text("<bitmap:art/portrait>ab");
   const MLText::Blocker* b = mTextCtrl->getLayout().getBitmaps();
   ASSERT_NE(b, nullptr);
   EXPECT_EQ(b->x, 0);
   EXPECT_EQ(b->width, 30);
   // The text starts at the right edge of the picture, not at the margin.
   EXPECT_EQ(layoutText(), "ab@30");

   text("<bitmap:art/portrait>ab<sbreak>cd");
   const MLText::Line* last = mTextCtrl->getLayout().getLines();
   // The list is linked forwards only, so the last line is reached by walking; the layout must
   // have at least one line here.
   while (last->next)
      last = last->next;
   // The line of text is 16 high and the spacing 2, so an ordinary next line would start at 18,
   // still beside the picture that ends at 20. The break goes below it, back at the left margin.
   EXPECT_GE(last->y, 20);
   EXPECT_EQ(last->atoms->x, 0);

   text("<bitmap:art/portrait><bitmapk:art/portrait>x");
   const MLText::Blocker* first = mTextCtrl->getLayout().getBitmaps();
   ASSERT_NE(first->nextPlaced, nullptr);
   EXPECT_GE(first->nextPlaced->y, 20); // below all placed bitmaps

   text("<just:right><bitmap:art/portrait>x");
   // 100 - 30: the picture itself follows the justification.
   EXPECT_EQ(mTextCtrl->getLayout().getBitmaps()->x, 70);

   text("<bitmap:art/wide>x"); // wider than the margins
   // No blocker is kept for a picture that cannot fit, so x starts at the margin as if the tag
   // were absent.
   EXPECT_EQ(mTextCtrl->getLayout().getBitmaps(), nullptr);
   EXPECT_EQ(layoutText(), "x@0");
   text("<bitmap:art/missing>x");
   EXPECT_EQ(layoutText(), "x@0");

   // Lines that cannot pass a bitmap end the search instead of running for ever: a right
   // margin beyond the width, lines that do not move down.
   text("<rmargin:2000><bitmap:art/wide>x");
   ASSERT_NE(mTextCtrl->getLayout().getBitmaps(), nullptr);
   EXPECT_EQ(mTextCtrl->getLayout().getBitmaps()->width, 0); // never fits: drawn as nothing
   EXPECT_EQ(layoutText(), "x@0");
   // Checked on the line list, because layoutText does not show an empty first line.
   EXPECT_NE(mTextCtrl->getLayout().getLines()->next, nullptr); // on the line after the empty one
   text("<bitmap:art/portrait>ab<sbreak>cd", "", 100);
   // Cancels the line height of 16, so each new line starts where the last one did and the break
   // can never get below the picture. The test passes when reflow returns.
   mTextCtrl->setFieldFromString("lineSpacing", "-16");
   mTextCtrl->reflow();
   EXPECT_NE(mTextCtrl->getLayout().getLines(), nullptr);
}

TEST_F(GuiMLTextCtrlTest, MixedFacesGiveTheLineTheLargestBaselineAndDescent)
{
   // The plain face has baseline 12 and descent 4, the bold one 18 and 6. The line takes the
   // larger of each, and plain atoms move down so that all share one baseline.
   text("a<sb>b<spop>c");
   const MLText::Line* line = mTextCtrl->getLayout().getLines();
   EXPECT_EQ(line->height, 24); // 18 + 6
   const MLText::Atom* a = line->atoms;
   EXPECT_EQ(a->y, 6);              // 18 - 12
   EXPECT_EQ(a->next->y, 0);        // the bold atom
   EXPECT_EQ(a->next->next->y, 6);  // popped back
   EXPECT_EQ(a->next->x, 11);
   // The plain "a" takes 10 + 1 and the bold "b" 12 + 1.
   EXPECT_EQ(a->next->next->x, 11 + 13);
}

TEST_F(GuiMLTextCtrlTest, TheHeightFollowsTheTextAndOnResizeReportsIt)
{
   begin();
   // Defined before the first text, because text() lays out at once and the report would otherwise
   // find no function.
   eval("function Text::onResize(%this, %w, %h) { $resized = %w SPC %h; }");
   text("");
   // An empty text still has the height of one line.
   EXPECT_EQ(mTextCtrl->getExtent().y, 16);
   EXPECT_EQ(std::string(Con::getVariable("$resized")), "100 16");
   text("a\nb");
   EXPECT_EQ(mTextCtrl->getExtent().y, 16 + 2 + 16);
   EXPECT_EQ(std::string(Con::getVariable("$resized")), "100 34");
}

TEST_F(GuiMLTextCtrlTest, DrawingShowsSelectionPiecesShadowsStrikesAndAlpha)
{
   text("abcd");
   const ColorI plain(10, 20, 30, 255), selected(200, 210, 220, 255), fill(50, 60, 70, 255);
   mTextCtrl->setCursorPosition(0);
   // The whole list is compared: unselected text of one style goes out in a single draw.
   EXPECT_EQ(drawnColours(), std::vector<ColorI>({plain}));
   // Drag-select b and c: three pieces, the middle one on the highlight fill.
   eval("Text.selectAll();");
   auto colours = drawnColours();
   EXPECT_TRUE(has(colours, fill));
   EXPECT_TRUE(has(colours, selected));
   // With everything selected no piece is left in the plain colour.
   EXPECT_FALSE(has(colours, plain));

   // A dragged selection of b and c: the atom is drawn in three pieces.
   click(11, 5, 31, 5);
   ASSERT_TRUE(mTextCtrl->isSelectionActive());
   // The order matters: a, then the fill, then b and c over it, then d. A fill drawn after its
   // text would cover it.
   EXPECT_EQ(drawnColours(), std::vector<ColorI>({plain, fill, selected, plain}));
   // Without canHaveFocus the selection exists but is not drawn.
   eval("MLProfile.canHaveFocus = false;");
   // The selection is kept while the profile forbids focus, so the text goes back to a single
   // plain piece.
   EXPECT_EQ(drawnColours(), std::vector<ColorI>({plain}));
   eval("MLProfile.canHaveFocus = true;");

   text("<shadow:2:2><shadowcolor:ff000080>ab");
   mTextCtrl->setAlpha(0.5f);
   colours = drawnColours();
   // The shadow's own alpha is scaled too: 128 * 0.5 is 64, while the opaque text gets 255 * 0.5,
   // cut to 127.
   EXPECT_TRUE(has(colours, ColorI(255, 0, 0, 64)));
   EXPECT_TRUE(has(colours, ColorI(10, 20, 30, 127)));
   mTextCtrl->setAlpha(4.0f); // stored as given, drawn clamped
   EXPECT_EQ(mTextCtrl->getAlpha(), 4.0f);
   EXPECT_TRUE(has(drawnColours(), ColorI(10, 20, 30, 255)));

   // A selection drawn at alpha 0.5 keeps its colour.
   mTextCtrl->setAlpha(0.5f);
   eval("Text.selectAll();");
   EXPECT_TRUE(has(drawnColours(), selected));

   // A div line is filled; a link that is not a game link is underlined in its colour.
   text("<div:1>a\n<a:page>b</a> <a:gamelink x>c</a>");
   colours = drawnColours();
   EXPECT_TRUE(has(colours, fill));
   EXPECT_EQ(std::count(colours.begin(), colours.end(), ColorI(0, 0, 255, 255)), 3); // b, its line, c

   // A strike without a colour is drawn in the text's colour.
   text("<strike:2>ab");
   // Alpha 0 marks a strike for which no colour was given.
   EXPECT_EQ(firstAtom()->style->strikeColor.alpha, 0);
   colours = drawnColours();
   EXPECT_FALSE(has(colours, ColorI(255, 0, 0, 255)));
}

TEST_F(GuiMLTextCtrlTest, LinksCallOnUrlOnlyWhenReleasedOverTheSameLink)
{
   text("<a:first>aaa</a> <a:second>bbb</a>");
   eval("$url = \"\"; function Text::onURL(%this, %url) { $url = %url; }");
   // The links are about 30 wide and parted by a space, so x = 5 lies in the first and x = 55 in
   // the second.
   click(5, 5, 5, 5);
   EXPECT_EQ(std::string(Con::getVariable("$url")), "first");
   // Emptied, so the next check shows that no call was made and not merely that the value stayed
   // the same.
   eval("$url = \"\";");
   click(5, 5, 55, 5); // released over the other link
   EXPECT_EQ(std::string(Con::getVariable("$url")), "");
   // Moving one unit within the link still counts as a click on it.
   click(55, 5, 56, 5);
   EXPECT_EQ(std::string(Con::getVariable("$url")), "second");
}

TEST_F(GuiMLTextCtrlTest, DraggingSelectsAndCtrlCCopiesThoseCharacters)
{
   text("abcdefgh");
   // Takes the keyboard focus away beforehand, so the Ctrl+C below depends on what the drag itself
   // does to the focus.
   eval("Canvas.setFirstResponder(0);");
   click(21, 5, 51, 5); // positions 2 to 5
   EXPECT_TRUE(mTextCtrl->isSelectionActive());
   EXPECT_EQ(mTextCtrl->getSelectionStart(), 2u);
   // The end is the last selected character, not the one after it: 2 to 4 is "cde".
   EXPECT_EQ(mTextCtrl->getSelectionEnd(), 4u);
   Platform::setClipboard("");
   // The letter codes follow one another, so A + 2 is C.
   key(InputEventCodes::KEY_A + 2, true, InputEventCodes::ModCtrl);
   EXPECT_STREQ(Platform::getClipboard(), "cde");

   click(21, 5, 23, 5); // less than 3 units: no selection
   EXPECT_FALSE(mTextCtrl->isSelectionActive());
   // A marker: copying without a selection must leave the clipboard as it was.
   Platform::setClipboard("kept");
   key(InputEventCodes::KEY_A + 2, true, InputEventCodes::ModCtrl);
   EXPECT_STREQ(Platform::getClipboard(), "kept");
}

TEST_F(GuiMLTextCtrlTest, HoverModesSelectAndNotifyTheParentOrCallTheScript)
{
   begin();
   // The handler is on Screen, the parent of the text, and receives the id of the child that was
   // entered.
   eval("$entered = \"\"; $modes = \"\"; function Screen::onMouseEnter(%this, %id) { $entered = %id; }"
        "function hoverScript(%mode) { $modes = $modes @ %mode; }");
   text("abc", "", 100);
   mTextCtrl->setFieldFromString("hiLightOnMouse", "1");
   // Starts outside the control, so the next move counts as entering it.
   moveTo(300, 300);
   moveTo(5, 5);
   EXPECT_TRUE(mTextCtrl->isSelectionActive());
   EXPECT_EQ(std::string(Con::getVariable("$entered")), std::to_string(mTextCtrl->getId()));
   moveTo(300, 300); // leaving changes nothing
   EXPECT_TRUE(mTextCtrl->isSelectionActive());

   mTextCtrl->setFieldFromString("hiLighOnMouseScript", "hoverScript");
   moveTo(5, 5);
   mouseButton(true);
   mouseButton(false);
   moveTo(300, 300);
   // 1 for entering, a single 2 for the press and release together, and 0 for leaving.
   EXPECT_EQ(std::string(Con::getVariable("$modes")), "120");
   EXPECT_EQ(std::string(Con::getVariable("$ThisControl")), std::to_string(mTextCtrl->getId()));
}

TEST_F(GuiMLTextCtrlTest, TextLimitsCursorAndEditingOperations)
{
   text("", "");
   // The limit applies to texts set from now on, and setText cuts to it instead of refusing.
   mTextCtrl->setFieldFromString("maxChars", "5");
   eval("Text.setText(\"abcdefgh\");");
   EXPECT_EQ(std::string(Con::evaluate("return Text.getText();", false, "test")), "abcde");
   eval("Text.addText(\"xyzzy\", true);"); // length 5: refused
   EXPECT_EQ(mTextCtrl->getTextUTF8(), "abcde");
   eval("Text.addText(\"xy\", true);"); // only the added length is checked
   EXPECT_EQ(mTextCtrl->getTextUTF8(), "abcdexy");
   // The position is clamped to the end of the seven characters, and the result "1" tells that the
   // end was reached; inside the text it is "0".
   EXPECT_EQ(std::string(Con::evaluate("return Text.setCursorPosition(99);", false, "test")), "1");
   EXPECT_EQ(mTextCtrl->getCursorPosition(), 7u);
   EXPECT_EQ(std::string(Con::evaluate("return Text.setCursorPosition(3);", false, "test")), "0");

   // -1 lifts the limit for the rest of the test.
   mTextCtrl->setFieldFromString("maxChars", "-1");
   mTextCtrl->setText("abcdefgh", 8);
   mTextCtrl->setCursorPosition(7);
   mTextCtrl->deleteChars(2, 5); // removes c, d, e
   EXPECT_EQ(mTextCtrl->getTextUTF8(), "abfgh");
   // The end of the range is exclusive, so three characters go, and a cursor behind them moves
   // back by three: 7 - 3.
   EXPECT_EQ(mTextCtrl->getCursorPosition(), 4u);
   mTextCtrl->setCursorPosition(3);
   mTextCtrl->deleteChars(1, 4);
   // The cursor stood at 3, inside the removed range 1 to 4, so it falls back to the start of that
   // range.
   EXPECT_EQ(mTextCtrl->getCursorPosition(), 1u);
   mTextCtrl->insertChars("XY", 2, 0);
   EXPECT_EQ(mTextCtrl->getTextUTF8(), "XYah");
   // Two characters were inserted before the cursor, which moves along from 1 to 3 and stays in
   // front of "h".
   EXPECT_EQ(mTextCtrl->getCursorPosition(), 3u);

   mTextCtrl->setText("", 0);
   mTextCtrl->selectAll(); // nothing to select
   EXPECT_FALSE(mTextCtrl->isSelectionActive());
}

TEST_F(GuiMLTextCtrlTest, ScrollingThroughAParentScrollControlAndTheMessages)
{
   begin();
   // Built by script and not with text(), because the markup control has to be a child of a scroll
   // control lower than its contents.
   eval("new GuiScrollCtrl(Scroll) { profile = MLProfile; extent = \"120 40\"; hScrollBar = \"alwaysOff\";"
        "  vScrollBar = \"alwaysOn\";"
        "  new GuiMLTextCtrl(Long) { profile = MLProfile; extent = \"100 20\"; }; };"
        "Screen.add(Scroll);");
   auto* longText = named<GuiMLTextCtrl>("Long");
   std::string markup;
   // Only the sixteenth line carries the tag, far enough down that reaching it needs real
   // scrolling.
   for (int i = 0; i < 20; ++i)
      markup += (i == 15 ? "<tag:7>line\n" : "line\n");
   longText->setText(markup.c_str(), markup.size());
   longText->reflow();
   const float top = longText->getPosition().y;
   EXPECT_GT(longText->getExtent().y, 300);
   eval("Long.scrollToTag(7);");
   // Scrolling moves the content up, so y falls. The tagged line lies 15 * 18 = 270 down, which
   // takes the control well over 200 up in a view 40 high.
   EXPECT_LT(longText->getPosition().y, top - 200);
   eval("Long.scrollToTop();");
   EXPECT_EQ(longText->getPosition().y, top);

   mConsole.clear();
   eval("Long.scrollToTag(99);");
   EXPECT_TRUE(mConsole.contains("GuiMLTextCtrl::scrollToTag - tag id 99 not found!"));
   // 16 is the full length of the markup. The message comes from the layout, so reflow has to run
   // before the check.
   longText->setText("<tag:1>a<tag:1>b", 16);
   longText->reflow();
   EXPECT_TRUE(mConsole.contains("GuiMLTextCtrl - can't add duplicate line tags!"));
   // Never added to the canvas, so it is not awake when forceReflow is called.
   eval("new GuiMLTextCtrl(Asleep) { profile = MLProfile; }; Asleep.forceReflow();");
   EXPECT_TRUE(mConsole.contains("GuiMLTextCtrl::forceReflow can only be called on visible controls."));
}

TEST_F(GuiMLTextCtrlTest, TheStripperRemovesTagsFromShortTexts)
{
   begin();
   // The result holds at most 63 characters. Tabs and newlines are removed along with the known
   // tags, while "<sb>", a colour with eight digits and a link whose target contains ":" stay in
   // the text.
   const std::pair<std::string, std::string> cases[] = {
       {std::string(100, 'x'), std::string(63, 'x')},
       {"a<color:ff0000>b", "ab"},
       {"a<color:ff000080>b", "a<color:ff000080>b"}, // eight digits stay
       {"<font:Arial:14>Bo<spush>b<spop>\tby\n", "Bobby"},
       {"<a:gamelink 1>x</a><tag:2><bitmap:p><lmargin%:5><clip:3>y</clip><div:1><tab:1,2>z", "xyz"},
       {"<just:center>c<sb>", "c<sb>"},
       {"<a:http://x>", "<a:http://x>"},
   };
   for (const auto& [in, out] : cases) {
      const std::string script = "return StripMLControlChars(\"" + in + "\");";
      // Tabs and newlines go through the console's escapes.
      std::string escaped;
      // Each tab or newline becomes a backslash and a letter, which the console turns back into
      // the character when it reads the string.
      for (char c : script)
         escaped += c == '\t' ? std::string("\\t") : c == '\n' ? std::string("\\n") : std::string(1, c);
      EXPECT_EQ(std::string(Con::evaluate(escaped.c_str(), false, "test")), out) << in;
   }
}

} // namespace
