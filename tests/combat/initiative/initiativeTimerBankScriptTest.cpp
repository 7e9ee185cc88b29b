// Initiative timer banks through the real console: the timers an inventory gets, the countdown
// with its expiry ticks, pauses, the whole-bank and single-timer operations, the shared
// handle counter and reused records, and the faults guarded: a speed below 1, a bank without
// owner or stats, callbacks that clear or delete their bank.
#include "bankFixture.h"

#include "combat/director/combatDirector.h"
#include "game/player/player.h"
#include "math/mRandom.h"

using namespace BankFixtures;

namespace {

class BankScript : public BankTest {};

TEST_F(BankScript, EachProxyGetsItsTimerAndTheSpecialAttacksShareOne)
{
   // The summon points in the level stats are set to 3 to show that they lose to the 4 Helper
   // answers for itself.
   run("Hero1.summonInitiativePoints = 3;");
   // Six objects give five timers, because Rally comes after Sweep and joins its special-attack
   // timer.
   InitiativeTimerBank* bank = makeBank("Slash Sweep Jab Rally Duo Helper");
   ASSERT_NE(bank, nullptr);
   // Inventory order: the attacks, one special-attack timer, team-up 15, the summon's own points.
   EXPECT_EQ(describe(*bank), "1:1 2:1 1:1 4:15 5:4");
   EXPECT_EQ(eval("return Bank.isInUse() SPC Bank.isActive() SPC (Bank.getPlayer() == Pat.getId()) SPC (Pat.findTimerBank() == Bank.getId());"),
             "1 1 1 1");
   EXPECT_EQ(eval("return Bank.getItemTimer();"), "-1") << "no item in the inventory";
   const auto& timers = bank->getTimers();
   EXPECT_EQ(timers[0].menuId, 11);
   EXPECT_EQ(timers[1].menuId, 13) << "the first special attack's menu";
   for (std::size_t i = 1; i < timers.size(); ++i)
      EXPECT_EQ(timers[i].handle, timers[i - 1].handle + 1) << "one counter hands out the handles";

   // The inventory's walk answers each proxy's timer.
   EXPECT_EQ(eval("%h = Kit.getFirst(); %out = Kit.getCurrentTimerHandle(Bank);"
                  "while (!Kit.reachedEnd()) { Kit.getNext(); %out = %out SPC Kit.getCurrentTimerHandle(Bank); }"
                  "return %out;"),
             std::to_string(timers[0].handle) + " " + std::to_string(timers[1].handle) + " " +
                 std::to_string(timers[2].handle) + " " + std::to_string(timers[1].handle) + " " +
                 std::to_string(timers[3].handle) + " " + std::to_string(timers[4].handle) + " -1");
   // Kit is an inventory and not a bank, so the first call has no timer to look up and answers -1.
   // The second gets a bank and answers that Slash was added once.
   EXPECT_EQ(eval("Kit.getFirst(); return Kit.getCurrentTimerHandle(Kit) SPC Kit.getCurrentItemCount(Bank);"), "-1 1");

   // A second bank continues the same counter.
   InitiativeTimerBank* other = makeBank("Jab", "Sam", "Other", "OtherKit");
   ASSERT_NE(other, nullptr);
   // Kit's bank used up five handles in a row, so the next bank goes on from its last one. A
   // handle therefore names one timer across both banks.
   EXPECT_EQ(other->getTimers()[0].handle, timers[4].handle + 1);
   EXPECT_EQ(eval("return (Sam.findTimerBank() == Other.getId());"), "1");
}

TEST_F(BankScript, ExpiryTicksFollowTheMaximumTheMultiplierAndTheBuff)
{
   struct Case {
      const char* name;
      const char* setup; // before the fighter is made
      const char* after; // after the bank is attached
      const char* attack;
      int tick;
   };
   // A tick takes 0.032 off, and the expiry tick is the maximum divided by that, rounded up: 1 /
   // 0.032 = 31.25 gives 32, 1.5 gives 47, 2 gives 63 and 1.7 gives 54. Multiplier and buff
   // multiply together: 0.032 * 1.2 * 1.5 = 0.0576 a tick, so 1 runs out on tick 18. Slash's own 3
   // points over speed 2 are cut to 1, while level-stat points keep the half.
   const Case cases[] = {
       {"defaults, no director", "", "", "Slash", 32},
       {"multiplier 1.2 and buff 50", "new CombatDirector(Director); Director.incrementComradeInitiativeMultiplier();",
        "Pat.addInitiativeBuff(50, 100);", "Slash", 18},
       {"speed 2 with level-stat points", "Hero1.speed = 2; Hero1.attackInitiativePoints = 3;", "", "Slash", 47},
       {"attack1 points above 1", "Hero1.attack1InitiativePoints = 2;", "", "Slash", 63},
       {"the attack's own points, integer division by speed 2", "Hero1.speed = 2; Slash.initiativePoints = 3;", "",
        "Slash", 32},
       {"special attack from attack2 points", "Hero1.attack2InitiativePoints = 1.7;", "", "Sweep", 54},
   };
   for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      // Hero1 and Slash outlive a row, so the values of the row before are put back first. They
      // must be in place before the bank is made, because attaching works out the maxima.
      run(std::string("Hero1.speed = 1; Hero1.attackInitiativePoints = 1; Hero1.attack1InitiativePoints = 1;"
                      "Hero1.attack2InitiativePoints = 1; Slash.initiativePoints = 0;") +
          c.setup);
      InitiativeTimerBank* bank = makeBank(c.attack);
      ASSERT_NE(bank, nullptr);
      run(c.after);
      takeLog();
      const InitiativeTimer& timer = bank->getTimers()[0];
      int tick = 0;
      // The expiry is seen through the callback's log. The limit of 200 lets a timer that never
      // fires fail the comparison with tick 0 instead of looping on.
      for (int n = 1; n <= 200 && tick == 0; ++n) {
         bank->processTick();
         if (!takeLog().empty())
            tick = n;
      }
      EXPECT_EQ(tick, c.tick);
      EXPECT_EQ(timer.current, 0.0f) << "set to 0 at expiry";
      // Not lowered further, no second callback.
      bank->processTick();
      EXPECT_EQ(timer.current, 0.0f);
      EXPECT_EQ(takeLog(), "");
      // makeBank reuses a Pat that already exists, so a fighter left over would carry the buff of
      // the second row into the next one, and a director left over would carry its multiplier. The
      // timer reference above is dead after this line.
      run("Bank.delete(); Kit.delete(); Pat.delete(); if (isObject(Director)) Director.delete();");
   }
}

