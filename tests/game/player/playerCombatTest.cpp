// Combat hooks through the console: encounters by proximity, the attack choice, the weapon
// bonus, the hit counter, level-stat gains and the opponent and flag methods.
#include "playerFixture.h"

#include "combat/behaviour/aiBehaviourModifier.h"
#include "combat/combatRules.h"
#include "combat/items/combatItem.h"
#include "game/screens/guiPresentationManager.h"
#include "sim/marker.h"

#include <map>
#include <string>

using namespace PlayerFixtures;

namespace {

// Weapons are script objects with kind = "Weapon"; the game state is a map.
class FightRules : public ShapeBaseFixtures::FakeCombatRules {
public:
   // A null object and an unset field both read as an empty string, so the callers below can
   // compare and concatenate without a null check.
   static std::string field(SimObject* object, const char* name, const char* index = nullptr)
   {
      const char* text = object ? object->readField(StringTable::insert(name), index) : nullptr;
      return text ? text : "";
   }
   bool getWeapon(SimObject* object, WeaponRecord& out) override
   {
      // This also turns away a null object, since its kind reads as empty. The record is left
      // untouched in that case.
      if (field(object, "kind") != "Weapon")
         return false;
      out.isGun = field(object, "isGun") == "1";
      // The leading "0" keeps std::stof from throwing on an empty field: "" becomes "0" and gives
      // 0, while "2.5" becomes "02.5" and still gives 2.5.
      out.adjustedPowerRating = std::stof("0" + field(object, "rating"));
      return true;
   }
   std::int32_t getGameStateValue(const char* name, std::int32_t index) override
   {
      // Name and index are joined into one key, so index -1 gives "PlayerCurrentWeapon-1". Reading
      // a key that was never set inserts it with 0, which makes 0 the value of all unset state.
      return state[std::string(name) + std::to_string(index)];
   }
   void setGameStateValue(const char* name, std::int32_t index, std::int32_t value) override
   {
      state[std::string(name) + std::to_string(index)] = value;
   }
   std::map<std::string, std::int32_t> state;
};

// Fixture for the combat tests. It installs FightRules as the combat rules, so weapons come from
// script objects and saved counters land in a map that the tests fill and inspect directly. Ruvi
// is the character under test and the default player, and script callbacks report through $log.
class PlayerCombat : public PlayerTest {
protected:
   void SetUp() override
   {
      PlayerTest::SetUp();
      auto rules = std::make_unique<FightRules>();
      // The raw pointer is taken before the move, because the local unique_ptr is empty afterwards
      // and the installed rules are owned elsewhere. It is valid only as long as these rules stay
      // installed.
      mFight = rules.get();
      CombatRules::install(std::move(rules));
      // The character type is what ties a fighter to its level records: AttackChoice below names
      // its record "hero" as well.
      run("datablock PlayerData(Fighter : Walker) { characterType = \"hero\"; };");
      mHero = makePlayer("Fighter", "Ruvi");
      Player::setDefaultPlayer(mHero);
      Con::setVariable("log", "");
   }
   void place(Player* player, float x, float y)
   {
      MatrixF at;
      at.setPosition(Point3F(x, y, 0));
      player->setWorldTransform(at);
   }
   static std::string log() { return Con::getVariable("log"); }
   FightRules* mFight = nullptr;
   Player* mHero = nullptr;
};

TEST_F(PlayerCombat, ATauntFirstThenTheEncounterBeginsItsTransition)
{
   run("function Fighter::onTaunt(%db, %who) { $log = $log @ \"taunt(\" @ %who.getName() @ \")\"; }"
       "function EncounterScript::beginTransition(%this, %group, %player) {"
       "   $log = $log @ \"begin(\" @ (%group == EncounterGroup.getId()) @ \",\" @ (%player == Ruvi.getId()) @ \")\"; }"
       "new ScriptObject(EncounterScript); new CombatDirector(Director);"
       "new SimGroup(Level) {"
       "   new SimGroup(Camp);"
       "   new SimGroup(EncounterGroup) {"
       "      new Encounter(Ambush) { active = 1; script = \"EncounterScript\"; }; }; };");
   Player* orc = makePlayer("Fighter", "Orc");
   // Orc gets no encounter of its own. It sits in Camp, next to EncounterGroup, so the encounter
   // has to be found by way of the surrounding groups.
   run("Camp.add(Orc);");
   place(orc, 6, 0); // inside the taunt radius 8, outside the combat radius 4
   mHero->testForCombatProximity();
   EXPECT_EQ(log(), "taunt(Orc)");
   EXPECT_FALSE(mHero->mInCombat);

   // At distance 3 Orc is inside both radii. The first pass at distance 6 spent the taunt, so this
   // one goes on to the encounter and must not taunt again.
   place(orc, 3, 0); // the taunt is done: the combat radius counts from this pass on
   mHero->testForCombatProximity();
   EXPECT_EQ(log(), "taunt(Orc)begin(1,1)");
   EXPECT_TRUE(mHero->mInCombat);
   EXPECT_EQ(eval("return Director.combatIsActive();"), "1");
   EXPECT_EQ(eval("return Orc.getEncounter();"), eval("return Ambush.getId();")) << "the search is kept";

   // In a fight no scan runs.
   mHero->testForCombatProximity();
   EXPECT_EQ(log(), "taunt(Orc)begin(1,1)");
}

TEST_F(PlayerCombat, TheControlPlayersTickScansOnlyWithoutAPresentationAndWithClicking)
{
   run("function Fighter::onTaunt(%db, %who) { $log = $log @ \"taunt\"; }");
   Player* orc = makePlayer("Fighter", "Orc");
   place(orc, 6, 0);
   GuiPresentationManager& presentations = getPresentationManager();
   struct Case {
      const char* what;
      bool clickingDisabled;
      bool presentation;
      const char* log;
   };
   // The order matters. A character taunts only once, so the case that does scan comes last;
   // placed earlier, it would use up the taunt and the empty logs after it would prove nothing.
   for (const Case c : {Case{"clicking disabled", true, false, ""}, {"a presentation runs", false, true, ""},
                        {"neither", false, false, "taunt"}}) {
      // Clears what the previous case set, so each case has a single condition in force.
      presentations.reset();
      presentations.setClickingDisabled(c.clickingDisabled);
      if (c.presentation)
         presentations.beginLevelIntro(nullptr, nullptr);
      Con::setVariable("log", "");
      mHero->processTick(nullptr);
      EXPECT_EQ(log(), c.log) << c.what;
   }
   // The manager is reached by reference and outlives this test, so its state is put back for
   // whatever runs next.
   presentations.reset();
}

TEST_F(PlayerCombat, MissingEncounterOrGroupSkipsTheCharacter)
{
   Player* lost = makePlayer("Fighter", "Lost");
   // With the taunt marked as done, distance 1 counts for the combat radius at once and a single
   // pass reaches the encounter search.
   lost->hasTaunted = true;
   place(lost, 1, 0);
   lines();
   mHero->testForCombatProximity();
   EXPECT_TRUE(printed("TestForCombatProximity: Can't find combat encounter object for: Lost."));

   // An encounter outside any group.
   run("new Encounter(Loose) { active = 1; };");
   SimObject* loose = Sim::findObjectByPath("Loose");
   ASSERT_NE(loose, nullptr);
   // Creation may already have put the object into a group. It is taken out here, since the second
   // message needs an encounter that is found but has no parent.
   if (loose->getGroup())
      loose->getGroup()->removeObject(loose);
   // With the field set, the search that failed above is no longer needed, and the pass gets as
   // far as asking for the encounter's group.
   run("Lost.encounter = Loose;"); // the script field names the encounter
   ASSERT_EQ(lost->getEncounter(), loose);
   mHero->testForCombatProximity();
   EXPECT_TRUE(printed("TestForCombatProximity: Can't find group for: Lost."));
   EXPECT_FALSE(mHero->mInCombat);
   loose->deleteObject();
   EXPECT_EQ(lost->getEncounter(), nullptr) << "the reference clears itself";
}

TEST_F(PlayerCombat, WeaponBonusGrowsAllCountersAndCapsTheCurrentLevel)
{
   struct Case {
      const char* hero;
      std::int32_t level;
      std::int32_t amount;
      std::int32_t before[3];
      std::int32_t result;
      std::int32_t after[3];
   };
   // The amount is added to all three counters, then the counter of the current weapon level is
   // capped at 5, 10 or 15 for levels 1 to 3 and returned. In the first row 4 + 3 = 7 is cut to 5,
   // while 9 and 14 grow to 12 and 17. In the third row adding 0 still cuts 20 to 15. Level 4 has
   // no counter, so the result is 0 although all three still grow, uncapped.
   const Case cases[] = {
       {"Ruvi", 1, 3, {4, 9, 14}, 5, {5, 12, 17}},
       {"Ruvi", 2, 3, {4, 9, 14}, 10, {7, 10, 17}},
       {"Ruvi", 3, 0, {0, 0, 20}, 15, {0, 0, 15}},
       {"Ruvi", 4, 2, {1, 1, 1}, 0, {3, 3, 3}},
   };
   for (const Case& c : cases) {
      SCOPED_TRACE(c.level);
      // Emptied for each case so no counter or weapon level carries over from the row before.
      mFight->state.clear();
      mFight->state["PlayerCurrentWeapon-1"] = c.level;
      for (int i = 0; i < 3; ++i)
         mFight->state["PlayerWeaponBonus" + std::to_string(i)] = c.before[i];
      EXPECT_EQ(mHero->addWeaponDamageBonus(c.amount), c.result);
      for (int i = 0; i < 3; ++i)
         EXPECT_EQ(mFight->state["PlayerWeaponBonus" + std::to_string(i)], c.after[i]) << i;
   }
   // Bram by his name in any case; a stranger gets nothing.
   mFight->state["BramCurrentWeapon-1"] = 1;
   Player* bram = makePlayer("Fighter", "BRAM");
   EXPECT_EQ(eval(std::string("return ") + bram->getIdString() + ".getCurrentWeaponDamageBonus();"), "0");
   // The cap applies even when nothing is added: 9 is above the level 1 limit and comes back as 5.
   mFight->state["BramWeaponBonus0"] = 9;
   EXPECT_EQ(bram->addWeaponDamageBonus(0), 5);
   Player* stranger = makePlayer("Fighter", "Stranger");
   EXPECT_EQ(stranger->addWeaponDamageBonus(50), 0);
}

TEST_F(PlayerCombat, HitCounterStopsAtFortyAndSavesForTheHeroes)
{
   // One call more than the limit. The last call still returns 1, but the counter stays at 40.
   for (int i = 0; i < 41; ++i)
      EXPECT_EQ(eval("return Ruvi.incrementHitCounter();"), "1");
   EXPECT_EQ(eval("return Ruvi.getHitCounter();"), "40");
   EXPECT_EQ(mFight->state["RuviHitCounter-1"], 40);
   struct Case {
      std::int32_t counter;
      const char* multiplier;
   };
   // The first two hits give no bonus. From the third on, the values fit 1 + 0.03 * (counter - 2):
   // 3 gives 1.03, and 40 gives 1 + 0.03 * 38 = 2.14.
   for (const Case& c : {Case{0, "1"}, Case{2, "1"}, Case{3, "1.03"}, Case{40, "2.14"}}) {
      run("Ruvi.loadHitCounter(" + std::to_string(c.counter) + ");");
      EXPECT_EQ(eval("return Ruvi.getHitCounterMultiplier();"), c.multiplier) << c.counter;
   }
   EXPECT_EQ(mFight->state["RuviHitCounter-1"], 40) << "loading saves nothing";
   // Unlike loading, a reset is written to the game state, so the saved 40 turns into 0.
   run("Ruvi.resetHitCounter();");
   EXPECT_EQ(mFight->state["RuviHitCounter-1"], 0);

   makePlayer("Fighter", "Orrin");
   run("Orrin.setOrrin(true); Orrin.incrementHitCounter();");
   EXPECT_EQ(mFight->state["OrrinHitCounter-1"], 1);
   // Three answers joined into one text: Orrin is 1, Bram is 0 and party membership is 0.
   EXPECT_EQ(eval("return Orrin.isOrrin() @ Orrin.isBram() @ Orrin.inParty();"), "100");
}

// Level records offering three attacks to "hero"; a modifier whose row for three attacks
// gives 20, 40 and 0 (sum 60).
class AttackChoice : public PlayerCombat {
protected:
   void SetUp() override
   {
      PlayerCombat::SetUp();
      // The row index is the number of attacks minus one, so three attacks read
      // AttackProbabilities[2]. The three attack objects carry the names listed in the level
      // record, which is how a choice can be resolved to an object.
      run("new SimGroup(LevelStatObjects) {"
          "  new LevelStats(Hero1) { name = \"hero\"; level = 1; XP = 0; attack1 = \"Slash\"; attack2 = \"Kick\";"
          "     attack3 = \"Bite\"; hitPoints = 120; combat = 1; magic = 3; toughness = 0; speed = 4; }; };"
          "new Attack(Slash); new SingleTargetAttack(Kick); new PartyAttack(Bite);"
          "datablock AIBehaviourModifierData(Picky) { AttackProbabilities[2] = \"20 40 0 0 0 0\"; };");
   }
   // Chooses the given number of times and counts the results by attack name. An id that resolves
   // to no object is counted as "none", so empty columns show up in the tally too.
   std::map<std::string, int> draws(int count)
   {
      std::map<std::string, int> seen;
      for (int i = 0; i < count; ++i) {
         mHero->chooseNextAttack(nullptr);
         SimObject* attack = Sim::findObjectById(mHero->getNextAttackID());
         ++seen[attack ? attack->getName() : "none"];
      }
      return seen;
   }
};

TEST_F(AttackChoice, FrequenciesFollowTheModifierRowAndTheRestFallsToTheFirst)
{
   mHero->setAIBehaviour(dynamic_cast<AIBehaviourModifierData*>(Sim::findObjectByPath("Picky")));
   std::map<std::string, int> seen = draws(2000);
   // r in 0..19 Slash, 20..59 Kick, 60..99 falls through to column 0: Slash 60 %, Kick 40 %.
   EXPECT_NEAR(seen["Slash"], 1200, 90);
   // The choice is random, so the counts are compared within a margin. For 2000 draws at 60 or 40
   // percent the standard deviation is about 22, which makes 90 roughly four of them.
   EXPECT_NEAR(seen["Kick"], 800, 90);
   // A weight of 0 leaves the column no range of its own, and the unassigned rest goes to the
   // first column instead of the last, so Bite cannot come up.
   EXPECT_EQ(seen["Bite"], 0);

   // Without a modifier every column weighs 16 and each examined column warns once.
   mHero->setAIBehaviour(nullptr);
   lines();
   seen = draws(2000);
   EXPECT_TRUE(printed("Warning: couldn't find attack probabilities, using defaults"));
   // Six columns of 16 cover 96 of 100 values and the remaining 4 go to column 0. Slash therefore
   // gets 20 percent, or 400 draws, against 320 for Kick and for Bite.
   EXPECT_NEAR(seen["Slash"], 2000 * 20 / 100, 90); // 0..15 and 96..99
   EXPECT_NEAR(seen["Kick"], 2000 * 16 / 100, 90);
   EXPECT_NEAR(seen["Bite"], 2000 * 16 / 100, 90);
   // The three empty columns hold 3 * 16 = 48 percent, so about 960 draws end without an attack.
   EXPECT_NEAR(seen["none"], 2000 * 48 / 100, 120) << "columns 3..5 name no attack";
}

TEST_F(AttackChoice, AttacksByTypeAndLevelStatGains)
{
   // The index counts from 0, so 1 is the second attack. An index beyond the columns, such as 9,
   // falls back to the first attack, while 3 is a valid column that holds none and gives 0.
   EXPECT_EQ(eval("return Ruvi.getAttackByIndex(1);"), eval("return Kick.getId();"));
   EXPECT_EQ(eval("return Ruvi.getAttackByIndex(9);"), eval("return Slash.getId();"));
   EXPECT_EQ(eval("return Ruvi.getAttackByIndex(3);"), "0");

   // The starting values are chosen against the record so that hit points, magic and speed rise,
   // combat stays level and toughness falls.
   mHero->mBaseHitPoints = 100;
   mHero->mCombatRating = 1;
   mHero->mMagicRating = 1;
   mHero->mToughness = 2;
   mHero->mSpeed = 1;
   EXPECT_TRUE(mHero->applyLevelStats());
   // The bits follow the order of the increases below: 0x01 for hit points, 0x04 for magic and
   // 0x10 for speed. Combat is unchanged and toughness falls, so 0x02 and 0x08 stay clear.
   EXPECT_EQ(mHero->mStatIncreaseFlags, std::uint32_t(0x01 | 0x04 | 0x10));
   // Hit points go from 100 to 120, magic from 1 to 3 and speed from 1 to 4. The fall in toughness
   // from 2 to 0 is entered as 0, not as -2.
   EXPECT_EQ(mHero->mStatIncreases, (std::array<std::int32_t, 5>{20, 0, 2, 0, 3}));
   EXPECT_EQ(mHero->mToughness, 0) << "a fall is taken without a flag";
   EXPECT_EQ(mHero->mLevel, 1);

   // Equal bounds pin the speed to 5, although the record itself says 4.
   run("Hero1.minSpeed = 5; Hero1.maxSpeed = 5;");
   mHero->mSpeed = 7;
   EXPECT_TRUE(mHero->applyLevelStats());
   EXPECT_EQ(mHero->mSpeed, 5);
   // A fall in speed is recorded with its sign, 5 - 7 = -2, unlike the fall in toughness above. It
   // still raises no flag.
   EXPECT_EQ(mHero->mStatIncreases[4], -2);
   EXPECT_EQ(mHero->mStatIncreaseFlags & 0x10u, 0u);

   mHero->mLevel = 2; // above the record's level
   EXPECT_FALSE(mHero->applyLevelStats());
   EXPECT_EQ(mHero->mStatIncreaseFlags, 0u);
}

TEST_F(PlayerCombat, OpponentsFlagsAndWeapons)
{
   Player* foe = makePlayer("Fighter", "Foe");
   lines();
   run("Ruvi.setOpponent(Foe);");
   EXPECT_EQ(eval("return Ruvi.getOpponent();"), foe->getIdString());
   run("Ruvi.setOpponent(NoSuchThing);");
   EXPECT_TRUE(printed("setOpponent - Could not find player or prop to attack!"));
   run("Ruvi.onEndCombat();");
   EXPECT_EQ(eval("return Ruvi.getOpponent();"), "0");

   run("Ruvi.setCannotAttack();");
   EXPECT_EQ(eval("return Ruvi.getCannotAttack();"), "1");
   // Counting down twice from 1 must stop at 0 and not reach -1.
   run("Ruvi.setDistractionCount(1); Ruvi.decrementDistractionCount(); Ruvi.decrementDistractionCount();");
   EXPECT_EQ(eval("return Ruvi.getDistractionCount();"), "0");

   run("new ScriptObject(Blaster) { kind = \"Weapon\"; rating = 2.5; isGun = 1; };");
   // Without a weapon the rating is a neutral 1. Blaster's own rating takes its place once
   // FightRules accepts the object by its kind.
   EXPECT_EQ(eval("return Ruvi.getWeaponPowerRating();"), "1");
   run("Ruvi.setWeapon(Blaster);");
   EXPECT_EQ(eval("return Ruvi.getWeaponPowerRating();"), "2.5");
   lines();
   run("Ruvi.setWeaponByUpgradeNumber(13);");
   EXPECT_TRUE(printed("Unable to find weapon  for upgrade"));
   EXPECT_EQ(eval("return Ruvi.getWeaponPowerRating();"), "1") << "a missing weapon clears it";
}

TEST_F(PlayerCombat, TargetSelectionPrefersALivingFavouredTarget)
{
   Player* foe = makePlayer("Fighter", "Foe");
   Player* pet = makePlayer("Fighter", "Pet");
   // Foe is the only member of Enemies, so the random choice has one possible outcome. Pet belongs
   // to neither party and can be chosen only as the favourite.
   run("new Party(Enemies); Enemies.addMember(Foe); new Party(Nobody);");
   pet->mHitPoints = 5;
   struct Case {
      const char* favoured;
      std::int32_t petHitPoints;
      const char* party;
      SimObjectId chosen;
   };
   const Case cases[] = {
       {"", 5, "Enemies", foe->getId()},  // no favoured target: a random living member
       {"", 5, "Nobody", 0},              // nobody alive
       {"Pet", 5, "Nobody", pet->getId()}, // the favoured target while it lives
       {"Pet", 0, "Enemies", foe->getId()},
       {"Pet", 0, "Nobody", 0},
   };
   for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.favoured) + " " + std::to_string(c.petHitPoints) + " " + c.party);
      // An empty name removes the favourite left by the previous case.
      run(std::string("Ruvi.setFavouredTarget(\"") + c.favoured + "\");");
      pet->mHitPoints = c.petHitPoints;
      EXPECT_EQ(eval(std::string("return Ruvi.getAITargetSelection(") + c.party + ");"), std::to_string(c.chosen));
   }
   // Pet is made alive again before it is deleted, so it is the deletion and not missing hit
   // points that rules it out.
   pet->mHitPoints = 5;
   run("Ruvi.setFavouredTarget(Pet); Pet.delete();");
   EXPECT_EQ(eval("return Ruvi.getAITargetSelection(Enemies);"), foe->getIdString()) << "a deleted favourite is gone";
}

