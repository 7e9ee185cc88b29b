// The combat-victory screen on a fixture GUI at set frame times: the hero panels' texts and
// bars, the count and its level-ups, the weapon pips, the item splats, the click waits, the
// fast-forward, the item popups and the interrupt.
#include "presentationFixture.h"

#include "combat/director/directorCombatRules.h"
#include "combat/gameState/gameState.h"
#include "game/screens/guiSplatCtrl.h"
#include "gui/controls/guiBitmapCtrl.h"
#include "gui/controls/guiLevelCtrl.h"
#include "gui/controls/guiMLTextCtrl.h"
#include "gui/controls/guiTextCtrl.h"

#include <map>

namespace {

using namespace presentationtest;
using States = std::vector<std::uint32_t>;

// Builds a victory GUI from script text, starts the screen through its script function or
// beginCombatVictory, then steps frames of fixed length and reads back the state number, the
// controls and the script log. The panel and item bar builders fix the control names and child
// order on which the later lookups depend. The fixture supplies level tables, heroes and logging
// stubs, and runTo is the usual way to reach a state. Awards change the heroes' experience at
// once, so tests that start the screen several times with a gain reset it first and interrupt the
// screen before the next start.
const char* const kHeroes[] = {"Bram", "Ruvi", "Orrin"};

// One hero panel: texts, bar, bitmaps, splat and 15 pips.
std::string heroPanel(const std::string& hero)
{
   // Inner controls take this prefix, while the panel itself has "Gui" in its name:
   // CombatVictoryBramLevel sits inside CombatVictoryGuiBram.
   const std::string p = "CombatVictory" + hero;
   std::string s = "new GuiControl(CombatVictoryGui" + hero + ") { extent = \"400 300\"; visible = false;";
   for (const char* t : {"Level", "Experience", "EarnedText", "WeaponDamageBonus", "HitPointsText", "AttackText",
                         "DefenceText", "SpeedText"})
      s += "new GuiTextCtrl(" + p + t + ") { extent = \"200 20\"; };";
   // Ruvi's panel carries a name text where the other two have an icon bitmap, so a test may look
   // up an Icon only for Bram and Orrin.
   if (hero == "Ruvi")
      s += "new GuiTextCtrl(CombatVictoryRuviName) { extent = \"200 20\"; };";
   else
      s += "new GuiBitmapCtrl(" + p + "Icon) { extent = \"64 64\"; };";
   s += "new GuiLevelCtrl(" + p + "ExperienceBar) { extent = \"200 10\"; visible = false; };";
   for (const char* b : {"MaxLevelBmp", "LevelUpStamp", "HitPointsBackground", "LevelupBackground"})
      s += "new GuiBitmapCtrl(" + p + b + ") { extent = \"20 20\"; visible = false; };";
   s += "new GuiSplatCtrl(" + p + "NewAttackSplat) { extent = \"40 40\"; timeToSplat = 0.1; visible = false; };";
   s += "new GuiControl(" + p + "Pips) { extent = \"300 20\"; visible = false;";
   // Fifteen is the largest cap in the pip test, reached with weapon level 3; lower levels leave
   // the tail of the row hidden.
   for (int j = 0; j < 15; ++j)
      s += "new GuiBitmapCtrl(" + p + "WeaponPip" + std::to_string(j) + ") { extent = \"10 10\"; visible = false; };";
   // Closes two controls, the pip row and then the panel around it.
   return s + "}; };";
}

// Item bar n: n pairs of (background splat with a bitmap, icon splat with icon(max marker) and count).
std::string itemBar(int n)
{
   // The number in the name is the number of pairs the bar holds, so two different items need bar
   // 2. The position is the home to which the item test expects the bar to return after its shake.
   std::string s = "new GuiControl(CombatVictoryGuiItemBar" + std::to_string(n) +
                   ") { position = \"100 600\"; extent = \"400 80\"; visible = false;";
   // Child order matters because tests reach these unnamed controls by index. Pair k has its
   // background at 2k and its icon splat at 2k + 1; inside the icon splat, child 0 is the bitmap
   // with the maximum marker nested in it and child 1 is the count text.
   for (int k = 0; k < n; ++k)
      s += "new GuiSplatCtrl() { extent = \"60 60\"; timeToSplat = 0.2; visible = false;"
           "  new GuiBitmapCtrl() { extent = \"60 60\"; visible = false; }; };"
           "new GuiSplatCtrl() { extent = \"60 60\"; timeToSplat = 0.2; visible = false;"
           "  new GuiBitmapCtrl() { extent = \"60 60\"; visible = false;"
           "    new GuiBitmapCtrl() { extent = \"20 20\"; visible = false; }; };"
           "  new GuiTextCtrl() { extent = \"40 20\"; visible = false; }; };";
   return s + "};";
}

// Holds the three-hero screen for every test here, with helpers that read controls by name and
// step the state machine. SetUp swaps in the director's rules and TearDown gives back the ones it
// displaced.
class VictoryTest : public PresentationTest {
protected:
   void SetUp() override
   {
      PresentationTest::SetUp();
      // Installing returns the rules that were active before. They are kept here so that later
      // tests do not inherit the director's.
      mPreviousRules = DirectorCombatRules::installForProgram();
      // The numbers are chosen for the texts checked later. Levels begin at 0, 100 and 300
      // experience; from level 1 to 2 a hero gains 10 hit points, 2 combat and the attack Kick,
      // and from 2 to 3 toughness rises by 2. The flat table gives levels 1 and 2 the same 40,
      // which makes an empty range for the bar. The stub functions append to $log, so tests can
      // check calls and their order.
      eval("Walker.characterType = \"hero\";"
           "datablock PlayerData(FlatWalker : Walker) { characterType = \"flat\"; };"
           "new SimGroup(LevelStatObjects) {"
           "  new LevelStats(Hero1) { name = \"hero\"; level = 1; XP = 0; hitPoints = 50; combat = 5; toughness = 3;"
           "    speed = 4; attack1 = \"Slash\"; };"
           "  new LevelStats(Hero2) { name = \"hero\"; level = 2; XP = 100; hitPoints = 60; combat = 7; toughness = 3;"
           "    speed = 4; attack1 = \"Slash\"; attack2 = \"Kick\"; };"
           "  new LevelStats(Hero3) { name = \"hero\"; level = 3; XP = 300; hitPoints = 75; combat = 7; toughness = 5;"
           "    speed = 4; attack1 = \"Slash\"; attack2 = \"Kick\"; };"
           "  new LevelStats(Flat1) { name = \"flat\"; level = 1; XP = 40; };"
           "  new LevelStats(Flat2) { name = \"flat\"; level = 2; XP = 40; };"
           "  new LevelStats(Flat3) { name = \"flat\"; level = 3; XP = 500; };"
           "  new LevelStats(defaultLevelStat) { name = \"default\"; level = 1; };"
           "};"
           "new Attack(Slash); new Attack(Kick);"
           "new GameState(Story) { RuviName = \"Ruvi\"; BramCurrentWeapon = 1; PlayerCurrentWeapon = 2;"
           "  OrrinCurrentWeapon = 0; };"
           "datablock ShapeBaseData(Gem) { iconBitmap = \"ui/gem\"; };"
           "new GuiControlProfile(CombatVictoryGuiNameTextProfile) {};"
           "new GuiControlProfile(CombatVictoryGuiNameTextProfileSmall) {};"
           "function CombatVictorySetHappyCrap() { $log = $log @ \"happy;\"; }"
           "function CombatVictorySetNormalCrap() { $log = $log @ \"normal;\"; }"
           "function combatEndPresentationDone(%flag) { $log = $log @ \"combatEndPresentationDone \" @ %flag @ \";\"; }"
           "$KORUB::Combat::OverKillBonus = \"1.5\";");
      std::string gui = "new GuiControl(CombatVictoryGui) { extent = \"1280 800\"; visible = false;";
      for (const char* hero : kHeroes)
         gui += heroPanel(hero);
      gui += "new GuiControl(CombatVictoryGuiItems) { extent = \"1280 200\"; visible = false;" + itemBar(1) +
             itemBar(2) + "}; };"
             "new GuiControl(CombatVictoryGuiSpecialAttackInfo) { extent = \"1280 800\"; visible = false;"
             "  new GuiControl(CombatVictoryGuiRuviKick) { extent = \"100 100\"; visible = false; };"
             "  new GuiControl(CombatVictoryGuiDEFAULT) { extent = \"100 100\"; visible = false; }; };"
             "new GuiMLTextCtrl(CombatVictoryClickToContinue) { extent = \"200 20\"; visible = false; };";
      show(gui);
      // Bram at level 2 on his way to the last level, Ruvi at the start, Orrin at the top.
      mBram->setXP(250);
      // With 0 experience a gain of 150 passes the 100 of level 2 but not the 300 of level 3, so
      // Ruvi gains exactly one level and one new attack.
      mRuvi->setXP(0);
      mOrrin->setXP(300);
      // The GUI above has panels for three heroes, so the fourth member leaves the party.
      party()->removeMember(mFourth);
      // Must follow the eval and show calls above, which create the level objects and the GUI.
      mgr().bindLevelObjects();
      // Drops whatever the set-up logged, because tests compare the log and the console lines
      // exactly or count them.
      takeLog();
      mConsole.clear();
   }
   void TearDown() override
   {
      // The base fixture is torn down while the director's rules are still installed; the saved
      // rules go back only afterwards, and ownership moves with them.
      PresentationTest::TearDown();
      CombatRules::install(std::move(mPreviousRules));
   }
   static std::string textOf(const std::string& name)
   {
      // A missing control yields a marker string, so the comparison fails with a readable message
      // and no null pointer is followed.
      auto* text = named<GuiTextCtrl>(name.c_str());
      return text ? text->getText() : "<missing>";
   }
   // Needs a control that exists; unlike textOf, it does not check the lookup.
   static bool visible(const std::string& name) { return named(name.c_str())->isVisible(); }
   static float bar(const char* hero)
   {
      return named<GuiLevelCtrl>((std::string("CombatVictory") + hero + "ExperienceBar").c_str())->getValue();
   }
   // Frames until the state is `until` (or idle); the states passed through and the frames spent.
   States runTo(std::uint32_t until, float dt, int* frames = nullptr, int limit = 2000)
   {
      // The starting state is the first entry, so seen[1] is the first state after it. The state
      // is sampled once per frame, and a state entered and left within a single frame would not be
      // listed.
      States seen{mgr().getState()};
      int n = 0;
      // Idle also ends the loop, and so does the frame limit, so callers check the final state and
      // do not assume that `until` was reached. At 0.05 s a frame, the default limit is 100 s of
      // screen time.
      while (n < limit && mgr().getState() != until && mgr().getState() != 0) {
         frame(dt);
         ++n;
         // Records changes only: a state held for thirty frames appears once.
         if (mgr().getState() != seen.back())
            seen.push_back(mgr().getState());
      }
      if (frames)
         *frames = n;
      return seen;
   }
   static bool contains(const States& seen, std::uint32_t state)
   {
      return std::find(seen.begin(), seen.end(), state) != seen.end();
   }