TEST_F(BankScript, TheCallbackNamesTheWrappedObjectTheMenuAndTheHandle)
{
   InitiativeTimerBank* bank = makeBank("Slash Sweep");
   const std::string slash = handleOf(*bank, InitiativeTimerType::Attack);
   const std::string sweep = handleOf(*bank, InitiativeTimerType::SpecialAttack);
   // Both timers have a maximum of 1 and run out together on tick 32, so the log shows the order
   // within a single tick.
   for (int i = 0; i < 32; ++i)
      bank->processTick();
   EXPECT_EQ(takeLog(), "(Slash,11," + slash + ")(Sweep,13," + sweep + ")") << "list order";
   // Button timers have no proxy and call nothing; a disabled callback neither.
   run("Bank.restartTimers(); Bank.createButtonTimer(0.032, 99); Bank.clearTimerCallback();");
   for (int i = 0; i < 32; ++i)
      bank->processTick();
   EXPECT_EQ(takeLog(), "");
   // Disabling the callback does not stop the count: the special-attack timer still reached 0 and
   // reads as ready.
   EXPECT_EQ(eval("return Bank.isSpecialAttackReady();"), "1");
   // Zeroing leaves 0.001 because a timer already at 0 is passed over and calls nothing. The small
   // rest lets the next tick carry it to 0 and raise the callback as usual.
   run("Bank.setTimerCallback(); Bank.zeroAllTimers();");
   EXPECT_EQ(eval("return Bank.isSpecialAttackReady();"), "0") << "0.001 left";
   bank->processTick();
   EXPECT_EQ(takeLog(), "(Slash,11," + slash + ")(Sweep,13," + sweep + ")") << "zeroed timers run out on the next tick";
}

