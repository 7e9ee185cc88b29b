// The character object on the server: its capsule body, the upright transform, the category
// by hit points, the global list, the default and the control player.
#include "playerFixture.h"

#include "game/view/gameViewSeams.h"
#include "physics/physicsWorld.h"

#include <cmath>

using namespace PlayerFixtures;

namespace {

// Compares the character's own getters with the ODE body and geom behind them, so that the two
// views of the capsule, the collision bits and the position cannot drift apart. The object's
// position is at the feet while the body's is at the capsule's centre, which is why expected
// heights differ by half the height. Hit points reach the collision category in processTick, so a
// tick follows each change. The player list and the default player are static and shared by all
// players, and deleting a player must take it out of both.
TEST_F(PlayerTest, CapsuleFollowsTheBoxAndNeverCollapses)
{
   struct Case {
      const char* dataBlock;
      float radius;
      float length;
      float height;
   };
   run("datablock PlayerData(SlenderWalker) { boundingBox = \"0.01 0.01 1\"; };");
   // The radius is half the diagonal of the box's base, capped at half the height, and the
   // cylinder is the height less two radii. Walker, 1 by 1 by 2, gets 1.414 / 2 = 0.707 and 2 -
   // 1.414 = 0.586. FromShape has a 6 by 6 base but a height of 2, so its radius stops at 1 and
   // the remaining 2 - 2 = 0 is raised to 0.001.
   const float root2 = std::sqrt(2.0f);
   // A cylinder length of 0 or less becomes 0.001; a thin character keeps its own radius.
   const Case cases[] = {
       {"Walker", root2 / 2, 2 - root2, 2},
       {"Wide", 0.5f, 0.001f, 1},      // wider than tall
       {"FromShape", 1.0f, 0.001f, 2}, // the crate's y span squared: 6 x 6 x 2
       {"SlenderWalker", 0.01f * root2 / 2, 1 - 0.01f * root2, 1},
       {"Flat", 0.001f, 0.001f, 0}, // no size at all: ODE takes no zero mass
   };
   for (const Case& c : cases) {
      SCOPED_TRACE(c.dataBlock);
      Player* player = makePlayer(c.dataBlock);
      EXPECT_NEAR(player->getCapsuleRadius(), c.radius, 1e-5f);
      EXPECT_NEAR(player->getCapsuleLength(), c.length, 1e-5f);
      EXPECT_NEAR(player->getCapsuleHeight(), c.height, 1e-5f);
      ASSERT_NE(player->getBody(), nullptr);
      ASSERT_NE(player->getPhysicsGeom(), nullptr);
      dMass mass;
      dBodyGetMass(player->getBody(), &mass);
      EXPECT_GT(mass.mass, 0.0);
      // dReal is float or double depending on how ODE was built, so its values are fetched into
      // dReal variables and compared with a tolerance.
      dReal radius = 0;
      dReal length = 0;
      dGeomCapsuleGetParams(player->getPhysicsGeom(), &radius, &length);
      EXPECT_NEAR(radius, c.radius, 1e-5);
      EXPECT_NEAR(length, c.length, 1e-5);
      // The origin is at the feet: the body centre is half the height up.
      EXPECT_NEAR(dBodyGetPosition(player->getBody())[2], c.height / 2, 1e-5);
      player->deleteObject();
   }
}

TEST_F(PlayerTest, ScaleResizesTheLiveCapsule)
{
   Player* player = makePlayer("Walker");
   // The player is already registered, so the geom that exists has to change, not just the stored
   // sizes.
   player->setObjectScale(Point3F(2, 2, 2));
   // The 1 by 1 base becomes 2 by 2, whose diagonal is the root of 8, so the radius is about
   // 1.414.
   EXPECT_NEAR(player->getCapsuleRadius(), std::sqrt(8.0f) / 2, 1e-5f);
   EXPECT_NEAR(player->getCapsuleHeight(), 4.0f, 1e-5f);
   dReal radius = 0;
   dReal length = 0;
   dGeomCapsuleGetParams(player->getPhysicsGeom(), &radius, &length);
   EXPECT_NEAR(radius, player->getCapsuleRadius(), 1e-5);
   EXPECT_NEAR(length, player->getCapsuleLength(), 1e-5);
}

TEST_F(PlayerTest, BitsBodyAndRemoval)
{
   Player* player = makePlayer("Walker");
   // Only these two bits are required and others may be set. 0x4000 is the 16384 that scripts see
   // as PlayerObjectType.
   EXPECT_EQ(player->getType() & 0x2004000u, 0x2004000u);
   EXPECT_EQ(player->getCollisionCategory(), 0x120800u);
   EXPECT_EQ(player->getCollisionMask() & 0xFCFFu, 0xFCFFu);
   EXPECT_TRUE(player->isCharacter());
   EXPECT_TRUE(Physics::isPhysicsObjectRegistered(player));
   // ODE returns an unsigned long, which is 64 bits wide on some platforms, hence the cast before
   // comparing.
   EXPECT_EQ(std::uint32_t(dGeomGetCategoryBits(player->getPhysicsGeom())), player->getCollisionCategory());
   EXPECT_EQ(ownerOfGeom(player->getPhysicsGeom()), player);

   // Hidden characters collide with nothing and are filed again.
   player->applyHidden(true);
   // The collide bits on the geom are cleared while hidden and must come back in full, or the
   // character would pass through everything afterwards.
   EXPECT_EQ(dGeomGetCollideBits(player->getPhysicsGeom()), 0u);
   player->applyHidden(false);
   EXPECT_EQ(dGeomGetCollideBits(player->getPhysicsGeom()), 0xFCFFu);

   player->deleteObject();
   EXPECT_EQ(Player::getPlayerListHead(), nullptr);

   // A character whose data block turns off both collisions and gravity; the gravity setting must
   // reach the ODE body too.
   Player* still = makePlayer("Ghostly");
   EXPECT_EQ(still->getCollisionMask(), 0u);
   EXPECT_FALSE(still->isGravityEnabled());
   EXPECT_EQ(dBodyGetGravityMode(still->getBody()), 0);
}

TEST_F(PlayerTest, AnythingButACharacterDataBlockIsRefused)
{
   // Built by hand because registration has to fail here. The data block name is written as a
   // field first, since registration is where it gets checked.
   auto* player = new Player;
   player->writeField(StringTable::insert("dataBlock"), nullptr, "Crate");
   EXPECT_FALSE(player->registerObject());
   // An object that failed to register is still owned by its creator, so it is deleted directly
   // and not through deleteObject.
   delete player;
   EXPECT_EQ(Player::getPlayerListHead(), nullptr);
}

TEST_F(PlayerTest, TransformsStayUpright)
{
   struct Case {
      const char* what;
      MatrixF transform;
      Point3F forward;
   };
   MatrixF tilted(EulerF(0.5f, 0, 0)); // pitched: forward keeps only its horizontal part
   MatrixF turned(EulerF(0, 0, 1.5707963f));
   // With y pointing straight up, no horizontal part is left to normalise, so forward falls back
   // to (0, 1, 0).
   MatrixF upward(EulerF(1.5707963f, 0, 0)); // y axis straight up
   turned.setPosition(Point3F(3, 4, 5));
   const Case cases[] = {
       {"tilted", tilted, Point3F(0, 1, 0)},
       {"turned", turned, turned.getColumn(1)},
       {"upward", upward, Point3F(0, 1, 0)},
   };
   Player* player = makePlayer("Walker");
   // One player goes through all the rows, so each transform must also fully replace the one
   // before it.
   for (const Case& c : cases) {
      SCOPED_TRACE(c.what);
      player->setWorldTransform(c.transform);
      const MatrixF& now = player->getTransform();
      EXPECT_NEAR((now.getColumn(1) - c.forward).len(), 0.0f, 1e-5f);
      EXPECT_NEAR((now.getColumn(2) - Point3F(0, 0, 1)).len(), 0.0f, 1e-6f);
      // The x axis is forward cross up: (0, 1, 0) x (0, 0, 1) = (1, 0, 0). This keeps the matrix a
      // proper rotation.
      EXPECT_NEAR((now.getColumn(0) - mCross(c.forward, Point3F(0, 0, 1))).len(), 0.0f, 1e-5f);
      EXPECT_NEAR((now.getPosition() - c.transform.getPosition()).len(), 0.0f, 1e-6f);
      // Walker is 2 high, so the body sits 1 above the feet: the turned row, at z 5, puts it at 6.
      EXPECT_NEAR(dBodyGetPosition(player->getBody())[2], c.transform.getPosition().z + 1.0f, 1e-5);
   }
}

TEST_F(PlayerTest, StoppedBodyComesBackOnANewTransform)
{
   Player* player = makePlayer("Walker");
   // Gives the body a speed, so that the 0 read at the end shows it was cleared and not just never
   // set.
   dBodySetLinearVel(player->getBody(), 1, 2, 3);
   // The body is kept but disabled, and the geom is taken off it. The next setWorldTransform has
   // to undo both.
   player->stopBody();
   EXPECT_TRUE(player->isBodyDetached());
   EXPECT_EQ(dGeomGetBody(player->getPhysicsGeom()), nullptr);
   EXPECT_FALSE(dBodyIsEnabled(player->getBody()));

   MatrixF at;
   at.setPosition(Point3F(2, 0, 0));
   player->setWorldTransform(at);
   EXPECT_FALSE(player->isBodyDetached());
   EXPECT_EQ(dGeomGetBody(player->getPhysicsGeom()), player->getBody());
   EXPECT_TRUE(dBodyIsEnabled(player->getBody()));
   EXPECT_NEAR(dBodyGetPosition(player->getBody())[0], 2.0, 1e-6);
   EXPECT_EQ(dBodyGetLinearVel(player->getBody())[2], 0.0);
   EXPECT_EQ(dGeomGetCollideBits(player->getPhysicsGeom()), 0xFCFFu);
}

TEST_F(PlayerTest, DeathAndRevivalSwapTheCategory)
{
   struct Case {
      const char* dataBlock;
      std::uint32_t living;
   };
   // The two data blocks differ in their living category but share the dead one, so revival has to
   // restore the right value for each.
   for (const Case& c : {Case{"Walker", 0x120800u}, Case{"Shy", 0x110800u}}) {
      SCOPED_TRACE(c.dataBlock);
      Player* player = makePlayer(c.dataBlock);
      EXPECT_EQ(player->getCollisionCategory(), c.living);
      player->changeHitPoints(0, false);
      // The category is compared only after this tick, which applies the change to both the player
      // and its geom.
      player->processTick(nullptr);
      EXPECT_EQ(player->getCollisionCategory(), 0x101000u);
      EXPECT_EQ(std::uint32_t(dGeomGetCategoryBits(player->getPhysicsGeom())), 0x101000u);
      player->processTick(nullptr); // stays dead without churn
      EXPECT_EQ(player->getCollisionCategory(), 0x101000u);
      player->mBaseHitPoints = 10;
      player->changeHitPoints(5, false);
      player->processTick(nullptr);
      EXPECT_EQ(player->getCollisionCategory(), c.living);
      EXPECT_EQ(std::uint32_t(dGeomGetCategoryBits(player->getPhysicsGeom())), c.living);
      player->deleteObject();
   }
}

TEST_F(PlayerTest, ListDefaultAndControlPlayer)
{
   Player* first = makePlayer("Walker");
   Player* second = makePlayer("Walker");
   Player* third = makePlayer("Walker");
   // New players are put at the head, so the list reads third, second, first. Deleting second must
   // then link third to first.
   EXPECT_EQ(Player::getPlayerListHead(), third);
   EXPECT_EQ(third->getNextPlayer(), second);
   second->deleteObject();
   EXPECT_EQ(third->getNextPlayer(), first);
   EXPECT_EQ(first->getNextPlayer(), nullptr);

   EXPECT_EQ(getControlPlayer(), nullptr);
   Player::setDefaultPlayer(first);
   EXPECT_EQ(getControlPlayer(), first);
   EXPECT_EQ(GameViewSeams::getControlPlayer(), first);

   // The local client's connection outranks the default player.
   connectClient();
   mServer->setControlObject(third);
   EXPECT_EQ(getControlPlayer(), third);
   // Releases the connection's control object, so that the last getControlPlayer answer cannot
   // come from the connection.
   mServer->setControlObject(nullptr);

   // Deleting the default player must also clear the static pointer, or getControlPlayer would
   // hand out a deleted object.
   first->deleteObject();
   EXPECT_EQ(Player::getDefaultPlayer(), nullptr);
   EXPECT_EQ(getControlPlayer(), nullptr);
   third->deleteObject();
   EXPECT_EQ(Player::getPlayerListHead(), nullptr);
}

} // namespace
