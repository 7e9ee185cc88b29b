// The control base on the recorder: profile choice at wake, profile resources by reference,
// bitmap arrays, outlines, the cursor blit, the tooltip box, hit tests and failed wakes.
#include "guiFixture.h"

#include "gui/core/guiCanvas.h"
#include "gui/core/guiDefaultRender.h"
#include "gui/core/langTable.h"

#include <algorithm>

namespace {

using namespace guitest;

// A control class whose name holds "Ctrl", as the profile choice needs.
class GuiTestButtonCtrl : public GuiControl {
   typedef GuiControl Parent;

public:
   DECLARE_CONOBJECT(GuiTestButtonCtrl);
};
IMPLEMENT_CONOBJECT(GuiTestButtonCtrl);

// A control that refuses to wake.
class GuiFailWakeCtrl : public GuiControl {
   typedef GuiControl Parent;

public:
   DECLARE_CONOBJECT(GuiFailWakeCtrl);
   // Returning false is how a control reports a failed wake.
   // FailedWakeDeletesOnlyThatChildAfterTheWalk relies on it to see awaken log an error and drop
   // the control.
   bool onWake() override { return false; }
};
IMPLEMENT_CONOBJECT(GuiFailWakeCtrl);

// Each pass creates a different set of profiles and a button that names none, so awaken has to
// choose one. With both profiles present the class match GuiTestButtonProfile wins, with one
// GuiDefaultProfile is taken, and with none the built-in profile steps in with a warning.
TEST_F(GuiTest, WakingChoosesTheClassProfileThenTheDefaultThenABuiltInOne)
{
   start({});
   struct Case {
      const char* profiles;
      const char* expected; // null: the built-in profile
   };
   for (const Case c : {Case{"new GuiControlProfile(GuiDefaultProfile); new GuiControlProfile(GuiTestButtonProfile);",
                             "GuiTestButtonProfile"},
                        Case{"new GuiControlProfile(GuiDefaultProfile);", "GuiDefaultProfile"},
                        Case{"", nullptr}}) {
      eval(std::string(c.profiles) + "new GuiTestButtonCtrl(Button);");
      auto* button = named("Button");
      ASSERT_NE(button, nullptr);
      // Cleared just before the wake, so a "no GuiDefaultProfile" message found below comes from
      // this pass and not from an earlier one.
      mConsole.clear();
      button->awaken();
      ASSERT_TRUE(button->isAwake()) << c.profiles;
      ASSERT_NE(button->getControlProfile(), nullptr);
      if (c.expected) {
         EXPECT_STREQ(button->getControlProfile()->getName(), c.expected);
         // The button's wake takes the single reference; a count of 2 would mean that choosing the
         // profile also kept one.
         EXPECT_EQ(button->getControlProfile()->getRefCount(), 1);
      } else {
         EXPECT_EQ(button->getControlProfile(), GuiControlProfile::fallback());
         EXPECT_TRUE(mConsole.contains("no GuiDefaultProfile")) << c.profiles;
      }
      // Sleep comes before the deletes so the button gives its reference back while the profile
      // still exists.
      button->sleep();
      // The next pass reuses these names, and a leftover GuiTestButtonProfile would win again and
      // spoil its result. The isObject guards cover the passes that never created the profile.
      eval("Button.delete(); if (isObject(GuiTestButtonProfile)) GuiTestButtonProfile.delete();"
           "if (isObject(GuiDefaultProfile)) GuiDefaultProfile.delete();");
   }
}

// Follows one profile shared by two controls through the counts 0, 1, 2, 1, 0. The font and
// texture must appear with the step to 1, survive the step back to 1 and vanish at 0.
TEST_F(GuiTest, FontAndBitmapLoadOnTheFirstReferenceAndGoOnTheLast)
{
   std::vector<std::pair<std::string, Bytes>> files = arialFiles();
   files.push_back({"gui/box.png", texturetest::solidPng(4, 4, 90)});
   start(files);
   // The bitmap is named without its extension, while the file is stored as gui/box.png. A and B
   // name no profile, so both wake onto GuiDefaultProfile and share its count.
   eval("new GuiControlProfile(GuiDefaultProfile) { fontType = \"Arial\"; fontSize = 14; bitmap = \"gui/box\"; };"
        "new GuiControl(A); new GuiControl(B);");
   auto* profile = named<GuiControlProfile>("GuiDefaultProfile");
   ASSERT_NE(profile, nullptr);
   EXPECT_EQ(profile->getFont(), nullptr);
   named("A")->awaken();
   ASSERT_NE(profile->getFont(), nullptr);
   EXPECT_EQ(profile->getFont()->getSize(), 14);
   EXPECT_TRUE(profile->getTexture());
   named("B")->awaken();
   EXPECT_EQ(profile->getRefCount(), 2);
   // B still holds a reference here, so freeing the font on A's sleep would leave an awake control
   // without one.
   named("A")->sleep();
   EXPECT_NE(profile->getFont(), nullptr);
   named("B")->sleep();
   EXPECT_EQ(profile->getRefCount(), 0);
   EXPECT_EQ(profile->getFont(), nullptr);
   EXPECT_FALSE(profile->getTexture());
   profile->decRefCount(); // 0 stays 0
   EXPECT_EQ(profile->getRefCount(), 0);
   EXPECT_FALSE(mConsole.contains("profile font")) << testing::PrintToString(mConsole.texts());
   EXPECT_FALSE(mConsole.contains("profile bitmap")) << testing::PrintToString(mConsole.texts());
}

// Plain is referenced first because the console is not cleared in between: once Missing has logged
// its error, the check that Plain logged nothing could no longer pass.
TEST_F(GuiTest, BitmapErrorOnlyForANamedBitmap)
{
   start(arialFiles());
   eval("new GuiControlProfile(Plain) { fontType = \"Arial\"; fontSize = 14; };"
        "new GuiControlProfile(Missing) { fontType = \"Arial\"; fontSize = 14; bitmap = \"gui/none\"; };");
   // References are taken directly, without a control. Every incRefCount is paired with a
   // decRefCount at the end, so neither profile stays loaded.
   named<GuiControlProfile>("Plain")->incRefCount();
   EXPECT_FALSE(mConsole.contains("Failed to load profile bitmap"));
   named<GuiControlProfile>("Missing")->incRefCount();
   EXPECT_TRUE(mConsole.contains("Failed to load profile bitmap (gui/none)"));
   named<GuiControlProfile>("Plain")->decRefCount();
   named<GuiControlProfile>("Missing")->decRefCount();
}

// The image is 11 by 8. Across, cells cover x 0-1, 3-5 and 7-10 with separators at 2 and 6; down,
// rows cover y 1-2 and 4-6 with separators at 0, 3 and 7.
TEST_F(GuiTest, ThreeByTwoSeparatorBitmapGivesSixRectanglesInRowOrder)
{
   // Red separator lines above, between and below the rows and between the cells (the first
   // cell of a row starts at x 0); cells of widths 2, 3, 4 and heights 2 and 3.
   const ColorI red(255, 0, 0, 255), grey(100, 100, 100, 255);
   const std::uint32_t colStart[] = {0, 3, 7}, colWidth[] = {2, 3, 4};
   const std::uint32_t rowStart[] = {1, 4}, rowHeight[] = {2, 3};
   // Tests are half-open, so a cell ends before start plus width: x 1 lies in the first column, x
   // 2 is separator and x 3 opens the second. A pixel is grey when both its column and its row
   // match.
   auto inCell = [&](std::uint32_t x, std::uint32_t y) {
      bool inCol = false, inRow = false;
      for (int i = 0; i < 3; ++i)
         inCol |= x >= colStart[i] && x < colStart[i] + colWidth[i];
      for (int i = 0; i < 2; ++i)
         inRow |= y >= rowStart[i] && y < rowStart[i] + rowHeight[i];
      return inCol && inRow;
   };
   start({{"gui/array.png", rgbaPng(11, 8, [&](std::uint32_t x, std::uint32_t y) { return inCell(x, y) ? grey : red; })},
          {"gui/flat.png", texturetest::solidPng(4, 4, 90)}});
   eval("new GuiControlProfile(Cut) { border = -1; bitmap = \"gui/array\"; };");
   auto* profile = named<GuiControlProfile>("Cut");
   profile->incRefCount();
   ASSERT_TRUE(profile->getTexture()) << testing::PrintToString(mConsole.texts());
   // Cutting reads pixels to find the separators, so this profile's texture has to keep its bitmap
   // in memory.
   ASSERT_NE(profile->getTexture().getBitmap(), nullptr);
   // Rows form the outer loop, so the index is r * 3 + c. Index 4, for example, is row 1, column
   // 1: position (3, 4), size 3 by 3.
   std::vector<RectF> expected;
   for (int r = 0; r < 2; ++r)
      for (int c = 0; c < 3; ++c)
         expected.emplace_back(float(colStart[c]), float(rowStart[r]), float(colWidth[c]), float(rowHeight[r]));
   EXPECT_EQ(profile->getBitmapArrayRects(), expected);
   EXPECT_EQ(profile->createBitmapArray(), 6); // once cut, kept
   // Dropping the last reference must leave the rectangles in place, even though a profile's
   // texture goes at that point.
   profile->decRefCount();
   EXPECT_EQ(profile->getBitmapArrayRects().size(), 6u);

   // With no bitmap named there is nothing to cut, and the call must return 0 instead of failing,
   // even though no reference was taken.
   eval("new GuiControlProfile(NoBitmap) { border = -2; };");
   EXPECT_EQ(named<GuiControlProfile>("NoBitmap")->createBitmapArray(), 0);
}

// A nonzero outline below one is raised to one, zero stays zero and larger values pass unchanged.
// The text width grows by the outline on both sides: 0.4 adds 2, 2.5 adds 5.
TEST_F(GuiTest, OutlineScalesToAtLeastOneAndTextWidthAddsItTwice)
{
   start(arialFiles());
   eval("new GuiControlProfile(P) { fontType = \"Arial\"; fontSize = 14; };");
   auto* p = named<GuiControlProfile>("P");
   EXPECT_EQ(p->getTextWidth("A"), 0.0f); // no font yet
   p->incRefCount();
   for (const auto& [outline, scaled] : {std::pair{0.4f, 1.0f}, {0.0f, 0.0f}, {2.5f, 2.5f}}) {
      // The field is written while the profile is already referenced, so the outline must be
      // worked out on each call and not stored when the font loads.
      p->mFontOutline = outline;
      EXPECT_EQ(p->getScaledOutline(), scaled) << outline;
      EXPECT_EQ(p->getTextWidth("AA"), float(p->getFont()->getTextWidth("AA")) + 2.0f * scaled) << outline;
   }
   p->decRefCount();
}

// The offset is a fraction of the image size. For 32 by 16 at (100, 50), half is 16 and 8, so the
// quad runs from (84, 42) to (116, 58).
TEST_F(GuiTest, CursorWithHalfRenderOffsetDrawsHalfTheImageLeftAndUp)
{
   start({{"gui/cursor.png", texturetest::solidPng(32, 16, 200)}});
   eval("new GuiCursor(Arrow) { bitmapName = \"gui/cursor\"; renderOffset = \"0.5 0.5\"; };"
        "new GuiCursor(Blank);");
   auto* arrow = named<GuiCursor>("Arrow");
   ASSERT_NE(arrow, nullptr);
   EXPECT_TRUE(Sim::getGuiDataGroup()->isMember(arrow));
   // Before the first render the cursor has not taken its size from the bitmap and reports 1 by 1;
   // the last check sees 32 by 16 after drawing.
   EXPECT_EQ(arrow->getExtent(), Point2F(1.0f, 1.0f));
   // A cursor without a bitmap must draw nothing. It is rendered first, so the single draw counted
   // afterwards belongs to Arrow.
   named<GuiCursor>("Blank")->render(Point2F(100, 100), Point2F(1, 1));
   EXPECT_TRUE(draws().empty());
   arrow->render(Point2F(100.0f, 50.0f), Point2F(1.0f, 1.0f));
   ASSERT_EQ(draws().size(), 1u);
   // Extreme start values let the first vertex replace all four bounds, which makes the result
   // independent of the order of the quad's vertices.
   float minX = 1e9f, minY = 1e9f, maxX = -1e9f, maxY = -1e9f;
   for (const surfacetest::Vertex& v : draws()[0].vertices) {
      minX = std::min(minX, v.x), minY = std::min(minY, v.y);
      maxX = std::max(maxX, v.x), maxY = std::max(maxY, v.y);
   }
   EXPECT_EQ(minX, 84.0f);
   EXPECT_EQ(minY, 42.0f);
   EXPECT_EQ(maxX, 116.0f);
   EXPECT_EQ(maxY, 58.0f);
   EXPECT_EQ(arrow->getExtent(), Point2F(32.0f, 16.0f));
}

// The 50-wide text gives a box of 58 by 24. At x 1250 it would end at 1308, so it moves to 1275 -
// 58 = 1217. At y 780 it does not fit below, so it ends at 775, five units above the point: 775 -
// 24 = 751.
TEST(GuiTooltip, BoxStaysFiveUnitsInsideTheGuiSpace)
{
   struct Case {
      Point2F at;
      RectF box;
   };
   for (const Case c : {Case{{100, 100}, {100, 120, 58, 24}},   // below the 20-unit cursor
                        Case{{1250, 100}, {1217, 120, 58, 24}}, // shifted left: ends at 1275
                        Case{{100, 780}, {100, 751, 58, 24}}})  // above the point
      EXPECT_EQ(GuiControl::tooltipBox(c.at, 20.0f, 50.0f, 20.0f), c.box) << c.at.x << " " << c.at.y;
}

// Root is the answer when no child accepts the point, even though its own profile does not set
// modal. Hidden is modal and covers everything, so if visibility were ignored it would turn up in
// these results.
TEST_F(GuiTest, HitTestsReachOnlyModalControlsAndSkipHiddenOnes)
{
   start({});
   eval("new GuiControlProfile(GuiDefaultProfile);"
        "new GuiControlProfile(ModalProfile) { modal = 1; };"
        "new GuiControl(Root) { Extent = \"400 400\";"
        "   new GuiControl(Lower) { Profile = \"ModalProfile\"; Position = \"0 0\"; Extent = \"200 200\"; };"
        "   new GuiControl(Upper) { Position = \"100 100\"; Extent = \"200 200\"; };"
        "   new GuiControl(Hidden) { Profile = \"ModalProfile\"; Visible = 0; Position = \"0 0\"; Extent = \"400 400\"; };"
        "   new GuiControl(Deep) { Position = \"300 300\"; Extent = \"100 100\";"
        "      new GuiControl(Inner) { Profile = \"ModalProfile\"; Position = \"10 10\"; Extent = \"20 20\"; };"
        "   };"
        "};");
   GuiControl* root = named("Root");
   root->awaken();
   struct Case {
      Point2F at;
      const char* expected;
   };
   // Points are given in Root's space and child positions add up: Inner starts at 300 + 10 = 310
   // and ends before 330, so 315 hits it. Lower covers x 0 to 199, so x 200 misses.
   for (const Case c : {Case{{150, 150}, "Lower"},  // overlap: the non-modal upper lets it through
                        Case{{250, 250}, "Root"},   // only the non-modal upper
                        Case{{315, 315}, "Inner"},  // inside a non-modal parent
                        Case{{350, 350}, "Root"},   // the non-modal parent alone
                        Case{{200, 50}, "Root"}})   // the far edge of Lower is outside
      EXPECT_STREQ(root->findControlAtPoint(c.at, -1)->getName(), c.expected) << c.at.x << " " << c.at.y;
   // The second argument limits the search by layer. With Lower in layer 2, a search given 1
   // passes over it and falls back to Root, while one given 2 finds it.
   named("Lower")->setLayer(2);
   EXPECT_STREQ(root->findControlAtPoint(Point2F(150, 150), 1)->getName(), "Root");
   EXPECT_STREQ(root->findControlAtPoint(Point2F(150, 150), 2)->getName(), "Lower");
}

// Broken sits between two healthy siblings on purpose: removing it while the children are still
// being walked could make Last lose its turn to wake.
TEST_F(GuiTest, FailedWakeDeletesOnlyThatChildAfterTheWalk)
{
   start({});
   eval("new GuiControlProfile(GuiDefaultProfile);"
        "new GuiControl(Parent) { new GuiControl(First); new GuiFailWakeCtrl(Broken); new GuiControl(Last); };");
   mConsole.clear();
   named("Parent")->awaken();
   EXPECT_EQ(named("Broken"), nullptr);
   // These are fatal checks because the lines below dereference both controls.
   ASSERT_NE(named("First"), nullptr);
   ASSERT_NE(named("Last"), nullptr);
   EXPECT_TRUE(named("First")->isAwake());
   EXPECT_TRUE(named("Last")->isAwake());
   EXPECT_TRUE(named("Parent")->isAwake());
   EXPECT_EQ(named("Parent")->size(), 2u);
   EXPECT_TRUE(mConsole.containsLine(Con::ConsoleLogLevel::Error, "GuiControl::awaken: failed onWake for obj: Broken"));
}

// Root's fill alpha is 200 * 0.5 = 100. Shown keeps 200, so a parent's opacity is not passed down
// to its children. Away lies outside the update rectangle and Hidden is invisible, so neither
// draws.
TEST_F(GuiTest, RenderFillsByOpacityAndClipsChildrenToTheUpdateRectangle)
{
   start({});
   eval("new GuiControlProfile(GuiDefaultProfile) { opaque = 1; fillColor = \"10 20 30 200\"; };"
        "new GuiControl(Root) { Extent = \"100 100\"; Opacity = 0.5;"
        "   new GuiControl(Shown) { Position = \"80 80\"; Extent = \"40 40\"; };"
        "   new GuiControl(Away) { Position = \"150 150\"; Extent = \"10 10\"; };"
        "   new GuiControl(Hidden) { Visible = 0; Extent = \"10 10\"; };"
        "};");
   GuiControl* root = named("Root");
   root->awaken();
   draws().clear();
   root->onRender(Point2F(0, 0), RectF(0, 0, 100, 100));
   ASSERT_EQ(draws().size(), 2u); // the root and the one child inside the update rectangle
   EXPECT_EQ(draws()[0].vertices[0].color, ColorI(10, 20, 30, 100));
   EXPECT_EQ(draws()[1].vertices[0].color, ColorI(10, 20, 30, 200));
   // After rendering, the clip rectangle is still the one set for Shown, the last control drawn:
   // its area from 80 to 120 cut at Root's edge of 100 leaves 20 by 20.
   EXPECT_EQ(GSurface::getClipRect(), RectF(80, 80, 20, 20));
}

} // namespace