   // Owned by the fixture between SetUp and TearDown, then moved back into the rules.
   std::unique_ptr<CombatRules> mPreviousRules;
};

TEST_F(VictoryTest, PanelsStartFromTheHeroesAndAwardTheGainsAtOnce)
{
   eval("PresentationManager_CombatVictory(150, \"\");");
   // One short frame moves from the initial 46 to 47, where the panels are filled but the count
   // has not begun.
   frame(0.02f);
   EXPECT_EQ(mgr().getState(), 47u);
   struct Row {
      const char* hero;
      const char* experience;
      const char* earned;
      const char* level;
      bool barShown, maxShown;
      float bar;
      std::int32_t xpAfter;
   };
   // Bram's level runs from 100 to 300, so 250 fills (250 - 100) / 200 = 0.75 of the bar, and his
   // total becomes 400. Orrin is at the last level: he earns nothing, stays at 300 and shows the
   // maximum bitmap in place of a bar, so his bar value is not compared.
   const Row rows[] = {
      {"Bram", "Experience: 250", "Earned: 150", "Level 2", true, false, 150.0f / 200.0f, 400},
      {"Ruvi", "Experience: 0", "Earned: 150", "Level 1", true, false, 0.0f, 150},
      {"Orrin", "Experience: 300", "Earned: --", "Level 3", false, true, 0.0f, 300},
   };
   for (const Row& r : rows) {
      SCOPED_TRACE(r.hero);
      const std::string p = std::string("CombatVictory") + r.hero;
      EXPECT_EQ(textOf(p + "Experience"), r.experience);
      EXPECT_EQ(textOf(p + "EarnedText"), r.earned);
      EXPECT_EQ(textOf(p + "Level"), r.level);
      EXPECT_EQ(visible(p + "ExperienceBar"), r.barShown);
      EXPECT_EQ(visible(p + "MaxLevelBmp"), r.maxShown);
      if (r.barShown) {
         EXPECT_NEAR(bar(r.hero), r.bar, 1e-5f);
      }
      // The award is made before the count is shown, and an interrupt keeps it.
      EXPECT_EQ(named<Player>(r.hero)->mXP, r.xpAfter);
   }
   EXPECT_EQ(textOf("CombatVictoryRuviName"), "Ruvi");
   // The interrupt goes straight to idle from the middle of the lead-in; Bram's 400 shows that the
   // count was only display.
   eval("InterruptAndHideCombatVictoryPresentation();");
   EXPECT_EQ(mgr().getState(), 0u);
   EXPECT_EQ(mBram->mXP, 400);
}

TEST_F(VictoryTest, TheCountLevelsUpWaitsForClicksAndHandsBack)
{
   eval("PresentationManager_CombatVictory(150, \"\");");
   int frames = 0;
   // State 59 is where the finished count waits for a click, so the run stops there by itself.
   const States seen = runTo(59, 0.05f, &frames);
   // 1.5 s lead-in, a 1.5 s count with pauses after the level-ups, then the closing second.
   EXPECT_EQ(seen.front(), 46u);
   for (const std::uint32_t s : {47u, 48u, 49u, 50u, 51u, 52u, 53u, 56u, 58u, 59u})
      EXPECT_TRUE(contains(seen, s)) << s;
   // A lower bound only: the four parts add up to 5 s, about 100 frames of 0.05 s, and further
   // steps such as the stamps may take longer.
   EXPECT_GT(frames, int((1.5f + 1.5f + 1.0f + 1.0f) / 0.05f));
   EXPECT_EQ(mgr().getVictoryXPLeft(), 0.0f);
   // Ruvi reached level 2 (a new attack), Bram the last level.
   EXPECT_EQ(textOf("CombatVictoryRuviLevel"), "Level 2");
   // The gain is the difference between the two level rows, 60 - 50 hit points, and likewise 7 - 5
   // for the attack below.
   EXPECT_EQ(textOf("CombatVictoryRuviHitPointsText"), "Hit Points +10");
   EXPECT_EQ(textOf("CombatVictoryRuviAttackText"), "Attack +2");
   // Toughness and speed are equal in rows 1 and 2, and a gain of zero hides its text.
   EXPECT_FALSE(visible("CombatVictoryRuviDefenceText"));
   EXPECT_FALSE(visible("CombatVictoryRuviSpeedText"));
   EXPECT_TRUE(visible("CombatVictoryRuviLevelUpStamp"));
   EXPECT_TRUE(visible("CombatVictoryRuviNewAttackSplat"));
   EXPECT_EQ(textOf("CombatVictoryRuviExperience"), "Experience: 150");
   EXPECT_EQ(textOf("CombatVictoryBramLevel"), "Level 3");
   // Bram's 400 passes the 300 of level 3, where toughness goes from 3 to 5.
   EXPECT_EQ(textOf("CombatVictoryBramDefenceText"), "Defense +2");
   // Once the last level is reached, the panel looks like Orrin's at the start: dashes for the
   // gain and the maximum bitmap.
   EXPECT_EQ(textOf("CombatVictoryBramEarnedText"), "Earned: --");
   EXPECT_TRUE(visible("CombatVictoryBramMaxLevelBmp"));
   EXPECT_STREQ(named<GuiBitmapCtrl>("CombatVictoryBramIcon")->getBitmapName(),
                "korub/data/ui/dialog/Dialog_Bram_happy");
   // Two heroes level up, yet the happy function is logged once.
   EXPECT_EQ(takeLog(), "happy;");
   EXPECT_TRUE(visible("CombatVictoryClickToContinue"));

   // A click ends the count; Ruvi's new attack shows its own panel and waits for a click.
   eval("PresentationManager_CombatVictoryGuiClick();");
   EXPECT_EQ(runTo(66, 0.05f).back(), 66u);
   EXPECT_FALSE(visible("CombatVictoryGuiRuvi"));
   EXPECT_TRUE(visible("CombatVictoryGuiRuviKick"));
   EXPECT_STREQ(named<GuiBitmapCtrl>("CombatVictoryBramIcon")->getBitmapName(),
                "korub/data/ui/dialog/Dialog_Bram_angry");
   // A quarter of a second without input shows that state 66 does not run out on a timer.
   for (int i = 0; i < 5; ++i)
      frame(0.05f);
   EXPECT_EQ(mgr().getState(), 66u) << "the wait holds until the click";
   eval("PresentationManager_CombatVictoryGuiClick();");
   EXPECT_EQ(runStates(0.05f).back(), 0u);
   EXPECT_FALSE(visible("CombatVictoryGuiRuviKick"));
   EXPECT_FALSE(visible("CombatVictoryGui"));
   const std::string log = takeLog();
   // Only the two ends of the log are fixed. The tail of 42 characters is the length of the final
   // two calls, which must come last and in this order.
   EXPECT_EQ(log.substr(0, 7), "normal;");
   EXPECT_EQ(log.substr(log.size() - 42), "combatEndPresentationDone 1;enableMainGUI;");
}

TEST_F(VictoryTest, NoExperienceSkipsTheCountAndAClickSpeedsUpTheRest)
{
   struct Case {
      const char* name;
      int xp;
      bool clickInCount;
   };
   const Case cases[] = {{"no experience", 0, false}, {"normal", 150, false}, {"clicked", 150, true}};
   std::map<std::string, int> framesTo59;
   for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      // Each start awards its gain immediately, so without the reset the third case would begin at
      // 400 and 150 and have fewer level-ups to count. Orrin needs none, since he earns nothing at
      // the top.
      mBram->setXP(250);
      mRuvi->setXP(0);
      mgr().beginCombatVictory(c.xp, "");
      States seen = runTo(49, 0.05f);
      // This is the number of states passed up to 49, not of frames, so the comparison rests
      // mainly on the frames spent after it.
      int before = int(seen.size());
      if (c.clickInCount)
         mgr().combatVictoryClick();
      int frames = 0;
      seen = runTo(59, 0.05f, &frames);
      framesTo59[c.name] = frames + before;
      EXPECT_EQ(mgr().getState(), 59u);
      if (c.xp == 0) {
         EXPECT_FALSE(contains(seen, 50u));
         // The run begins in 49, which is therefore seen[0]; the next entry shows the jump over
         // 50.
         EXPECT_EQ(seen[1], 51u) << "49 goes straight to 51";
         EXPECT_EQ(textOf("CombatVictoryRuviLevel"), "Level 1");
      }
      // The click in state 49 sets the fast-forward, and it must still be on when 59 is reached.
      EXPECT_EQ(mgr().isFastForward(), c.clickInCount);
      mgr().interruptCombatVictory();
   }
   // The clicked run must take less than a third of the normal one; if normal took 120 frames,
   // clicked would have to stay under 40.
   EXPECT_LT(framesTo59["clicked"] * 3, framesTo59["normal"]);
}