TEST_F(BankScript, PausesNestAndAnUnusedBankCountsDown)
{
   InitiativeTimerBank* bank = makeBank("Slash");
   run("Bank.pause(); Bank.pause();");
   EXPECT_EQ(bank->getPauseCount(), 2u);
   // Taken while the bank is paused. Both ticks below must leave exactly this value, the one at a
   // pause count of 2 and the one at 1.
   const float start = bank->getTimers()[0].current;
   bank->processTick();
   run("Bank.unpause();");
   bank->processTick();
   EXPECT_EQ(bank->getTimers()[0].current, start) << "one unpause is not enough";
   // The first call ends the last pause, and the second finds the count at 0 already. If it went
   // negative, a later pause would only bring it back to 0 and the bank would go on counting.
   run("Bank.unpause(); Bank.unpause();");
   EXPECT_EQ(bank->getPauseCount(), 0u) << "not below 0";
   bank->processTick();
   EXPECT_LT(bank->getTimers()[0].current, start);

   // Not in use: pause lowers the count; a re-attach starts at 0.
   run("Bank.pause(); Bank.pause(); Bank.clear(); Bank.pause();");
   EXPECT_EQ(bank->getPauseCount(), 1u);
   // Clearing also drops the owner and stops the ticking, not just the timers.
   EXPECT_EQ(eval("return Bank.isInUse() SPC Bank.isActive() SPC Bank.getPlayer();"), "0 0 0");
   EXPECT_TRUE(bank->getTimers().empty());
   run("Bank.attachToInventory(Kit, Pat);");
   EXPECT_EQ(bank->getPauseCount(), 0u);
   run("Bank.deactivate();");
   EXPECT_EQ(eval("return Bank.isActive();"), "0");
}