namespace {

using namespace guitest;

// A repeated id takes the later text, so 2 gives "Again". An id with nothing after it gives an
// empty string, which differs from the null of an unknown id. The carriage return after "New game"
// must not end up in the text.
TEST(GuiLanguageTable, LinesGiveIdsAndTextsAndBadLinesAreSkippedWithAWarning)
{
   // This test has no fixture, so it captures the console itself, and must do so before parse logs
   // its warnings.
   TestSupport::ConsoleCapture console;
   const LangTable t =
       LangTable::parse("// note\n1 New game\r\n2 Load\n\n3 \n-4 Minus\nnot a line\n12x bad\n2 Again\n5", "menu.lang");
   struct Case {
      std::int32_t id;
      const char* text; // null: none
   };
   for (const Case c : {Case{1, "New game"}, {2, "Again"}, {3, ""}, {-4, "Minus"}, {5, ""}, {12, nullptr}, {6, nullptr}}) {
      const char* got = t.getString(c.id);
      if (c.text)
         EXPECT_STREQ(got, c.text) << c.id;
      else
         EXPECT_EQ(got, nullptr) << c.id;
   }
   // Comment and blank lines count towards the number: "not a line" is the seventh line and "12x
   // bad" the eighth. The latter is refused whole, which is why id 12 stays null.
   EXPECT_TRUE(console.contains("menu.lang (7): language line without an id"));
   EXPECT_TRUE(console.contains("menu.lang (8): language line without an id"));
}

// Item names no module and takes "menu" from its parent. Plain finds none on itself or Top and
// falls back to "default". Id 8 exists in the menu table alone, so Plain gets null: a miss is not
// looked up in other tables.
TEST_F(GuiTest, LanguageTablesComeFromTheModuleTheParentOrTheDefault)
{
   start({{"lang/default.lang", surfacetest::bytesOf("7 Default seven\n")},
          {"lang/menu.lang", surfacetest::bytesOf("7 Menu seven\n8 Tip eight\n")}});
   eval("loadLanguageTable(\"default\", \"lang/default.lang\");"
        "loadLanguageTable(\"menu\", \"lang/menu.lang\");"
        "echo(\"missing=\" @ loadLanguageTable(\"other\", \"lang/none.lang\"));"
        "new GuiControl(Top) { new GuiControl(Menu) { langTableMod = \"menu\"; new GuiControl(Item); }; "
        "new GuiControl(Plain); };");
   EXPECT_STREQ(named("Item")->getLanguageString(7), "Menu seven");
   EXPECT_STREQ(named("Plain")->getLanguageString(7), "Default seven");
   EXPECT_EQ(named("Plain")->getLanguageString(8), nullptr);
   // The text for the id is stored in the tooltipID field, not the number 8.
   named("Menu")->setTooltipIdFromLanguage(8);
   EXPECT_STREQ(named("Menu")->readField(StringTable::insert("tooltipID")), "Tip eight");
   EXPECT_TRUE(mConsole.contains("missing=0"));
   EXPECT_TRUE(mConsole.contains("loadLanguageTable: cannot open lang/none.lang"));
}

// $calls gathers a trace from both routes. The command adds "1 " when $ThisControl is the
// control's own id, and the callback adds "onAction ". A trace of just "1 " therefore also shows
// that a command replaces the callback.
TEST_F(GuiTest, ActionRunsTheCommandWithThisControlOrCallsOnActionOnlyWhenActive)
{
   start({});
   eval("function Act::onAction(%this) { $calls = $calls @ \"onAction \"; }"
        "new GuiControl(Act) { active = 0; command = \"$calls = $calls @ ($ThisControl == Act.getId()) @ \\\" \\\";\"; };");
   GuiControl* act = named("Act");
   act->onAction();
   EXPECT_STREQ(Con::getVariable("$calls"), "");
   act->setActiveState(true);
   act->onAction();
   EXPECT_STREQ(Con::getVariable("$calls"), "1 ");
   // Clearing the command is what opens the callback route; null is accepted here and means no
   // command.
   act->setCommandText(nullptr);
   act->onAction();
   EXPECT_STREQ(Con::getVariable("$calls"), "1 onAction ");
}

// The control is awake, so setting its profile has to move the reference as well: Other goes to 1
// and GuiDefaultProfile back to 0. Writing the pointer alone would leave both counts wrong.
TEST_F(GuiTest, FieldsFromStringGoThroughTheirTypesAndTheProfileSetter)
{
   start({});
   eval("new GuiControlProfile(GuiDefaultProfile); new GuiControlProfile(Other); new GuiControl(C);");
   GuiControl* c = named("C");
   c->awaken();
   // Written as "horizSizing" and read back as "HorizSizing": field names ignore case. The value
   // passes through the field's type and comes back as the same word.
   EXPECT_TRUE(c->setFieldFromString("horizSizing", "relative"));
   EXPECT_STREQ(c->readField(StringTable::insert("HorizSizing")), "relative");
   EXPECT_TRUE(c->setFieldFromString("profile", "Other"));
   EXPECT_EQ(c->getControlProfile(), named<GuiControlProfile>("Other"));
   EXPECT_EQ(named<GuiControlProfile>("Other")->getRefCount(), 1);
   EXPECT_EQ(named<GuiControlProfile>("GuiDefaultProfile")->getRefCount(), 0);
   // An empty name, a null name, a null value and an unknown field must all return false without a
   // crash.
   for (const auto& [name, value] : {std::pair<const char*, const char*>{"", "1"}, {nullptr, "1"}, {"Command", nullptr},
                                     {"noSuchField", "1"}})
      EXPECT_FALSE(c->setFieldFromString(name, value)) << (name ? name : "null");
}

} // namespace