// Checks the pips twice for each row: after the first frame, when they show the old bonus, and in
// state 56, after the splats have marked what was gained.
TEST_F(VictoryTest, WeaponPipsFollowTheLevelCapAndTheOverkills)
{
   struct Case {
      const char* hero;
      int weapon;   // the hero's weapon level
      int bonus;    // its bonus before
      int overkill; // overkills this fight
      const char* text;
      int shownPips; // pips shown (the cap)
      int bonusAfter;
   };
   // Weapon levels 1, 2 and 3 cap the bonus at 5, 10 and 15. The sum is capped before it is
   // multiplied: Ruvi's 8 + 9 becomes 10, which gives 15 damage, and Bram's 5 + 2 stays 5, which
   // gives 7.5 and prints as 7. Weapon level 0 has no bonus, so both the text and the pip row stay
   // empty.
   const Case cases[] = {
      {"Bram", 1, 1, 3, "Overkill Bonus: +6 damage", 5, 4}, // 4 × 1.5
      {"Bram", 1, 5, 2, "Overkill Bonus: +7 damage", 5, 5}, // at the cap: 7.5 truncated
      {"Ruvi", 2, 8, 9, "Overkill Bonus: +15 damage", 10, 10},
      {"Orrin", 3, 0, 0, "Overkill Bonus: +0 damage", 15, 0},
      {"Orrin", 0, 0, 4, "", 0, 0},
   };
   // Ruvi's values are stored under names that begin with "Player", so the field cannot be built
   // from the hero's name.
   const std::map<std::string, const char*> weaponField{
      {"Bram", "BramCurrentWeapon"}, {"Ruvi", "PlayerCurrentWeapon"}, {"Orrin", "OrrinCurrentWeapon"}};
   const std::map<std::string, const char*> bonusField{
      {"Bram", "BramWeaponBonus"}, {"Ruvi", "PlayerWeaponBonus"}, {"Orrin", "OrrinWeaponBonus"}};
   for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.hero) + " weapon " + std::to_string(c.weapon));
      CombatRules& rules = CombatRules::current();
      // The weapon level is a plain field, written with index -1, while bonuses are an array with
      // one entry per weapon level, counted from 0: weapon 2 uses entry 1. Level 0 has no entry,
      // hence the guard.
      rules.setGameStateValue(weaponField.at(c.hero), -1, c.weapon);
      if (c.weapon >= 1)
         rules.setGameStateValue(bonusField.at(c.hero), c.weapon - 1, c.bonus);
      Player* player = named<Player>(c.hero);
      player->mPerfectSpecialKills = c.overkill;
      mgr().beginCombatVictory(0, "");
      frame(0.02f);
      const std::string p = std::string("CombatVictory") + c.hero;
      EXPECT_EQ(textOf(p + "WeaponDamageBonus"), c.text);
      EXPECT_EQ(visible(p + "Pips"), c.weapon >= 1);
      // Adding 0 returns the stored bonus unchanged. It already holds the new value after one
      // frame, though the pips still show the old one.
      EXPECT_EQ(player->addWeaponDamageBonus(0), c.bonusAfter);
      if (c.weapon >= 1) {
         for (int j = 0; j < 15; ++j) {
            const std::string pip = p + "WeaponPip" + std::to_string(j);
            // Pips at or above the cap stay hidden, and of those shown the first c.bonus have the
            // filled bitmap.
            EXPECT_EQ(visible(pip), j < c.shownPips) << j;
            if (j < c.shownPips) {
               EXPECT_STREQ(named<GuiBitmapCtrl>(pip.c_str())->getBitmapName(),
                            j < c.bonus ? "korub/data/ui/agency/dot_n" : "korub/data/ui/agency/dot_i")
                   << j;
            }
         }
      }
      runTo(56, 0.05f);
      // The splats run from the old bonus to the new one less 1.
      if (c.weapon >= 1)
         for (int j = 0; j < c.shownPips; ++j) {
            // A gain from 1 to 4 splats pips 1, 2 and 3; from 8 to 10, pips 8 and 9. At the cap
            // the bonus does not change, so the range is empty and no pip may splat.
            const bool splatted = j >= std::min(c.bonus, c.bonusAfter) && j < c.bonusAfter && c.bonusAfter > c.bonus;
            const std::string pip = p + "WeaponPip" + std::to_string(j);
            EXPECT_EQ(std::string(named<GuiBitmapCtrl>(pip.c_str())->getBitmapName()) == "korub/data/ui/agency/dot_splat",
                      splatted)
                << j;
         }
      mgr().interruptCombatVictory();
      // Bram and Orrin appear in more than one row, so the overkills must not carry over to the
      // next.
      player->mPerfectSpecialKills = 0;
   }
}

