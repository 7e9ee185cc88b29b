// FMODEmitter: its event starts at its position when the control player enters and stops by
// name when the player leaves; other objects, ghosts and strangers do nothing; its wire box
// is queued only while the mission editor is on; a zero scale keeps a valid physics box.
#include "game/view/viewFixture.h"

#include "dgl/device/gfxDevice.h"
#include "dgl/device/gfxGLRecorder.h"
#include "game/world/fmodEmitter.h"
#include "game/core/gameConnection.h"
#include "game/view/gameViewSeams.h"
#include "game/player/player.h"
#include "physics/shapeSizing.h"
#include "sim/sceneGraphSeam.h"
#include "support/consoleCall.h"

#include <vector>

namespace {

class FMODEmitterTest : public ViewTest {
protected:
   void TearDown() override
   {
      GameViewSeams::setControlPlayerSource(nullptr);
      Con::setBoolVariable("$editingMission", false);
      ViewTest::TearDown();
   }
   FMODEmitter* emitter(const Point3F& at, const char* event = kEvent)
   {
      auto* e = new FMODEmitter;
      e->writeField(StringTable::insert("FMOD_Event"), nullptr, event);
      e->writeField(StringTable::insert("position"), nullptr,
                      (std::to_string(at.x) + " " + std::to_string(at.y) + " " + std::to_string(at.z)).c_str());
      EXPECT_TRUE(adopt(e));
      return e;
   }
   // The script method, as a trigger's script calls it.
   static void trigger(FMODEmitter* e, const char* who, const char* state)
   {
      const char* argv[] = {"onTrigger", "", "0", who, state};
      Con::execute(e, 5, argv);
   }
   static void trigger(FMODEmitter* e, const SimObject* who, const char* state) { trigger(e, who->getIdString(), state); }
};

// A scene state that lets everything render and keeps what is queued.
class QueueRecorder final : public SceneRenderQueue {
public:
   void insertRenderImage(const SceneRenderImage& image) override { images.push_back(image); }
   std::uint32_t getStateKey() const override { return key; }
   bool isObjectVisible(const Box3F&) const override { return visible; }
   void setupBaseProjection() const override {}
   void setupObjectProjection(const SceneObject&) const override {}
   std::vector<SceneRenderImage> images;
   std::uint32_t key = 1;
   bool visible = true;
};

} // namespace

TEST_F(FMODEmitterTest, ControlPlayerStartsTheEventHereAndLeavingStopsItByName)
{
   startAudio();
   FMODEmitter* e = emitter(Point3F(-1, 2, 0));
   auto* player = new TestViewObject;
   auto* stranger = new TestViewObject;
   ASSERT_TRUE(adopt(player));
   ASSERT_TRUE(adopt(stranger));
   GameViewSeams::setControlPlayerSource([player] { return player; });

   trigger(e, stranger, "1");
   EXPECT_EQ(instances(), 0u) << "not the control player";

   trigger(e, player, "1");
   ASSERT_EQ(instances(), 1u);
   // The listener stands at the origin facing +y: the emitter at (-1, 2) is heard on the left.
   const auto [l, r] = level();
   EXPECT_NEAR(l, 16384 / std::sqrt(5.0), 10);
   EXPECT_LT(r, l);

   trigger(e, stranger, "0");
   EXPECT_EQ(instances(), 1u) << "only the control player's leaving counts";
   trigger(e, player, "2"); // any state but 1 is leaving
   EXPECT_EQ(instances(), 0u);

   // Leaving stops the name, also an instance started elsewhere.
   const Point3F elsewhere(40, 0, 0);
   ASSERT_TRUE(gFMODEventManager.playEvent(kEvent, &elsewhere));
   ASSERT_EQ(instances(), 1u);
   trigger(e, player, "0");
   EXPECT_EQ(instances(), 0u);
}

