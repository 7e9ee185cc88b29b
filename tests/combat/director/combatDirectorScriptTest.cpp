// The combat director through the real console with real characters: starting a fight from a
// group (spawn markers, a character met twice, the callbacks in order with every argument),
// the enemy limit, ending and leaving a fight, the party lookups, the initiative switches,
// the multiplier, the current director, and scripts that change the fight from its callbacks.
#include "combat/combatFixture.h"

#include "combat/director/directorCombatRules.h"
#include "game/world/npcSpawnMarker.h"

#include <algorithm>

using namespace CombatFixtures;

namespace {

// Drives a CombatDirector from script and checks the outcome both through console return values
// and in the C++ fields of the same objects. Each test starts from two heroes, an empty enemy
// party and a director joined to both parties. The director calls back into script, the callbacks
// append to $log, and takeLog() hands that text over and empties it, so one string shows which
// callbacks ran, in what order and with which arguments. Some tests also ask DirectorCombatRules,
// which is given no director and answers from the current one.
class DirectorScript : public CombatTest {
protected:
   // The characters and parties are made before the script runs because the script refers to them
   // by name.
   void SetUp() override
   {
      CombatTest::SetUp();
      mHero = fighter("Leader");
      mMate = fighter("Mate");
      mHeroes = party("Heroes");
      mFoes = party("Enemies");
      // The start callback logs who, index, enemy, alone and announce in that order, with a ? in
      // front if it runs on an object other than Director. A test may define the same function
      // again, which replaces this version.
      run("Enemies.setEnemyParty(true); Heroes.addMember(Leader); Heroes.addMember(Mate);"
          "new CombatDirector(Director); Director.setParties(Heroes, Enemies);"
          "function CombatDirector::onPlayerCombatStart(%this, %who, %index, %enemy, %alone, %announce) {"
          "   $log = $log @ (%this == Director.getId() ? \"\" : \"?\") @ %who.getName() SPC %index SPC %enemy SPC"
          "      %alone SPC %announce @ \";\"; }"
          "function CombatDirector::onCombatStart(%this) { $log = $log @ \"start;\"; }"
          "function CombatDirector::onCombatEnd(%this) { $log = $log @ \"end;\"; }");
      Sim::findObject("Director", mDirector);
      ASSERT_NE(mDirector, nullptr);
      // Empties the log so that a test's first takeLog() holds only its own callbacks.
      takeLog();
   }
   // Matches by substring, so a console line with extra text around the message still counts, and
   // a line holding it twice counts once.
   static std::size_t count(const std::vector<std::string>& lines, const std::string& part)
   {
      return std::size_t(std::count_if(lines.begin(), lines.end(),
                                       [&](const std::string& l) { return l.find(part) != std::string::npos; }));
   }
   Player* mHero = nullptr;
   // Some tests delete Mate from script. That does not clear this plain pointer, so it must not be
   // followed afterwards.
   Player* mMate = nullptr;
   Party* mHeroes = nullptr;
   Party* mFoes = nullptr;
   // Dangles in the same way once a script deletes Director; the tests that do so go on with
   // CombatDirector::current().
   CombatDirector* mDirector = nullptr;
};

TEST_F(DirectorScript, AFightStartsFromTheGroupInItsOrder)
{
   Player* orc = fighter("Orc");
   Player* goblin = fighter("Goblin");
   // Bringing Orc to the front makes the order Orc, OrcSpot, EmptySpot, Campfire, GoblinSpot, so
   // Orc is met directly before its marker names it again.
   run("new SimGroup(Camp) {"
       "   new NPCSpawnMarker(OrcSpot); new NPCSpawnMarker(EmptySpot); new ScriptObject(Campfire);"
       "   new NPCSpawnMarker(GoblinSpot); };"
       "Camp.add(Orc); Camp.bringToFront(Orc);"
       "OrcSpot.setSpawnedNPC(Orc); GoblinSpot.setSpawnedNPC(Goblin);");
   // Orc and Leader are wounded, one from each side, so that the 50 checked below proves the
   // refresh reaches both parties.
   orc->mHitPoints = 3;
   mHero->mHitPoints = 2;
   run("Director.setItemBeingThrown(true); Director.incrementComradeInitiativeMultiplier();");
   // A value other than 0, so that the later check shows beginCombat reset it. The multiplier
   // raised above serves the same purpose.
   mDirector->attackDelay = 3.0f;
   EXPECT_EQ(eval("return Director.beginCombat(Camp);"), "1");
   // Orc comes first and again through its marker (announced once); the empty marker and the
   // camp fire give nobody; then the player party by slot.
   EXPECT_EQ(takeLog(), "Orc 1 true false 1;Goblin 2 true false 1;Leader 0 false false 1;Mate 1 false false 1;start;");
   EXPECT_EQ(eval("return Enemies.getPartySize() SPC Enemies.getPlayer(0).getName() SPC Enemies.getPlayer(1).getName();"),
             "2 Orc Goblin");
   // Both sides get combat team 2; mIsEnemy is what tells them apart.
   for (Player* p : {orc, goblin, mHero, mMate}) {
      EXPECT_TRUE(p->mInCombat) << p->getName();
      EXPECT_EQ(p->mCombatTeam, 2) << p->getName();
      EXPECT_EQ(p->getHitPoints(), 50) << p->getName() << " at full hit points";
   }
   EXPECT_TRUE(orc->mIsEnemy);
   EXPECT_FALSE(mHero->mIsEnemy);
   EXPECT_EQ(eval("return Director.combatIsActive();"), "1");
   EXPECT_EQ(mDirector->attackDelay, 0.0f);
   EXPECT_EQ(mDirector->comradeInitiativeMultiplier, 1.0f);

   // The first name finds no object and the second finds one of the wrong type. Both are refused
   // before any callback runs.
   EXPECT_EQ(eval("return Director.beginCombat(NoSuchGroup);"), "0");
   EXPECT_EQ(eval("return Director.beginCombat(Campfire);"), "0") << "not a group";
   EXPECT_EQ(takeLog(), "");
}

TEST_F(DirectorScript, ALonePlayerAndTheOneShotHitPointRefresh)
{
   // With Mate gone the hero party has one member, which turns the alone argument to true. The
   // empty group still starts a fight.
   run("Heroes.removeMember(Mate); new SimGroup(Nobody);");
   mHero->mHitPoints = 2;
   // Turning the field off counts for one fight: beginCombat skips the refresh and sets the field
   // back to 1, so the second start heals Leader from 2 to 50.
   run("Director.restorePartyHitpoints = false;");
   EXPECT_EQ(eval("return Director.beginCombat(Nobody);"), "1");
   EXPECT_EQ(takeLog(), "Leader 0 false true 1;start;");
   EXPECT_EQ(mHero->getHitPoints(), 2) << "the refresh was skipped for this fight";
   EXPECT_EQ(eval("return Director.restorePartyHitpoints;"), "1");
   run("Director.beginCombat(Nobody);");
   EXPECT_EQ(mHero->getHitPoints(), 50);
}

TEST_F(DirectorScript, AThirteenthEnemyFightsOutsideTheParty)
{
   run("new SimGroup(Horde);");
   std::vector<Player*> horde;
   // Foe0 to Foe12 are thirteen enemies, one more than the party of twelve takes.
   for (int i = 0; i < 13; ++i) {
      horde.push_back(fighter(("Foe" + std::to_string(i)).c_str()));
      horde.back()->mHitPoints = 1;
      run("Horde.add(Foe" + std::to_string(i) + ");");
   }
   // Called for its effect alone: output from the setup is dropped so that the count covers
   // beginCombat.
   lines();
   run("Director.beginCombat(Horde);");
   EXPECT_EQ(count(lines(), "Too many enemy combatants, increase max size of parties or remove a dead combatant."), 1u);
   const std::string log = takeLog();
   // Foe11 is the twelfth member and gets index 12. Foe12 is not added, the size stays 12, and so
   // it is announced with the same index.
   EXPECT_NE(log.find("Foe11 12 true false 1;Foe12 12 true false 1;Leader 0"), std::string::npos) << log;
   EXPECT_EQ(mFoes->getMemberCount(), 12u);
   EXPECT_FALSE(mFoes->isInParty(horde.back()));
   EXPECT_TRUE(horde.back()->mInCombat);
   EXPECT_EQ(horde.back()->getHitPoints(), 50);
}

TEST_F(DirectorScript, EndingKeepsTheMembersAndLeavingDetachesTheEnemy)
{
   fighter("Orc");
   // Sets every flag and queues an attack by Leader, so that the checks after endCombat can tell
   // what is cleared from what is kept.
   run("new SimGroup(Camp); Camp.add(Orc); Director.beginCombat(Camp);"
       "Director.setEnemyBeingTargeted(1); Director.setPreparingSpecialAttackFlag(1); Director.setItemBeingThrown(1);"
       "Director.addCombatQueueItem(1, Leader, Orc, \"\", 0, 0, 0);");
   takeLog();
   run("Director.endCombat();");
   EXPECT_EQ(takeLog(), "end;");
   // Three answers joined without blanks: no active fight, no special attack in preparation, no
   // queued attack by Leader.
   EXPECT_EQ(eval("return Director.combatIsActive() @ Director.preparingSpecialAttack() @ Director.isAttackInQueue(Leader);"),
             "000");
   EXPECT_FALSE(mDirector->enemyBeingTargeted);
   // Unlike the other flags set above, this one outlives endCombat.
   EXPECT_TRUE(mDirector->itemBeingThrown);
   EXPECT_EQ(eval("return Heroes.getPartySize() SPC Enemies.getPartySize();"), "2 1");
   EXPECT_FALSE(mHero->mInCombat);
   EXPECT_EQ(mHero->mCombatTeam, 0);

   // Orc is still an enemy from the first fight when the second begins. One removal then empties
   // the party, so it was not added twice.
   run("Director.beginCombat(Camp); Director.removeFromEnemyParty(Leader); Director.removeFromEnemyParty(Orc);");
   Player* orc = nullptr;
   ASSERT_TRUE(Sim::findObject("Orc", orc));
   EXPECT_EQ(eval("return Enemies.getPartySize() SPC Heroes.getPartySize();"), "0 2") << "Hero is no enemy";
   EXPECT_FALSE(orc->mInCombat);
   EXPECT_TRUE(mHero->mInCombat);
}

TEST_F(DirectorScript, PartyLookups)
{
   fighter("Orc");
   fighter("Stranger");
   run("Enemies.addMember(Orc);");
   // The parties are given by name and turned into ids for the comparison; "0" stands for no
   // party.
   struct Case {
      const char* who;
      const char* party;
      const char* opposing;
   };
   const Case cases[] = {
       {"Leader", "Heroes", "Enemies"},
       {"Orc", "Enemies", "Heroes"},
       {"Stranger", "Enemies", "Enemies"}, // in neither party
       {"NoSuch", "0", "0"},
   };
   for (const Case& c : cases) {
      // getParty answers with an object id, so a party name is looked up with getId(), while "0"
      // is passed through as it is.
      const auto idText = [&](const char* name) { return name[0] == '0' ? std::string("0") : eval(std::string("return ") + name + ".getId();"); };
      EXPECT_EQ(eval(std::string("return Director.getParty(") + c.who + ");"), idText(c.party)) << c.who;
      EXPECT_EQ(eval(std::string("return Director.getOpposingParty(") + c.who + ");"), idText(c.opposing)) << c.who;
   }
   EXPECT_EQ(mDirector->otherParty(mFoes), mHeroes);
   EXPECT_EQ(mDirector->otherParty(mHeroes), mFoes);
   // The rules the characters ask answer from the current director.
   DirectorCombatRules rules;
   EXPECT_EQ(rules.findPartyOf(mMate), mHeroes);
   // Leader still belongs to Heroes, yet the lookup gives nothing: the director answers only while
   // both parties exist.
   run("Enemies.delete();");
   EXPECT_EQ(eval("return Director.getParty(Leader);"), "0") << "a party is missing";
   EXPECT_EQ(rules.findPartyOf(mMate), nullptr);
   run("new SimGroup(Camp);");
   EXPECT_EQ(eval("return Director.beginCombat(Camp);"), "0");
   // Neither the refused start nor this end reaches a callback.
   run("Director.endCombat();");
   EXPECT_EQ(takeLog(), "");
}

TEST_F(DirectorScript, InitiativeSwitchesAndTheMultiplier)
{
   DirectorCombatRules rules;
   EXPECT_TRUE(rules.isInitiativeClockRunning());
   run("Director.stopInitiative();");
   EXPECT_FALSE(rules.isInitiativeClockRunning());
   run("Director.restartInitiative(); Director.stopInitiative(42);");
   EXPECT_TRUE(rules.isInitiativeClockRunning()) << "an owner's stop leaves the global value";
   // An unpause with nothing paused leaves the count at 0 instead of taking it below.
   run("Director.unpauseInitiative();");
   EXPECT_EQ(mDirector->initiativePauseCount, 0u);
   run("Director.pauseInitiative(); Director.pauseInitiative();");
   EXPECT_EQ(eval("return Director.isInitiativePaused();"), "1");
   EXPECT_FALSE(rules.isInitiativeClockRunning());
   // The count goes from 2 to 1, and the pause and unpause for owner 7 leave it there. The clock
   // stays held until the last unpause brings it to 0.
   run("Director.unpauseInitiative(); Director.pauseInitiative(7); Director.unpauseInitiative(7);");
   EXPECT_EQ(mDirector->initiativePauseCount, 1u);
   run("Director.unpauseInitiative();");
   EXPECT_TRUE(rules.isInitiativeClockRunning());
   // The set of banks may hold anything: only banks are touched (tests/combat/initiative walks real ones).
   run("new SimSet(InitiativeTimerGroup) { new ScriptObject(NotABank); };"
       "Director.zeroInitiative(); Director.maxInitiative(); Director.stopInitiative(); Director.restartInitiative();");

   run("Director.pauseCombat(true);");
   EXPECT_TRUE(mDirector->combatPaused);
   EXPECT_FALSE(rules.isInitiativeClockRunning());
   run("Director.pauseCombat(false);");
   EXPECT_TRUE(rules.isInitiativeClockRunning());

   run("Director.incrementComradeInitiativeMultiplier(); Director.incrementComradeInitiativeMultiplier();");
   // Each call adds 0.1, so 1 becomes 1.2; multiplying by 1.1 twice would give 1.21.
   EXPECT_FLOAT_EQ(mDirector->comradeInitiativeMultiplier, 1.2f);
   run("new SimGroup(Camp); Director.beginCombat(Camp);");
   EXPECT_EQ(mDirector->comradeInitiativeMultiplier, 1.0f);
}

TEST_F(DirectorScript, FlagsFieldsAndTheRulesTheCharactersRead)
{
   DirectorCombatRules rules;
   // The bar ends the opponent's text, so nothing on either side of it shows that both opponent
   // and support character start empty.
   EXPECT_EQ(eval("return Director.MinTimeBetweenAttacks SPC Director.restorePartyHitpoints SPC "
                  "Director.isFullDamageSpecialAttack SPC Director.opponent @ \"|\" @ Director.DefaultSupportCharacter;"),
             "0.5 1 0 |");
   // The opponent is a reference to an object, the support character plain text: no object named
   // Bram is created here.
   run("Director.opponent = Mate; Director.DefaultSupportCharacter = Bram; Director.setFullDamageSpecialAttackFlag(1);");
   EXPECT_EQ(eval("return Director.opponent.getName() SPC Director.DefaultSupportCharacter SPC "
                  "Director.isFullDamageSpecialAttack();"),
             "Mate Bram 1");
   EXPECT_TRUE(rules.isFullDamageSpecialAttack());
   run("Mate.delete();");
   EXPECT_EQ(eval("return Director.opponent;"), "") << "the reference clears itself";

   EXPECT_FALSE(rules.isCombatActive());
   // The rules write to the director as well as read from it, so script sees the change without a
   // beginCombat.
   rules.setCombatActive();
   EXPECT_EQ(eval("return Director.combatIsActive();"), "1");
   run("Director.setEnemyBeingTargeted(1);");
   EXPECT_TRUE(rules.isEnemyBeingTargeted());
   run("Director.setCombatActive(0); Director.enableDebug(1);");
   EXPECT_FALSE(rules.isCombatActive());
   EXPECT_TRUE(mDirector->debugFlag);
   // Mate was deleted above, which leaves Leader as the one possible pick and makes the random
   // choice predictable.
   EXPECT_EQ(rules.pickRandomLivingMember(mHeroes), mHero);
}

TEST_F(DirectorScript, TheNewestDirectorIsCurrentUntilItGoes)
{
   EXPECT_EQ(CombatDirector::current(), mDirector);
   run("new CombatDirector(Second);");
   CombatDirector* second = nullptr;
   ASSERT_TRUE(Sim::findObject("Second", second));
   EXPECT_EQ(CombatDirector::current(), second);
   run("Director.delete();");
   EXPECT_EQ(CombatDirector::current(), second) << "an older director does not clear the newer";
   run("Second.delete();");
   EXPECT_EQ(CombatDirector::current(), nullptr);
   // Without a director the rules fall back to false and null, even though Leader is still in
   // Heroes.
   DirectorCombatRules rules;
   EXPECT_FALSE(rules.isInitiativeClockRunning());
   EXPECT_FALSE(rules.isCombatActive());
   EXPECT_EQ(rules.findPartyOf(mHero), nullptr);
}

TEST_F(DirectorScript, ScriptsThatDeleteCharactersOrTheDirectorFromTheStartCallback)
{
   fighter("Orc");
   fighter("Goblin");
   // Orc has to come first in Camp: its callback deletes one character from each side while both
   // are still waiting to be announced.
   run("new SimGroup(Camp); Camp.add(Orc); Camp.add(Goblin);"
       "function CombatDirector::onPlayerCombatStart(%this, %who, %index, %enemy) {"
       "   $log = $log @ %who.getName() @ \";\"; if (%who.getName() $= \"Orc\") { Goblin.delete(); Mate.delete(); } }");
   EXPECT_EQ(eval("return Director.beginCombat(Camp);"), "1");
   EXPECT_EQ(takeLog(), "Orc;Leader;start;") << "the deleted are skipped";

   // The callback now deletes the director that is running beginCombat. The start breaks off after
   // Wolf: no Bear, no heroes, no onCombatStart, and the result is 0.
   run("function CombatDirector::onPlayerCombatStart(%this, %who) { $log = $log @ %who.getName() @ \";\"; %this.delete(); }"
       "new SimGroup(Pack);");
   fighter("Wolf");
   fighter("Bear");
   run("Pack.add(Wolf); Pack.add(Bear);");
   EXPECT_EQ(eval("return Director.beginCombat(Pack);"), "0");
   EXPECT_EQ(takeLog(), "Wolf;");
   EXPECT_EQ(CombatDirector::current(), nullptr);
}

} // namespace