TEST_F(VictoryTest, ItemsMergeByNameAndSplatIntoTheirBar)
{
   eval("$firstTime = 0;");
   // The list is read as pairs of name and count. Story exists but is a GameState, NoSuchItem does
   // not exist, and the last name has no count. Two distinct items remain, which selects bar 2.
   mgr().beginCombatVictory(0, "Trinket 2 Story 1 Trinket 3 Gem MAX NoSuchItem 4 Dangling");
   EXPECT_EQ(runTo(57, 0.05f).back(), 57u);
   EXPECT_TRUE(mConsole.contains("victory item Story is no ShapeBaseData; skipped"));
   EXPECT_TRUE(mConsole.contains("victory item NoSuchItem is no ShapeBaseData; skipped"));
   EXPECT_TRUE(visible("CombatVictoryGuiItemBar2"));
   EXPECT_TRUE(visible("CombatVictoryGuiItems"));
   EXPECT_EQ(runTo(58, 0.05f).back(), 58u);
   auto* bar = named<GuiControl>("CombatVictoryGuiItemBar2");
   // Takes children by index without a type check, relying on the order laid down in itemBar.
   auto childOf = [](GuiControl* parent, int i) { return static_cast<GuiControl*>(parent->at(i)); };
   // Trinket: 2 + 3, a count; Gem: the maximum marker.
   GuiControl* trinketIcon = childOf(bar, 1);
   EXPECT_STREQ(static_cast<GuiTextCtrl*>(childOf(trinketIcon, 1))->getText(), "x5");
   EXPECT_TRUE(childOf(trinketIcon, 1)->isVisible());
   // The marker is a child of the icon bitmap, one level deeper than the count; an item shows one
   // or the other.
   EXPECT_FALSE(childOf(childOf(trinketIcon, 0), 0)->isVisible());
   EXPECT_STREQ(static_cast<GuiBitmapCtrl*>(childOf(trinketIcon, 0))->getBitmapName(), "ui/card_n");
   GuiControl* gemIcon = childOf(bar, 3);
   EXPECT_FALSE(childOf(gemIcon, 1)->isVisible());
   EXPECT_TRUE(childOf(childOf(gemIcon, 0), 0)->isVisible());
   EXPECT_TRUE(childOf(bar, 2)->isVisible());
   // The shake moves the bar, so the exact starting position has to come back when the splats are
   // over.
   EXPECT_EQ(bar->getPosition(), Point2F(100, 600)) << "the shake ends at home";
}

