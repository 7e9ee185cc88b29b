/*
 * Runs ghosting, data blocks and moves between the two ends of a real loopback connection, using a
 * probe object and a probe data block that record how they are called. A change on the server's
 * object travels once setMaskBits marks it: at the next pump() packUpdate writes the marked parts
 * and unpackUpdate reads them into the client's ghost. Each pack method and its unpack method must
 * agree on order, widths and scales, because a read starts wherever the previous one stopped. The
 * fixture connects and activates ghosting before each test.
 */
#include "netFixture.h"

#include "console/sim/consoleObject.h"
#include "net/bitStream.h"
#include "net/netObject.h"

#include <cstring>
#include <string>
#include <vector>

// A ghosted test object: a position, a counter and a tagged name, each behind a mask bit.
class GhostProbe : public NetObject {
   typedef NetObject Parent;

public:
   // Each part needs a bit of its own, because setMaskBits and the mask given to packUpdate are
   // all that say which parts are due.
   enum : std::uint32_t { PositionMask = 1u << 1, CountMask = 1u << 2, NameMask = 1u << 3, RetryMask = 1u << 4 };
   DECLARE_CONOBJECT(GhostProbe);
   GhostProbe() { setGhostable(true); }

   // Puts a flag before each part, so the reader knows what follows without seeing the mask. With
   // CountMask alone the flags are 0, 0, 1, then 16 bits of count, then 0. The returned bits stay
   // dirty; retries is counted down only when RetryMask is in the mask.
   std::uint32_t packUpdate(NetConnection* conn, std::uint32_t mask, BitStream* stream) override
   {
      packedMasks.push_back(mask);
      stream->writeFlag((mask & InitialUpdateMask) != 0);
      if (stream->writeFlag(mask & PositionMask))
         stream->writeCompressedPoint(position, 0.01f);
      // Only the low 16 bits of count travel, so larger values do not survive the trip.
      if (stream->writeFlag(mask & CountMask))
         stream->writeInt(count, 16);
      if (stream->writeFlag(mask & NameMask))
         conn->packNetStringHandle(stream, name);
      // Asking for a retry keeps the bit dirty for the next packet.
      return (mask & RetryMask) && retries-- > 0 ? std::uint32_t(RetryMask) : 0u;
   }
   // Mirrors packUpdate flag by flag. Parts whose flag is clear keep the value they had on the
   // ghost.
   void unpackUpdate(NetConnection* conn, BitStream* stream) override
   {
      ++unpacks;
      sawInitial = stream->readFlag();
      if (stream->readFlag())
         stream->readCompressedPoint(&position, 0.01f);
      if (stream->readFlag())
         count = stream->readInt(16);
      if (stream->readFlag())
         name = conn->unpackNetStringHandle(stream);
      // Lets a test provoke a bad update. The check looks at the stored count, even when this
      // update did not carry one, so the error lasts until a good count arrives.
      if (count == 0xBAD)
         conn->setLastError("Invalid packet GhostProbe::unpackUpdate()");
   }
   // Reports the objects in sees as visible from here. An object that is not scope-always loses
   // its ghost once no query reports it any more.
   void onCameraScopeQuery(NetConnection* conn, CameraScopeQuery*) override
   {
      for (NetObject* obj : sees)
         conn->objectInScope(obj);
   }

   Point3F position;
   std::uint32_t count = 0;
   NetStringHandle name;
   int retries = 0;
   // Both ends use this class: packedMasks fills up on the server's object, while unpacks and
   // sawInitial change on the ghost.
   std::vector<std::uint32_t> packedMasks;
   int unpacks = 0;
   // Describes the latest update, so it turns false again with the second one.
   bool sawInitial = false;
   // Plain pointers without ownership; the objects must outlive their entry here.
   std::vector<NetObject*> sees;
};
// Registers the class, so that the client's side can create a ghost of it when one arrives.
IMPLEMENT_CO_NETOBJECT_V1(GhostProbe);

