// The countdown control driving other controls (activity and progress, paused, inactive,
// deleted listed controls) and the GUI particle effect's emitter: its life (wake, assignment
// while asleep, rebinding, sleep, removal), emission at the canvas position turned by its
// direction, nothing new while hidden, and drawing clipped to the parent.
#include "screensFixture.h"

#include "dgl/device/gfxDevice.h"
#include "game/particles/particleEmitter.h"
#include "game/particles/particlePool.h"
#include "game/screens/guiParticleEffect.h"
#include "game/screens/guiTimerCtrl.h"
#include "gui/controls/guiBitmapCtrl.h"

#include <vector>

namespace {

using namespace screenstest;

// A particle that records the clip rectangle it is drawn under and where the world matrix
// takes a height.
class ClipProbe : public NewParticle {
public:
   void render(const SceneState*, const MatrixF&) override
   {
      clips->push_back(GSurface::getClipRect());
      MatrixF world;
      gfxGetMatrix(kGfxWorld, &world);
      *up = world.transformVector(Point3F(0, 0, 1));
   }
   std::vector<RectF>* clips = nullptr;
   Point3F* up = nullptr;
};

class ClipProbeData : public NewParticleDataBlock {
public:
   NewParticle* allocateParticle(NewParticleEmitter* emitter) override
   {
      ClipProbe* p = pool.allocate(emitter);
      p->clips = &clips;
      p->up = &up;
      return p;
   }
   void releaseParticle(NewParticle* p) override { pool.release(p); }
   std::vector<RectF> clips;
   Point3F up{0, 0, 0};
   ParticlePool<ClipProbe> pool{this};
};

class GuiTimerParticleTest : public ScreensTest {
protected:
   void SetUp() override
   {
      startScreens();
      mProbe = new ClipProbeData;
      mProbe->assignName("Probe");
      mProbe->phi = 0;
      mProbe->phiVariance = 0;
      mProbe->thetaVariance = 0;
      mProbe->rho = 10;
      mProbe->lifetime = 0;
      mProbe->batchedRendering = true;
      ASSERT_TRUE(mProbe->assignDataBlockId());
      ASSERT_TRUE(mProbe->registerObject());
      Sim::getRootGroup()->addObject(mProbe);
      eval("datablock NewParticleEmitterDataBlock(ProbeEmitter) { name[0] = \"Probe\"; };"
           "datablock NewParticleEmitterDataBlock(OtherEmitter) { name[0] = \"Probe\"; };");
   }
   static std::vector<Point3F> positions(const NewParticleEmitter* e)
   {
      std::vector<Point3F> out;
      for (NewParticle* list : {e->getBatchedParticles(), e->getPlainParticles(), e->getLocalParticles()})
         for (NewParticle* p = list; p; p = p->next)
            out.push_back(p->getPosition());
      return out;
   }
   ClipProbeData* mProbe = nullptr;
};

TEST_F(GuiTimerParticleTest, TimerDrivesItsControlsUntilZeroAndHoldsThemPausedOrInactive)
{
   show("new GuiTimerCtrl(Countdown) {};"
        "new GuiBitmapCtrl(GaugeA) {}; new GuiBitmapCtrl(GaugeB) {}; new GuiControl(Plain) {};");
   eval("Countdown.setActive(1); Countdown.setTime(2);"
        "Countdown.addOtherControl(GaugeA); Countdown.addOtherControl(GaugeB); Countdown.addOtherControl(Plain);");
   auto* timer = named<GuiTimerCtrl>("Countdown");
   auto* a = named<GuiBitmapCtrl>("GaugeA");
   struct Case {
      float dt;
      bool active;
      float progress;
   };
   for (const Case c : {Case{0.5f, true, 0.25f}, {1.0f, true, 0.75f}, {0.75f, false, 1.0f}, {1.0f, false, 1.0f}}) {
      timer->advanceTime(c.dt);
      EXPECT_EQ(a->isActive(), c.active) << c.progress;
      EXPECT_FLOAT_EQ(a->getSpinPosition(), c.progress);
      EXPECT_EQ(named("Plain")->isActive(), c.active);
   }
   // setTime restarts; setting the field alone does not.
   eval("Countdown.time = 10;");
   timer->advanceTime(0.1f);
   EXPECT_FLOAT_EQ(timer->getTimeLeft(), 0.0f);
   eval("Countdown.setTime(4);");
   timer->advanceTime(1.0f);
   EXPECT_TRUE(a->isActive());
   EXPECT_FLOAT_EQ(a->getSpinPosition(), 0.25f);
   // Paused: nothing moves.
   eval("Countdown.pause();");
   timer->advanceTime(1.0f);
   EXPECT_FLOAT_EQ(timer->getTimeLeft(), 3.0f);
   EXPECT_FLOAT_EQ(a->getSpinPosition(), 0.25f);
   eval("Countdown.unpause();");
   // A deleted listed control is skipped.
   eval("GaugeB.delete();");
   timer->advanceTime(1.0f);
   EXPECT_FLOAT_EQ(a->getSpinPosition(), 0.5f);
   // Inactive: the others inactive with no progress, paused or not.
   eval("Countdown.pause(); Countdown.setActive(0);");
   timer->advanceTime(1.0f);
   EXPECT_FALSE(a->isActive());
   EXPECT_FLOAT_EQ(a->getSpinPosition(), 0.0f);
   // A time of 0 shows full progress at once.
   eval("Countdown.setActive(1); Countdown.unpause(); Countdown.setTime(0);");
   timer->advanceTime(0.1f);
   EXPECT_FALSE(a->isActive());
   EXPECT_FLOAT_EQ(a->getSpinPosition(), 1.0f);
   eval("Countdown.clearOtherControls(); Countdown.setTime(5);");
   timer->advanceTime(0.1f);
   EXPECT_FALSE(a->isActive()) << "no longer listed";
}

TEST_F(GuiTimerParticleTest, EmitterLivesWhileAwakeOrAssignedAndGoesOnSleepAndRemoval)
{
   show("new GuiParticleEffect(Bare) {};"
        "new GuiParticleEffect(Sparks) { emitterData = ProbeEmitter; };");
   auto* bare = named<GuiParticleEffect>("Bare");
   auto* sparks = named<GuiParticleEffect>("Sparks");
   EXPECT_EQ(bare->getEmitter(), nullptr);
   ASSERT_NE(sparks->getEmitter(), nullptr);
   EXPECT_TRUE(sparks->getEmitter()->isRenderedByGui());
   EXPECT_TRUE(sparks->getEmitter()->isProperlyAdded());
   // Assigned by script after the wake: made at once.
   eval("Bare.emitterData = ProbeEmitter;");
   ASSERT_NE(bare->getEmitter(), nullptr);
   // Another data block while awake: the same emitter, bound again, its particles gone.
   NewParticleEmitter* first = sparks->getEmitter();
   sparks->advanceTime(0.5f);
   ASSERT_FALSE(positions(first).empty());
   eval("Sparks.emitterData = OtherEmitter;");
   EXPECT_EQ(sparks->getEmitter(), first);
   EXPECT_EQ(first->getDataBlock(), named<NewParticleEmitterDataBlock>("OtherEmitter"));
   EXPECT_TRUE(positions(first).empty());
   sparks->advanceTime(0.5f);
   eval("Sparks.restart();");
   EXPECT_TRUE(positions(first).empty());

   // Asleep: the emitter is deleted at once.
   SimObjectPtr<NewParticleEmitter> watched = first;
   eval("new GuiControl(Other); Canvas.setContent(Other);");
   EXPECT_TRUE(watched.isNull());
   EXPECT_EQ(sparks->getEmitter(), nullptr);

   // Never woken: restart does nothing; an assignment makes one even asleep, and removing the
   // control deletes it (it leaked before).
   eval("new GuiParticleEffect(Loose) {}; Loose.restart();");
   auto* loose = named<GuiParticleEffect>("Loose");
   EXPECT_EQ(loose->getEmitter(), nullptr);
   eval("Loose.emitterData = ProbeEmitter;");
   watched = loose->getEmitter();
   ASSERT_FALSE(watched.isNull());
   eval("Loose.direction = \"0 1 0\";"); // not an "emit" field: the same emitter
   EXPECT_EQ(loose->getEmitter(), watched.get());
   eval("Loose.delete();");
   EXPECT_TRUE(watched.isNull());
}

TEST_F(GuiTimerParticleTest, ParticlesAreBornAtTheCanvasPositionTurnedByTheDirectionAndClippedToTheParent)
{
   show("new GuiControl(Frame) { position = \"100 50\"; extent = \"300 200\";"
        "  new GuiParticleEffect(Sparks) { position = \"200 150\"; emitterData = ProbeEmitter; }; };");
   auto* sparks = named<GuiParticleEffect>("Sparks");
   struct Case {
      const char* direction;
      Point3F at;
   };
   for (const Case c : {Case{"0 0 0", {300, 200, 10}},
                        {"0 0 1", {300, 200, 10}},
                        {"0 1 1", {300, 200 - 7.0710678f, 7.0710678f}}}) {
      eval(std::string("Sparks.direction = \"") + c.direction + "\"; Sparks.restart();");
      sparks->advanceTime(0.25f);
      const auto born = positions(sparks->getEmitter());
      ASSERT_FALSE(born.empty()) << c.direction;
      for (const Point3F& p : born) {
         EXPECT_NEAR(p.x, c.at.x, 1e-3f) << c.direction;
         EXPECT_NEAR(p.y, c.at.y, 1e-3f) << c.direction;
         EXPECT_NEAR(p.z, c.at.z, 1e-3f) << c.direction;
      }
   }
   // Hidden: nothing new.
   const std::size_t count = positions(sparks->getEmitter()).size();
   eval("Sparks.setVisible(0);");
   sparks->advanceTime(0.5f);
   EXPECT_EQ(positions(sparks->getEmitter()).size(), count);

   // Drawn under the parent's rectangle on the canvas, which is restored afterwards.
   GSurface::setClipRect(RectF(0, 0, 1280, 800));
   mProbe->clips.clear();
   sparks->onRender(Point2F(300, 200), RectF(0, 0, 1280, 800));
   ASSERT_EQ(mProbe->clips.size(), count);
   EXPECT_TRUE(near2(mProbe->clips[0].point, 100, 50) && near2(mProbe->clips[0].extent, 300, 200));
   EXPECT_TRUE(near2(GSurface::getClipRect().extent, 1280, 800));
   // A particle's height goes up the screen while it is drawn; the matrix is put back after.
   EXPECT_NEAR(mProbe->up.y, -1.0f, 1e-6f);
   EXPECT_NEAR(mProbe->up.z, 0.0f, 1e-6f);
   MatrixF after;
   gfxGetMatrix(kGfxWorld, &after);
   EXPECT_NEAR(after.transformVector(Point3F(0, 0, 1)).z, 1.0f, 1e-6f);
   // Without a parent: the canvas.
   eval("new GuiParticleEffect(Loose) { emitterData = ProbeEmitter; };");
   auto* loose = named<GuiParticleEffect>("Loose");
   loose->advanceTime(0.25f);
   mProbe->clips.clear();
   loose->onRender(Point2F(0, 0), RectF(0, 0, 1280, 800));
   ASSERT_FALSE(mProbe->clips.empty());
   EXPECT_TRUE(near2(mProbe->clips[0].point, 0, 0) && near2(mProbe->clips[0].extent, 1280, 800));
   eval("Loose.delete();");
}

} // namespace