TEST_F(BankScript, WholeBankAndSingleTimerOperations)
{
   run("Hero1.attackInitiativePoints = 2; Hero1.itemInitiativePoints = 0.5;");
   InitiativeTimerBank* bank = makeBank("Slash Jab Sweep Duo");
   // A reference to the live list, so currents and the checks below see each change without
   // fetching the timers again.
   const auto& t = bank->getTimers();
   // These maxima explain the numbers below: 2 for Slash and Jab from the level stats, 1 for the
   // special attack and 15 for the team-up.
   ASSERT_EQ(describe(*bank), "1:2 1:2 2:1 4:15");
   const std::int32_t slash = t[0].handle;
   const std::int32_t jab = t[1].handle;
   const std::int32_t sweep = t[2].handle;
   const std::int32_t duo = t[3].handle;
   const auto currents = [&] {
      std::string out;
      for (const InitiativeTimer& timer : t) {
         char text[32];
         std::snprintf(text, sizeof(text), "%s%g", out.empty() ? "" : " ", double(timer.current));
         out += text;
      }
      return out;
   };
   const auto script = [](const std::string& method, std::int32_t handle) {
      return "Bank." + method + "(" + std::to_string(handle) + ");";
   };

   // The percentage is a share of each timer's own maximum, so 0.25 gives 0.5, 0.5, 0.25 and 3.75.
   run("Bank.setTimePercentage(0.25);");
   EXPECT_EQ(currents(), "0.5 0.5 0.25 3.75");
   // With a handle the call touches that timer alone: half of Jab's 2 is 1.
   run("Bank.setTimePercentage(0.5, " + std::to_string(jab) + ");");
   EXPECT_EQ(currents(), "0.5 1 0.25 3.75");
   EXPECT_EQ(eval("return Bank.getInitiativePercentage(" + std::to_string(jab) + ") SPC Bank.getInitiativePercentage(-5);"),
             "0.5 -1");
   EXPECT_FLOAT_EQ(bank->getTeamUpFraction(), 0.25f);
   // Using Sweep delays every action by Sweep's full time (1), none beyond its maximum.
   run(script("resetInitiative", sweep));
   EXPECT_EQ(currents(), "1.5 2 1 4.75");
   run(script("resetSingleTimerInitiative", slash));
   EXPECT_EQ(currents(), "2 2 1 4.75");
   run("Bank.setTimePercentage(0);" + script("resetInitiative", 12345));
   EXPECT_EQ(currents(), "0 0 0 0") << "an unknown handle does nothing";
   // The team-up reset uses the special-attack timer.
   run("Bank.resetTeamUpInitiative();");
   EXPECT_EQ(currents(), "1 1 1 1");
   // The item maximum comes from the level stats, 0.5 here, although the inventory holds no item:
   // 2 - 0.5, 1 - 0.5 and 15 - 0.5.
   run("Bank.resetToItemInitiative();");
   EXPECT_EQ(currents(), "1.5 1.5 0.5 14.5") << "full less the item maximum";
   // The amount is in timer units and not a share, so 1.5 is added as it stands and only the
   // special attack is cut to its maximum of 1.
   run("Bank.setTimePercentage(0); Bank.calculatePostCombatInitiative(1.5);");
   EXPECT_EQ(currents(), "1.5 1.5 1 1.5");
   EXPECT_EQ(bank->postCombatAmount, 1.5f);
   run("Bank.calculatePostCombatInitiative(-1);");
   EXPECT_EQ(currents(), "1.5 1.5 1 1.5") << "only an amount above 0";
   // Equal bounds leave nothing to chance: half of each maximum is taken off.
   run("Bank.restartTimers(); Bank.subtractRandomInitiative(0.5, 0.5);");
   EXPECT_EQ(currents(), "1 1 0.5 7.5");
   // Seeding the shared generator twice lets the test work out the draw the bank will make. The
   // fourth timer is compared with the first draw, so one draw has to serve the whole bank; a draw
   // per timer would give it a later number.
   MRandomLCG::shared().setSeed(7);
   const float f = 0.4f * MRandomLCG::shared().randF();
   MRandomLCG::shared().setSeed(7);
   run("Bank.restartTimers(); Bank.subtractRandomInitiative(0.4);");
   EXPECT_FLOAT_EQ(t[3].current, std::max(15.0f - f * 15.0f, 0.0f));
   // No new seed here: the draw continues the sequence begun by seed 7, so the result repeats from
   // run to run.
   run("Bank.restartTimers(); Bank.subtractRandomInitiative(5);");
   EXPECT_EQ(currents(), "0 0 0 0") << "not below 0";
   // The reset fills the timers to their current maxima, so the team-up now stops at 3 and not at
   // 15.
   run("Bank.setTimerMax(" + std::to_string(duo) + ", 3); Bank.resetAllTimers();");
   EXPECT_EQ(currents(), "2 2 1 3");
   // An unknown handle answers type 0, the number a Free record has too, so 0 does not tell the
   // two apart.
   EXPECT_EQ(eval("return Bank.getTimerType(" + std::to_string(sweep) + ") SPC Bank.getTimerType(" +
                  std::to_string(duo) + ") SPC Bank.getTimerType(-7);"),
             "2 4 0");
   // A team-up reset without a special-attack timer changes nothing.
   run("new Inventory(Pair); Pair.addObject(Duo); new InitiativeTimerBank(Solo); Solo.attachToInventory(Pair, Pat);"
       "Solo.setTimePercentage(0.5); Solo.resetTeamUpInitiative();");
   EXPECT_EQ(eval("return Solo.getInitiativePercentage(Solo.getItemTimer());"), "-1");
   InitiativeTimerBank* solo = nullptr;
   ASSERT_TRUE(Sim::findObject("Solo", solo));
   EXPECT_FLOAT_EQ(solo->getTeamUpFraction(), 0.5f);
}