TEST_F(VictoryTest, AMissingItemBarPieceWarnsOnceAndTheScreenStillEnds)
{
   // Removes the icon splat of the only pair and leaves its background, so the screen finds half a
   // pair.
   eval("CombatVictoryGuiItemBar1.getObject(1).delete();");
   mgr().beginCombatVictory(0, "Trinket 1");
   EXPECT_EQ(runTo(59, 0.05f).back(), 59u);
   int warnings = 0;
   // The whole run to state 59 is searched, so a warning repeated on each frame would raise the
   // count above 1. Each match adds true as 1.
   for (const std::string& line : mConsole.texts())
      warnings += line.find("AwardItemsSplat: can't find icon splat control!") != std::string::npos;
   EXPECT_EQ(warnings, 1);
}

TEST_F(VictoryTest, FirstTimeItemsPopUpOneByOneWithTheScreensOwnCursor)
{
   // The popup stub parses words of its own in the middle of the item walk. Gem must still follow
   // Trinket, so the screen's place in its list cannot depend on the script's word functions.
   eval("$firstTime = 1;"
        "function ShowAdventureItemPopup(%item) { $log = $log @ \"popup \" @ %item @ \";\";"
        "  getWord(\"x y z\", 2); }");
   mgr().beginCombatVictory(0, "Trinket 1 Gem 2");
   runTo(59, 0.05f);
   takeLog();
   mgr().combatVictoryClick();
   EXPECT_EQ(runTo(73, 0.05f).back(), 73u);
   EXPECT_EQ(takeLog(), "normal;popup Trinket;");
   // The popup state holds over several frames, and no second popup may be logged until the first
   // is clicked.
   for (int i = 0; i < 3; ++i)
      frame(0.05f);
   EXPECT_EQ(mgr().getState(), 73u);
   eval("PresentationManager_AdventureItemPopupClicked();");
   frame(0.05f);
   EXPECT_EQ(takeLog(), "popup Gem;");
   // No item is left after Gem, so this click lets the screen run on to idle.
   eval("PresentationManager_AdventureItemPopupClicked();");
   EXPECT_EQ(runStates(0.05f).back(), 0u);
   EXPECT_EQ(takeLog(), "combatEndPresentationDone 1;enableMainGUI;");
}