namespace {

using namespace guitest;

// The space left over is 101 - t, where t is the width of "A". Left justify puts none of it before
// the text, right all of it and centre half. The font alpha 200 at opacity 0.5 becomes 100.
TEST_F(GuiTest, ProfileTextIsPlacedByJustifyAndFadedByOpacity)
{
   start(arialFiles());
   eval("new GuiControlProfile(GuiDefaultProfile) { fontType = \"Arial\"; fontSize = 14; fontColor = \"200 100 50 200\"; };"
        "new GuiControl(Label) { Opacity = 0.5; };");
   GuiControl* label = named("Label");
   label->awaken();
   GuiControlProfile* profile = label->getControlProfile();
   const float t = float(profile->getFont()->getTextWidth("A"));
   struct Case {
      std::int32_t justify;
      float left; // of the glyph's quad (the glyph has no x offset)
   };
   for (const Case c : {Case{GuiControlProfile::LeftJustify, 10.0f}, Case{GuiControlProfile::RightJustify, 10.0f + 101.0f - t},
                        Case{GuiControlProfile::CenterJustify, 10.0f + (101.0f - t) * 0.5f}}) {
      profile->mJustify = c.justify;
      draws().clear();
      label->drawProfileText(10.0f, 0.0f, 101.0f, 20.0f, "A");
      ASSERT_FALSE(draws().empty()) << c.justify;
      float minX = 1e9f;
      for (const surfacetest::Vertex& v : draws().back().vertices)
         minX = std::min(minX, v.x);
      // The half-unit tolerance allows for a text position rounded to a whole pixel.
      EXPECT_NEAR(minX, c.left, 0.5f) << c.justify;
      EXPECT_EQ(draws().back().vertices[0].color, ColorI(200, 100, 50, 100)) << c.justify;
   }
   EXPECT_EQ(profile->getRefCount(), 1); // the refresh gives its reference back
}

} // namespace