TEST_F(BankScript, AFreedRecordIsReusedWithANewHandle)
{
   InitiativeTimerBank* bank = makeBank("Slash Jab Sweep");
   const std::int32_t jab = bank->getTimers()[1].handle;
   // Attaching the same inventory again matches the timers with the proxies now in it. The record
   // without a proxy stays in its place as Free, so the special attack keeps place 2.
   run("JabProxy.delete(); Bank.attachToInventory(Kit, Pat);");
   EXPECT_EQ(describe(*bank), "1:1 0:1 2:1") << "the deleted proxy's record is free";
   EXPECT_EQ(eval("return Bank.getTimerType(" + std::to_string(jab) + ");"), "0") << "a Free record answers";
   // The button timer takes the Free record at place 1 and does not lengthen the list. It gets a
   // new, higher handle, so code still holding Jab's old handle cannot reach it by mistake.
   const std::int32_t button = std::int32_t(std::strtol(eval("return Bank.createButtonTimer(2, 77);").c_str(), nullptr, 10));
   EXPECT_EQ(describe(*bank), "1:1 11:2 2:1");
   EXPECT_GT(button, jab);
   EXPECT_EQ(bank->getTimers()[1].menuId, 77);
   // The shared special-attack timer outlives the proxy it was made for while another
   // special attack remains.
   run("Kit.addObject(Rally); Bank.attachToInventory(Kit, Pat);");
   EXPECT_EQ(describe(*bank), "1:1 11:2 2:1") << "Rally shares Sweep's timer";
   run("SweepProxy.delete(); Bank.attachToInventory(Kit, Pat);");
   EXPECT_EQ(describe(*bank), "1:1 11:2 2:1");
   // The timer must move on to the remaining special attack, because the proxy it pointed to has
   // just been deleted.
   EXPECT_EQ(bank->getTimers()[2].proxy.get(), Sim::findObjectByPath("RallyProxy"));
   // A proxy detached from the inventory (not deleted) frees its timer too.
   run("Kit.clearAttacks(); Kit.addObject(Jab); Bank.attachToInventory(Kit, Pat);");
   EXPECT_EQ(describe(*bank), "1:1 11:2 0:1") << "Slash's record goes to Jab";
   EXPECT_EQ(bank->getTimers()[0].proxy.get(), Sim::findObjectByPath("JabProxy"));
}

TEST_F(BankScript, SyncToAnAttackKeepsOnlyItsTimer)
{
   run("Hero1.attack1 = Slash; Hero1.attack2 = Jab; Hero1.attack2InitiativePoints = 3; Hero1.speed = 2;");
   InitiativeTimerBank* bank = makeBank("Slash Jab Sweep");
   // Unlike attaching, which keeps Free records in the list, synchronising leaves a list with one
   // timer or none.
   run("Bank.syncToAttackObject(Jab);");
   // Jab is attack2 in the stats, so its maximum is 3 / 2 = 1.5.
   EXPECT_EQ(describe(*bank), "1:1.5") << "attack2's points over speed 2";
   EXPECT_EQ(bank->getTimers()[0].proxy.get(), Sim::findObjectByPath("JabProxy"));
   EXPECT_EQ(bank->attackMax, 1.5f);
   EXPECT_EQ(bank->itemMax, 1.5f) << "all four maxima";
   run("Bank.syncToAttackObject(Sweep);");
   EXPECT_EQ(describe(*bank), "2:1") << "an attack the stats do not name: 1";
   run("Bank.syncToAttackObject(Rally);");
   EXPECT_EQ(describe(*bank), "") << "no proxy wraps it";
   // Empties the collected console output, so the message checked next can only come from the call
   // below.
   lines();
   run("Bank.syncToAttackObject(Hero1);");
   EXPECT_TRUE(printed("is no attack"));

   // The AI's choice synchronises the character's bank.
   run("Bank.attachToInventory(Kit, Pat); Hero1.attack2 = \"\"; Pat.pickNextAttack(Bank);");
   EXPECT_EQ(describe(*bank), "1:0.5") << "attack1's points over speed 2";
   EXPECT_EQ(bank->getTimers()[0].proxy.get(), Sim::findObjectByPath("SlashProxy"));
}

