// Parties through the real console with real characters: slots and their order, the full
// party, the enemy flag, living members, names, hit points, experience and levels, movement
// locks, protections, and the mean offset the followers read.
#include "combat/combatFixture.h"

#include "math/mRandom.h"
#include "sim/marker.h"

using namespace CombatFixtures;

namespace {

// Drives a Party mostly through script calls and checks the result on the characters themselves.
// SetUp makes the party Group and four characters, A to D, but adds none, so each test chooses its
// members and their order. Slots refer to characters without owning them: removal closes the gap,
// whereas deleting a character leaves its slot empty and still counted, and the methods that walk
// the party have to step over it. Console answers are strings, so several results are often joined
// and compared at once.
class PartyScript : public CombatTest {
protected:
   void SetUp() override
   {
      CombatTest::SetUp();
      mParty = party("Group");
      for (const char* name : {"A", "B", "C", "D"})
         fighter(name);
   }
   // Joins the members' names from slot 0 upwards, so one string shows both membership and order.
   std::string slots() { return eval("%s = \"\"; for (%i = 0; %i < Group.getPartySize(); %i++) %s = %s @ Group.getPlayer(%i).getName(); return %s;"); }
   Party* mParty = nullptr;
};

TEST_F(PartyScript, RemovingAMemberMovesTheLastSlotIn)
{
   run("Group.addMember(A); Group.addMember(B); Group.addMember(C); Group.addMember(D);");
   EXPECT_EQ(slots(), "ABCD");
   // B leaves slot 1, and D moves from slot 3 into it, giving A, D, C. Order is therefore not kept
   // on removal, and a remembered slot index may afterwards name someone else.
   EXPECT_EQ(eval("return Group.removeMember(B);"), "1");
   EXPECT_EQ(slots(), "ADC");
   EXPECT_EQ(eval("return Group.removeMember(B);"), "0") << "no longer a member";
   EXPECT_EQ(eval("return Group.removeMember(C);"), "1");
   EXPECT_EQ(slots(), "AD") << "the last slot leaves without a move";
   Player* b = nullptr;
   ASSERT_TRUE(Sim::findObject("B", b));
   EXPECT_FALSE(b->isInParty());
   EXPECT_EQ(eval("return Group.isInParty(A) @ Group.isInParty(B) @ Group.isInParty(NoSuch);"), "100");

   // Adding twice keeps one slot; anything but a character is refused.
   EXPECT_EQ(eval("return Group.addMember(A);"), "1");
   run("new ScriptObject(Thing);");
   EXPECT_EQ(eval("return Group.addMember(Thing) @ Group.addMember(NoSuch) @ Group.removeMember(Thing);"), "000");
   EXPECT_EQ(slots(), "AD");

   // With two members the valid indices are 0 and 1, so -1, 2 and 12 give 0. Text that is no
   // number reads as 0 and therefore returns A.
   for (const char* index : {"-1", "2", "12", "x"})
      EXPECT_EQ(eval(std::string("return Group.getPlayer(") + index + ");"), index[0] == 'x' ? eval("return A.getId();") : "0")
          << index;
}

TEST_F(PartyScript, AFullPartyRefusesEvenAMemberAddedAgain)
{
   for (int i = 0; i < 12; ++i)
      EXPECT_EQ(eval(std::string("return Group.addMember(") + id(fighter(nullptr)) + ");"), "1") << i;
   EXPECT_EQ(eval("return Group.addMember(A);"), "0");
   // This character is already a member, and a party with room would answer 1.
   EXPECT_EQ(eval("return Group.addMember(Group.getPlayer(0));"), "0") << "the full-party test comes first";
   EXPECT_EQ(eval("return Group.getPartySize();"), "12");
}

TEST_F(PartyScript, TheEnemyFlagReachesOnlyLaterMembersAndSurvivesAFlush)
{
   // The order matters: the flag is copied to a character when it joins, so A, added before the
   // change, stays unmarked.
   run("Group.addMember(A); Group.setEnemyParty(true); Group.addMember(B);");
   Player* a = nullptr;
   Player* b = nullptr;
   ASSERT_TRUE(Sim::findObject("A", a) && Sim::findObject("B", b));
   EXPECT_FALSE(a->mIsEnemy);
   EXPECT_TRUE(b->mIsEnemy);
   EXPECT_TRUE(a->isInParty() && b->isInParty());

   run("Group.flush();");
   EXPECT_EQ(eval("return Group.getPartySize();"), "0");
   EXPECT_FALSE(a->isInParty() || b->isInParty());
   run("Group.addMember(C);");
   EXPECT_EQ(eval("return C.getId() == Group.getPlayer(0);"), "1");
   Player* c = nullptr;
   ASSERT_TRUE(Sim::findObject("C", c));
   EXPECT_TRUE(c->mIsEnemy) << "flush keeps the flag";
}

TEST_F(PartyScript, DeletedMembersLeaveEmptySlotsThatWalksSkip)
{
   run("Group.addMember(A); Group.addMember(B); Group.addMember(C); B.delete();");
   // Size counts slots, so it remains 3 with B gone; the emptied slot reads as 0 and only the
   // living count drops to 2.
   EXPECT_EQ(eval("return Group.getPartySize() SPC Group.getPlayer(1) SPC Group.getLivingPartySize();"), "3 0 2");
   EXPECT_EQ(eval("return Group.getPlayerByName(C) == C.getId();"), "1");
   run("Group.refreshMemberHitPoints(); Group.addXPToAllPlayers(5);");
   EXPECT_EQ(eval("return Group.getTotalXP();"), "10");
   Party* lone = party("Lone");
   ASSERT_NE(lone, nullptr);
   // With a single, emptied slot every random pick must fail, whatever the generator returns, and
   // a party with nobody left counts as all dead.
   run("Lone.addMember(D); D.delete();");
   EXPECT_EQ(eval("return Lone.getRandomMember() SPC Lone.getLiveRandomMember() SPC Lone.areAllPlayersDead();"), "0 0 1");
}

TEST_F(PartyScript, LivingMembersAndNames)
{
   EXPECT_EQ(eval("return Group.areAllPlayersDead() SPC Group.getRandomMember() SPC Group.getLiveRandomMember();"),
             "1 0 0") << "an empty party";
   run("Group.addMember(A); Group.addMember(B); Group.addMember(C);");
   for (const char* name : {"A", "B", "C"}) {
      Player* p = nullptr;
      ASSERT_TRUE(Sim::findObject(name, p));
      // Written straight to the field, without going through changeHitPoints.
      p->mHitPoints = 0;
   }
   EXPECT_EQ(eval("return Group.getLiveRandomMember() SPC Group.areAllPlayersDead() SPC Group.getLivingPartySize();"),
             "0 1 0");
   Player* b = nullptr;
   ASSERT_TRUE(Sim::findObject("B", b));
   b->mHitPoints = 1;
   // Repeated because the choice is random: a pick among all three slots would hit B eight times
   // running only once in 6561.
   for (int i = 0; i < 8; ++i)
      EXPECT_EQ(eval("return Group.getLiveRandomMember();"), id(b)) << "the only living member";
   EXPECT_EQ(eval("return Group.areAllPlayersDead();"), "0");
   EXPECT_EQ(mParty->pickRandomLivingMember(), b);

   // Random slots follow the shared generator: r mod the member count.
   MRandomLCG::shared().setSeed(7);
   const std::uint32_t r = std::uint32_t(MRandomLCG::shared().randI());
   MRandomLCG::shared().setSeed(7);
   EXPECT_EQ(eval("return Group.getRandomMember();"), id(mParty->getMember(std::int32_t(r % 3))));

   // D exists but is not a member, so the search is limited to the party.
   EXPECT_EQ(eval("return Group.getPlayerByName(b) SPC Group.getPlayerByName(D);"), "0 0") << "letter case counts";
   EXPECT_EQ(eval("return Group.getPlayerByName(B);"), id(b));
   EXPECT_EQ(mParty->findMemberByName("B"), b);
}

TEST_F(PartyScript, HitPointsExperienceAndLevels)
{
   // This type has no level stats: it collects experience like the others, but the level calls
   // leave it alone.
   Player* drifter = fighter("Stray", 0, 0, "Drifter");
   run("Group.addMember(A); Group.addMember(B); Group.addMember(Stray);");
   logCallbacks("Fighter", {"onDamage", "onLevelUp"});
   run("Group.refreshMemberHitPoints();");
   EXPECT_EQ(eval("return A.getHitPoints() SPC B.getHitPoints();"), "50 50");
   EXPECT_EQ(takeLog(), "") << "no script notification";

   Player* b = nullptr;
   ASSERT_TRUE(Sim::findObject("B", b));
   b->mHitPoints = 0;
   EXPECT_EQ(eval("return Group.addXPToLivingPlayers(100);"), "1");
   EXPECT_EQ(eval("return A.getXP() SPC B.getXP() SPC Stray.getXP();"), "100 0 100");
   // Everyone gets the 5, the dead B included: 105 + 5 + 105 = 215.
   EXPECT_EQ(eval("return Group.addXPToAllPlayers(5);"), "1");
   EXPECT_EQ(eval("return Group.getTotalXP();"), "215");
   // The answer is the characters' own: a type without level stats never rises.
   run("new Party(Strays); Strays.addMember(Stray);");
   // Stray now sits in two parties and receives 10 twice, going from 105 to 125, which also raises
   // Group's total from 215 to 235.
   EXPECT_EQ(eval("return Strays.addXPToLivingPlayers(10) @ Strays.addXPToAllPlayers(10);"), "00");
   EXPECT_EQ(eval("return Group.getTotalXP();"), "235");
   takeLog();

   run("Group.setPartyLevel(3);");
   EXPECT_EQ(eval("return A.getXP() SPC B.getXP() SPC Stray.getXP();"), "300 300 125") << "no stats: unchanged";
   run("Group.setPartyLevel(7);");
   EXPECT_EQ(eval("return A.getXP();"), "300") << "no stats for that level";
   run("A.setXP(0); Group.setPartyToAlmostMaxLevel();");
   // Ten short of the 300 that level 3 gave. The call sets the value rather than adding, so A
   // rises from 0 and B falls from 300.
   EXPECT_EQ(eval("return A.getXP() SPC B.getXP() SPC Stray.getXP();"), "290 290 125");
   EXPECT_EQ(drifter->mXP, 125);
}

TEST_F(PartyScript, MovementLocksAndProtections)
{
   run("Group.addMember(A); Group.addMember(B); Group.lockPartyMovement();");
   // The query answers 0 for a locked character and 1 for one free to move. C is not in the party,
   // so the lock passes it by.
   EXPECT_EQ(eval("return A.isPlayerMovementLocked() SPC B.isPlayerMovementLocked() SPC C.isPlayerMovementLocked();"),
             "0 0 1");
   run("Group.unlockPartyMovement();");
   EXPECT_EQ(eval("return A.isPlayerMovementLocked() SPC B.isPlayerMovementLocked();"), "1 1");

   auto* marker = new Marker;
   marker->mMeleeAttackProtected = true;
   ASSERT_TRUE(marker->registerObjectWithName("Cover"));
   Sim::getRootGroup()->addObject(marker);
   // Protections are taken from each member's return marker, so the marker has to be assigned
   // before the refresh.
   run("A.setReturnMarker(Cover); Group.refreshProtections();");
   Player* a = nullptr;
   Player* b = nullptr;
   ASSERT_TRUE(Sim::findObject("A", a) && Sim::findObject("B", b));
   EXPECT_TRUE(a->mMeleeAttackProtected);
   EXPECT_FALSE(a->mRangedAttackProtected);
   EXPECT_FALSE(b->mMeleeAttackProtected) << "no marker, no protection";

   // Members without a bank: the timer methods pass them by (tests/combat/initiative has banks).
   run("Group.restartTimers(); Group.pauseTimers(); Group.unpauseTimers(); Group.returnToReturnMarkers();");
}

TEST_F(PartyScript, TheAverageOffsetIsTheMeanOverTheOtherMembers)
{
   Player* a = fighter("P", 1, 1);
   Player* b = fighter("Q", 4, 1);
   Player* c = fighter("R", 1, -5);
   EXPECT_EQ(mParty->getAverageOffset(a), Point3F(0, 0, 0)) << "no members";
   run("Group.addMember(P);");
   EXPECT_EQ(mParty->getAverageOffset(a), Point3F(0, 0, 0)) << "no other member";
   run("Group.addMember(Q); Group.addMember(R);");
   // Q lies (3, 0) and R (0, -6) from P; the sum is divided by the two others, not by the party's
   // three, giving (1.5, -3).
   EXPECT_EQ(mParty->getAverageOffset(a), Point3F(1.5f, -3.0f, 0));
   EXPECT_EQ(mParty->getMeanOffsetFrom(b), Point3F(-3.0f, -3.0f, 0));
   EXPECT_EQ(mParty->getAverageOffset(nullptr), Point3F(0, 0, 0));
   Player* outsider = fighter("S", 0, 0);
   // A character outside the party has no own slot to leave out, so the sum (6, -3) is divided by
   // three.
   EXPECT_EQ(mParty->getAverageOffset(outsider), Point3F(2.0f, -1.0f, 0)) << "every member counts";
   c->deleteObject();
   // The divisor shrinks with the deleted member: only Q's offset (3, 0) remains, divided by 1.
   EXPECT_EQ(mParty->getAverageOffset(a), Point3F(3.0f, 0, 0)) << "an emptied slot is skipped";
}

} // namespace
