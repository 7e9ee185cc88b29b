// The appearance view's editing commands through the console: face cycling, variants, the
// selection list, the tints and their byte colours, the body-type names, the gloves and the
// game state's copy of the tints.
#include "appearanceFixture.h"

#include "combat/combatRules.h"
#include "combat/gameState/gameState.h"
#include "console/sim/simBase.h"

#include <algorithm>
#include <memory>
#include <sstream>

using namespace appearancetest;

namespace {

// Drives the appearance view through console calls and checks the answers, often against the
// view's CrapSetup as well. Two states matter throughout: the face names the view remembers and
// the variants selected on the model. Cycling a face changes only the remembered name, while
// building the selection list brings the model into line with it. Tints are written per part and
// reach all its variants. Each test starts the view first and then selects the variants it depends
// on, because the opening look is not fixed by name.
class CrapCommandsTest : public AppearanceTest {
protected:
   // Wraps the expression in a return statement and yields the answer as text, so numbers are
   // compared in their printed form, such as "0.666667". Quotes inside the expression must be
   // escaped by the caller.
   static std::string call(const std::string& expression) { return evalText("return Crap." + expression + ";"); }
};

TEST_F(CrapCommandsTest, FaceCyclingWrapsBothWaysAndLeavesTheModelToTheCallback)
{
   startView();
   struct Feature {
      const char* method;
      int index;
      const char* getter;
   };
   for (const Feature& f : {Feature{"setNextEyebrowType", 0, "getCurrentCrapEyebrows"},
                            Feature{"setNextEyeType", 1, "getCurrentCrapEyes"},
                            Feature{"setNextNoseType", 2, "getCurrentCrapNose"},
                            Feature{"setNextMouthType", 3, "getCurrentCrapMouth"}}) {
      SCOPED_TRACE(f.method);
      const std::string start = view->getFaceName(f.index);
      // The test body has just the variants "a" and "b" for each feature, so the other name
      // follows from the current one.
      const std::string other = start == "a" ? "b" : "a";
      const std::int32_t selected = view->getCrapSetup().getSelectedVariantIndex(GuiCrapTSCtrl::kFaceParts[f.index]);
      // Starting at "a", the three calls go to "b", back to "a" and to "b" again. With two
      // variants a step either way lands on the other one, so the last call shows that stepping
      // back from the first wraps too.
      call(std::string(f.method) + "()");
      EXPECT_EQ(call(std::string(f.getter) + "()"), other);
      call(std::string(f.method) + "(true)");
      EXPECT_EQ(call(std::string(f.getter) + "()"), start); // two variants: forward wraps
      call(std::string(f.method) + "(false)");
      EXPECT_EQ(call(std::string(f.getter) + "()"), other);
      // Three steps have changed the remembered name, yet the model's selection is still the one
      // read before them.
      EXPECT_EQ(view->getCrapSetup().getSelectedVariantIndex(GuiCrapTSCtrl::kFaceParts[f.index]), selected);
   }
}

TEST_F(CrapCommandsTest, VariantsAndPartsByName)
{
   startView();
   // Gives the table below a known starting point.
   call("setCrapItemType(\"hair\", \"long\")");
   struct Step {
      const char* command;
      const char* expected; // of getCurrentCrapItemType("hair")
   };
   // The steps build on each other: long, short, long, short, then long by a name in capitals. The
   // unknown variant and the unknown part must leave that last selection alone.
   for (const Step& s : {Step{"setNextItemType(\"hair\")", "short"}, Step{"setNextItemType(\"hair\", true)", "long"},
                         Step{"setNextItemType(\"hair\", false)", "short"}, Step{"setCrapItemType(\"hair\", \"LONG\")", "long"},
                         Step{"setCrapItemType(\"hair\", \"curly\")", "long"}, Step{"setNextItemType(\"wings\")", "long"}}) {
      call(s.command);
      EXPECT_EQ(call("getCurrentCrapItemType(\"hair\")"), s.expected) << s.command;
   }
   EXPECT_EQ(call("getCurrentCrapItemType(\"wings\")"), "");
   // Parts are numbered in the order they first appear in the body description: hair 0, head 1,
   // torso 2. Case is ignored, and an unknown part gives -1.
   EXPECT_EQ(call("getPartIndex(\"hair\")"), "0");
   EXPECT_EQ(call("getPartIndex(\"Torso\")"), "2");
   EXPECT_EQ(call("getPartIndex(\"wings\")"), "-1");

   // Unlike cycling, setting a face by name moves the model too: "b" is the second variant, so the
   // index becomes 1.
   call("setCurrentCrapMouth(\"b\")");
   EXPECT_EQ(call("getCurrentCrapMouth()"), "b");
   EXPECT_EQ(view->getCrapSetup().getSelectedVariantIndex("mouth"), 1);
   call("setCurrentCrapMouth(\"grin\")"); // no such variant: the selection stays and is remembered
   EXPECT_EQ(call("getCurrentCrapMouth()"), "b");
}

TEST_F(CrapCommandsTest, BodyTypeNames)
{
   startView();
   // Case does not matter, and an unknown or empty text falls back to "maleSkinny".
   for (const auto& [text, name] : std::vector<std::pair<const char*, const char*>>{{"male1", "maleSkinny"},
                                                                                     {"MALE2", "maleMuscular"},
                                                                                     {"male3", "maleChubby"},
                                                                                     {"FEMALE1", "femaleSkinny"},
                                                                                     {"female2", "femaleChubby"},
                                                                                     {"wolf", "maleSkinny"},
                                                                                     {"", "maleSkinny"}})
      EXPECT_EQ(call(std::string("getBodyTypeString(\"") + text + "\")"), name) << text;
}

TEST_F(CrapCommandsTest, TintsReadAndWriteThroughTheMaterials)
{
   startView();
   call("setCrapItemType(\"hair\", \"long\")");
   // Before any write each variant keeps its own material colours.
   EXPECT_EQ(call("getItemTypeColorHue(\"hair\", \"short\", 0)"), "0.666667");
   // The long hair's red of 0.9 0.1 0.1 has hue 0; the short hair's blue of 0.1 0.1 0.9 has hue
   // 4/6, printed as 0.666667.
   EXPECT_EQ(call("getItemColorHue(\"hair\", 0)"), "0");
   struct Step {
      const char* command; // "" reads only
      const char* read;
      const char* expected;
   };
   // The rows share one view and depend on their order. A factor scales the colour but not the
   // alpha: 255 * 0.5 = 127.5 reads as 128 while alpha stays 255, and black times 2 stays black.
   for (const Step& s : {
            Step{"setItemColorIRGB(\"hair\", 0, \"255 0 0\")", "getItemColorIRGB(\"hair\", 0)", "255 0 0 255"},
            Step{"", "getItemColorIRGB(\"hair\", 0, 0.5)", "128 0 0 255"},
            Step{"", "getItemTypeColorIRGB(\"hair\", \"short\", 0)", "255 0 0 255"}, // every variant re-tinted
            Step{"setItemColorIRGB(\"hair\", 1, \"0 0 0\")", "getItemColorIRGB(\"hair\", 1)", "0 0 0 255"},
            Step{"", "getItemColorIRGB(\"hair\", 0)", "255 0 0 255"}, // the others kept
            Step{"setItemColorHue(\"hair\", 2, 0.5)", "getItemColorHue(\"hair\", 2)", "0.5"},
            Step{"", "getItemTypeColorHue(\"hair\", \"short\", 2)", "0.5"},
            Step{"", "getItemColorHue(\"hair\", 0)", "0"},
            Step{"", "getItemTypeColorIRGB(\"hair\", \"short\", 1, 2)", "0 0 0 255"},
        }) {
      // A row with no command checks what the writes before it left behind.
      if (*s.command)
         call(s.command);
      EXPECT_EQ(call(s.read), s.expected) << s.command << " / " << s.read;
   }
}

TEST_F(CrapCommandsTest, ATintIndexOutsideZeroToTwoReadsAsAMissingPartAndWritesNothing)
{
   startView();
   call("setCrapItemType(\"hair\", \"long\")");
   call("setItemColorIRGB(\"hair\", 0, \"255 0 0\")");
   // The answers for a part that does not exist become the yardstick for the bad indices, so the
   // two cases cannot drift apart.
   const std::string missingHue = call("getItemColorHue(\"wings\", 0)");
   const std::string missingBytes = call("getItemColorIRGB(\"wings\", 0)");
   EXPECT_EQ(missingHue, "-1");
   // 3 and -1 lie just outside the valid range of 0 to 2.
   for (const char* k : {"3", "-1", "7"}) {
      SCOPED_TRACE(k);
      EXPECT_EQ(call(std::string("getItemColorHue(\"hair\", ") + k + ")"), missingHue);
      EXPECT_EQ(call(std::string("getItemTypeColorHue(\"hair\", \"long\", ") + k + ")"), missingHue);
      EXPECT_EQ(call(std::string("getItemColorIRGB(\"hair\", ") + k + ")"), missingBytes);
      EXPECT_EQ(call(std::string("getItemTypeColorIRGB(\"hair\", \"long\", ") + k + ", 0.5)"), missingBytes);
      call(std::string("setItemColorIRGB(\"hair\", ") + k + ", \"0 0 255\")");
      call(std::string("setItemColorHue(\"hair\", ") + k + ", 0.3)");
      // Tint 0 must still be the red written at the start; an index clamped to 0 or wrapped round
      // to it would have changed it.
      EXPECT_EQ(call("getItemColorIRGB(\"hair\", 0)"), "255 0 0 255");
   }
   call("setItemColorIRGB(\"wings\", 0, \"0 0 255\")"); // a missing part: nothing, no error
}

TEST_F(CrapCommandsTest, TheSelectionListSelectsTheRememberedFaceInBothSets)
{
   startView();
   // Makes the remembered nose differ from the one on the model, so the list below is right only
   // if enumerateCrap applies the remembered name first.
   call("setNextNoseType()");
   const std::string nose = view->getFaceName(2);
   // The list is text with one selected index per part in part order, each value set off by a
   // space, including the first.
   const std::string list = call("enumerateCrap()");
   ASSERT_FALSE(list.empty());
   EXPECT_EQ(list[0], ' ');
   std::istringstream in(list);
   std::vector<int> values;
   for (int v; in >> v;)
      values.push_back(v);
   const CrapSetup& setup = view->getCrapSetup();
   ASSERT_EQ(int(values.size()), setup.getPartCount());
   for (std::int32_t i = 0; i < setup.getPartCount(); ++i)
      EXPECT_EQ(values[std::size_t(i)], setup.getSelectedVariantIndex(setup.getPartName(i))) << setup.getPartName(i);
   EXPECT_EQ(std::string(setup.getSelectedVariantName("nose")), nose);
   // The face features exist in two sets, such as "nose" and "nose1"; a single remembered name has
   // to select the variant in both.
   EXPECT_EQ(std::string(setup.getSelectedVariantName("nose1")), nose);
}

TEST_F(CrapCommandsTest, TheTintsGoIntoTheGameStateByPartIndex)
{
   startView();
   EXPECT_EQ(call("enumerateCrapColors()"), ""); // no game state: an error, nothing stored
   eval("new GameState(Story);");
   GameState* state = GameState::current();
   ASSERT_NE(state, nullptr);
   call("setCrapItemType(\"hair\", \"long\")");
   call("setItemColorIRGB(\"hair\", 1, \"0 255 0\")");
   // The call answers with an empty text with or without a game state, so success shows only in
   // the stored arrays.
   EXPECT_EQ(call("enumerateCrapColors()"), "");
   const CrapSetup& setup = view->getCrapSetup();
   for (std::int32_t k = 0; k < 3; ++k) {
      // k picks the array for one tint, and the 0 after it is the part index of the hair.
      const ColorHSV* stored[3] = {state->Crap_ColorR, state->Crap_ColorG, state->Crap_ColorB};
      EXPECT_EQ(stored[k][0], setup.getSelectedColorHSV("hair", k)) << k;
   }
   // Pure green lies a third of the way round the hue circle: 2/6.
   EXPECT_NEAR(state->Crap_ColorG[0].hue, 1.0f / 3.0f, 1e-5f);
}

// The saved game's look as the rules answer it.
class StoredLookRules : public NullCombatRules {
public:
   bool getStoredAppearance(StoredAppearance& out) override
   {
      // Hands out a copy of the look and reports it as present on every call, so the test fills in
      // the look before installing the rules.
      out = look;
      return true;
   }
   StoredAppearance look;
};

TEST_F(CrapCommandsTest, TheSavedLookComesBackWithItsHuesAndTheFaceIsRemembered)
{
   startView();
   auto rules = std::make_unique<StoredLookRules>();
   StoredAppearance& look = rules->look;
   const CrapSetup& setup = view->getCrapSetup();
   for (std::int32_t i = 0; i < setup.getPartCount(); ++i) {
      // With two variants 1 % 2 selects the second; with one, 1 % 1 gives 0. The max keeps a part
      // without variants from dividing by zero.
      look.variants[i] = 1 % std::max(setup.getVariantCount(i), 1); // the second variant where there is one
      // The low saturation and value of 0.1 are markers: had they been copied along with the hue,
      // the checks for 1.0 at the end would fail.
      look.colorR[i] = ColorHSV(0.25f, 0.1f, 0.1f, 1.0f);
      look.colorG[i] = ColorHSV(0.5f, 0.1f, 0.1f, 1.0f);
      look.colorB[i] = ColorHSV(0.75f, 0.1f, 0.1f, 1.0f);
   }
   look.variants[setup.findPart("hair")] = -1; // none stored: the selection stays
   call("setCrapItemType(\"hair\", \"long\")");
   call("setItemColorIRGB(\"hair\", 0, \"255 0 0\")");
   // Installing takes ownership and returns the rules that were in place. They go back right after
   // the load, so later tests do not see this saved look; the look reference must not be used
   // after that.
   std::unique_ptr<CombatRules> previous = CombatRules::install(std::move(rules));
   call("initCrapWithSaveGame()");
   CombatRules::install(std::move(previous));
   EXPECT_EQ(call("getCurrentCrapItemType(\"hair\")"), "long");
   // Index 1 was stored for both parts: "Gloves" follows "bare", and "b" follows "a".
   EXPECT_EQ(call("getCurrentCrapItemType(\"hands\")"), "Gloves");
   EXPECT_EQ(call("getCurrentCrapEyes()"), "b");
   // Only the hues come back: the red tint keeps its saturation and value.
   ColorHSV r, g, b;
   // The tint was pure red, with saturation and value 1; after the load only its hue has moved,
   // from 0 to 0.25.
   ASSERT_TRUE(setup.getPartColors("hair", r, g, b));
   EXPECT_FLOAT_EQ(r.hue, 0.25f);
   EXPECT_FLOAT_EQ(r.saturation, 1.0f);
   EXPECT_FLOAT_EQ(r.value, 1.0f);
}

TEST_F(CrapCommandsTest, TogglingGlovesSwapsTheKindAndComesBack)
{
   startView();
   // Starts from a known kind, so the first toggle must find the glove and the second must return
   // to this very variant.
   call("setCrapItemType(\"hands\", \"bare\")");
   call("toggleGloves()");
   EXPECT_EQ(call("getCurrentCrapItemType(\"hands\")"), "Gloves");
   call("toggleGloves()");
   EXPECT_EQ(call("getCurrentCrapItemType(\"hands\")"), "bare");
}

TEST_F(CrapCommandsTest, TogglingGlovesWithoutTheOtherKindGoesRoundOnceAndStops)
{
   // Uses a resource path of its own because installBody keeps a body already installed at the
   // same path; under "art/crap" an earlier test's gloved body would be used instead.
   startView("", {}, "art/crapBare", false);
   call("setCrapItemType(\"hands\", \"bare\")");
   call("toggleGloves()"); // would cycle for ever looking for a glove
   EXPECT_EQ(call("getCurrentCrapItemType(\"hands\")"), "bare");
}

TEST_F(CrapCommandsTest, RandomisingRefreshesTheRememberedFace)
{
   startView();
   // A fixed seed makes the random look the same on each run.
   MRandomLCG::shared().setSeed(7);
   call("randomizeCrap()");
   const CrapSetup& setup = view->getCrapSetup();
   for (int f = 0; f < 4; ++f) {
      // The first set decides the expected name; the second is consulted only when the first has
      // no selected variant.
      const char* first = setup.getSelectedVariantName(GuiCrapTSCtrl::kFaceParts[f]);
      const char* second = setup.getSelectedVariantName(GuiCrapTSCtrl::kSecondFaceParts[f]);
      EXPECT_EQ(std::string(view->getFaceName(f)), std::string(first ? first : second)) << f;
   }
}

} // namespace