// A data block with a few fields of every kind.
class ProbeData : public SimDataBlock {
   typedef SimDataBlock Parent;

public:
   DECLARE_CONOBJECT(ProbeData);
   void packData(BitStream* stream) override
   {
      stream->writeString(shapeFile.c_str());
      stream->write(speed);
      stream->writePlaneF(plane);
      // The id travels as an offset from DataBlockObjectIdFirst to fit the smaller field. 0 means
      // no link and gets a cleared flag instead, since subtracting from it would wrap around.
      if (stream->writeFlag(linked != 0))
         stream->writeInt(linked - DataBlockObjectIdFirst, DataBlockObjectIdBitSize);
   }
   void unpackData(BitStream* stream) override
   {
      char text[256];
      stream->readString(text, sizeof(text));
      shapeFile = text;
      stream->read(&speed);
      stream->readPlaneF(&plane);
      linked = stream->readFlag() ? stream->readInt(DataBlockObjectIdBitSize) + DataBlockObjectIdFirst : 0;
   }
   // Called on the received copy with server false; keeping that shows which side did the loading.
   bool preload(bool server, char errorBuffer[256]) override
   {
      preloadedOnClient = !server;
      return true;
   }
   std::string shapeFile;
   float speed = 0.0f;
   PlaneF plane;
   std::uint32_t linked = 0;
   bool preloadedOnClient = false;
};
IMPLEMENT_CO_DATABLOCK_V1(ProbeData);

