// Luring a party to a combat item through the real console: the spacing in slot order of the
// members that qualify, the skipped ones, what a lured member takes on, and a member standing
// on the item.
#include "combat/items/itemFixture.h"

#include "combat/director/combatDirector.h"
#include "combat/initiative/initiativeTimerBank.h"
#include "combat/party/party.h"

using namespace ItemFixtures;

namespace {

// Checks which party members walk to an item and where they are sent. The party goes through its
// slots, asks the item's data block in script about a character's type, and gives those that
// qualify a destination on the line from the item to themselves, a distraction count and the
// stop-on-contact flag. The shared bait lies at the origin with gravity off, so a destination is
// simply the member's direction times its distance. The base SetUp must run first, since Bait
// copies Pebble.
class PartyLure : public ItemTest {
protected:
   void SetUp() override
   {
      ItemTest::SetUp();
      mParty = party("Group");
      // Heroes are accepted, anything else refused.
      run("datablock CombatItemData(Bait : Pebble) { closeDistance = 2; };"
          "function Bait::canLureCharacterType(%db, %type) { return %type $= \"hero\"; }");
      mBait = item("Cake", Point3F(0, 0, 0), "Bait");
      dBodySetGravityMode(mBait->getBody(), 0);
   }
   Party* mParty = nullptr;
   CombatItem* mBait = nullptr;
};

TEST_F(PartyLure, QualifyingMembersAreSpacedInSlotOrder)
{
   struct Member {
      const char* name;
      Point3F at;
      const char* dataBlock;
      std::function<void(Player&)> setup;
      // The first lured member stops at closeDistance, 2, and each later one 0.5 farther out.
      // Skipped members use up no distance: B is third in the party but gets 2.5.
      float distance; // < 0: not lured
   };
   const Member members[] = {
       {"A", {10, 0, 0}, "Fighter", nullptr, 2.0f},
       {"Guarded", {0, 10, 0}, "Fighter", [](Player& p) { p.mMeleeAttackProtected = true; }, -1.0f}, // takes no step
       {"B", {0, -10, 0}, "Fighter", nullptr, 2.5f},
       {"Stranger", {-10, 0, 0}, "Drifter", nullptr, -1.0f}, // the item refuses its type
       {"Fallen", {5, 5, 0}, "Fighter", [](Player& p) { p.changeHitPoints(0, false); }, -1.0f},
       {"Shielded", {5, -5, 0}, "Fighter", [](Player& p) { p.mRangedAttackProtected = true; }, -1.0f},
       {"C", {-6, -8, 0}, "Fighter", nullptr, 3.0f},
   };
   for (const Member& m : members) {
      Player* p = fighter(m.name, m.at.x, m.at.y, m.dataBlock);
      run(std::string("Group.addMember(") + m.name + ");");
      if (m.setup)
         m.setup(*p);
   }
   // Also serves below as an object that exists but is not an item.
   run("new CombatDirector(Director);");
   EXPECT_EQ(eval("return Group.lureMembersToItem(Cake, 3);"), "3");
   for (const Member& m : members) {
      SCOPED_TRACE(m.name);
      Player* p = nullptr;
      ASSERT_TRUE(Sim::findObject(m.name, p));
      if (m.distance < 0) {
         EXPECT_EQ(p->mDistractionCount, 0);
         EXPECT_FALSE(p->mStopOnContact);
         continue;
      }
      Point3F away = m.at;
      away.normalize();
      // For C at (-6, -8) the direction is (-0.6, -0.8), and at distance 3 the destination is
      // (-1.8, -2.4).
      const Point3F destination = away * m.distance;
      EXPECT_NEAR((p->getDestination() - destination).len(), 0.0f, 1e-4f);
      EXPECT_NEAR((p->getDestinationFacing() + away).len(), 0.0f, 1e-4f) << "faces the item";
      EXPECT_EQ(p->mDistractionCount, 3);
      EXPECT_TRUE(p->mStopOnContact) << "lured";
      EXPECT_TRUE(p->isMoving());
   }
   // An unknown name and an object of another class both return 0, joined here as "00".
   EXPECT_EQ(eval("return Group.lureMembersToItem(NoSuchItem, 3) @ Group.lureMembersToItem(Director, 3);"), "00");
}

TEST_F(PartyLure, AMemberOnTheItemIsSentAlongPlusY)
{
   Player* on = fighter("OnTop", 0, 0);
   run("Group.addMember(OnTop);");
   // Member and item share a position, so there is no direction to normalize; +Y is used instead,
   // at closeDistance 2.
   EXPECT_EQ(mParty->lureMembersToItem(mBait, 1), 1);
   const Point3F d = on->getDestination();
   EXPECT_TRUE(std::isfinite(d.x) && std::isfinite(d.y) && std::isfinite(d.z));
   EXPECT_NEAR((d - Point3F(0, 2, 0)).len(), 0.0f, 1e-4f);
}

TEST_F(PartyLure, ALuredMembersTimerBankTicksAgain)
{
   fighter("Banked", 10, 0);
   run("new Attack(Poke) { menu = 1; }; new Inventory(Kit); Kit.addObject(Poke);"
       "new SimSet(InitiativeTimerGroup); new InitiativeTimerBank(Clock); InitiativeTimerGroup.add(Clock);"
       "Clock.attachToInventory(Kit, Banked); Group.addMember(Banked);");
   InitiativeTimerBank* bank = nullptr;
   ASSERT_TRUE(Sim::findObject("Clock", bank));
   // Switched off by hand, so ticking afterwards can only come from the lure.
   bank->setTickProcessing(false);
   EXPECT_EQ(mParty->lureMembersToItem(mBait, 1), 1);
   EXPECT_TRUE(bank->isTickProcessing());
}

TEST_F(PartyLure, TheItemsScriptMayDeleteAMemberWhileAsked)
{
   fighter("Doomed", 10, 0);
   fighter("Survivor", -10, 0);
   // Doomed, in the first slot, is deleted during the question about itself and then accepted by
   // the answer. The party has to check that the member still exists after the script returns, and
   // count only Survivor.
   run("Group.addMember(Doomed); Group.addMember(Survivor);"
       "function Bait::canLureCharacterType(%db, %type) { if (isObject(Doomed)) Doomed.delete(); return 1; }");
   EXPECT_EQ(eval("return Group.lureMembersToItem(Cake, 2);"), "1");
   EXPECT_EQ(eval("return Survivor.getDistractionCount();"), "2");
}

} // namespace