TEST_F(BankScript, ADeadOwnerHoldsItsTimersFull)
{
   InitiativeTimerBank* bank = makeBank("Slash");
   // Half full at death, so a refill, a normal countdown and a timer left alone would give three
   // different values after the tick.
   run("Bank.setTimePercentage(0.5); Pat.setHitPoints(0);");
   bank->processTick();
   EXPECT_EQ(bank->getTimers()[0].current, 1.0f);
   EXPECT_EQ(takeLog(), "");
   run("Pat.setHitPoints(10);");
   // The first tick after the revival counts down again, from the full value the dead owner's tick
   // set.
   bank->processTick();
   EXPECT_LT(bank->getTimers()[0].current, 1.0f);
}

TEST_F(BankScript, FillInitiativeEmptiesOnlyTheTimersItNames)
{
   InitiativeTimerBank* bank = makeBank("Slash Jab Sweep");
   run("Pat.fillAttackInitiative();");
   // No item timer: the item step must not fill every timer.
   EXPECT_EQ(eval("return Bank.getInitiativePercentage(" + handleOf(*bank, InitiativeTimerType::Attack) + ");"), "0");
   EXPECT_EQ(bank->getTimers()[1].current, 1.0f) << "the second attack";
   EXPECT_EQ(bank->getTimers()[2].current, 1.0f) << "the special attack";
   // The critical fill empties the special-attack timer and again leaves Jab's alone.
   run("Pat.fillCriticalInitiative();");
   EXPECT_EQ(bank->getTimers()[2].current, 0.0f);
   EXPECT_EQ(bank->getTimers()[1].current, 1.0f);
}

TEST_F(BankScript, FaultsGuarded)
{
   // A speed below 1 counts as 1, with one error per bank.
   Player* pat = fighter("Pat");
   run("Slash.initiativePoints = 3;");
   pat->mSpeed = 0;
   InitiativeTimerBank* bank = makeBank("Slash Jab");
   // Divided by 1 in place of 0: Slash's own points give 3, and Jab falls back to the 1 of the
   // level stats. Two maxima are worked out, yet the error may be printed once only.
   EXPECT_EQ(describe(*bank), "1:3 1:1");
   std::vector<std::string> printedLines = lines();
   EXPECT_EQ(std::count_if(printedLines.begin(), printedLines.end(),
                           [](const std::string& line) { return line.find("below 1") != std::string::npos; }),
             1);

   // Only a stats character: no owner, its speed divides.
   Player* sam = fighter("Sam");
   sam->mSpeed = 2;
   run("new Inventory(SamKit); SamKit.addObject(Slash); new InitiativeTimerBank(StatsOnly);"
       "StatsOnly.attachToInventory(SamKit, \"\", Sam);");
   EXPECT_EQ(eval("return StatsOnly.isInUse() SPC StatsOnly.getPlayer();"), "1 0");
   InitiativeTimerBank* statsOnly = nullptr;
   ASSERT_TRUE(Sim::findObject("StatsOnly", statsOnly));
   EXPECT_EQ(describe(*statsOnly), "1:1") << "3 / 2 in integers";
   // The level-stat points of 1 are divided by speed 2 with the fraction kept, unlike the attack's
   // own points just above.
   EXPECT_FLOAT_EQ(statsOnly->attackMax, 0.5f);

   // Neither character, or no level stats: the error, no timers, the maxima kept.
   lines();
   run("new InitiativeTimerBank(Bare); Bare.attachToInventory(SamKit, \"\"); Bare.syncToAttackObject(Slash);");
   EXPECT_TRUE(printed("Stats not found for character"));
   EXPECT_EQ(eval("return Bare.isInUse() SPC Bare.getTimerType(0) SPC Bare.isActive();"), "0 0 0")
       << "a new bank does not tick";
   Player* drifter = fighter("Drift", 0, 0, "Drifter");
   ASSERT_NE(drifter, nullptr);
   run("new Inventory(DriftKit); DriftKit.addObject(Slash); new InitiativeTimerBank(Lost);"
       "Lost.attachToInventory(DriftKit, Drift);");
   EXPECT_TRUE(printed("Stats not found for character"));
   InitiativeTimerBank* lost = nullptr;
   ASSERT_TRUE(Sim::findObject("Lost", lost));
   EXPECT_EQ(describe(*lost), "1:3") << "the proxy's points over speed 1";
   // Synchronising takes its maximum from the level stats and not from the attack's own points, so
   // without stats it leaves no timer, although the proxy is there.
   run("Lost.syncToAttackObject(Slash);");
   EXPECT_TRUE(lost->getTimers().empty());
}

