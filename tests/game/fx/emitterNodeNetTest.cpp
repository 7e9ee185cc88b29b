// Emitter nodes over a real loopback connection: the emitter lives on the ghost only and gets
// truncated milliseconds of emission along the node's up axis, activation and data blocks
// reach the ghost, hiding clears particles only on a change, emitter replacement, and the
// links between the server node and its ghost.
#include "fxFixture.h"

#include "game/fx/fxNet.h"
#include "game/particles/planarParticleEmitter.h"
#include "net/bitStream.h"

using namespace fxtest;

namespace {

// Runs server nodes and their ghosts in one process, so a test can drive either side by hand and
// read the result from the other. SetUp connects first and then makes the shared data blocks. A
// test gets its server node from node(), and ghostNode() pumps the connection until the ghost can
// be looked up. Time reaches a node through direct advanceTime and processTick calls, and particle
// counts serve as the measure of emitted milliseconds. Some effects need a pump, while others jump
// straight to the ghost through the link between the two nodes.
class EmitterNodeNet : public FxTest {
protected:
   void SetUp() override
   {
      FxTest::SetUp();
      connect();
      mNodeData = dataBlock<NewParticleEmitterNodeData>("NodeData");
      everyMs("EveryMs");
      // The emitter data finds its particle data by the name in slot 0. That kind spawns one
      // particle a millisecond and none expire, so a particle count equals the milliseconds
      // emitted so far.
      mEmitterData = emitterData("Spray", "EveryMs");
   }
   // Without a data block of its own the node takes mNodeData, and a null emitter is written as an
   // empty field. Both are set before adopt, so the first update to the ghost already carries
   // them. A failed adopt is reported but the node is still returned.
   NewParticleEmitterNode* node(NewParticleEmitterDataBlock* emitter, GameBaseData* data = nullptr)
   {
      auto* n = new NewParticleEmitterNode;
      n->setDataBlock(data ? data : mNodeData);
      n->writeField(StringTable::insert("emitter"), nullptr, emitter ? emitter->getIdString() : "");
      n->setScopeAlways(true); // no camera scopes it here
      EXPECT_TRUE(adopt(n));
      return n;
   }
   // Null when no ghost of this type arrived within four rounds, which is why callers assert on
   // the result before using it.
   NewParticleEmitterNode* ghostNode(NewParticleEmitterNode* server)
   {
      pump(4);
      return ghostOf<NewParticleEmitterNode>(server);
   }
   NewParticleEmitterNodeData* mNodeData = nullptr;
   NewParticleEmitterDataBlock* mEmitterData = nullptr;
};

TEST_F(EmitterNodeNet, TheGhostEmitsTruncatedMillisecondsAlongItsUpAxis)
{
   NewParticleEmitterNode* server = node(mEmitterData);
   EXPECT_EQ(server->getEmitter(), nullptr) << "the server node has no emitter";
   NewParticleEmitterNode* ghost = ghostNode(server);
   ASSERT_NE(ghost, nullptr);
   ASSERT_NE(ghost->getEmitter(), nullptr);
   EXPECT_EQ(server->getClientNode(), ghost);
   EXPECT_EQ(ghost->getClientNode(), ghost);

   struct Case {
      float seconds, timeMultiple;
      std::uint32_t ms;
   };
   // The product is cut, not rounded: 0.0167 s at 2 is 33.4 ms and gives 33, and 0.0167 s at 0.01
   // is 0.167 ms and gives 0.
   for (const Case& c : {Case{1.0f / 60.0f, 1.0f, 16}, Case{0.0167f, 2.0f, 33}, Case{0.0167f, 0.01f, 0},
                         Case{0.5f, 100.0f, 50000}})
      EXPECT_EQ(NewParticleEmitterNode::emissionMs(c.seconds, c.timeMultiple), c.ms)
          << c.seconds << " s at " << c.timeMultiple;

   // Three frames at 60 a second: 16 particles each (one a millisecond).
   for (int frame = 1; frame <= 3; ++frame) {
      // The fraction is dropped in each frame and not carried over: three frames of 16.67 ms give
      // 3 x 16 = 48 particles, not 50.
      ghost->advanceTime(1.0f / 60.0f);
      EXPECT_EQ(ghost->getEmitter()->getParticleCount(), std::size_t(16 * frame));
   }
   server->advanceTime(1.0f / 60.0f);
   EXPECT_EQ(ghost->getEmitter()->getParticleCount(), 48u) << "the server node emits nothing";

   // The particles inherit velocity x the up axis.
   MatrixF tilted = MatrixF::fromAxisAngle(Point3F(1, 0, 0), 1.5707964f);
   tilted.setPosition(Point3F(2, 3, 4));
   server->setWorldTransform(tilted);
   server->writeField(StringTable::insert("velocity"), nullptr, "2");
   server->setMaskBits(GameBase::ExtendedInfoMask);
   pump(4);
   EXPECT_TRUE(ghost->getTransform().getPosition().equal(Point3F(2, 3, 4)));
   // Column 2 is the up axis. The quarter turn about x lays it along the y axis, and the tolerance
   // absorbs the rounding of the angle and of the transfer.
   EXPECT_TRUE(ghost->getTransform().getColumn(2).equal(tilted.getColumn(2), 1e-5f));
}

TEST_F(EmitterNodeNet, ActivationAndActiveOnStartupReachTheGhost)
{
   auto* sleepy = dataBlock<NewParticleEmitterNodeData>("Sleepy");
   // Cleared before a node takes the block, because the node reads the flag when the block is
   // assigned.
   sleepy->activeOnStartup = false;
   NewParticleEmitterNode* server = node(mEmitterData, sleepy);
   EXPECT_FALSE(server->isActive()) << "the data block's activeOnStartup";
   NewParticleEmitterNode* ghost = ghostNode(server);
   ASSERT_NE(ghost, nullptr);
   EXPECT_FALSE(ghost->isActive());
   // An active node would emit 100 particles here, so a count of zero cannot come from truncation.
   ghost->advanceTime(0.1f);
   EXPECT_EQ(ghost->getEmitter()->getParticleCount(), 0u) << "an inactive node emits nothing";

   server->setActive(true);
   pump(2);
   EXPECT_TRUE(ghost->isActive());
   ghost->advanceTime(0.01f);
   EXPECT_EQ(ghost->getEmitter()->getParticleCount(), 10u);

   // Assigning a data block again resets active to its value.
   server->setDataBlock(mNodeData);
   server->setActive(false);
   server->setDataBlock(sleepy);
   EXPECT_FALSE(server->isActive());
   // The telling step: the node goes from inactive to active with no setActive call in between, so
   // the value must come from the block.
   server->setDataBlock(mNodeData);
   EXPECT_TRUE(server->isActive());
}

TEST_F(EmitterNodeNet, TheSoundStartsOnTheServersTicksOncePerActivation)
{
   NewParticleEmitterNode* server = node(mEmitterData);
   // Written before the first pump, so the name would have had its chance to cross if updates
   // carried it.
   server->writeField(StringTable::insert("FMODSoundEvent"), nullptr, "ambience/fountain");
   NewParticleEmitterNode* ghost = ghostNode(server);
   ASSERT_NE(ghost, nullptr);
   EXPECT_FALSE(server->isSoundPlaying());
   // The pumps in ghostNode left the sound off, so ticks are called by hand to pin the start to a
   // single processTick.
   server->processTick(nullptr);
   EXPECT_TRUE(server->isSoundPlaying());
   ghost->processTick(nullptr);
   EXPECT_FALSE(ghost->isSoundPlaying()) << "the event name is not sent";

   server->setActive(false);
   EXPECT_FALSE(server->isSoundPlaying());
   server->processTick(nullptr);
   EXPECT_FALSE(server->isSoundPlaying()) << "an inactive node plays nothing";
   server->setActive(true);
   EXPECT_FALSE(server->isSoundPlaying()) << "only at the next tick";
   server->processTick(nullptr);
   EXPECT_TRUE(server->isSoundPlaying());
   server->resetEmitter();
   EXPECT_FALSE(server->isSoundPlaying());
   server->processTick(nullptr);
   EXPECT_TRUE(server->isSoundPlaying()) << "again at the next tick while active";
}

TEST_F(EmitterNodeNet, HidingClearsParticlesOnlyOnAChange)
{
   NewParticleEmitterNode* server = node(mEmitterData);
   NewParticleEmitterNode* ghost = ghostNode(server);
   ASSERT_NE(ghost, nullptr);
   ghost->advanceTime(0.01f);
   ASSERT_EQ(ghost->getEmitter()->getParticleCount(), 10u);
   // The ghost is already visible. Clearing here would wipe live particles whenever an update
   // repeats the current state.
   ghost->applyHidden(false);
   EXPECT_EQ(ghost->getEmitter()->getParticleCount(), 10u) << "not a change";

   server->applyHidden(true);
   pump(2);
   EXPECT_TRUE(ghost->isHidden());
   EXPECT_EQ(ghost->getEmitter()->getParticleCount(), 0u);
   // Checked apart from the clearing: a node that cleared but went on emitting would show 10
   // particles now.
   ghost->advanceTime(0.01f);
   EXPECT_EQ(ghost->getEmitter()->getParticleCount(), 0u) << "a hidden node emits nothing";
}

TEST_F(EmitterNodeNet, SetEmitterDataBlockChangesOnlyTheGhostAndIgnoresOtherObjects)
{
   everyMs("Other");
   auto* planar = emitterData<PlanarParticleEmitterDataBlock>("Sheet", "Other");
   NewParticleEmitterNode* server = node(mEmitterData);
   server->assignName("Fountain");
   NewParticleEmitterNode* ghost = ghostNode(server);
   ASSERT_NE(ghost, nullptr);
   // Gives the first emitter 10 particles, which the check after the replacement looks for.
   ghost->advanceTime(0.01f);
   NewParticleEmitter* first = ghost->getEmitter();
   // No pump follows, so the flag reaches the ghost and its emitter through the link and not
   // through an update.
   server->enableDebug(true);
   EXPECT_TRUE(ghost->isDebugEnabled());
   EXPECT_TRUE(first->debugRender);

   // Reading the lines also empties the capture, so the silence check below sees just the output
   // of the script call.
   lines(); // what the set-up printed
   Con::evaluate("Fountain.setEmitterDataBlock(NodeData);"); // not an emitter data block
   EXPECT_EQ(ghost->getEmitter(), first);
   EXPECT_TRUE(lines().empty()) << "silently";

   // The script names the server node, yet the ghost's emitter is swapped at once, again without a
   // pump.
   Con::evaluate((std::string("Fountain.setEmitterDataBlock(") + planar->getIdString() + ");").c_str());
   NewParticleEmitter* second = ghost->getEmitter();
   ASSERT_NE(second, first);
   EXPECT_NE(dynamic_cast<PlanarParticleEmitter*>(second), nullptr) << "the data block's own emitter class";
   EXPECT_EQ(ghost->getEmitterDataBlock(), planar);
   EXPECT_EQ(server->getEmitterDataBlock(), mEmitterData) << "the server's field stays";
   EXPECT_TRUE(second->debugRender) << "the debug flag carries over";
   // The replaced emitter must outlive the swap for this pointer to be usable. Its particles do
   // not expire, so all 10 are still there.
   EXPECT_EQ(first->getParticleCount(), 10u) << "the old emitter lets its particles finish";

   // The new emitter is built from the ghost's current block, the planar one, and not from the
   // block in the server's field.
   Con::evaluate("Fountain.resetEmitter();");
   EXPECT_NE(ghost->getEmitter(), second);
   EXPECT_EQ(ghost->getEmitterDataBlock(), planar);
}

TEST_F(EmitterNodeNet, TheLinksClearThemselvesWhenTheOtherSideGoes)
{
   NewParticleEmitterNode* server = node(mEmitterData);
   NewParticleEmitterNode* ghost = ghostNode(server);
   ASSERT_NE(ghost, nullptr);
   ASSERT_EQ(server->getClientNode(), ghost);
   // Takes the ghosts away while the server node lives on, so its link has to drop to null rather
   // than dangle.
   mServer->resetGhosting();
   pump(2);
   EXPECT_EQ(server->getClientNode(), nullptr);
   server->resetEmitter(); // only the sound: nothing to replace
   server->enableDebug(true);
   EXPECT_TRUE(server->isDebugEnabled()) << "kept on the server node without a ghost";

   mServer->activateGhosting();
   // Ghosting again creates a new ghost. The old pointer is stale and must be looked up afresh.
   ghost = ghostNode(server);
   ASSERT_NE(ghost, nullptr);
   server->deleteObject();
   pump(2);
   // With the server node deleted its ghost index can no longer be asked for, so the slot is read
   // directly.
   EXPECT_EQ(mClient->getGhostObject(0), nullptr);
}

TEST_F(EmitterNodeNet, AGhostWithAnUnknownEmitterIdIsRefused)
{
   // Not handed to adopt: registration is meant to fail, so the test keeps ownership and deletes
   // the node itself.
   auto* stray = new NewParticleEmitterNode;
   stray->setDataBlock(mNodeData);
   std::uint8_t buffer[256] = {};
   BitStream out(buffer, sizeof buffer);
   for (int i = 0; i < 4; ++i)
      out.writeFlag(false); // GameBase: nothing
   // The packet is built by hand, so these writes must keep the order and widths that unpackUpdate
   // reads. A changed update format has to be mirrored here.
   FxNet::writeMatrix(&out, MatrixF());
   FxNet::writePoint(&out, Point3F(1, 1, 1));
   // Announces the emitter id that follows, which matches no data block.
   out.writeFlag(true);
   out.write(std::uint32_t(999999));
   out.writeFlag(false);
   out.writeFlag(false);
   BitStream in(buffer, sizeof buffer);
   stray->unpackUpdate(mClient, &in);
   // Unpacking accepts the bad id and stays within the stream. The refusal comes later, when
   // registration runs onAdd.
   EXPECT_TRUE(in.isValid());
   EXPECT_FALSE(stray->registerObject());
   delete stray;
   EXPECT_TRUE(printed("NewParticleEmitterNode::onAdd: Invalid packet, bad datablockId(mEmitterDatablock): 999999"));
}

} // namespace