TEST_F(VictoryTest, InterruptInAnyStateHidesEverything)
{
   for (const std::uint32_t at : {47u, 49u, 57u, 59u, 66u}) {
      SCOPED_TRACE(at);
      // Ruvi must start below level 2 on each pass, because state 66 appears only when a new
      // attack was gained.
      mBram->setXP(250);
      mRuvi->setXP(0);
      mgr().beginCombatVictory(150, "Trinket 1");
      for (int i = 0; i < 2000 && mgr().getState() != at && mgr().getState() != 0; ++i) {
         frame(0.05f);
         // State 59 waits for a click, so the one target beyond it needs this push; for the others
         // the loop stops before or at 59.
         if (mgr().getState() == 59u && at > 59u)
            mgr().combatVictoryClick();
      }
      // The loop also ends at idle or at its limit, so this stops the test before an interrupt
      // that would prove nothing.
      ASSERT_EQ(mgr().getState(), at);
      eval("InterruptAndHideCombatVictoryPresentation();");
      EXPECT_EQ(mgr().getState(), 0u);
      for (const char* name : {"CombatVictoryGui", "CombatVictoryGuiBram", "CombatVictoryGuiRuvi",
                               "CombatVictoryGuiItems", "CombatVictoryGuiSpecialAttackInfo",
                               "CombatVictoryClickToContinue", "CombatVictoryRuviLevelUpStamp", "CombatVictoryBramPips"})
         EXPECT_FALSE(visible(name)) << name;
      // Alpha is checked besides visibility, so that the prompt does not start half faded in on
      // the next screen.
      EXPECT_EQ(named<GuiMLTextCtrl>("CombatVictoryClickToContinue")->getAlpha(), 0.0f);
   }
}

