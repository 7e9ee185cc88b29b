// Timer banks over the loopback connection: the client copy lists the server's timers, keeps
// its own button timers after them with the received flags applied, smooths between updates,
// and drops an update whose timer count overruns it.
#include "bankFixture.h"

#include "net/bitStream.h"
#include "net/netConnection.h"

#include <cstdio>
#include <vector>

using namespace BankFixtures;

namespace {

// Pairs a server bank with its client copy over the loopback connection. The bank is made from
// Slash, Sweep and Duo, so both lists start with three timers: attack, special attack and team-up.
class BankGhosts : public BankTest {
protected:
   void SetUp() override
   {
      BankTest::SetUp();
      connectClient();
      // Ghosting is on before the bank exists, and the pump gives the copy time to arrive. The
      // ghost index asked for below means something only once the server has sent the bank.
      mServer->activateGhosting();
      mBank = makeBank("Slash Sweep Duo");
      ASSERT_NE(mBank, nullptr);
      pump(4);
      mGhost = dynamic_cast<InitiativeTimerBank*>(mClient->getGhostObject(mServer->findGhostIndex(mBank)));
      ASSERT_NE(mGhost, nullptr);
   }
   // "menu/handle/current/max/type" of every timer.
   static std::string list(const InitiativeTimerBank& bank)
   {
      std::string out;
      for (const InitiativeTimer& t : bank.getTimers()) {
         char text[96];
         // %g keeps six significant digits, so two lists compare equal when their values agree to
         // that precision.
         std::snprintf(text, sizeof(text), "%s%d/%d/%g/%g/%d", out.empty() ? "" : " ", t.menuId, t.handle,
                       double(t.current), double(t.max), int(t.type));
         out += text;
      }
      return out;
   }
   InitiativeTimerBank* mBank = nullptr;
   InitiativeTimerBank* mGhost = nullptr;
};

TEST_F(BankGhosts, TheClientListsTheServersTimers)
{
   EXPECT_TRUE(mGhost->isGhost());
   EXPECT_EQ(list(*mGhost), list(*mBank));
   EXPECT_TRUE(mGhost->isTickProcessing());
   EXPECT_FALSE(mGhost->isInUse()) << "no inventory on the client";
   for (const InitiativeTimer& timer : mGhost->getTimers()) {
      EXPECT_TRUE(timer.proxy.isNull());
      EXPECT_EQ(timer.previous, timer.current);
   }

   // The post-combat adjustments do not mark the bank: they wait for the next change that does.
   for (const char* adjustment : {"Bank.setTimePercentage(0.5);", "Bank.calculatePostCombatInitiative(0.2);",
                                  "Bank.subtractRandomInitiative(0.1, 0.1);"}) {
      run(adjustment);
      pump(2);
      EXPECT_NE(list(*mGhost), list(*mBank)) << adjustment;
   }
   // Pausing marks the bank, and the update it causes carries the three adjustments still waiting
   // as well as the new button timer, which becomes the fourth record.
   run("Bank.pause(); Bank.createButtonTimer(3, 40);");
   pump(2);
   EXPECT_EQ(list(*mGhost), list(*mBank)) << "server button timers arrive as received ones";
   EXPECT_EQ(mGhost->getPauseCount(), 1u);
   run("Bank.deactivate();");
   pump(2);
   EXPECT_FALSE(mGhost->isTickProcessing());
   // The update sent for the deactivation lists four timers again. They must replace the four
   // received earlier, since appending them would give eight.
   EXPECT_EQ(mGhost->getTimers().size(), 4u) << "not doubled";
}

TEST_F(BankGhosts, ADeadOwnersBankIsSentFullEveryTick)
{
   run("Pat.setHitPoints(0);");
   for (int tick = 0; tick < 3; ++tick) {
      // The 0.25 is a marker written straight into the copy. If the server sent nothing after a
      // later tick, the marker would survive the pump and the comparison with 1 would fail for
      // that round.
      const_cast<InitiativeTimer&>(mGhost->getTimers()[0]).current = 0.25f;
      mBank->processTick();
      pump(2);
      EXPECT_EQ(mGhost->getTimers()[0].current, 1.0f) << tick;
   }
}

TEST_F(BankGhosts, TheClientKeepsItsButtonTimersWithTheFlagsApplied)
{
   const std::int32_t first = mGhost->createButtonTimer(2.0f, 90);
   const std::int32_t second = mGhost->createButtonTimer(4.0f, 91);
   ASSERT_EQ(mGhost->getTimers().size(), 5u);
   // The bank's own three timers fill places 0 to 2 of the copy, so the timers made on the client
   // start at place 3.
   const auto buttons = [this] {
      std::string out;
      for (std::size_t i = 3; i < mGhost->getTimers().size(); ++i) {
         const InitiativeTimer& t = mGhost->getTimers()[i];
         char text[64];
         std::snprintf(text, sizeof(text), "%s%d:%g/%g", out.empty() ? "" : " ", t.handle, double(t.current),
                       double(t.previous));
         out += text;
      }
      return out;
   };
   const std::string h1 = std::to_string(first);
   const std::string h2 = std::to_string(second);
   struct Step {
      const char* script;
      std::string buttons;
   };
   // The rows build on each other. Zeroing leaves 0.001; adding 0.5 gives 0.501; adding 3 gives
   // 3.501, which the first timer cuts to its maximum of 2 while the second, with a maximum of 4,
   // keeps it. The unpause row shows that the amount is not added again by a later update.
   const Step steps[] = {
       {"Bank.zeroAllTimers();", h1 + ":0.001/0 " + h2 + ":0.001/0"},
       {"Bank.calculatePostCombatInitiative(0.5); Bank.pause();", h1 + ":0.501/0.501 " + h2 + ":0.501/0.501"},
       {"Bank.calculatePostCombatInitiative(3); Bank.pause();", h1 + ":2/2 " + h2 + ":3.501/3.501"},
       {"Bank.unpause();", h1 + ":2/2 " + h2 + ":3.501/3.501"}, // no flag
       {"Bank.restartTimers();", h1 + ":2/2 " + h2 + ":4/4"},
   };
   for (const Step& step : steps) {
      run(step.script);
      pump(2);
      EXPECT_EQ(mGhost->getTimers().size(), 5u) << step.script;
      EXPECT_EQ(buttons(), step.buttons) << step.script;
   }
   // Any number of them (more than a full bank's worth).
   for (int i = 0; i < 30; ++i)
      mGhost->createButtonTimer(1.0f, 100 + i);
   run("Bank.restartTimers();");
   pump(2);
   // Three received timers, the two made first and the 30 from the loop. The last of them has menu
   // 100 + 29 = 129.
   EXPECT_EQ(mGhost->getTimers().size(), 35u);
   EXPECT_EQ(mGhost->getTimers().back().menuId, 129);
}

TEST_F(BankGhosts, TheClientSmoothsBetweenUpdates)
{
   run("Bank.setTimePercentage(0.5); Bank.pause();");
   pump(2);
   // The reference points into the copy's own list, so no update may be pumped in while it is
   // used.
   InitiativeTimer& timer = const_cast<InitiativeTimer&>(mGhost->getTimers()[0]);
   ASSERT_FLOAT_EQ(timer.current, 0.5f);
   mGhost->interpolateTick(0.25f);
   // The argument is the part of the tick still to go: 0.25 takes off three quarters of 0.032,
   // giving 0.476. The next call, with 0, starts again from the base of 0.5, not from 0.476, and
   // gives 0.468, which then becomes the new base.
   EXPECT_FLOAT_EQ(timer.current, 0.5f - 0.032f * 0.75f);
   EXPECT_FLOAT_EQ(timer.previous, 0.5f) << "the base stays";
   mGhost->interpolateTick(0.0f);
   EXPECT_FLOAT_EQ(timer.current, 0.5f - 0.032f);
   EXPECT_FLOAT_EQ(timer.previous, 0.5f - 0.032f);
   // A timer at 0 stays there; the server copy never smooths.
   timer.current = 0.0f;
   mGhost->interpolateTick(0.0f);
   EXPECT_EQ(timer.current, 0.0f);
   const float serverValue = mBank->getTimers()[0].current;
   mBank->interpolateTick(0.0f);
   EXPECT_EQ(mBank->getTimers()[0].current, serverValue);
   // Nor does the client copy count down.
   mGhost->processTick();
   EXPECT_FLOAT_EQ(mGhost->getTimers()[1].current, mGhost->getTimers()[1].previous);
}

TEST_F(BankGhosts, AnUpdateWhoseTimerCountOverrunsIsDropped)
{
   const std::string before = list(*mGhost);
   // Two timers follow; the count claims one more, or (read unchecked) billions.
   for (std::uint32_t count : {3u, 0xFFFFFFFFu}) {
      // The vector starts zero-filled and is longer than what gets written, so a reader going past
      // the second record would find zeros there, not the end of the buffer.
      std::vector<std::uint8_t> bytes(128);
      BitStream out(bytes.data(), std::uint32_t(bytes.size()));
      out.writeFlag(true);  // state
      out.writeFlag(false); // ticking
      out.writeFlag(true);  // restarted
      out.writeFlag(false);
      out.writeFlag(false);
      // The pause count of 7 and the cleared ticking flag differ from the copy's present state, so
      // an update applied halfway would show in the last two checks.
      out.writeInt(7, 32); // pause count
      out.writeInt(count, 32);
      for (int i = 0; i < 2; ++i) {
         out.writeInt(5, 32);
         out.writeInt(6, 32);
         out.write(1.0f);
         out.write(1.0f);
         out.writeInt(1, 8);
      }
      BitStream in(bytes.data(), std::uint32_t(bytes.size()));
      // Ends the readable part at the last bit written. Without it a count of 3 would find a third
      // record in the zero bytes behind and pass.
      in.setBitLimit(out.getBitPosition());
      // A new connection for each count, so the error read below comes from this update and not
      // from the one before.
      NetConnection connection;
      mGhost->unpackUpdate(&connection, &in);
      EXPECT_NE(std::string(connection.getLastError()), "") << count;
      EXPECT_EQ(list(*mGhost), before) << count;
      EXPECT_TRUE(mGhost->isTickProcessing()) << "nothing of the update applied";
      EXPECT_EQ(mGhost->getPauseCount(), 0u);
   }
}

} // namespace
