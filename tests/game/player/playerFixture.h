#pragma once
// Characters on the shape objects' fixture: character data blocks of known boxes over the
// test crate shape, with a running physics world; the pieces the test shapes of characters are
// built from; and a hero paired with its client player over a loopback connection.

#include "game/shapeBase/shapeBaseFixture.h"

#include "game/player/player.h"
#include "game/player/playerData.h"
#include "net/netConnection.h"

#include <string>

namespace PlayerFixtures {

inline void addNode(TSShape& shape, const char* name, std::int32_t parent, const Point3F& at)
{
   TSShape::Node n;
   n.nameIndex = shape.addName(name);
   n.parentIndex = parent;
   n.defaultTranslation = at;
   shape.nodes.push_back(n);
}

inline void addSequence(TSShape& shape, const char* name, float duration, bool cyclic)
{
   TSShape::Sequence s;
   s.nameIndices.push_back(shape.addName(name));
   s.duration = duration;
   s.flags = cyclic ? std::uint32_t(TSShape::Sequence::Cyclic) : 0u;
   s.numKeyframes = 2;
   shape.sequences.push_back(s);
}

// A named trigger in slot k (its state bit k) with its text arguments.
inline void addTrigger(TSShape& shape, std::size_t k, const char* name, const char* first = nullptr,
                       const char* second = nullptr)
{
   shape.triggerHashes[k] = TSShape::hashTriggerName(name);
   shape.triggerUsed[k] = true;
   shape.triggers[k].stateBit = std::uint32_t(k);
   shape.triggers[k].firstArgument = first ? StringTable::insert(first) : nullptr;
   shape.triggers[k].secondArgument = second ? StringTable::insert(second) : nullptr;
}

// Puts a character-sized shape into the resource dictionary under that path.
inline void publishShape(TSShape* shape, const char* path)
{
   shape->bounds = Box3F(-0.5f, -0.5f, 0, 0.5f, 0.5f, 2);
   shape->setPath(path);
   ResourceMgr::getShared()->addResource(shape);
   RefCountedObj::release(shape);
}

class PlayerTest : public ShapeBaseFixtures::ShapeBaseTest {
protected:
   void SetUp() override
   {
      ShapeBaseTest::SetUp();
      run("datablock PlayerData(Walker) { shapeFile = \"art/test/crate.dts\"; boundingBox = \"1 1 2\"; };"
          "datablock PlayerData(Wide) { shapeFile = \"art/test/crate.dts\"; boundingBox = \"4 4 1\"; };"
          "datablock PlayerData(FromShape) { shapeFile = \"art/test/crate.dts\"; };"
          "datablock PlayerData(Flat) { boundingBox = \"0.000001 0 0\"; };"
          "datablock PlayerData(Shy) { shapeFile = \"art/test/crate.dts\"; boundingBox = \"1 1 2\";"
          "   lowPriorityContext = true; };"
          "datablock PlayerData(Ghostly) { shapeFile = \"art/test/crate.dts\"; boundingBox = \"1 1 2\";"
          "   noPhysics = true; };");
   }
   void TearDown() override
   {
      Player::setDefaultPlayer(nullptr);
      ShapeBaseTest::TearDown();
   }

   // A registered server character of that data block at the origin.
   static Player* makePlayer(const char* dataBlock, const char* name = nullptr, bool scopeAlways = false)
   {
      auto* player = new Player;
      player->writeField(StringTable::insert("dataBlock"), nullptr, dataBlock);
      player->setScopeAlways(scopeAlways);
      EXPECT_TRUE(name ? player->registerObjectWithName(name) : player->registerObject());
      Sim::getRootGroup()->addObject(player);
      return player;
   }
};

// The server character "Hero", always in scope of the loopback client, and its client player.
class PairedPlayerTest : public PlayerTest {
protected:
   void connectGhosting()
   {
      connectClient();
      mServer->activateGhosting();
   }
   void makeHero(const char* dataBlock)
   {
      mHero = makePlayer(dataBlock, "Hero", true);
      pump(4);
      mGhost = ghostOf(mHero);
      ASSERT_NE(mGhost, nullptr);
   }
   Player* ghostOf(Player* server)
   {
      return dynamic_cast<Player*>(mClient->getGhostObject(mServer->findGhostIndex(server)));
   }

   Player* mHero = nullptr;
   Player* mGhost = nullptr;
};

} // namespace PlayerFixtures