TEST_F(FMODEmitterTest, PlaysForTheControlledCharacterNotAnother)
{
   startAudio();
   Con::evaluate("datablock PlayerData(EmitterWalker) { boundingBox = \"1 1 2\"; };");
   const auto character = [] {
      auto* p = new Player;
      p->writeField(StringTable::insert("dataBlock"), nullptr, "EmitterWalker");
      EXPECT_TRUE(adopt(p));
      return p;
   };
   Player* controlled = character();
   Player* other = character();
   GameConnection* server = connectClient();
   ASSERT_NE(server, nullptr);
   server->setControlObject(controlled);
   ASSERT_EQ(getControlPlayer(), controlled);

   FMODEmitter* e = emitter(Point3F(0, 1, 0));
   trigger(e, other, "1");
   EXPECT_EQ(instances(), 0u) << "another character";
   trigger(e, controlled, "1");
   EXPECT_EQ(instances(), 1u);
   trigger(e, other, "0");
   EXPECT_EQ(instances(), 1u);
   trigger(e, controlled, "0");
   EXPECT_EQ(instances(), 0u);
   server->setControlObject(nullptr);
}

TEST_F(FMODEmitterTest, UnknownEventsAndObjectsAndGhostsAreQuiet)
{
   startAudio();
   auto* player = new TestViewObject;
   ASSERT_TRUE(adopt(player));
   GameViewSeams::setControlPlayerSource([player] { return player; });

   // An event that does not exist prints the event manager's error on entry only.
   FMODEmitter* missing = emitter(Point3F(0, 0, 0), "korub_ep2/permanent/Global/none");
   ConsoleCapture::get().take();
   trigger(missing, player, "1");
   EXPECT_TRUE(printed("FMOD - couldn't find event korub_ep2/permanent/Global/none"));
   trigger(missing, player, "0");
   EXPECT_FALSE(printed("couldn't find"));

   // Objects that are not scene objects, or none at all, do nothing.
   FMODEmitter* e = emitter(Point3F(0, 0, 0));
   auto* plain = new SimObject;
   ASSERT_TRUE(adopt(plain));
   trigger(e, plain, "1");
   trigger(e, "NoSuchThing", "1");
   EXPECT_EQ(instances(), 0u);
   EXPECT_FALSE(printed("rror"));
}

TEST_F(FMODEmitterTest, WireBoxOnlyWhileEditing)
{
   FMODEmitter* e = emitter(Point3F(0, 0, 0));
   QueueRecorder queue;
   Con::setBoolVariable("$editingMission", false);
   e->prepRenderImage(queue, 1);
   EXPECT_TRUE(queue.images.empty());

   Con::setBoolVariable("$editingMission", true);
   e->prepRenderImage(queue, 2);
   e->prepRenderImage(queue, 2); // once per state
   ASSERT_EQ(queue.images.size(), 1u);
   EXPECT_EQ(queue.images[0].object, e);
   queue.visible = false;
   e->prepRenderImage(queue, 3);
   EXPECT_EQ(queue.images.size(), 1u) << "the state does not let it render";

   GfxGLRecorder gl;
   gfxResetDevice();
   e->renderObject(queue.images[0]);
   EXPECT_EQ(gfxGetDevice().stateDepth, 1);
   EXPECT_EQ(gfxGetDevice().matrices[kGfxWorld].depth, 1);
   EXPECT_GT(gl.callCount(), 0u);
   gfxResetDevice();
}

TEST_F(FMODEmitterTest, BoxesFollowTheScaleAndAZeroScaleKeepsAValidPhysicsBox)
{
   struct Case {
      const char* scale;
      Point3F half;
   };
   for (const Case& c : {Case{"2 3 4", {2, 3, 4}}, Case{"0 0 0", {0, 0, 0}}}) {
      auto* e = new FMODEmitter;
      e->writeField(StringTable::insert("scale"), nullptr, c.scale);
      ASSERT_TRUE(adopt(e)) << c.scale;
      EXPECT_EQ(e->getObjBox().maxExtents, c.half) << c.scale;
      EXPECT_EQ(e->getObjBox().minExtents, -c.half) << c.scale;
      EXPECT_TRUE(e->isInScene());
      EXPECT_FALSE(e->isGhost());
      EXPECT_TRUE(e->isGhostable());
      EXPECT_EQ(e->getType() & FMODEmitter::kMarkerTypeBit, FMODEmitter::kMarkerTypeBit);
      ASSERT_NE(e->getPhysicsGeom(), nullptr);
      dVector3 lengths;
      dGeomBoxGetLengths(e->getPhysicsGeom(), lengths);
      for (int i = 0; i < 3; ++i)
         EXPECT_GE(lengths[i], Physics::kMinShapeExtent) << c.scale;
   }
}