TEST_F(PlayerCombat, ProtectionsComeFromTheReturnMarkerUnlessScriptProtected)
{
   run("new Marker(Spot) { MeleeAttackProtected = true; RangedAttackProtected = false; };");
   Marker* spot = nullptr;
   ASSERT_TRUE(Sim::findObject("Spot", spot));
   mHero->setReturnMarker(spot);
   // Starts opposite to the marker's value, which shows that a refresh also clears protection and
   // does not merely add it.
   mHero->mRangedAttackProtected = true;
   mHero->refreshProtectionsFromReturnMarker();
   EXPECT_TRUE(mHero->mMeleeAttackProtected);
   EXPECT_FALSE(mHero->mRangedAttackProtected);

   // The marker now disagrees with the character. The value staying false shows that the refresh
   // copied nothing.
   run("Spot.RangedAttackProtected = true; Ruvi.setProtectionByScript(true);");
   mHero->refreshProtectionsFromReturnMarker();
   EXPECT_FALSE(mHero->mRangedAttackProtected) << "script protection keeps the character's own values";

   // Script protection is switched off first, because the refresh further down would otherwise
   // skip the marker and leave the melee protection set.
   run("Ruvi.setProtectionByScript(false); Ruvi.setIsBlockedFromAttack(false);");
   EXPECT_FALSE(spot->mMeleeAttackProtected) << "blocking writes through to the marker";
   EXPECT_FALSE(spot->mRangedAttackProtected);
   mHero->refreshProtectionsFromReturnMarker();
   EXPECT_FALSE(mHero->mMeleeAttackProtected);
}

