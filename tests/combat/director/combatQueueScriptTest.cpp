// The director's attack queue through the real console: every insertion rule read from the
// dequeue order, the callbacks with their texts, the ticks between dequeues with the default
// pause, the erased delay and the paused fight, removal of a character's attacks (a joint
// attack through one member), the queries, long texts, and scripts that flush the queue or end
// the fight from a dequeue.
#include "combat/combatFixture.h"

#include "combat/director/directorCombatRules.h"

using namespace CombatFixtures;

namespace {

class QueueScript : public CombatTest {
protected:
   void SetUp() override
   {
      CombatTest::SetUp();
      run("new Party(Heroes); new Party(Enemies); new CombatDirector(Director); Director.setParties(Heroes, Enemies);"
          "function AttackDequeued(%button, %attackers, %target, %extra, %flag, %ai, %name) {"
          "   $log = $log @ \"D(\" @ %button @ \",\" @ %attackers @ \",\" @ %target @ \",\" @ %extra @ \",\" @ %flag @"
          "      \",\" @ %ai @ \",\" @ %name @ \");\"; }"
          "function ImmediateAttackStart(%button, %attackers, %target, %ai) {"
          "   $log = $log @ \"I(\" @ %button @ \",\" @ %attackers @ \",\" @ %target @ \",\" @ %ai @ \");\"; }"
          "function FleeCombat() { $log = $log @ \"F;\"; }"
          "function onAttackRemovedFromQueue(%id) { $log = $log @ \"removed \" @ %id @ \";\"; }"
          "function CombatDirector::onCombatEnd(%this) {}");
      Sim::findObject("Director", mDirector);
      ASSERT_NE(mDirector, nullptr);
   }
   // Dequeues everything at once: the played attack ends and no pause runs before each tick.
   std::string drain()
   {
      takeLog();
      while (!mDirector->getQueue().empty()) {
         mDirector->attackInProgress = false;
         mDirector->attackDelay = 0.0f;
         mDirector->processTick();
      }
      return takeLog();
   }
   // Adds a plain ("P"), AI ("A"), priority ("R") or effect ("E<group>") item named by its
   // button id; flee "F", immediate "I" and counterattack "C".
   void add(const std::string& kind, int button)
   {
      const std::string b = std::to_string(button);
      if (kind == "P")
         run("Director.addCombatQueueItem(" + b + ", 1, 2, \"\", 0, 0, 0);");
      else if (kind == "R")
         run("Director.addCombatQueueItem(" + b + ", 1, 2, \"\", 0, 0, 1);");
      else if (kind == "A")
         run("Director.addAICombatQueueItem(99, 1, 2, \"\", 0, 1, A" + b + ");");
      else if (kind == "F")
         run("Director.addFleeingQueueItem();");
      else if (kind == "I")
         run("Director.addImmediateCombatQueueItem(" + b + ", 1, 2, 0);");
      else if (kind == "C")
         run("Director.addCounterattackQueueItem(" + b + ", 1, 2, \"\", 0, 0);");
      else
         run("Director.addEffectCombatQueueItem(" + b + ", 1, 2, 0, " + kind.substr(1) + ");");
   }
   // The order of the queue by button id (AI items by their attack name's number).
   std::string order() const
   {
      std::string out;
      for (const CombatQueueItem& item : mDirector->getQueue())
         out += (out.empty() ? "" : " ") +
                (item.isAI ? item.attackName.substr(1) : item.isFleeing ? std::string("F") : std::to_string(item.buttonId));
      return out;
   }
   CombatDirector* mDirector = nullptr;
};

TEST_F(QueueScript, InsertionRules)
{
   struct Case {
      const char* what;
      std::vector<std::pair<std::string, int>> adds;
      const char* order;
   };
   const Case cases[] = {
       {"plain between the player items and the AI", {{"P", 1}, {"P", 2}, {"A", 3}, {"P", 4}}, "1 2 4 3"},
       {"AI appended", {{"P", 1}, {"P", 2}, {"A", 3}, {"A", 4}}, "1 2 3 4"},
       {"priority first", {{"P", 1}, {"P", 2}, {"A", 3}, {"R", 4}}, "4 1 2 3"},
       {"priority after priority", {{"R", 1}, {"P", 2}, {"A", 3}, {"R", 4}}, "1 4 2 3"},
       {"priority alone", {{"R", 1}}, "1"},
       {"priority behind all priority", {{"R", 1}, {"R", 2}}, "1 2"},
       {"plain without AI appended", {{"P", 1}, {"P", 2}}, "1 2"},
       {"flee, immediate, counter to the front", {{"P", 1}, {"A", 2}, {"F", 0}, {"I", 4}, {"C", 5}}, "5 4 F 1 2"},
       {"effects interleave", {{"P", 1}, {"P", 2}, {"E7", 11}, {"E7", 12}, {"E7", 13}}, "11 1 12 2 13"},
       {"an effect of the group goes first", {{"P", 1}, {"E7", 11}, {"P", 2}}, "11 1 2"},
       {"a new effect before A, E1, B", {{"P", 1}, {"E7", 11}, {"P", 2}}, ""},
       {"another group's effect is not skipped", {{"E7", 11}, {"E8", 21}}, "21 11"},
       {"effects fill an empty queue", {{"E7", 11}, {"E7", 12}}, "11 12"},
   };
   const std::string sparks = id(fighter("Sparks"));
   for (const Case& c : cases) {
      SCOPED_TRACE(c.what);
      run("Director.flushCombatQueue();");
      for (const auto& [kind, button] : c.adds)
         add(kind, button);
      if (!*c.order) {
         // A, E1, B: two effects of group 7 interleave A and B, the first is removed by its
         // attacker; a new effect of the group then goes to the front.
         run("Director.flushCombatQueue();"
             "Director.addCombatQueueItem(1, 1, 2, \"\", 0, 0, 0); Director.addCombatQueueItem(2, 1, 2, \"\", 0, 0, 0);"
             "Director.addEffectCombatQueueItem(10, " + sparks + ", 2, 0, 7); Director.addEffectCombatQueueItem(11, 60, 2, 0, 7);"
             "Director.removePlayerAttacks(Sparks);");
         EXPECT_EQ(order(), "1 11 2");
         add("E7", 12);
         EXPECT_EQ(order(), "12 1 11 2");
         continue;
      }
      EXPECT_EQ(order(), c.order);
   }
}

TEST_F(QueueScript, DequeuedItemsReachScriptWithTheirTexts)
{
   run("Director.addCombatQueueItem(7, \"12 34\", 56, extra, true, 0, 0);"
       "Director.addAICombatQueueItem(99, 8, 9, more, 0, 1, Fireball);"
       "Director.addEffectCombatQueueItem(3, 4, 5, 1, 2);"
       "Director.addFleeingQueueItem();");
   EXPECT_EQ(drain(), "F;I(3,4,5,1);D(7,12 34,56,extra,1,0,);D(0,8,9,more,0,1,Fireball);");

   // A long text comes back whole.
   const std::string forty = "1234567890 1234567890 1234567890 1234567";
   run("Director.addCombatQueueItem(1, \"" + forty + "\", \"" + forty + "\", \"" + forty + "\", 0, 0, 0);");
   EXPECT_EQ(drain(), "D(1," + forty + "," + forty + "," + forty + ",0,0,);");
}

TEST_F(QueueScript, TicksBetweenDequeues)
{
   // The next item goes on the tick at which the default pause reaches 0 after doNextAttack.
   const auto ticksUntilDequeued = [this] {
      takeLog();
      for (int tick = 1; tick <= 100; ++tick) {
         mDirector->processTick();
         if (*Con::getVariable("log"))
            return tick;
      }
      return 0;
   };
   add("P", 1);
   add("P", 2);
   add("P", 3);
   EXPECT_EQ(ticksUntilDequeued(), 1) << "a new fight starts without a pause";
   EXPECT_EQ(ticksUntilDequeued(), 0) << "waits for doNextAttack";
   run("Director.doNextAttack();");
   EXPECT_EQ(ticksUntilDequeued(), 16);

   // An erased delay: the running pause is not shortened; the dequeue after it starts no
   // pause, once.
   run("Director.eraseAttackDelay(); Director.doNextAttack();");
   EXPECT_FLOAT_EQ(mDirector->attackDelay, 0.5f);
   EXPECT_EQ(ticksUntilDequeued(), 16) << "the running pause is not shortened";
   add("P", 4);
   add("P", 5);
   run("Director.doNextAttack();");
   EXPECT_EQ(ticksUntilDequeued(), 1) << "the erased dequeue started no pause";
   run("Director.doNextAttack();");
   EXPECT_EQ(ticksUntilDequeued(), 16) << "the flag served one dequeue";

   // A paused fight holds the delay; an empty queue's tick still lowers it; a counterattack
   // clears it.
   run("Director.doNextAttack(); Director.pauseCombat(true);");
   const float delay = mDirector->attackDelay;
   for (int i = 0; i < 5; ++i)
      mDirector->processTick();
   EXPECT_EQ(mDirector->attackDelay, delay);
   run("Director.pauseCombat(false);");
   mDirector->processTick();
   EXPECT_FLOAT_EQ(mDirector->attackDelay, delay - 0.032f);
   add("C", 9);
   EXPECT_EQ(mDirector->attackDelay, 0.0f);
   EXPECT_EQ(ticksUntilDequeued(), 1);
   EXPECT_TRUE(mDirector->getQueue().empty());
}

TEST_F(QueueScript, RemovingACharactersAttacksAnnouncesEveryIdOfItsItems)
{
   Player* a = fighter("A");
   Player* b = fighter("B");
   Player* c = fighter("C");
   const std::string joint = id(a) + " " + id(b);
   run("Director.addCombatQueueItem(1, \"" + joint + "\", 0, \"\", 0, 0, 0);"
       "Director.addCombatQueueItem(2, C, 0, \"\", 0, 0, 0);"
       "Director.addCombatQueueItem(3, \"" + id(b) + "  " + id(c) + "\", 0, \"\", 0, 0, 0);"
       "Director.addCombatQueueItem(4, \"" + id(b) + "\", 0, \"\", 0, 0, 0);");
   takeLog();
   run("Director.removePlayerAttacks(B);");
   EXPECT_EQ(takeLog(), "removed " + id(a) + ";removed " + id(b) + ";removed " + id(c) + ";");
   EXPECT_EQ(order(), "2");
   run("Director.removePlayerAttacks(NoSuch);");
   EXPECT_EQ(order(), "2");

   // A character deleted by an earlier announcement is not announced.
   run("Director.addCombatQueueItem(5, \"" + id(a) + " " + id(c) + "\", 0, \"\", 0, 0, 0);"
       "function onAttackRemovedFromQueue(%id) { $log = $log @ \"removed \" @ %id @ \";\"; C.delete(); }");
   const std::string aId = id(a);
   run("Director.removePlayerAttacks(A);");
   EXPECT_EQ(takeLog(), "removed " + aId + ";");
   EXPECT_EQ(order(), "2") << "an item whose text names no id stays";
}

TEST_F(QueueScript, QueriesSplitAtBlanksTabsAndNewlines)
{
   Player* a = fighter("A");
   Player* b = fighter("B");
   Player* t = fighter("T");
   run("Director.addCombatQueueItem(1, \"7\t" + id(a) + "\", " + id(t) + ", \"\", 0, 0, 0);");
   DirectorCombatRules rules;
   EXPECT_EQ(eval("return Director.isAttackInQueue(A) @ Director.isAttackInQueue(A, T) @ Director.isAttackInQueue(A, B) @"
                  "Director.isAttackInQueue(B) @ Director.isAttackInQueue(NoSuch) @ Director.isAttackInQueue(A, NoSuch);"),
             "110000");
   EXPECT_TRUE(rules.queueMentionsId(a->getId()));
   run("Director.removePlayerAttacks(A);");
   EXPECT_EQ(order(), "1") << "removal splits at blanks only";
   run("Director.flushCombatQueue(); Director.addEffectCombatQueueItem(1, \"" + id(b) + "\\n9\", 0, 0, 3);");
   EXPECT_EQ(eval("return Director.isAttackInQueue(B);"), "1") << "effect items count";
   EXPECT_FALSE(rules.queueMentionsId(b->getId())) << "but not for the characters";
   run("Director.flushCombatQueue();");
   EXPECT_FALSE(mDirector->queueMentionsId(b->getId()));
}

TEST_F(QueueScript, ScriptsThatFlushOrEndTheFightFromADequeue)
{
   const char* endings[] = {"Director.flushCombatQueue();", "Director.endCombat();", "Director.delete();"};
   for (const char* ending : endings) {
      SCOPED_TRACE(ending);
      run(std::string("function AttackDequeued(%button) { $log = $log @ %button @ \";\"; ") + ending + " }");
      add("P", 1);
      add("P", 2);
      takeLog();
      mDirector->processTick();
      EXPECT_EQ(takeLog(), "1;");
      if (CombatDirector::current() != mDirector)
         break;
      EXPECT_TRUE(mDirector->getQueue().empty());
      run("Director.doNextAttack();");
      mDirector->attackDelay = 0.0f;
   }
   EXPECT_EQ(CombatDirector::current(), nullptr);
}

} // namespace