namespace {

class Ghosting : public NetTest {
protected:
   void SetUp() override
   {
      NetTest::SetUp();
      connectClient();
      mServer->activateGhosting();
   }
   GhostProbe* makeProbe(bool scopeAlways)
   {
      auto* p = new GhostProbe;
      p->setScopeAlways(scopeAlways);
      EXPECT_TRUE(adopt(p));
      return p;
   }
   // Both ends use the same ghost index, so the server's index for an object finds its counterpart
   // on the client. The cast gives null if the slot holds nothing or another type.
   GhostProbe* ghostOf(NetObject* obj) const
   {
      return dynamic_cast<GhostProbe*>(mClient->getGhostObject(mServer->findGhostIndex(obj)));
   }
};

TEST_F(Ghosting, InitialUpdateCarriesEverythingThroughRealPackets)
{
   GhostProbe* server = makeProbe(true);
   server->position.set(3.5f, -2.25f, 10.0f);
   server->count = 41;
   server->name = NetStringHandle("Orrin");
   const std::uint32_t bytesBefore = mServer->getBytesSent();
   pump();
   EXPECT_GT(mServer->getBytesSent(), bytesBefore);
   GhostProbe* ghost = ghostOf(server);
   ASSERT_NE(ghost, nullptr);
   EXPECT_TRUE(ghost->isGhost());
   EXPECT_TRUE(ghost->isProperlyAdded());
   EXPECT_NE(ghost, server);
   EXPECT_TRUE(ghost->sawInitial);
   // A first update has every bit set, RetryMask too; retries is 0 here, so nothing stays dirty.
   EXPECT_EQ(server->packedMasks.at(0), 0xFFFFFFFFu);
   // The position travels in steps of 0.01, so it may be off by half a step.
   EXPECT_TRUE(ghost->position.equal(server->position, 0.006f));
   EXPECT_EQ(ghost->count, 41u);
   EXPECT_STREQ(ghost->name.getString(), "Orrin");
   // Both ends live in one process, which is why the ghost can point straight at its server
   // object.
   EXPECT_EQ(ghost->getServerObject(), server);
   EXPECT_TRUE(mClient->isMember(ghost));
}

TEST_F(Ghosting, OnlyDirtyBitsTravelAfterTheFirstUpdate)
{
   GhostProbe* server = makeProbe(true);
   pump();
   GhostProbe* ghost = ghostOf(server);
   ASSERT_NE(ghost, nullptr);
   // Forgets the initial update, so that the counts below cover later ones only.
   server->packedMasks.clear();
   pump(3); // nothing dirty: no updates
   EXPECT_TRUE(server->packedMasks.empty());

   server->count = 7;
   server->position.set(1, 1, 1); // changed but not marked: stays behind
   server->setMaskBits(GhostProbe::CountMask);
   pump();
   ASSERT_EQ(server->packedMasks.size(), 1u);
   EXPECT_EQ(server->packedMasks[0], GhostProbe::CountMask);
   EXPECT_EQ(ghost->count, 7u);
   EXPECT_FALSE(ghost->sawInitial);
   EXPECT_TRUE(ghost->position.isZero());
}

TEST_F(Ghosting, BitsThatPackUpdateKeepAreSentAgain)
{
   GhostProbe* server = makeProbe(true);
   pump();
   server->packedMasks.clear();
   server->retries = 2;
   server->setMaskBits(GhostProbe::RetryMask);
   pump(4);
   // The first two calls find retries at 2 and 1 and keep the bit; the third finds 0 and lets it
   // go, so the fourth round has nothing to send.
   EXPECT_EQ(server->packedMasks.size(), 3u); // the first try and two retries
}

TEST_F(Ghosting, OnlyScopeAlwaysObjectsAreGhostedWithoutAViewer)
{
   GhostProbe* always = makeProbe(true);
   GhostProbe* scoped = makeProbe(false);
   pump();
   EXPECT_NE(ghostOf(always), nullptr);
   // An index of -1 means that the object has no ghost on this connection.
   EXPECT_EQ(mServer->findGhostIndex(scoped), -1);
   EXPECT_EQ(mClient->getGhostCount(), 1u);

   // A control object that sees the other object brings it into scope, and itself.
   GhostProbe* viewer = makeProbe(false);
   viewer->sees.push_back(scoped);
   mServer->setControlObject(viewer);
   EXPECT_EQ(viewer->getControllingConnection(), mServer);
   pump(2);
   EXPECT_NE(ghostOf(scoped), nullptr);
   GhostProbe* viewerGhost = ghostOf(viewer);
   ASSERT_NE(viewerGhost, nullptr);
   // The client controls its own ghost, not the server's object, although both are in the same
   // process.
   EXPECT_EQ(mClient->getControlObject(), viewerGhost);
   EXPECT_EQ(viewerGhost->getControllingConnection(), mClient);

   // Out of sight again: the ghost goes.
   viewer->sees.clear();
   pump();
   EXPECT_EQ(mServer->findGhostIndex(scoped), -1);
   // What remains is the scope-always probe and the viewer, which stays in scope as the control
   // object.
   EXPECT_EQ(mClient->getGhostCount(), 2u);
}

TEST_F(Ghosting, DeletingTheServerObjectClearsThePointerThenKillsTheGhost)
{
   GhostProbe* server = makeProbe(true);
   pump();
   GhostProbe* ghost = ghostOf(server);
   ASSERT_NE(ghost, nullptr);
   // The index is taken now, because the ghost can no longer be asked once it is deleted.
   const std::int32_t index = mClient->getGhostIndex(ghost);
   ASSERT_GE(index, 0);
   // A SimObjectPtr turns null when its object is deleted, so it can be tested afterwards; the
   // plain pointer would dangle.
   SimObjectPtr<GhostProbe> watch(ghost);
   server->deleteObject();
   EXPECT_EQ(ghost->getServerObject(), nullptr); // at once, before any packet
   EXPECT_FALSE(watch.isNull());
   pump();
   EXPECT_TRUE(watch.isNull());
   EXPECT_EQ(mClient->getGhostObject(index), nullptr);
   EXPECT_EQ(mClient->getGhostCount(), 0u);
}

TEST_F(Ghosting, ADataBlockArrivesOnTheClientSide)
{
   auto* linked = new ProbeData;
   // This block needs its id first, since the second block stores it in linked.
   ASSERT_TRUE(linked->assignDataBlockId());
   ASSERT_TRUE(linked->registerObject());
   auto* data = new ProbeData;
   data->shapeFile = "art/shapes/bram.dts";
   data->speed = 4.5f;
   data->plane = PlaneF(0, 0, 1, -10);
   data->linked = linked->getId();
   ASSERT_TRUE(data->assignDataBlockId());
   ASSERT_TRUE(data->registerObject());
   mServer->transmitDataBlocks();
   EXPECT_EQ(mServer->getDataBlocksPending(), 2u);
   pump();
   EXPECT_EQ(mServer->getDataBlocksPending(), 0u);
   // The copy is looked up by the server's id, which is what lets linked ids keep their meaning on
   // the client.
   auto* copy = dynamic_cast<ProbeData*>(mClient->findReceivedDataBlock(data->getId()));
   ASSERT_NE(copy, nullptr);
   EXPECT_NE(copy, data);
   EXPECT_EQ(copy->shapeFile, "art/shapes/bram.dts");
   EXPECT_EQ(copy->speed, 4.5f);
   EXPECT_EQ(copy->plane.d, -10.0f);
   EXPECT_EQ(copy->linked, linked->getId());
   EXPECT_TRUE(copy->preloadedOnClient);
   EXPECT_NE(mClient->findReceivedDataBlock(linked->getId()), nullptr);
}

TEST_F(Ghosting, MovesTravelToTheServerAndAreProcessedWithCredit)
{
   GhostProbe* player = makeProbe(false);
   mServer->setControlObject(player);
   pump(2);
   Move input;
   input.y = 1.0f;
   input.yaw = 0.5f;
   GameConnection::setNextMove(input);
   // The same input is recorded twice, giving two moves with consecutive ids.
   EXPECT_TRUE(mClient->collectAndRecordMove());
   EXPECT_TRUE(mClient->collectAndRecordMove());
   pump();
   const Move* moves = nullptr;
   std::uint32_t count = 0;
   mServer->getMoveList(&moves, &count);
   EXPECT_EQ(count, 0u); // no credit yet
   // Credit limits how many queued moves the server may run. Five are granted and two are used,
   // which leaves the 3 checked below.
   mServer->addMoveCredit(5);
   mServer->getMoveList(&moves, &count);
   ASSERT_EQ(count, 2u);
   EXPECT_EQ(moves[0].y, 1.0f);
   EXPECT_NEAR(moves[1].yaw, 0.5f, 1e-3f);
   EXPECT_EQ(moves[1].id, moves[0].id + 1);
   mServer->clearMoves(count);
   EXPECT_EQ(mServer->getMoveCredit(), 3u);
   pump(); // the server acknowledges; the client lets go of them
   EXPECT_EQ(mClient->getMoveQueueSize(), 0u);
   // The next move is static, shared by all connections, so it would leak into later tests.
   GameConnection::setNextMove(Move{});
}

TEST_F(Ghosting, TheClientMoveQueueFillsWhenTheServerFallsBehind)
{
   GhostProbe* player = makeProbe(false);
   mServer->setControlObject(player);
   pump(2);
   // Nothing is pumped inside the loop, so no move is acknowledged and the queue can only grow.
   for (std::uint32_t i = 0; i < GameConnection::kMaxMoveQueueSize; ++i)
      EXPECT_TRUE(mClient->collectAndRecordMove());
   EXPECT_TRUE(mClient->isMoveQueueFull());
   EXPECT_FALSE(mClient->collectAndRecordMove());
}

TEST_F(Ghosting, ABadUpdateIsReportedAndTheRestOfThePacketDropped)
{
   GhostProbe* bad = makeProbe(true);
   pump();
   ASSERT_NE(ghostOf(bad), nullptr);
   // This value trips the check in unpackUpdate on the client.
   bad->count = 0xBAD;
   bad->setMaskBits(GhostProbe::CountMask);
   lines();
   pump();
   EXPECT_EQ(mClient->getPacketErrorCount(), 1u);
   EXPECT_TRUE(printed("Invalid packet GhostProbe::unpackUpdate()"));
   // The connection stays usable.
   bad->count = 3;
   bad->setMaskBits(GhostProbe::CountMask);
   pump();
   EXPECT_EQ(ghostOf(bad)->count, 3u);
}

TEST_F(Ghosting, DeletingTheClientConnectionDeletesItsGhostsAndDropsTheServerSide)
{
   GhostProbe* server = makeProbe(true);
   pump();
   SimObjectPtr<GhostProbe> ghost(ghostOf(server));
   ASSERT_FALSE(ghost.isNull());
   // The ghosts go at once with their connection; the server's side learns of it from the pump()
   // below.
   mClient->deleteObject();
   EXPECT_TRUE(ghost.isNull());
   pump();
   EXPECT_EQ(mServer->getState(), NetConnection::Disconnected);
   EXPECT_EQ(server->getControllingConnection(), nullptr);
}

} // namespace