TEST_F(BankScript, CallbacksThatClearOrDeleteTheirBankEndTheTick)
{
   struct Case {
      const char* body;
      const char* log;
   };
   // Both timers run out on the same tick, so an undisturbed bank logs "xx", as the last row
   // confirms. Once the first callback has emptied or deleted the bank, or deleted its inventory,
   // the tick must end before it touches the second timer.
   const Case cases[] = {{"%this.clear();", "x"}, {"%this.delete();", "x"}, {"Kit.delete();", "x"}, {"", "xx"}};
   for (const Case& c : cases) {
      SCOPED_TRACE(c.body);
      // Defining the function again replaces the fixture's logging callback, and then that of the
      // row before.
      run(std::string("function InitiativeTimerBank::onTimerExpiration(%this) { $log = $log @ \"x\";") + c.body + "}");
      makeBank("Slash Jab");
      InitiativeTimerBank* bank = nullptr;
      ASSERT_TRUE(Sim::findObject("Bank", bank));
      SimObjectPtr<InitiativeTimerBank> watch(bank);
      run("Bank.zeroAllTimers();");
      bank->processTick();
      EXPECT_EQ(takeLog(), c.log);
      // Asks by name because a callback may have deleted either object. The bank pointer may be
      // dangling by now and must not be used.
      run("if (isObject(Bank)) Bank.delete(); if (isObject(Kit)) Kit.delete();");
   }
}

} // namespace

