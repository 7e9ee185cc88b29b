// The process lists find the game connections through GameConnectionSource: the client
// records one move per ghost tick, sends it, and the server runs it on the control object
// once the server list has given the connection move credit.
#include "netFixture.h"

#include "game/core/gameConnectionMoves.h"
#include "game/core/move.h"
#include "game/core/processList.h"

#include <vector>

namespace {

// A networked object the process lists tick, as game objects are.
class DrivenObject : public NetObject, public ProcessObject {
public:
   MoveConnection* getControllingConnection() const override
   {
      GameConnection* conn = NetObject::getControllingConnection();
      return conn ? conn->getMoveConnection() : nullptr;
   }
   void processTick(const Move* move) override { ticks.push_back(move ? move->id : 0); }
   std::vector<std::uint32_t> ticks;
};

class ConnectionMovesTest : public NetTest {
protected:
   void SetUp() override
   {
      NetTest::SetUp();
      ProcessList::setConnectionSource(&mSource);
      serverProcessList.resetTime();
      ghostProcessList.resetTime();
   }
   void TearDown() override
   {
      ProcessList::setConnectionSource(nullptr);
      NetTest::TearDown();
      serverProcessList.resetTime();
      ghostProcessList.resetTime();
   }
   GameConnectionSource mSource;
};

} // namespace

TEST_F(ConnectionMovesTest, SourceFindsTheGameConnectionsOfBothSides)
{
   std::vector<MoveConnection*> clients{nullptr};
   mSource.getClientConnections(clients);
   EXPECT_TRUE(clients.empty()) << "the list is replaced, not appended to";
   EXPECT_EQ(mSource.getServerConnection(), nullptr);

   connectClient();
   EXPECT_EQ(mSource.getServerConnection(), mClient->getMoveConnection());
   mSource.getClientConnections(clients);
   EXPECT_EQ(clients, std::vector<MoveConnection*>{mServer->getMoveConnection()});

   // A control object that the lists cannot tick reads as none.
   auto* plain = new NetObject;
   ASSERT_TRUE(adopt(plain));
   mServer->setControlObject(plain);
   EXPECT_EQ(mServer->getMoveConnection()->getControlObject(), nullptr);
}

TEST_F(ConnectionMovesTest, ClientMovesRunOnTheServerControlObject)
{
   connectClient();
   auto* driven = new DrivenObject;
   ASSERT_TRUE(adopt(driven));
   driven->setControlFlag(true);
   mServer->setControlObject(driven);
   serverProcessList.addObject(driven);
   EXPECT_EQ(mServer->getMoveConnection()->getControlObject(), driven);

   ghostProcessList.advanceClientTime(96); // three ticks, one move each
   EXPECT_EQ(mClient->getMoveQueueSize(), 3u);
   pump();
   ASSERT_EQ(mServer->getMoveQueueSize(), 3u);

   // The first advance gives the credit for its ticks; the object waits for moves until then.
   serverProcessList.advanceServerTime(96);
   EXPECT_TRUE(driven->ticks.empty());
   EXPECT_EQ(mServer->getMoveCredit(), 3u);

   serverProcessList.advanceServerTime(32);
   EXPECT_EQ(driven->ticks, (std::vector<std::uint32_t>{1, 2, 3}));
   EXPECT_EQ(mServer->getMoveQueueSize(), 0u);
   EXPECT_EQ(mServer->getMoveConnection()->getMoveCount(), 0u);
   EXPECT_EQ(mServer->getMoveConnection()->getMove(0), nullptr);
}

TEST_F(ConnectionMovesTest, BecomingTheControlObjectLetsTheListsRunItsMoves)
{
   connectClient();
   auto* first = new DrivenObject;
   auto* second = new DrivenObject;
   ASSERT_TRUE(adopt(first));
   ASSERT_TRUE(adopt(second));
   mServer->setControlObject(first);
   EXPECT_TRUE(first->isControlFlagSet());
   mServer->setControlObject(second);
   EXPECT_FALSE(first->isControlFlagSet()) << "a replaced control object ticks without moves";
   EXPECT_TRUE(second->isControlFlagSet());

   // Without the flag set by hand the server runs the moves and acknowledges them, so the
   // client's queue drains instead of filling up and stopping the ghost ticks.
   serverProcessList.addObject(second);
   for (int frame = 0; frame < 40; ++frame) {
      ghostProcessList.advanceClientTime(32);
      pump();
      serverProcessList.advanceServerTime(32);
      pump();
   }
   EXPECT_GE(second->ticks.size(), 30u);
   EXPECT_FALSE(mClient->isMoveQueueFull()) << mClient->getMoveQueueSize();

   mServer->setControlObject(nullptr);
   EXPECT_FALSE(second->isControlFlagSet());
}