namespace {

using namespace guitest;

// An awake control needs a profile at once, so it moves to GuiDefaultProfile and takes a
// reference. A sleeping one is merely set to null and chooses again at its next wake. The tooltip
// profile is cleared, not replaced.
TEST_F(GuiTest, DeletingAProfileInUseMovesItsControlsOff)
{
   start({});
   eval("new GuiControlProfile(GuiDefaultProfile); new GuiControlProfile(Doomed);"
        "new GuiControl(AwakeOne) { Profile = \"Doomed\"; tooltipprofile = \"Doomed\"; };"
        "new GuiControl(Asleep) { Profile = \"Doomed\"; };");
   named("AwakeOne")->awaken();
   eval("Doomed.delete();");
   EXPECT_EQ(named("AwakeOne")->getControlProfile(), named<GuiControlProfile>("GuiDefaultProfile"));
   // The single reference is AwakeOne's; Asleep must not add one before it wakes.
   EXPECT_EQ(named<GuiControlProfile>("GuiDefaultProfile")->getRefCount(), 1);
   EXPECT_STREQ(named("AwakeOne")->readField(StringTable::insert("tooltipprofile")), "");
   EXPECT_EQ(named("Asleep")->getControlProfile(), nullptr);
   named("AwakeOne")->sleep();
   named("Asleep")->awaken();
   EXPECT_EQ(named("Asleep")->getControlProfile(), named<GuiControlProfile>("GuiDefaultProfile"));
}

} // namespace