namespace {

// Two fighters in one party with a bank each and a director, for the operations that go through
// the group. Pat's bank sits directly in it, Sam's one level deeper in a nested set.
class BankWalks : public BankTest {
protected:
   void SetUp() override
   {
      BankTest::SetUp();
      mPat = makeBank("Slash Sweep");
      mSam = makeBank("Jab", "Sam", "Other", "OtherKit");
      // A stray member and a nested set: only banks count, nested ones too.
      run("new CombatDirector(Director); new Party(Group); Group.addMember(Pat); Group.addMember(Sam);"
          "InitiativeTimerGroup.remove(Other); InitiativeTimerGroup.add(new ScriptObject(Stray));"
          "InitiativeTimerGroup.add(new SimSet(Inner)); Inner.add(Other);");
   }
   std::string state() const
   {
      // Two digits for each bank: 1 or 0 for ticking, then the pause count. "10 12" means both
      // tick and Sam's is paused twice.
      return std::to_string(mPat->isTickProcessing()) + std::to_string(mPat->getPauseCount()) + " " +
             std::to_string(mSam->isTickProcessing()) + std::to_string(mSam->getPauseCount());
   }
   std::string fractions() const
   {
      char text[64];
      // The first timer of either bank has a maximum of 1, so its current value can be read as a
      // fraction.
      std::snprintf(text, sizeof(text), "%g %g", double(mPat->getTimers()[0].current), double(mSam->getTimers()[0].current));
      return text;
   }
   InitiativeTimerBank* mPat = nullptr;
   InitiativeTimerBank* mSam = nullptr;
};

TEST_F(BankWalks, TheDirectorSwitchesPausesAndRefillsTheBanks)
{
   const std::string sam = eval("return Sam.getId();");
   struct Step {
      std::string script;
      const char* state; // Pat's ticking and pause count, then Sam's
   };
   // Each row starts from the state the row before left. Stopping switches the ticking and pausing
   // changes the count, so neither undoes the other. Sam reaches 2 from one global pause and one
   // of his own; the global unpause takes off one, and only a call with his id takes off the
   // other. The combat pause works through the ticking and leaves the counts at 0.
   const Step steps[] = {
       {"Director.stopInitiative();", "00 00"},
       {"Director.restartInitiative();", "10 10"},
       {"Director.stopInitiative(" + sam + ");", "10 00"},
       {"Director.restartInitiative(" + sam + "); Director.pauseInitiative();", "11 11"},
       {"Director.pauseInitiative(" + sam + ");", "11 12"},
       {"Director.unpauseInitiative();", "10 11"},
       {"Director.unpauseInitiative();", "10 11"}, // no global pause left: no bank is touched
       {"Director.unpauseInitiative(" + sam + ");", "10 10"},
       {"Director.pauseCombat(true);", "00 00"},
       {"Director.pauseCombat(false);", "10 10"},
       {"Group.pauseTimers(); Group.pauseTimers();", "12 12"},
       {"Group.unpauseTimers();", "11 11"},
       {"Group.unpauseTimers(); Group.unpauseTimers();", "10 10"},
   };
   for (const Step& step : steps) {
      run(step.script);
      EXPECT_EQ(state(), step.state) << step.script;
   }

   run("Director.zeroInitiative(" + sam + ");");
   EXPECT_EQ(fractions(), "1 0.001");
   run("Director.zeroInitiative();");
   EXPECT_EQ(fractions(), "0.001 0.001");
   run("Director.maxInitiative(" + sam + ");");
   EXPECT_EQ(fractions(), "0.001 1");
   // The fill is undone at once by setting both banks to 0, so the values checked next can only
   // come from the party's restart.
   run("Director.maxInitiative(); Bank.setTimePercentage(0); Other.setTimePercentage(0); Group.restartTimers();");
   EXPECT_EQ(fractions(), "1 1");
   run("Director.stopInitiative(424242);");
   EXPECT_EQ(state(), "10 10") << "an owner without a bank";
}

TEST_F(BankWalks, LeavingTheEnemyPartyDetachesTheBank)
{
   // The director must know its parties before Sam can join the enemy side. Joining leaves his
   // timer in place, which makes the removal below the step that clears it.
   run("new Party(Foes); Foes.setEnemyParty(true); Director.setParties(Group, Foes); Director.addToEnemyParty(Sam);");
   EXPECT_EQ(mSam->getTimers().size(), 1u);
   run("Director.removeFromEnemyParty(Sam);");
   EXPECT_EQ(eval("return Other.isInUse() SPC Other.isActive() SPC Other.getPlayer();"), "0 0 0");
   EXPECT_TRUE(mSam->getTimers().empty());
   // The bank itself still exists in the nested set. The search goes by owner, and the bank has
   // dropped its owner.
   EXPECT_EQ(eval("return Sam.findTimerBank();"), "0") << "no owner any more";
}

} // namespace