TEST_F(PlayerCombat, ThrowingNeedsACombatItem)
{
   // Stick exists but is no CombatItem, so it must be turned away with the same line as a name
   // that finds nothing.
   run("datablock CombatItemData(RockData) { shapeFile = \"art/test/crate.dts\"; };"
       "new CombatItem(Rock) { dataBlock = RockData; }; new ScriptObject(Stick);");
   auto* rock = dynamic_cast<CombatItem*>(Sim::findObjectByPath("Rock"));
   ASSERT_NE(rock, nullptr);
   ASSERT_NE(rock->getBody(), nullptr);
   lines();
   run("Ruvi.throwItem(Stick, \"0 0 1\"); Ruvi.throwItem(NoSuchItem, \"0 0 1\");");
   EXPECT_EQ(lines(), (std::vector<std::string>{"throwItem - Could not find item!", "throwItem - Could not find item!"}));

   // Reads the body's velocity afresh on every call, so the same lambda serves both throws, and
   // converts ODE's dReal components to float.
   const auto velocity = [&] {
      const dReal* v = dBodyGetLinearVel(rock->getBody());
      return Point3F(float(v[0]), float(v[1]), float(v[2]));
   };
   run("Ruvi.throwItem(Rock, \"0 0 1\", \"0 6 0\");");
   EXPECT_EQ(rock->getWorldPosition(), Point3F(0, 0, 1)) << "placed at the start first";
   const Point3F arc = CombatItem::computeArcVelocity(Point3F(0, 0, 1), Point3F(0, 6, 0), false, 19.62f);
   EXPECT_NEAR((velocity() - arc).len(), 0.0f, 1e-4f);
   EXPECT_EQ(rock->getTargetObject(), mHero) << "the thrower is the throw's object";

   // The second throw replaces the velocity of the first instead of adding to it. Facing along +y,
   // for example, the result would be (0, 3, 5).
   run("Ruvi.throwItem(Rock, \"0 0 1\");");
   const Point3F forward = mHero->getForward();
   EXPECT_NEAR((velocity() - Point3F(3 * forward.x, 3 * forward.y, 5)).len(), 0.0f, 1e-4f)
       << "without a target tossed along the facing";
}

} // namespace