namespace {

using namespace guitest;

// The four colours have red values 1 to 4, so one byte per draw tells which colour was used and in
// what order. Kind 3 swaps the bevel pairs of kind 2, kind 4 puts the border colour before them,
// and kinds 0 and -1 draw nothing.
TEST_F(GuiTest, BordersByKindUseTheProfileColours)
{
   start({});
   eval("new GuiControlProfile(B) { borderColor = \"1 1 1 255\"; bevelColorHL = \"2 2 2 255\"; "
        "bevelColorLL = \"3 3 3 255\"; fillColor = \"4 4 4 255\"; borderThickness = 2; };");
   GuiControlProfile* p = named<GuiControlProfile>("B");
   struct Case {
      std::int32_t kind;
      std::vector<std::uint8_t> firstColours; // the red channel of each draw's first vertex
   };
   for (const Case& c : {Case{0, {}}, Case{1, {1}}, Case{2, {2, 2, 3, 3}}, Case{3, {3, 3, 2, 2}},
                         Case{4, {1, 2, 2, 3, 3}}, Case{5, {1, 4}}, Case{-1, {}}}) {
      p->mBorder = c.kind;
      draws().clear();
      GuiDefaultRender::renderBorder(RectF(10, 10, 50, 30), *p);
      std::vector<std::uint8_t> got;
      for (const Draw& d : draws())
         got.push_back(d.vertices.empty() ? 0 : d.vertices[0].color.red);
      EXPECT_EQ(got, c.firstColours) << c.kind;
   }
   // Kind 5 is drawn again to check geometry: the fill is the second draw and starts at 10 + 2 =
   // 12 on both axes.
   p->mBorder = 5;
   draws().clear();
   GuiDefaultRender::renderBorder(RectF(10, 10, 50, 30), *p);
   ASSERT_EQ(draws().size(), 2u);
   float minX = 1e9f, minY = 1e9f;
   for (const surfacetest::Vertex& v : draws()[1].vertices)
      minX = std::min(minX, v.x), minY = std::min(minY, v.y);
   EXPECT_EQ(minX, 12.0f); // inset by the thickness
   EXPECT_EQ(minY, 12.0f);
}

TEST_F(GuiTest, AControlCannotBecomeAChildOfItsOwnDescendant)
{
   // The loop in the tree made every walk to the root run for ever.
   start({});
   // Leaf is tried with its grandparent through addGuiControl and with its direct parent through
   // add, so both entry points and both distances are covered.
   eval("new GuiCanvas(Canvas) { new GuiControl(Panel) { new GuiControl(Leaf); }; };");
   mConsole.clear();
   eval("Leaf.addGuiControl(Canvas); Leaf.add(Panel);");
   const std::vector<std::string> errors = mConsole.texts(Con::ConsoleLogLevel::Error);
   ASSERT_EQ(errors.size(), 2u);
   for (const std::string& e : errors)
      EXPECT_NE(e.find("it contains this set."), std::string::npos) << e;
   ASSERT_NE(named("Leaf"), nullptr);
   // A refused add must leave the old links whole; detaching the child from its parent before the
   // check would break these.
   EXPECT_EQ(named("Leaf")->getParentControl(), named("Panel"));
   EXPECT_EQ(named("Panel")->getParentControl(), named("Canvas"));
   EXPECT_EQ(named("Leaf")->getRoot(), named<GuiCanvas>("Canvas"));
}

} // namespace
