// Script threads, fading, triggers, names and the shape's eye and camera on server objects.
#include "shapeBaseFixture.h"

#include "game/core/move.h"
#include "game/stateProp/statePropInstance.h"
#include "math/mQuat.h"
#include "net/bitStream.h"
#include "sim/sceneContainer.h"

using namespace ShapeBaseFixtures;

namespace {

// Drives a server-side crate named Box through script calls and hand-made ticks, then compares its
// getters, its shape instance and the log of its script callbacks with fixed values. Tests step
// time themselves through processTick, so expected moments are counts of 32 ms ticks. takeLog
// returns the callbacks logged since its last call and empties the log, so a check sees only the
// steps just before it.
class ShapeThreads : public ShapeBaseTest {
protected:
   void SetUp() override
   {
      ShapeBaseTest::SetUp();
      logCallbacks("Crate", {"onEndSequence", "onTrigger"});
      mBox = make("Crate", "Box");
   }
   ShapeBase* mBox = nullptr;
};

// The callback comes one tick after the position reaches 1: four ticks make 128 ms, past the 100
// ms sequence, and the fifth finds the thread at its end. From then on atEnd is set and the time
// scale is 0, so the thread rests there.
TEST_F(ShapeThreads, ANonCyclicThreadEndsOnceOnTheTickAfterItsEnd)
{
   ASSERT_EQ(eval("return Box.playThread(0, \"open\");"), "1");
   ShapeBaseInstance* instance = mBox->getShapeInstance();
   ASSERT_NE(instance, nullptr);
   const ShapeBaseInstance::Thread thread = mBox->getScriptThread(0).thread;
   // 0.1 s at 32 ms a tick: the position reaches the end in the fourth tick.
   for (int tick = 1; tick <= 4; ++tick)
      mBox->processTick(nullptr);
   EXPECT_EQ(instance->getPos(thread), 1.0f);
   EXPECT_EQ(takeLog(), "");
   mBox->processTick(nullptr);
   EXPECT_EQ(takeLog(), "onEndSequence(0,);");
   for (int tick = 0; tick < 10; ++tick)
      mBox->processTick(nullptr);
   EXPECT_EQ(takeLog(), "") << "once";
   EXPECT_TRUE(mBox->getScriptThread(0).atEnd);
   EXPECT_EQ(instance->getPos(thread), 1.0f);
   EXPECT_EQ(instance->getTimeScale(thread), 0.0f);

   // Backwards from the end: the start is the end now.
   ASSERT_EQ(eval("return Box.setThreadDir(0, false);"), "1");
   // Turning the thread round arms the callback again. Four ticks lead back to 0, the fifth raises
   // onEndSequence, and the sixth must not repeat it.
   for (int tick = 0; tick < 6; ++tick)
      mBox->processTick(nullptr);
   EXPECT_EQ(takeLog(), "onEndSequence(0,);");
   EXPECT_EQ(instance->getPos(thread), 0.0f);

   // A cyclic thread never ends.
   ASSERT_EQ(eval("return Box.playThread(1, \"spin\");"), "1");
   for (int tick = 0; tick < 100; ++tick)
      mBox->processTick(nullptr);
   EXPECT_EQ(takeLog(), "");
}

// The rows run in order on one box, so each builds on the state left before it. A result of 1 need
// not mean a change: setting the direction already held, or playing the sequence already playing,
// succeeds but marks nothing for sending.
TEST_F(ShapeThreads, ThreadMethodsRefuseEmptySlotsAndUnchangedStates)
{
   struct Case {
      const char* call;
      const char* result;
      // One bit per slot: a change in slot 2 gives 1 << 2 = 0x4.
      std::uint32_t dirtyAfter;
   };
   const Case cases[] = {
       {"Box.stopThread(0);", "0", 0},           // no sequence yet
       {"Box.setThreadDir(0, false);", "0", 0},
       {"Box.playThread(0);", "0", 0},
       {"Box.playThread(4, \"open\");", "0", 0}, // slots are 0..3
       {"Box.playThread(-1, \"open\");", "0", 0},
       {"Box.playThread(2, \"nothing\");", "0", 0},
       {"Box.playThread(2, \"open\");", "1", 0x4},
       {"Box.setThreadDir(2, true);", "1", 0}, // the direction it has
       {"Box.stopThread(2);", "1", 0x4},
       {"Box.stopThread(2);", "0", 0}, // already stopped
       {"Box.pauseThread(2);", "1", 0x4},
       {"Box.playThread(2);", "1", 0x4},
       {"Box.playThread(2, \"open\");", "1", 0}, // already plays it
   };
   for (const Case& c : cases) {
      // The bits go with the next update; clear them the way an update does.
      std::uint8_t buffer[256] = {};
      // Only the side effect of packUpdate matters here; the packed bytes are thrown away. Without
      // it a 0x4 from an earlier row would still show in rows that expect 0.
      BitStream out(buffer, sizeof buffer);
      mBox->packUpdate(mServer, ShapeBase::ScriptThreadMask, &out);
      EXPECT_EQ(eval(std::string("return ") + c.call), c.result) << c.call;
      EXPECT_EQ(mBox->getThreadDirtyBits(), c.dirtyAfter) << c.call;
   }
   EXPECT_FALSE(mBox->setThreadSequence(3, 63, true));
   EXPECT_EQ(mBox->getScriptThread(3).sequence, -1) << "63 changes nothing";
   EXPECT_EQ(mBox->getThreadDirtyBits(), 0u);
}

// While controlled, the rider does not tick by itself and is ordered after its controller. Passing
// null undoes both.
TEST_F(ShapeThreads, AControllingObjectTakesOverTheTickOrder)
{
   ShapeBase* rider = make("Plain", "Rider");
   rider->setControllingObject(mBox);
   EXPECT_FALSE(rider->isProcessTickEnabled());
   EXPECT_EQ(rider->getProcessAfter(), mBox);
   EXPECT_EQ(eval("return Rider.getControllingObject();"), mBox->getIdString());
   rider->setControllingObject(nullptr);
   EXPECT_TRUE(rider->isProcessTickEnabled());
   EXPECT_EQ(rider->getProcessAfter(), nullptr);
   // The @ operator joins three answers into one text: 0 for no controlling object, 0 for no
   // client, 1 for canCloak.
   EXPECT_EQ(eval("return Rider.getControllingObject() @ Rider.getControllingClient() @ Rider.canCloak();"), "001");

   CameraScopeQuery query;
   query.camera = mBox;
   EXPECT_EQ(mBox->getUpdatePriority(&query, 0, 0), 10.0f) << "the camera's own object";
   EXPECT_LT(rider->getUpdatePriority(&query, 0, 0), 10.0f);
}

// Lamp exists but is no StatePropInstance, so the methods answer 0 whatever the node is. A real
// prop gets 1 even for node 40, as the next test shows: the result tells of the object's type, not
// of a mount.
TEST_F(ShapeThreads, OnlyStatePropsMount)
{
   run("new ScriptObject(Lamp);");
   for (const char* call : {"Box.mountStateProp(Lamp, 3);", "Box.mountStateProp(Lamp, 40);",
                            "Box.mountStateProp(Lamp, \"x\");", "Box.unmountStateProp(Lamp);"})
      EXPECT_EQ(eval(std::string("return ") + call), "0") << call;
   EXPECT_EQ(mBox->findMountedStateProp(3), nullptr);
}

// The box holds the head of a linked list and each prop points to the next. New props go to the
// front, so the first match on a node is also the most recent one.
TEST_F(ShapeThreads, MountedStatePropsListNewestFirstAndLeaveWithTheirOwner)
{
   run("new StatePropInstance(Torch); new StatePropInstance(Shield); new StatePropInstance(Hat);");
   auto* torch = dynamic_cast<StatePropInstance*>(Sim::findObjectByPath("Torch"));
   auto* shield = dynamic_cast<StatePropInstance*>(Sim::findObjectByPath("Shield"));
   auto* hat = dynamic_cast<StatePropInstance*>(Sim::findObjectByPath("Hat"));
   ASSERT_TRUE(torch && shield && hat);
   for (const char* call : {"Box.mountStateProp(Torch, 40);", "Box.mountStateProp(Torch, \"x\");"})
      EXPECT_EQ(eval(std::string("return ") + call), "1") << call;
   EXPECT_EQ(torch->getMountOwner(), nullptr) << "outside 0..31 nothing mounts";

   // The calls run from left to right, giving the list Hat, Shield, Torch. Shield does not push
   // Torch off the node they share.
   EXPECT_EQ(eval("return Box.mountStateProp(Torch, 0) @ Box.mountStateProp(Shield, 0) @ "
                  "Box.mountStateProp(Hat, 1);"),
             "111");
   EXPECT_EQ(mBox->getMountedPropList(), hat);
   EXPECT_EQ(hat->getNextMounted(), shield);
   EXPECT_EQ(shield->getNextMounted(), torch);
   EXPECT_EQ(mBox->findMountedStateProp(0), shield) << "the most recent on the node";
   EXPECT_EQ(mBox->findMountedStateProp(1), hat);
   EXPECT_EQ(torch->getMountOwner(), mBox);
   EXPECT_EQ(torch->getMountNode(), 0);

   // Mounting again moves the prop to the front, once.
   mBox->mountStateProp(torch, 2);
   // Hat, Shield, Torch becomes Torch, Hat, Shield. Shield being last proves that Torch's old
   // place was taken out.
   EXPECT_EQ(mBox->getMountedPropList(), torch);
   EXPECT_EQ(torch->getNextMounted(), hat);
   EXPECT_EQ(shield->getNextMounted(), nullptr);

   EXPECT_EQ(eval("return Box.unmountStateProp(Hat);"), "1");
   EXPECT_EQ(torch->getNextMounted(), shield);
   EXPECT_EQ(hat->getMountOwner(), nullptr);
   EXPECT_EQ(mBox->findMountedStateProp(1), nullptr);
   ShapeBase* other = make("Crate", "Other");
   other->unmountStateProp(torch); // not its prop
   EXPECT_EQ(torch->getMountOwner(), mBox);

   shield->deleteObject();
   EXPECT_EQ(torch->getNextMounted(), nullptr) << "a deleted prop leaves the list";
   mBox->deleteObject();
   mBox = nullptr;
   EXPECT_EQ(torch->getMountOwner(), nullptr) << "a deleted owner unmounts its props";
   EXPECT_EQ(torch->getNextMounted(), nullptr);
}

// The two times add up to 164 ms: after five ticks (160 ms) the fade still runs, after six (192
// ms) it is over. The last argument picks the final value, 0 for true and 1 for false.
TEST_F(ShapeThreads, FadesStepByTicksOnTheServer)
{
   run("Box.startFade(100, 64, true);");
   EXPECT_TRUE(mBox->isFading());
   EXPECT_EQ(mBox->getFadeVal(), 1.0f);
   for (int tick = 0; tick < 5; ++tick)
      mBox->processTick(nullptr);
   EXPECT_TRUE(mBox->isFading()) << "0.16 s is within delay and fade time";
   mBox->processTick(nullptr);
   EXPECT_FALSE(mBox->isFading());
   EXPECT_EQ(mBox->getFadeVal(), 0.0f);

   // Even with no time to wait, startFade leaves the value alone; the next tick moves it.
   run("Box.startFade(-5, -5, false);");
   EXPECT_EQ(mBox->getFadeVal(), 0.0f);
   mBox->processTick(nullptr);
   EXPECT_EQ(mBox->getFadeVal(), 1.0f) << "negative times count as 0";
}

// The box compares a move's triggers with the previous ones. Triggers 0 and 2 are logged in index
// order, the same move again is silent, and releasing 0 says nothing of 2, which is still held.
TEST_F(ShapeThreads, MoveTriggersRaiseOnTriggerOnChangeOnly)
{
   Move move;
   move.trigger[0] = true;
   move.trigger[2] = true;
   mBox->processTick(&move);
   EXPECT_EQ(takeLog(), "onTrigger(0,1);onTrigger(2,1);");
   mBox->processTick(&move);
   EXPECT_EQ(takeLog(), "");
   move.trigger[0] = false;
   mBox->processTick(&move);
   EXPECT_EQ(takeLog(), "onTrigger(0,0);");
}

TEST_F(ShapeThreads, NamesTagTextOrTakeATagNumber)
{
   run("Box.setShapeName(\"Crate of Doom\");");
   EXPECT_EQ(eval("return Box.getShapeName();"), "Crate of Doom");
   const std::uint32_t id = gNetStringTable->addString("Oak");
   run("Box.setSkinName(\"" + NetStringTable::makeTaggedText(id) + "\");");
   EXPECT_EQ(eval("return Box.getSkinName();"), "Oak");
   gNetStringTable->removeString(id);
   run("Box.setSkinName(\"" + NetStringTable::makeTaggedText(60000) + "\");");
   EXPECT_EQ(eval("return Box.getSkinName();"), "") << "a tag that names nothing";
}

TEST_F(ShapeThreads, EyeSlotsAndNodesFollowTheShape)
{
   MatrixF at = MatrixF::fromAxisAngle(Point3F(0, 0, 1), 1.5707963f);
   at.setPosition(Point3F(10, 0, 0));
   mBox->setWorldTransform(at);
   mBox->setRenderTransform(at);
   // Reads just the first three numbers, so it takes a bare point as well as a slot transform,
   // where the rotation follows the position.
   const auto near = [](const std::string& text, Point3F expected) {
      Point3F p;
      std::sscanf(text.c_str(), "%g %g %g", &p.x, &p.y, &p.z);
      return (p - expected).len() < 0.001f;
   };
   EXPECT_TRUE(near(eval("return Box.getEyePoint();"), Point3F(10, 0, 1.5f))) << eval("return Box.getEyePoint();");
   // The engine's rotations turn clockwise seen from above: y goes to x.
   EXPECT_TRUE(near(eval("return Box.getEyeVector();"), Point3F(1, 0, 0))) << eval("return Box.getEyeVector();");
   // The clockwise turn takes x to -y, so a mount node one unit along the box's own x lands at
   // (10, -1, 0).
   EXPECT_TRUE(near(eval("return Box.getSlotTransform(0);"), Point3F(10, -1, 0))) << eval("return Box.getSlotTransform(0);");
   // The shape has no node for slot 7. The answer is then the identity, not the box's own
   // transform at x = 10.
   EXPECT_EQ(eval("return Box.getSlotTransform(7);"), "0 0 0 0 0 1 0");

   // A shape without an eye node: the eye is the object transform.
   ShapeBase* plain = make("Plain", "Flat");
   plain->setWorldTransform(at);
   EXPECT_TRUE(near(eval("return Flat.getEyePoint();"), Point3F(10, 0, 0)));

   lines();
   run("Box.dumpShapeNodes();");
   EXPECT_EQ(lines(), (std::vector<std::string>{"=============================================", "root - node index 0",
                                                "eye - node index 1", "cam - node index 2", "mount0 - node index 3",
                                                "============================================="}));
}

} // namespace