TEST_F(VictoryTest, ABarWithEqualLevelBoundsShowsFull)
{
   ASSERT_TRUE(mOrrin->setDataBlock(named<GameBaseData>("FlatWalker")));
   mOrrin->setXP(40);
   // Set by hand after the experience, because 40 meets the thresholds of both level 1 and level
   // 2. At level 1 the range is 40 to 40, and the plain fraction would be 0 / 0.
   mOrrin->mLevel = 1;
   mgr().beginCombatVictory(0, "");
   frame(0.02f);
   EXPECT_TRUE(visible("CombatVictoryOrrinExperienceBar"));
   EXPECT_FLOAT_EQ(bar("Orrin"), 1.0f);
}


TEST_F(VictoryTest, AQueuedEndOfCombatMovieFollowsTheScreen)
{
   // Queued before the screen starts, with a script to go with the movie; the screen must pick it
   // up at its end.
   eval("PresentationManager_SetEndOfCombatEncounterNIS(\"movies/after.swf\", \"afterFight();\");");
   mgr().beginCombatVictory(0, "");
   runTo(59, 0.05f);
   takeLog();
   mgr().combatVictoryClick();
   EXPECT_EQ(runTo(GuiPresentationManager::SlideFirst, 0.05f).back(), std::uint32_t(GuiPresentationManager::SlideFirst));
   // The usual ending adds enableMainGUI, as other tests here show; with a movie queued that call
   // has to be absent at this point.
   EXPECT_EQ(takeLog(), "normal;combatEndPresentationDone 1;") << "no main GUI before the movie";
   EXPECT_TRUE(named("RegularBorderGui")->isVisible());
   EXPECT_FALSE(mgr().isMiniGame());
}

TEST_F(VictoryTest, ALeadInEqualToItsWaitEndsAFrameLater)
{
   // 1.5 s in frames of 0.5 s: the timer must pass the wait, not reach it.
   struct Case {
      float dt;
      int framesIn48;
   };
   // At 0.5 s the timer reads exactly 1.5 after three frames and needs a fourth; at 0.75 s it does
   // so after two and needs a third. Both steps are exact in binary, so equality is really hit. At
   // 0.4 s the fourth frame gives 1.6 and passes the wait without ever equalling it.
   for (const Case c : {Case{0.5f, 4}, Case{0.4f, 4}, Case{0.75f, 3}}) {
      SCOPED_TRACE(c.dt);
      mgr().beginCombatVictory(0, "");
      frame(c.dt);
      frame(c.dt);
      ASSERT_EQ(mgr().getState(), 48u);
      int frames = 0;
      // The bound of 20 frames turns a state that never ends into a failed comparison instead of a
      // hang.
      while (mgr().getState() == 48u && frames < 20) {
         frame(c.dt);
         ++frames;
      }
      EXPECT_EQ(frames, c.framesIn48);
      mgr().interruptCombatVictory();
   }
}

} // namespace
