// A cover prop's selection as its ghost draws it, on the GL recorder: the selected flag reaches
// the ghost, the opaque image adds the ring quad with its texture and forces the outline
// 0, 0.4, 0.8 of width 3 on the server object; deselected, no quad and the outline restored.
#include "../../game/stateProp/propShapes.h"
#include "../../game/stateProp/statePropFixture.h"

#include "combat/cover/combatStatePropInstance.h"
#include "dgl/shader/arbProgramToonShader.h"
#include "game/shapeBase/shapeBase.h"
#include "sceneGraph/sceneState.h"

using namespace propstest;

namespace {

constexpr const char* kCoverShape = "art/test/covertoon.dts";
constexpr float kFrame = 0.032f;

class CoverDrawing : public PropTest {
protected:
   void SetUp() override
   {
      PropTest::SetUp();
      ARBProgramToonShader::setInitialised(true);
      installPropShape(kCoverShape, false);
   }
   void TearDown() override
   {
      ARBProgramToonShader::setInitialised(false);
      PropTest::TearDown();
   }
   CombatStatePropInstance* cover()
   {
      auto* start = new StatePropState;
      start->name = StringTable::insert("start");
      EXPECT_TRUE(start->assignDataBlockId());
      EXPECT_TRUE(adopt(start));
      auto* p = new StateProp;
      p->shapeName = StringTable::insert(kCoverShape);
      p->states[0] = start;
      EXPECT_TRUE(p->assignDataBlockId());
      EXPECT_TRUE(adopt(p));
      char error[256] = {};
      EXPECT_TRUE(p->preload(true, error)) << error;
      auto* inst = new CombatStatePropInstance;
      inst->setProp(p);
      inst->setWorldTransform(MatrixF::fromTranslation(Point3F(0, 0, 0))); // inside the test view
      EXPECT_TRUE(adopt(inst));
      return inst;
   }
   // Queues and draws the ghost's images; the count of immediate draws.
   std::size_t drawGhost(CombatStatePropInstance* ghost)
   {
      SceneStateDesc desc;
      desc.cameraPosition = Point3F(0, -5, 3);
      SceneState state(nullptr, desc);
      ghost->prepRenderImage(state, state.getStateKey());
      EXPECT_FALSE(state.images().empty());
      mGL->clear();
      for (const SceneRenderImage& image : state.images())
         ghost->renderObject(image);
      return mGL->count("glDrawArrays");
   }
};

TEST_F(CoverDrawing, SelectedShowsTheRingAndForcesTheOutlineUntilDeselected)
{
   connect();
   CombatStatePropInstance* server = cover();
   pump(4);
   auto* ghost = ghostOf<CombatStatePropInstance>(server);
   ASSERT_NE(ghost, nullptr);
   ghost->advanceTime(kFrame);
   const std::size_t plain = drawGhost(ghost);
   EXPECT_FALSE(server->isOutlineForced());

   server->markAsSelected(true);
   pump(4);
   EXPECT_TRUE(ghost->isSelected()) << "the flag reached the ghost";
   EXPECT_EQ(drawGhost(ghost), plain + 1) << "one ring quad";
   EXPECT_TRUE(server->isOutlineForced());
   EXPECT_EQ(server->getOutlineColor(), ColorF(0.0f, 0.4f, 0.8f, 1.0f));
   EXPECT_EQ(server->getOutlineWidth(), 3.0f);
   ASSERT_EQ(ghost->getToonRecords().size(), 1u);

   server->markAsSelected(false);
   pump(4);
   EXPECT_FALSE(ghost->isSelected());
   EXPECT_EQ(drawGhost(ghost), plain) << "no ring";
   EXPECT_FALSE(server->isOutlineForced()) << "restored";
}

} // namespace
