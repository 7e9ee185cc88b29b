// The shape object's instance adaptor drives a real shape instance.
#include "shapeBaseFixture.h"

#include "game/shapeBase/shapeBaseInstance.h"
#include "ts/tsShapeInstance.h"

using namespace ShapeBaseFixtures;

namespace {

using ShapeInstanceAdaptor = ShapeBaseTest;

// The handles and flags of the adaptor are checked against the TSShapeInstance it wraps, so a
// broken mapping shows up even where the adaptor agrees with itself.
TEST_F(ShapeInstanceAdaptor, ThreadsNodeFlagsAndStationaryNodesReachTheShapeInstance)
{
   ShapeBase* box = make("Crate", "Box");
   ShapeBaseInstance* adaptor = box->getShapeInstance();
   ASSERT_NE(adaptor, nullptr);
   TSShapeInstance* instance = adaptor->getTSInstance();
   ASSERT_NE(instance, nullptr);
   EXPECT_EQ(instance->getShape(), adaptor->getShape());

   ASSERT_EQ(eval("return Box.playThread(0, \"spin\");"), "1");
   // The script slot keeps an adaptor handle, not a pointer; getAnimThread turns that handle into
   // the animation thread that the instance's own calls take.
   const ShapeBaseInstance::Thread thread = box->getScriptThread(0).thread;
   TSAnimThread* animThread = adaptor->getAnimThread(thread);
   ASSERT_NE(animThread, nullptr);
   EXPECT_EQ(instance->getSequence(animThread), 1);
   adaptor->advanceTime(0.25f, thread);
   EXPECT_FLOAT_EQ(instance->getPos(animThread), 0.25f);
   EXPECT_TRUE(adaptor->isCyclic(thread));

   struct Case {
      std::uint32_t flags;
      std::uint32_t expected;
   };
   // The three cases reuse node 3 and compare for equality, so each call must replace the previous
   // mode; flags that piled up would fail from the second case on.
   for (const Case& c : {Case{ShapeBaseInstance::HandleFree, TSShapeInstance::NodeFree},
                         Case{ShapeBaseInstance::HandleLocked, TSShapeInstance::NodeLocked},
                         Case{ShapeBaseInstance::HandleCallback, TSShapeInstance::NodeCallback}}) {
      adaptor->setNodeHandling(3, c.flags);
      EXPECT_EQ(instance->getNodeHandling(3), c.expected) << c.flags;
   }
   adaptor->setStationaryNodeFlag(2, true);
   EXPECT_TRUE(instance->isNodeStationary(2));
   // One byte per node: the shape has four, and setting node 2 gives 0, 0, 1, 0. Index 9 is
   // therefore out of range below, where the write is dropped and the read yields the identity.
   EXPECT_EQ(adaptor->getStationaryNodeFlags(), (std::vector<std::uint8_t>{0, 0, 1, 0}));
   adaptor->setStationaryNodeFlag(9, true); // a bad node is ignored
   EXPECT_EQ(adaptor->getNodeTransform(1).getPosition(), Point3F(0, 0, 1.5f));
   EXPECT_TRUE(adaptor->getNodeTransform(9).isIdentity());

   // From here animThread must not be used. The stale handle stays harmless to query: it reads
   // position 0 instead of the earlier 0.25.
   adaptor->destroyThread(thread);
   EXPECT_EQ(instance->getThreadCount(), 0);
   EXPECT_EQ(adaptor->getPos(thread), 0.0f);
}

} // namespace
